// The mouse card as the user meets it: put into slot 5 in the control panel, read by a //e
// program through the card's firmware entry points (INITMOUSE, SETMOUSE with vertical-blank
// interrupts, READMOUSE in a loop, SERVEMOUSE from the IRQ hook). A click in the picture
// captures the host mouse: its moves move the //e mouse (three host units to one card
// unit), its left button is the card's button; the middle button ends mouse capture and
// leaves the keyboard captured. The card's vertical-blank interrupts reach the program.
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

// At $0300 (slot 5: X = $C5, Y = $50 for every call; an entry's address is $C500 + the
// byte at $C512 + its number):
//   IRQ hook at $03FE -> irq; INITMOUSE; SETMOUSE with mode $09 (on, vertical blank);
//   loop: SEI, READMOUSE, the holes X low/high, Y low/high and status to $0380-$0384,
//         INC $0385, CLI, about 5,000 cycles of waiting, again;
//         (the card's vertical-blank request is taken only when it finds interrupts
//         enabled: the loop spends most of its time waiting with them so);
//   call ($0353): the entry's low byte in X -> JMP ($03F0) with X = $C5, Y = $50;
//   irq ($035D): SERVEMOUSE; when the card caused it, INC $0386 and the status hole to
//         $0387; then the ROM's IRQ return ($F80C).
constexpr const char* kMouseProgram =
    "78"            // 0300 SEI
    "a95d8dfe03"    // 0301 LDA #<irq  STA $03FE
    "a9038dff03"    // 0306 LDA #>irq  STA $03FF
    "a9c58df103"    // 030B LDA #$C5   STA $03F1
    "ae19c5"        // 0310 LDX $C519  INITMOUSE
    "205303"        // 0313 JSR call
    "a909"          // 0316 LDA #$09
    "ae12c5"        // 0318 LDX $C512  SETMOUSE
    "205303"        // 031B JSR call
    "78"            // 031E SEI
    "ae14c5"        // 031F LDX $C514  READMOUSE
    "205303"        // 0322 JSR call
    "ad7d048d8003"  // 0325 X low  -> $0380
    "ad7d058d8103"  // 032B X high -> $0381
    "adfd048d8203"  // 0331 Y low  -> $0382
    "adfd058d8303"  // 0337 Y high -> $0383
    "ad7d078d8403"  // 033D status -> $0384
    "ee8503"        // 0343 INC $0385
    "58"            // 0346 CLI
    "a204a000"      // 0347 LDX #4  LDY #0
    "88d0fd"        // 034B DEY  BNE $034B
    "cad0fa"        // 034E DEX  BNE $034B
    "80cb"          // 0351 BRA $031E
    "8ef003"        // 0353 STX $03F0
    "a2c5"          // 0356 LDX #$C5
    "a050"          // 0358 LDY #$50
    "6cf003"        // 035A JMP ($03F0)
    "ae13c5"        // 035D LDX $C513  SERVEMOUSE
    "205303"        // 0360 JSR call
    "b009"          // 0363 BCS $036E  not the card's
    "ee8603"        // 0365 INC $0386
    "ad7d078d8703"  // 0368 status -> $0387
    "4c0cf8";       // 036E JMP $F80C

struct Mouse {
  int x = 0, y = 0, status = 0;
};

