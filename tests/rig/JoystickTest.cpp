// A joystick: an SDL virtual joystick, made inside the program, moves paddle 0 and presses
// button 0; a small program on the //e reads them through the game port.
#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

// At $0300, forever: paddle 0 timed as the firmware's paddle read does (the count of
// 11-cycle loops until $C064 drops, $FF when it never does) to $0380, button 0 ($C061) to
// $0381, and a pass count at $0382.
constexpr const char* kPaddleProgram =
    "ad70c0"  // 0300 LDA $C070   trigger the paddle timers
    "a000"    // 0303 LDY #0
    "ad64c0"  // 0305 LDA $C064
    "1005"    // 0308 BPL $030F
    "c8"      // 030A INY
    "d0f8"    // 030B BNE $0305
    "a0ff"    // 030D LDY #$FF
    "8c8003"  // 030F STY $0380
    "ad61c0"  // 0312 LDA $C061
    "8d8103"  // 0315 STA $0381
    "ee8203"  // 0318 INC $0382
    "80e3";   // 031B BRA $0300

// The control panel, its "PC Joystick" choice and its OK button.
constexpr unsigned kControlPanel = 157, kJoystickPc = 1072, kOk = 1;

class RigJoystickTest : public RigTest {
 protected:
  // The program's next two passes, then paddle 0 and button 0 as it read them.
  void Read(int* pPaddle, int* pButton) {
    const uint8_t start = Peek(0x382, 1).at(0);
    ASSERT_TRUE(WaitFor([&] { return static_cast<uint8_t>(Peek(0x382, 1).at(0) - start) >= 2; }, 10s));
    const auto r = Peek(0x380, 2);
    *pPaddle = r.at(0);
    *pButton = r.at(1);
  }
};

}  // namespace

TEST_F(RigJoystickTest, VirtualJoystickMovesPaddle0AndPressesButton0) {
  // The stick is plugged in before the program starts; "PC Joystick" is chosen in the
  // control panel (F10) with the mouse.
  Start({{"BRIMWICK_RIG_JOYSTICK", "1"}});
  PowerOnToBanner();
  Focus();
  Key("F10");
  const RigDialog panel = WaitForDialog(kControlPanel);
  ASSERT_NE(panel.xid, 0u) << "no control panel";
  const RigControl* pPc = panel.Find(kJoystickPc);
  const RigControl* pOk = panel.Find(kOk);
  ASSERT_TRUE(pPc && pOk);
  EXPECT_TRUE(pPc->enabled) << "no host joystick found";
  Click(pPc->cx(), pPc->cy(), 1, panel.xid);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().back().Find(kJoystickPc)->state == "1"; }, 5s));
  Click(pOk->cx(), pOk->cy(), 1, panel.xid);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the control panel stayed open";
  Query(std::string("poke 300 ") + kPaddleProgram);
  Query("jump 300");
  int paddle = 0, button = 0;

  Query("joystick axis 0 -32768");
  Query("joystick button 0 0");
  ASSERT_TRUE(WaitFor(
      [&] {
        Read(&paddle, &button);
        return paddle < 20 && !(button & 0x80);
      },
      10s))
      << "stick left, button up: paddle " << paddle << ", button $" << std::hex << button;

  Query("joystick axis 0 32767");
  Query("joystick button 0 1");
  EXPECT_TRUE(WaitFor(
      [&] {
        Read(&paddle, &button);
        return paddle > 200 && (button & 0x80);
      },
      10s))
      << "stick right, button down: paddle " << paddle << ", button $" << std::hex << button;
}
