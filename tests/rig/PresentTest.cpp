// The picture as the user sees it: 2x and full screen show the machine's frame, a layout
// change while no frames come repaints the last frame, and a window moved past the edge of
// the display keeps presenting.
#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

class RigPresentTest : public RigTest {
 protected:
  unsigned Presents() { return static_cast<unsigned>(std::stoul(Query("presents"))); }
  bool WaitForLayout(bool b2x, bool bFull) {
    return WaitFor(
        [&] {
          const RigWindow w = Window();
          return w.b2x == b2x && w.bFullScreen == bFull && w.picCx > 0;
        },
        5s);
  }
  // 2x, full screen and back to the 2x window, the picture checked in each.
  void TwoTimesFullScreenAndBack() {
    Command(ID_SETTING_2XSCREENMODE);
    ASSERT_TRUE(WaitForLayout(true, false));
    EXPECT_EQ(Window().picCx, 1152);
    EXPECT_TRUE(PictureMatches()) << "2x";
    Command(ID_SETTING_FULLSCREEN);
    ASSERT_TRUE(WaitForLayout(true, true));
    EXPECT_TRUE(PictureMatches()) << "full screen";
    Command(ID_SETTING_FULLSCREEN);
    ASSERT_TRUE(WaitForLayout(true, false));
    EXPECT_TRUE(PictureMatches()) << "2x again";
  }
};

TEST_F(RigPresentTest, TwoTimesAndFullScreenShowTheFrame) {
  Start();
  PowerOnToBanner();
  TwoTimesFullScreenAndBack();
  EXPECT_TRUE(MachineRuns()) << "the machine stands still after full screen and back";
}

// Suspended, no frames come: 2x and full screen are painted from the last frame.
TEST_F(RigPresentTest, LayoutChangesWhileSuspendedRepaintTheLastFrame) {
  Start();
  PowerOnToBanner();
  Command(ID_SUSPEND);
  // Parked: the presentations stop.
  unsigned last = Presents();
  ASSERT_TRUE(WaitFor(
      [&] {
        const unsigned now = Presents();
        const bool still = now == last;
        last = now;
        return still;
      },
      5s));
  TwoTimesFullScreenAndBack();
}

// A window moved past the display's right edge (partly off it) keeps presenting, and a
// window moved back shows the frame.
TEST_F(RigPresentTest, WindowPastTheDisplaysEdgeKeepsPresenting) {
  Start();
  PowerOnToBanner();
  const RigWindow w = Window();
  Xdotool({"windowmove", std::to_string(w.xid), "1000", "100"});
  const unsigned before = Presents();
  EXPECT_TRUE(WaitFor([&] { return Presents() > before + 10; }, 5s)) << Presents() - before;
  Xdotool({"windowmove", std::to_string(w.xid), "40", "40"});
  const unsigned back = Presents();
  EXPECT_TRUE(WaitFor([&] { return Presents() > back + 10; }, 5s));
  EXPECT_TRUE(PictureMatches());
}
