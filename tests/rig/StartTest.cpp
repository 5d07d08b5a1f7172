// Start-up: the program starts, powers on, shows the banner in the picture, runs at about
// the //e's clock rate, plays silence, and closes cleanly with exit status 0; with no
// display it ends at once.
#include <climits>
#include <csignal>
#include <filesystem>

#include "rig/Rig.h"

using namespace std::chrono_literals;

TEST_F(RigTest, StartPowerOnShowsBannerAndClockRate) {
  Start();
  PowerOnToBanner();
  EXPECT_TRUE(PictureMatches());
  // The rate settles over a second or two of paced running.
  double mhz = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        mhz = Status().MHz();
        return mhz > 0.97 && mhz < 1.07;
      },
      20s))
      << "status bar: " << mhz << " MHz";
  const RigStatus st = Status();
  ASSERT_EQ(st.panes.size(), 4u);
  EXPECT_NE(st.panes[2].find("MHz"), std::string::npos) << st.panes[2];
  EXPECT_GT(std::stoul(Query("presents")), 10u);
  // The test ROM never touches the speaker: the sound played is silence.
  const std::vector<int16_t> sound = Sound();
  EXPECT_GT(sound.size(), 44100u / 2) << "less than half a second of sound was played";
  EXPECT_TRUE(Clicks(sound).empty()) << Clicks(sound).size() << " clicks, the first at sample "
                                     << (Clicks(sound).empty() ? 0 : Clicks(sound)[0]);
  CloseWindow();
  EXPECT_EQ(WaitForExit(20s), 0) << ProgramErrors();
}

// Without a display the program says so, naming the display it tried, and ends at once,
// also when the stored state is a running machine: it never runs unseen.
TEST_F(RigTest, NoDisplayEndsAtOnceWithStatus1) {
  Start();
  PowerOnToBanner();
  CloseWindow();  // stores the running machine
  ASSERT_EQ(WaitForExit(20s), 0) << ProgramErrors();
  struct Case {
    const char* display;
    const char* said;
  };
  const Case cases[] = {{kUnset, "cannot open a display: none is set"},
                        {":999", "cannot open the X display \":999\": "}};
  for (const Case& c : cases) {
    std::filesystem::remove(Folder() + "/sound.raw");
    StartNoWait({{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", kUnset}});
    const int status = WaitForExit(1s * BRIMWICK_RIG_SLOWDOWN);
    if (status == INT_MIN) Signal(SIGKILL);
    EXPECT_EQ(status, 1) << ProgramErrors();
    EXPECT_NE(ProgramErrors().find(c.said), std::string::npos) << ProgramErrors();
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/sound.raw")) << "the machine ran";
  }
}