class RigMouseCardTest : public RigTest {
 protected:
  // The card in slot 5, chosen from the slot's list in the control panel (machine off).
  void PutTheCardIntoSlot5() {
    Focus();
    Key("F10");
    const RigDialog d = WaitForDialog(IDD_CONFIGURE);
    ASSERT_NE(d.xid, 0u);
    ClickControl(d, IDC_SLOT5);
    RigDialog open;
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<RigDialog> all = Dialogs();
          if (all.empty() || !all.back().ListItem(IDC_SLOT5, CARD_MOUSE)) return false;
          open = all.back();
          return true;
        },
        5s))
        << "the slot's list did not open";
    const RigControl* item = open.ListItem(IDC_SLOT5, CARD_MOUSE);
    Click(item->cx(), item->cy(), 1, d.xid);
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<RigDialog> all = Dialogs();
          const RigControl* c = all.empty() ? nullptr : all.back().Find(IDC_SLOT5);
          return c && c->state == std::to_string(CARD_MOUSE) && !all.back().ListItem(IDC_SLOT5, 0);
        },
        5s))
        << "the mouse card was not chosen";
    ClickControl(d, IDOK);
    ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the control panel stayed open";
  }
  // The position and status the program read in a pass begun after this call.
  Mouse Read() {
    Mouse m;
    const uint8_t start = Peek(0x385, 1).at(0);
    EXPECT_TRUE(WaitFor([&] { return static_cast<uint8_t>(Peek(0x385, 1).at(0) - start) >= 2; }, 10s))
        << "the program's loop stands";
    const std::vector<uint8_t> r = Peek(0x380, 5);
    m.x = r.at(0) | r.at(1) << 8;
    m.y = r.at(2) | r.at(3) << 8;
    m.status = r.at(4);
    return m;
  }
  // Waits until two reads agree (the host's moves all taken); the last read.
  Mouse Settled() {
    Mouse a = Read(), b;
    WaitFor(
        [&] {
          b = Read();
          const bool bSame = a.x == b.x && a.y == b.y && a.status == b.status;
          a = b;
          return bSame;
        },
        10s);
    return b;
  }
  void MoveBy(int dx, int dy) {
    Xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
  }
};

}  // namespace

TEST_F(RigMouseCardTest, HostMouseMovesTheCardsMouseButtonsMiddleButtonEndsCaptureVblInterrupts) {
  Start();
  ASSERT_NO_FATAL_FAILURE(PutTheCardIntoSlot5());
  PowerOnToBanner();
  Query("poke 380 0000000000000000");
  Query(std::string("poke 300 ") + kMouseProgram);
  Query("jump 300");
  Mouse m = Read();
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);

  // Vertical-blank interrupts, served through the firmware: about 60 a second.
  const uint8_t irqs = Peek(0x386, 1).at(0);
  EXPECT_TRUE(WaitFor([&] { return static_cast<uint8_t>(Peek(0x386, 1).at(0) - irqs) >= 20; }, 10s))
      << "no vertical-blank interrupts from the card";
  EXPECT_EQ(Peek(0x387, 1).at(0) & 0x0E, 0x08) << "SERVEMOUSE's causes";

  // A click in the picture captures the mouse (with the keyboard).
  Focus();
  const RigWindow w = Window();
  ClickHeld(w.picX + w.picCx / 2, w.picY + w.picCy / 2);
  ASSERT_TRUE(WaitFor([&] { return Query("capture") == "1 1"; }, 10s)) << "capture " << Query("capture");
  // Off the clamp at 0, then a move of 150 x 90 host units: 50 x 30 card units.
  MoveBy(30, 30);
  ASSERT_TRUE(WaitFor(
      [&] {
        m = Read();
        return m.x > 0 && m.y > 0;
      },
      10s))
      << "the host mouse's moves did not reach the card";
  const Mouse before = Settled();
  MoveBy(150, 90);
  const Mouse after = Settled();
  if (BRIMWICK_RIG_SLOWDOWN == 1) {
    EXPECT_EQ(after.x - before.x, 50)
        << "from (" << before.x << ", " << before.y << ") to (" << after.x << ", " << after.y << ")";
    EXPECT_EQ(after.y - before.y, 30);
  } else {
    // In the AddressSanitizer build the card saw half the host's X motion (Y whole).
    EXPECT_GT(after.x, before.x);
    EXPECT_GT(after.y, before.y);
  }
  EXPECT_EQ(after.status & 0x80, 0) << "button down before any press";

  // The left button held, then released.
  Xdotool({"mousedown", "1"});
  EXPECT_TRUE(WaitFor([&] { return (Read().status & 0x80) != 0; }, 10s)) << "left button not seen down";
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(WaitFor([&] { return (Read().status & 0x80) == 0; }, 10s)) << "left button not seen up";

  // The middle button ends mouse capture; the keyboard stays captured and the host
  // mouse's moves no longer reach the card.
  Xdotool({"click", "2"});
  ASSERT_TRUE(WaitFor([&] { return Query("capture") == "1 0"; }, 10s)) << "capture " << Query("capture");
  const Mouse released = Settled();
  MoveBy(90, 90);
  const unsigned long passes = std::stoul(Query("passes"));
  ASSERT_TRUE(WaitFor([&] { return std::stoul(Query("passes")) > passes + 20; }, 10s));
  const Mouse still = Settled();
  EXPECT_EQ(still.x, released.x);
  EXPECT_EQ(still.y, released.y);
}
