// Sound: a program's speaker clicks are played in time; the demo disk, inserted through the disk dialog (F9)
// and booted, clicks the speaker 200 times about 1 ms apart; every click is in the sound the program plays,
// once.
#include <algorithm>

#include "core/Commands.h"
#include "rig/Rig.h"
#include "shell/Resource.h"

using namespace std::chrono_literals;

namespace {

// Crossings, either way, of half the loudest sample: one per speaker edge.
int Edges(const std::vector<int16_t>& s) {
  if (s.empty()) return 0;
  const int mid = *std::max_element(s.begin(), s.end()) / 2;
  if (mid <= 0) return 0;
  int n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < mid) != (s[i] < mid);
  return n;
}

// Where the sound crosses half its loudest sample, either way: one place per speaker edge.
std::vector<std::size_t> EdgePositions(const std::vector<int16_t>& s) {
  std::vector<std::size_t> at;
  if (s.empty()) return at;
  const int mid = *std::max_element(s.begin(), s.end()) / 2;
  if (mid <= 0) return at;
  for (std::size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < mid) != (s[i] < mid)) at.push_back(i);
  return at;
}

// The disk dialog, its drive 1 path and its OK button.
constexpr unsigned kDiskDialog = 132, kDisk1Path = 1010, kOk = 1;

// At $0300: ten clicks of $C030 about 10 ms (10,300 cycles) apart, then a spin; $0380 is
// set to 1 at the end.
constexpr const char* kClickProgram =
    "a20a"    // 0300 LDX #10
    "ad30c0"  // 0302 LDA $C030     click
    "a008"    // 0305 LDY #8
    "a900"    // 0307 LDA #0
    "1a"      // 0309 INC A
    "d0fd"    // 030A BNE $0309     256 x 5 cycles
    "88"      // 030C DEY
    "d0f8"    // 030D BNE $0307
    "ca"      // 030F DEX
    "d0f0"    // 0310 BNE $0302
    "a901"    // 0312 LDA #1
    "8d8003"  // 0314 STA $0380
    "80fe";   // 0317 BRA $0317

}  // namespace

class RigSoundTest : public RigTest {
 protected:
  // A press held for a tenth of a second, so the dialog's loop sees the button down.
  void Press(unsigned long xid, int x, int y) {
    Xdotool({"mousemove", "--sync", "--window", std::to_string(xid), std::to_string(x), std::to_string(y),
             "mousedown", "1", "sleep", "0.1", "mouseup", "1"});
  }
};

TEST_F(RigSoundTest, DemoDiskEveryClickHeard) {
  // On a host too busy to keep the emulation paced, the run loop catches its lag up in
  // bursts, and the mixer's resynchronisation (write position more than 125 ms ahead) drops
  // the clicks made meanwhile.
  RIG_KNOWN_FAULT_INTERMITTENT("issue 13: clicks made while a lag is caught up are dropped");
  Start();
  Focus();
  Key("F9");
  const RigDialog dlg = WaitForDialog(kDiskDialog);
  ASSERT_NE(dlg.xid, 0u) << "no disk dialog";
  const RigControl* pPath = dlg.Find(kDisk1Path);
  const RigControl* pOk = dlg.Find(kOk);
  ASSERT_TRUE(pPath && pOk);
  Press(dlg.xid, pPath->cx(), pPath->cy());  // drive 1's path
  Type(BRIMWICK_RIG_DEMO_DISK, 10, 10);
  Press(dlg.xid, pOk->cx(), pOk->cy());
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the disk dialog stayed open";

  Command(ID_POWER_ON);
  ASSERT_TRUE(WaitFor([&] { return TextRow(21).find("BRIMWICK DEMO DISK") != std::string::npos; }, 20s))
      << "the demo disk did not boot: row 21 \"" << TextRow(21) << "\"";
  EXPECT_TRUE(WaitFor([&] { return Edges(Sound()) >= 200; }, 10s)) << Edges(Sound()) << " clicks heard";
  // A second and a half more (longer than the ring's lap): nothing is heard twice.
  const std::size_t heard = Sound().size();
  ASSERT_TRUE(WaitFor([&] { return Sound().size() >= heard + 66150; }, 10s));
  EXPECT_EQ(Edges(Sound()), 200);
}

TEST_F(RigTest, EverySpeakerClickIsPlayedInTime) {
  // First run: all ten clicks made, the sound played all zeros.
  Start();
  PowerOnToBanner();
  Query("poke 380 00");
  Query(std::string("poke 300 ") + kClickProgram);
  const std::size_t start = Sound().size();
  Query("jump 300");
  // Memory is read only after the clicks: each read parks the machine, and a park stops
  // and restarts the sound output. The sound device plays a little behind the machine.
  std::vector<std::size_t> clicks;
  WaitFor(
      [&] {
        const auto all = Sound();
        clicks = EdgePositions(std::vector<int16_t>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())), all.end()));
        return clicks.size() >= 10;
      },
      5s);
  EXPECT_EQ(Peek(0x380, 1).at(0), 1) << "the program did not end";
  ASSERT_EQ(clicks.size(), 10u) << "clicks heard of the ten made";
  // In time: 10,300 cycles at 1.0205 MHz are 445 samples at 44,100 Hz. The median gap from
  // the second click on, within 15 % (the first click comes as the output restarts after the
  // jump's park; a single late block on a busy host moves one gap). A sanitizer build runs
  // the machine too slowly to keep pace, so there the count alone is checked.
  if (BRIMWICK_RIG_SLOWDOWN == 1) {
    std::vector<long> gaps;
    for (std::size_t i = 2; i < clicks.size(); ++i)
      gaps.push_back(static_cast<long>(clicks[i] - clicks[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], 445, 67) << "median gap between clicks";
  }
}
