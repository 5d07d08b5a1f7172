// Sound: the demo disk, inserted through the disk dialog (F9) and booted, clicks the speaker
// 200 times about 1 ms apart; every click is in the sound the program plays, once.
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

// A point of a dialog control, in window pixels, from its dialog-unit rectangle.
int DluX(int x) { return x * 7 / 4; }
int DluY(int y) { return y * 13 / 8; }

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
  const std::string found = Xdotool({"search", "--sync", "--name", "Configure Disk Drives"});
  ASSERT_FALSE(found.empty()) << "no disk dialog";
  const unsigned long dlg = std::stoul(found);
  // Shown once its OK button is drawn.
  const int okX = DluX(68 + 5), okY = DluY(75 + 7);
  ASSERT_TRUE(WaitFor(
      [&] {
        const RigImage im = Screenshot(dlg);
        return !im.Empty() && im.cx > okX && im.cy > okY &&
               (im.At(okX, okY) & 0xFFFFFF) != (im.At(2, 2) & 0xFFFFFF);
      },
      10s))
      << "the disk dialog is not shown";
  Focus(dlg);
  Press(dlg, DluX(7 + 77), DluY(28 + 6));  // drive 1's path
  Type(BRIMWICK_RIG_DEMO_DISK, 10, 10);
  Press(dlg, DluX(68 + 25), DluY(75 + 7));  // OK
  ASSERT_TRUE(WaitFor(
      [&] {
        return Xdotool({"search", "--name", "Configure Disk Drives"}).empty();
      },
      10s))
      << "the disk dialog stayed open";

  Command(ID_POWER_ON);
  ASSERT_TRUE(WaitFor([&] { return TextRow(21).find("BRIMWICK DEMO DISK") != std::string::npos; }, 20s))
      << "the demo disk did not boot: row 21 \"" << TextRow(21) << "\"";
  EXPECT_TRUE(WaitFor([&] { return Edges(Sound()) >= 200; }, 10s)) << Edges(Sound()) << " clicks heard";
  // A second and a half more (longer than the ring's lap): nothing is heard twice.
  const std::size_t heard = Sound().size();
  ASSERT_TRUE(WaitFor([&] { return Sound().size() >= heard + 66150; }, 10s));
  EXPECT_EQ(Edges(Sound()), 200);
}
