// The picture in every way of showing it: F8 through the four monitor types, 2x mode, full
// screen and back. Each time the window's picture area is compared with the headless
// conversion of the same frame (exact at 1x and 2x, neighbour tolerance when scaled).
#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

class RigDisplayTest : public RigTest {};

}  // namespace

TEST_F(RigDisplayTest, F8StepsThroughTheFourMonitorTypes) {
  Start();
  PowerOnToBanner();
  Focus();
  ASSERT_TRUE(PictureMatches()) << "colour monitor at start";
  for (int i = 1; i <= 4; ++i) {
    const int want = i % 4;
    Key("F8");
    ASSERT_TRUE(WaitFor([&] { return MonitorType() == want; }, 10s)) << "F8 number " << i;
    EXPECT_TRUE(PictureMatches()) << "monitor type " << want;
  }
}

TEST_F(RigDisplayTest, TwoTimesModeAndBackShowThePicture) {
  Start();
  PowerOnToBanner();
  Focus();
  Command(ID_SETTING_2XSCREENMODE);
  ASSERT_TRUE(WaitFor([&] { return Window().picCx == 1152; }, 10s)) << "2x mode";
  EXPECT_TRUE(PictureMatches()) << "2x mode";
  Command(ID_SETTING_2XSCREENMODE);
  ASSERT_TRUE(WaitFor([&] { return Window().picCx == 576; }, 10s)) << "back to 1x";
  EXPECT_TRUE(PictureMatches()) << "1x again";
}

// Full screen is the window manager's to grant: this one runs with one.
TEST_F(RigDisplayTest, FullScreenAndBackShowThePicture) {
  StartWindowManager();
  Start();
  PowerOnToBanner();
  Focus();
  Key("ctrl+F8");
  ASSERT_TRUE(WaitFor([&] { return Window().bFullScreen; }, 10s)) << "full screen";
  // The machine is parked for the switch and runs on after it.
  ASSERT_TRUE(MachineRuns()) << "the machine stands still after the switch to full screen";
  EXPECT_TRUE(PictureMatches()) << "full screen";
  Focus();  // the window manager may have moved the focus with the switch
  Key("ctrl+F8");
  RigWindow w;
  ASSERT_TRUE(WaitFor(
      [&] {
        w = Window();
        return !w.bFullScreen && w.picCx == 576;
      },
      10s))
      << "windowed again: full screen " << w.bFullScreen << ", window " << w.cx << " x " << w.cy
      << ", picture " << w.picCx << " x " << w.picCy << "; status " << Query("status");
  EXPECT_TRUE(PictureMatches()) << "windowed again";
  EXPECT_TRUE(MachineRuns()) << "the machine stands still after the switch back";
}
