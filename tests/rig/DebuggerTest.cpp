// The debugger's Trace as the user meets it: with the machine running a two-instruction
// loop, the debugger opens on one of them, and each click on Trace (or Alt+T, its
// underlined letter) executes exactly one instruction: the program counter moves as the
// instruction says (the highlighted line of the listing with it) and its write lands in
// memory.
#include <algorithm>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

// At $0300, forever: INC $0380, BRA $0300.
constexpr const char* kLoop =
    "ee8003"  // 0300 INC $0380
    "80fb";   // 0303 BRA $0300

// The parameter: Trace by its letter (Alt+T) rather than by a click.
class RigDebuggerTest : public RigTest, public ::testing::WithParamInterface<bool> {
 protected:
  unsigned Pc() { return static_cast<unsigned>(std::stoul(Query("pc"), nullptr, 16)); }
  std::string Selected() {
    const std::vector<RigDialog> d = Dialogs();
    const RigControl* c = d.empty() ? nullptr : d.back().Find(IDC_PROCESS);
    return c ? c->state : "";
  }
  // A click on Trace (no --sync: the pointer may already rest there), or Alt+T.
  void Trace(const RigDialog& d) {
    if (GetParam()) return Key("alt+t");
    const RigControl* c = d.Find(IDC_TRACE);
    ASSERT_NE(c, nullptr);
    Xdotool({"mousemove", "--window", std::to_string(d.xid), std::to_string(c->cx()), std::to_string(c->cy()),
             "click", "1"});
  }
};

}  // namespace

TEST_P(RigDebuggerTest, EachTraceExecutesOneInstruction) {
  Start();
  PowerOnToBanner();
  Query(std::string("poke 300 ") + kLoop);
  Query("jump 300");
  ASSERT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) > 3; }, 10s)) << "the loop does not run";
  Command(ID_DEBUG_DEBUG);
  const RigDialog d = WaitForDialog(IDD_DEBUG);
  ASSERT_NE(d.xid, 0u);
  unsigned pc = Pc();
  ASSERT_TRUE(pc == 0x300 || pc == 0x303) << std::hex << pc;
  // The machine stands while the debugger is open.
  uint8_t count = Peek(0x380, 1).at(0);
  EXPECT_EQ(Peek(0x380, 1).at(0), count);
  EXPECT_EQ(Selected(), "0");  // the listing starts at the program counter
  // Four steps: INC and BRA in turn, from whichever the debugger opened on.
  for (int i = 0; i < 4; ++i) {
    const bool bInc = pc == 0x300;
    const unsigned next = bInc ? 0x303 : 0x300;
    const uint8_t expected = static_cast<uint8_t>(count + (bInc ? 1 : 0));
    Trace(d);
    ASSERT_TRUE(WaitFor([&] { return Pc() == next; }, 10s)) << "step " << i << ": PC $" << std::hex << Pc();
    EXPECT_EQ(Peek(0x380, 1).at(0), expected) << "step " << i;
    // The highlighted line: the listing starts where the debugger opened (or at $0300 once
    // the PC left it): $0303 is its second line only when the listing starts at $0300.
    std::string sel;
    EXPECT_TRUE(WaitFor(
        [&] {
          sel = Selected();
          return sel == (next == 0x303 ? "1" : "0");
        },
        5s))
        << "step " << i << ": line " << sel << " highlighted";
    pc = next;
    count = expected;
  }
  ClickControl(d, IDOK);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s));
  // Closed: the machine runs the loop again.
  EXPECT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) != count; }, 10s));
}

INSTANTIATE_TEST_SUITE_P(Rig, RigDebuggerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "AltT" : "Click"; });

// The T of "Trace" is underlined: the lowest dark row of the button's text is a line as wide
// as the T, under it, with nothing under "race".
TEST_F(RigTest, TheDebuggersTraceShowsItsLetterUnderlined) {
  Start();
  Command(ID_DEBUG_DEBUG);
  const RigDialog d = WaitForDialog(IDD_DEBUG);
  ASSERT_NE(d.xid, 0u);
  const RigControl* c = d.Find(IDC_TRACE);
  ASSERT_NE(c, nullptr);
  auto dark = [](uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11 < 100 * 100;
  };
  int x0 = -1, lowest = -1;
  std::vector<int> run;  // the dark columns of the lowest dark row
  EXPECT_TRUE(WaitFor(
      [&] {
        const RigImage shot = Screenshot(d.xid);
        // Drawn: the button's face is light.
        if (shot.cx < c->r || shot.cy < c->b || dark(shot.At(c->l + 3, c->t + 3))) return false;
        x0 = lowest = -1;
        for (int y = c->t + 2; y < c->b - 2; ++y)  // inside the button's frame
          for (int x = c->l + 2; x < c->r - 2; ++x)
            if (dark(shot.At(x, y))) {
              if (x0 < 0 || x < x0) x0 = x;
              lowest = y;
            }
        run.clear();
        if (lowest >= 0)
          for (int x = c->l + 2; x < c->r - 2; ++x)
            if (dark(shot.At(x, lowest))) run.push_back(x);
        return !run.empty();
      },
      5s))
      << "no text on Trace";
  ASSERT_FALSE(run.empty());
  // The T's cell is 7 pixels wide in the dialogs' font, its bar from x0.
  EXPECT_GE(run.size(), 5u) << "the lowest row is no line";
  EXPECT_EQ(static_cast<int>(run.size()), run.back() - run.front() + 1) << "the line has gaps";
  EXPECT_LE(run.front(), x0 + 1);
  EXPECT_LT(run.back(), x0 + 8) << "the line reaches under \"race\"";
}
