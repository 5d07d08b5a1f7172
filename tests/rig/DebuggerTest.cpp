// The debugger's Trace as the user meets it: with the machine running a two-instruction
// loop, the debugger opens on one of them, and each click on Trace executes exactly one
// instruction: the program counter moves as the instruction says (the highlighted line of
// the listing with it) and its write lands in memory.
#include <string>

#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

constexpr unsigned IDD_DEBUG = 130, IDC_PROCESS = 1000, IDC_TRACE = 1036, IDOK = 1;
constexpr unsigned ID_DEBUG_DEBUG = 32771;

// At $0300, forever: INC $0380, BRA $0300.
constexpr const char* kLoop =
    "ee8003"  // 0300 INC $0380
    "80fb";   // 0303 BRA $0300

class RigDebuggerTest : public RigTest {
 protected:
  unsigned Pc() { return static_cast<unsigned>(std::stoul(Query("pc"), nullptr, 16)); }
  std::string Selected() {
    const std::vector<RigDialog> d = Dialogs();
    const RigControl* c = d.empty() ? nullptr : d.back().Find(IDC_PROCESS);
    return c ? c->state : "";
  }
  // A click on Trace (no --sync: the pointer may already rest there).
  void Trace(const RigDialog& d) {
    const RigControl* c = d.Find(IDC_TRACE);
    ASSERT_NE(c, nullptr);
    Xdotool({"mousemove", "--window", std::to_string(d.xid), std::to_string(c->cx()), std::to_string(c->cy()),
             "click", "1"});
  }
};

}  // namespace

TEST_F(RigDebuggerTest, EachTraceExecutesOneInstruction) {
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
