// Start-up: the program starts, powers on, shows the banner in the picture, runs at about
// the //e's clock rate, plays silence, and closes cleanly with exit status 0; with no
// display, or no window, it ends at once.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

// One interval of the machine's own rate measurement: the rate it measured, and the share
// of the interval its thread wanted the processor (ran or waited to run).
struct RateInterval {
  double mhz = 0;
  double demand = 0;
};

// A thread that wanted the processor for less than this share of an interval slept the
// rest: it was ahead of the //e's time, so the host gave it all the time it needed.
constexpr double kSpareTime = 0.8;

std::string RateText(double mhz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3.2f MHz", mhz);
  return buf;
}

}  // namespace

TEST_F(RigTest, StartPowerOnShowsBannerAndClockRate) {
  auto mhzNow = [&] { return std::strtod(Query("mhz").c_str(), nullptr); };
  // The interval of the machine's measurement (it measures about once a second) that ends
  // with its next one, and its thread's demand over it; mhz -1 for the first (its start
  // was not seen) and when the measurement stood still.
  double mhzLast = 0;
  Clock::time_point t0;
  long long busy0 = -1;
  auto nextInterval = [&] {
    RateInterval r;
    r.mhz = -1;
    const double before = mhzLast;
    if (!WaitFor([&] { return (mhzLast = mhzNow()) != before; }, 5s)) {
      busy0 = -1;
      return r;
    }
    const Clock::time_point t = Clock::now();
    const long long busy = ThreadDemandNs("AppleThread");
    if (busy0 >= 0 && busy >= busy0) {
      r.mhz = mhzLast;
      r.demand = static_cast<double>(busy - busy0) /
                 static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t - t0).count());
    }
    t0 = t;
    busy0 = busy;
    return r;
  };
  Start();
  PowerOnToBanner();
  EXPECT_TRUE(PictureMatches());
  // The status bar shows the rate the machine measured: one of its last measurements (the
  // bar takes the latest once a second).
  std::vector<std::string> measured;
  EXPECT_TRUE(WaitFor(
      [&] {
        const double mhz = mhzNow();
        if (mhz <= 0) return false;
        if (measured.empty() || measured.back() != RateText(mhz)) measured.push_back(RateText(mhz));
        if (measured.size() > 3) measured.erase(measured.begin());
        RigBar bar;
        bar.texts[2] = measured;
        return static_cast<bool>(StatusBarShows(bar, 0ms));
      },
      10s))
      << "the bar does not show the measured rate " << (measured.empty() ? "(none)" : measured.back());
  // The //e's clock rate, wherever the host gives the machine the time for it: a
  // measurement over which its thread had time to spare lies within 0.97-1.07 MHz. A host
  // that leaves it none (a loaded one, a sanitizer's slowness) cannot reach the //e's
  // speed: there the rate is only shown, not judged.
  ASSERT_GE(ThreadDemandNs("AppleThread"), 0) << "the machine thread's scheduler statistics are unreadable";
  std::vector<RateInterval> seen;
  int nBusy = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        const RateInterval r = nextInterval();
        if (r.mhz < 0) return false;
        seen.push_back(r);
        if (r.demand >= kSpareTime) return ++nBusy >= 4;
        nBusy = 0;
        return r.mhz > 0.97 && r.mhz < 1.07;
      },
      20s))
      << [&] {
           std::string s = "no measurement at the //e's speed with time to spare (MHz/demand):";
           for (const RateInterval& r : seen) {
             char buf[48];
             std::snprintf(buf, sizeof buf, " %.3f/%.2f", r.mhz, r.demand);
             s += buf;
           }
           return s;
         }();
  if (nBusy >= 4) {
    std::printf("rig: the host left the machine no time to spare, its rate was not judged (MHz/demand):");
    for (const RateInterval& r : seen) std::printf(" %.3f/%.2f", r.mhz, r.demand);
    std::printf("\n");
  }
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
  const Case cases[] = {
      {kUnset, "cannot open a display: none is set (DISPLAY and WAYLAND_DISPLAY are unset)"},
      {"", "cannot open a display: none is set (DISPLAY is empty, WAYLAND_DISPLAY is unset)"},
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

// A display whose window cannot be made (SDL asked for a visual the server does not have)
// ends the program at once with status 1 and a line saying so, before the machine ran.
TEST_F(RigTest, NoWindowEndsAtOnceWithStatus1) {
  StartNoWait({{"SDL_VIDEO_X11_WINDOW_VISUALID", "0xdead"}});
  const int status = WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN);
  if (status == INT_MIN) Signal(SIGKILL);
  EXPECT_EQ(status, 1) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find("Brimwick: no window: "), std::string::npos) << ProgramErrors();
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/sound.raw")) << "the machine ran";
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/status.dat"));
}
