/*
 * Checks the joystick emulation through its input reads. Buttons are read at $C061–$C063 and
 * paddle timers at $C064–$C067, which TriggerPaddles starts and a cycle counter, moved by hand in
 * the fixture, measures. A headless key state stands in for held keys, and a fake device stands in
 * for the host joystick and counts its polls. The tests cover the three modes, the polling rate,
 * the counter wrap, clamped device settings, the keypad entries of the global key table that
 * follow the mode, and the saved record of mode, dead zone and saturation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Joystick.h"
#include "core/Keyboard.h"
#include "platform/Archive.h"
#include "platform/JoystickDevice.h"
#include "platform/KeyState.h"
#include "support/ArchiveBytes.h"

namespace {

// Scan codes of the keys that act as buttons. The cases below show left Alt as button 0 and right
// Alt as button 1 in every mode, Delete and Insert as buttons 0 and 1 only in keypad mode, and
// either Shift as button 2.
constexpr BYTE ALT_L = 0x38, ALT_R = 0xB8, SHIFT_L = 0x2A, SHIFT_R = 0x36, DEL = 0xD3, INS = 0xD2;
// Keypad scan codes. In keypad mode each one pushes paddle 0, paddle 1 or both to an end, as the
// cases in PaddleTimersByMode show.
constexpr BYTE KP1 = 0x4F, KP2 = 0x50, KP3 = 0x51, KP4 = 0x4B, KP6 = 0x4D, KP7 = 0x47, KP8 = 0x48, KP9 = 0x49;

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    joystick.SetCycleCounter(&cycles);
    joystick.SetKeyState(&keys);
    joystick.SetDevice(&device);
  }
  // g_byKeyTable is global and SetMode rewrites its keypad entries, so each test switches the
  // keypad keys off at the end to leave the table as the next test expects.
  void TearDown() override { CKeyboard::SetNumPadKeys(FALSE); }
  // Leaves exactly the given keys down, releasing any held from an earlier case.
  void Hold(std::initializer_list<BYTE> held) {
    keys.ReleaseAll();
    for (BYTE k : held) keys.SetKey(k, TRUE);
  }
  // The timer length of the paddle at addr: the last cycle after $C070 that reads $FF.
  long TimerLength(WORD addr, DWORD start = 100000) {
    cycles = start;
    joystick.TriggerPaddles();
    long last = -1;
    // Reads every cycle from the trigger to 4000 cycles after it, more than the longest timer of
    // 3060. Each $FF must come on the trigger cycle or right after another $FF, so the $FF reads
    // form one unbroken run from the trigger, and any other value must be $00. The method returns
    // the last $FF cycle, or -1 if there was none.
    for (DWORD n = 0; n <= 4000; ++n) {
      cycles = start + n;
      BYTE v = joystick.ReadInput(addr);
      if (v == 0xFF) {
        EXPECT_EQ(last, static_cast<long>(n) - 1) << "the timer reads $FF without a gap";
        last = n;
      } else {
        EXPECT_EQ(v, 0x00);
      }
    }
    return last;
  }
  // Expected timer length in cycles for paddle value v. For example, 127 gives 127 × 11 = 1397 and
  // 255 gives 255 × 12 = 3060, and the step from 85 (850) to 86 (946) is where v / 86 rises.
  static long Length(int v) { return v * (v / 86 + 10); }

  CJoystick joystick;
  CHeadlessKeyState keys;
  CFakeJoystickDevice device;
  DWORD cycles = 0;
};

// Each case sets the mode, the keys and the fake device's next axes, then checks paddles 0 and 1;
// paddles 2 and 3 stay at 127 in every mode. In keypad mode, opposite keys held together give 128
// on x. In PC mode the axis range -10000..10000 maps onto 0..255, so -5000 gives 63 and 5000 gives
// 191, and values beyond the range are clamped. Mode none ignores both keys and axes.
TEST_F(JoystickTest, PaddleTimersByMode) {
  struct Case {
    const char* what;
    int mode;
    std::vector<BYTE> held;
    LONG x, y;
    int paddle0, paddle1;
  } cases[] = {
      {"numpad centred", JOYSTICK_NUMPAD, {}, 0, 0, 127, 127},
      {"numpad left", JOYSTICK_NUMPAD, {KP4}, 0, 0, 0, 127},
      {"numpad right", JOYSTICK_NUMPAD, {KP6}, 0, 0, 255, 127},
      {"numpad both sides", JOYSTICK_NUMPAD, {KP4, KP6}, 0, 0, 128, 127},
      {"numpad up", JOYSTICK_NUMPAD, {KP8}, 0, 0, 127, 0},
      {"numpad down", JOYSTICK_NUMPAD, {KP2}, 0, 0, 127, 255},
      {"numpad up left", JOYSTICK_NUMPAD, {KP7}, 0, 0, 0, 0},
      {"numpad up right", JOYSTICK_NUMPAD, {KP9}, 0, 0, 255, 0},
      {"numpad down left", JOYSTICK_NUMPAD, {KP1}, 0, 0, 0, 255},
      {"numpad down right", JOYSTICK_NUMPAD, {KP3}, 0, 0, 255, 255},
      {"none ignores the keypad", JOYSTICK_NONE, {KP7}, -10000, -10000, 127, 127},
      {"pc low ends", JOYSTICK_PC, {KP9}, -10000, -10000, 0, 0},
      {"pc high ends", JOYSTICK_PC, {}, 10000, 10000, 255, 255},
      {"pc middle", JOYSTICK_PC, {}, 0, 0, 127, 127},
      {"pc quarter", JOYSTICK_PC, {}, -5000, 5000, 63, 191},
      {"pc beyond the range is clamped", JOYSTICK_PC, {}, -30000, 99999, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    joystick.SetMode(c.mode);
    Hold({});
    for (BYTE k : c.held) keys.SetKey(k, TRUE);
    device.m_next.lX = c.x;
    device.m_next.lY = c.y;
    device.Poll();
    EXPECT_EQ(TimerLength(0xC064), Length(c.paddle0));
    EXPECT_EQ(TimerLength(0xC065), Length(c.paddle1));
    EXPECT_EQ(TimerLength(0xC066), Length(127));
    EXPECT_EQ(TimerLength(0xC067), Length(127));
  }
}

// Checks Length's worked values, then checks that a paddle at the right end still reads $FF
// exactly 3060 cycles after the trigger and reads $00 one cycle later.
TEST_F(JoystickTest, TimerEnds) {
  EXPECT_EQ(Length(127), 1397);
  EXPECT_EQ(Length(255), 3060);
  EXPECT_EQ(Length(85), 850);
  EXPECT_EQ(Length(86), 946);
  EXPECT_EQ(Length(172), 2064);
  joystick.SetMode(JOYSTICK_PC);
  device.m_next.lX = 10000;
  device.Poll();
  cycles = 777;
  joystick.TriggerPaddles();
  cycles = 777 + 3060;
  EXPECT_EQ(joystick.ReadInput(0xC064), 0xFF);
  cycles = 777 + 3061;
  EXPECT_EQ(joystick.ReadInput(0xC064), 0x00);
}

TEST_F(JoystickTest, TimersAcrossTheCycleWrap) {
  // Starting 256 cycles and then 1 cycle before the 32-bit counter wraps, the timers still last
  // 1397 cycles, so elapsed time is taken modulo 2^32.
  EXPECT_EQ(TimerLength(0xC064, 0xFFFFFF00u), 1397);
  EXPECT_EQ(TimerLength(0xC065, 0xFFFFFFFFu), 1397);
  // Before the first trigger the stamp is 0: the timer runs from cycle 0.
  CJoystick fresh;
  DWORD now = 1397;
  fresh.SetCycleCounter(&now);
  EXPECT_EQ(fresh.ReadInput(0xC064), 0xFF);
  now = 1398;
  EXPECT_EQ(fresh.ReadInput(0xC064), 0x00);
}

// Mode none ignores the host buttons and Delete and Insert. Keypad mode adds Delete and Insert to
// the Alt keys. In PC mode a host button counts when its byte has bit 7 set, so 0x80 presses and
// 0x7F does not. A pressed button reads $FF and a released one reads $00.
TEST_F(JoystickTest, Buttons) {
  struct Case {
    int mode;
    std::vector<BYTE> held;
    BYTE joyButton0, joyButton1;
    BYTE b0, b1, b2;
  } cases[] = {
      {JOYSTICK_NONE, {}, 0x80, 0x80, 0x00, 0x00, 0x00},
      {JOYSTICK_NONE, {ALT_L}, 0, 0, 0xFF, 0x00, 0x00},
      {JOYSTICK_NONE, {ALT_R, SHIFT_R}, 0, 0, 0x00, 0xFF, 0xFF},
      {JOYSTICK_NONE, {DEL, INS}, 0, 0, 0x00, 0x00, 0x00},
      {JOYSTICK_NUMPAD, {DEL}, 0, 0, 0xFF, 0x00, 0x00},
      {JOYSTICK_NUMPAD, {INS, SHIFT_L}, 0, 0, 0x00, 0xFF, 0xFF},
      {JOYSTICK_NUMPAD, {ALT_L, ALT_R}, 0x80, 0x80, 0xFF, 0xFF, 0x00},
      {JOYSTICK_PC, {}, 0x80, 0x00, 0xFF, 0x00, 0x00},
      {JOYSTICK_PC, {}, 0x7F, 0xFF, 0x00, 0xFF, 0x00},
      {JOYSTICK_PC, {ALT_L, DEL}, 0, 0, 0xFF, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " joystick buttons " << int(c.joyButton0) << " "
                                    << int(c.joyButton1));
    joystick.SetMode(c.mode);
    Hold({});
    for (BYTE k : c.held) keys.SetKey(k, TRUE);
    device.m_next.rgbButtons[0] = c.joyButton0;
    device.m_next.rgbButtons[1] = c.joyButton1;
    device.Poll();
    EXPECT_EQ(joystick.ReadInput(0xC061), c.b0);
    EXPECT_EQ(joystick.ReadInput(0xC062), c.b1);
    EXPECT_EQ(joystick.ReadInput(0xC063), c.b2);
  }
}

// A read polls the device only when more than 51200 cycles have passed since the last poll, and
// the poll stamp starts at 0: a read at 51200 does not poll, but one at 51201 does. In between,
// the state from the last poll answers every read.
TEST_F(JoystickTest, HostJoystickPolledAtMostOncePer51200Cycles) {
  joystick.SetMode(JOYSTICK_PC);
  device.m_next.lX = 10000;
  cycles = 51200;
  joystick.ReadInput(0xC064);
  EXPECT_EQ(device.m_nPolls, 0) << "51200 cycles since the start: not yet";
  cycles = 51201;
  joystick.ReadInput(0xC064);
  EXPECT_EQ(device.m_nPolls, 1);
  device.m_next.lX = -10000;
  // The loop's last read is at 102401, exactly 51200 cycles after the poll, so none of its reads
  // polls.
  for (DWORD n = 51201; n <= 51201 + 51200; n += 100) {
    cycles = n;
    for (WORD a : {0xC061, 0xC062, 0xC064, 0xC065}) joystick.ReadInput(a);
  }
  EXPECT_EQ(device.m_nPolls, 1) << "the last state serves in between";
  joystick.TriggerPaddles();
  EXPECT_EQ(joystick.ReadInput(0xC064), 0xFF) << "still the polled right end";
  // 102402 is 51201 cycles after the last poll, so this read polls.
  cycles = 51201 + 51201;
  joystick.ReadInput(0xC062);
  EXPECT_EQ(device.m_nPolls, 2);
  joystick.ReadInput(0xC063);
  joystick.ReadInput(0xC066);
  cycles += 100000;
  joystick.ReadInput(0xC063);
  joystick.ReadInput(0xC067);
  EXPECT_EQ(device.m_nPolls, 2) << "button 2 and paddles 2 and 3 do not poll";
  // The poll stamp wraps with the counter.
  cycles = 0xFFFFFFF0u;
  joystick.ReadInput(0xC061);
  // The read at 0xFFFFFFF0 is far from 102402, so it makes poll 3. Adding 51201 wraps the counter
  // to a small number, but the unsigned difference is still 51201, so this read makes poll 4.
  cycles = 0xFFFFFFF0u + 51201;
  joystick.ReadInput(0xC061);
  EXPECT_EQ(device.m_nPolls, 4);

  joystick.SetMode(JOYSTICK_NUMPAD);
  cycles += 1000000;
  joystick.ReadInput(0xC064);
  joystick.ReadInput(0xC061);
  EXPECT_EQ(device.m_nPolls, 4) << "only the PC mode polls";
}

// With no device, PC mode acts as centred: button 0 reads $00 and paddle 0 times like value 127.
TEST_F(JoystickTest, WithoutADeviceThePcModeIsCentred) {
  joystick.SetDevice(nullptr);
  joystick.SetMode(JOYSTICK_PC);
  cycles = 200000;
  EXPECT_EQ(joystick.ReadInput(0xC061), 0x00);
  EXPECT_EQ(TimerLength(0xC064), Length(127));
}

// SetMode rewrites the keypad-5 entry ($4C) of the global key table. The key types a digit in
// modes none and PC and has no entry in keypad mode. Out-of-range modes become keypad mode and
// clear the entry again.
TEST_F(JoystickTest, ModesAndTheKeypad) {
  joystick.SetMode(JOYSTICK_NONE);
  EXPECT_EQ(g_byKeyTable[0x4C], 0xB5) << "the keypad types digits";
  joystick.SetMode(JOYSTICK_PC);
  EXPECT_EQ(g_byKeyTable[0x4C], 0xB5);
  joystick.SetMode(JOYSTICK_NUMPAD);
  EXPECT_EQ(g_byKeyTable[0x4C], 0x00);
  joystick.SetMode(JOYSTICK_NONE);
  for (int bad : {3, -1, 1000}) {
    joystick.SetMode(bad);
    EXPECT_EQ(joystick.GetMode(), JOYSTICK_NUMPAD) << bad;
    EXPECT_EQ(g_byKeyTable[0x4C], 0x00);
  }
}

// Dead zone is clamped into 0–20 and saturation into 50–100, and the clamped values are passed on
// to the device.
TEST_F(JoystickTest, DeviceSettingsAreClamped) {
  struct Case {
    int deadZone, saturation, expectDead, expectSat;
  } cases[] = {{30, 40, 20, 50}, {-5, 200, 0, 100}, {7, 80, 7, 80}};
  for (const Case& c : cases) {
    joystick.SetDeadZone(c.deadZone);
    joystick.SetSaturation(c.saturation);
    EXPECT_EQ(joystick.GetDeadZone(), c.expectDead);
    EXPECT_EQ(joystick.GetSaturation(), c.expectSat);
    EXPECT_EQ(device.m_nDeadZone, c.expectDead);
    EXPECT_EQ(device.m_nSaturation, c.expectSat);
  }
}

// Builds a saved record of three 32-bit little-endian integers, 12 bytes in all: mode, dead zone
// and saturation.
std::vector<BYTE> Record(int mode, int dead, int sat) {
  std::vector<BYTE> v;
  for (int n : {mode, dead, sat})
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(static_cast<DWORD>(n) >> (8 * i)));
  return v;
}

// Save writes exactly the Record layout. Loading into a fresh joystick gives back the same bytes
// and passes the settings to its device. SetPcJoystick(TRUE) comes before the load because,
// without it, a loaded PC mode falls back to keypad mode.
TEST_F(JoystickTest, SavedStateRoundTrip) {
  joystick.SetPcJoystick(TRUE);
  joystick.SetMode(JOYSTICK_PC);
  joystick.SetDeadZone(4);
  joystick.SetSaturation(77);
  const auto bytes = Save(joystick);
  EXPECT_EQ(bytes, Record(JOYSTICK_PC, 4, 77));
  CJoystick fresh;
  CFakeJoystickDevice freshDevice;
  fresh.SetDevice(&freshDevice);
  fresh.SetPcJoystick(TRUE);
  Load(fresh, bytes);
  EXPECT_EQ(Save(fresh), bytes);
  EXPECT_EQ(freshDevice.m_nDeadZone, 4) << "the settings reach the device";
  EXPECT_EQ(freshDevice.m_nSaturation, 77);
}

// Load corrects a state the current setup cannot hold. PC mode without a PC joystick and unknown
// modes become keypad mode, settings are clamped as the setters do, and the keypad table entry
// follows the mode actually kept.
TEST_F(JoystickTest, LoadMendsWhatCannotBe) {
  struct Case {
    const char* what;
    BOOL pcJoystick;
    std::vector<BYTE> bytes;
    int mode, dead, sat;
    BYTE keypad5;
  } cases[] = {
      {"pc mode without a joystick", FALSE, Record(JOYSTICK_PC, 10, 95), JOYSTICK_NUMPAD, 10, 95, 0x00},
      {"pc mode with a joystick", TRUE, Record(JOYSTICK_PC, 10, 95), JOYSTICK_PC, 10, 95, 0xB5},
      {"unknown mode", TRUE, Record(9, 10, 95), JOYSTICK_NUMPAD, 10, 95, 0x00},
      {"none makes the keypad type", FALSE, Record(JOYSTICK_NONE, 10, 95), JOYSTICK_NONE, 10, 95, 0xB5},
      {"settings out of range", FALSE, Record(JOYSTICK_NUMPAD, 30, 40), JOYSTICK_NUMPAD, 20, 50, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKeyboard::SetNumPadKeys(c.keypad5 == 0);  // the opposite of what the load must leave
    joystick.SetPcJoystick(c.pcJoystick);
    Load(joystick, c.bytes);
    EXPECT_EQ(joystick.GetMode(), c.mode);
    EXPECT_EQ(joystick.GetDeadZone(), c.dead);
    EXPECT_EQ(joystick.GetSaturation(), c.sat);
    EXPECT_EQ(device.m_nDeadZone, c.dead);
    EXPECT_EQ(g_byKeyTable[0x4C], c.keypad5);
  }
  // Dropping the last byte leaves the saturation field three bytes long, which makes the load
  // throw.
  auto shortRecord = Record(JOYSTICK_NONE, 10, 95);
  shortRecord.pop_back();
  EXPECT_THROW(Load(joystick, shortRecord), CArchiveException);
}

// After a loaded mode none, keypad 5 types 0xB5 into a separate keyboard's latch, because the key
// table is shared.
TEST_F(JoystickTest, LoadedNoneModeMakesKeypad5TypeAFive) {
  CKeyboard keyboard;
  Load(joystick, Record(JOYSTICK_NONE, 10, 95));
  keyboard.OnKeyDown(0x4C, FALSE);
  EXPECT_EQ(keyboard.GetLatch(), 0xB5);
}

}  // namespace
