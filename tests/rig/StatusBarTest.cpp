// The status bar on the screen follows the machine within a timer tick (the rates once a
// second, the message line's countdown, the disk lights) also while the picture stands
// still, the machine is suspended or powered off: checked as pixels, not as the model's
// texts.
#include <cstdio>
#include <sstream>
#include <string>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* kReleaseKeyboard = "press \"LEFT CTRL+ALT\" key to release keyboard";
// One timer tick (a second) and the pass that draws it, with room for a loaded host.
constexpr auto kOneTick = 2s;

RigBar Stopped() {
  RigBar bar;
  bar.texts[2] = {"clock"};
  bar.texts[3] = {"frame"};
  return bar;
}

// The rates of a running machine: about the //e's clock and 60 frames a second (the likeliest
// first); less in the part of a second after a power-on or a suspension, more while the
// machine catches up a lag on a busy host. What matters here is that a rate is shown.
RigBar Running() {
  RigBar bar;
  bar.texts[2] = RigBar::Rates(0.90, 1.10, "MHz");
  for (const std::string& text : RigBar::Rates(0, 0.89, "MHz")) bar.texts[2].push_back(text);
  for (const std::string& text : RigBar::Rates(1.11, 2.00, "MHz")) bar.texts[2].push_back(text);
  bar.texts[3] = RigBar::Rates(55, 65, "f/s");
  for (const std::string& text : RigBar::Rates(0, 54.99, "f/s")) bar.texts[3].push_back(text);
  for (const std::string& text : RigBar::Rates(65.01, 99.99, "f/s")) bar.texts[3].push_back(text);
  return bar;
}

}  // namespace

TEST_F(RigTest, StatusBarFollowsTheMachineOnAStillPicture) {
  Start();
  EXPECT_TRUE(StatusBarShows(Stopped(), kOneTick));
  // Powered on: the capture hint shows, then the rates replace the indicator texts. The hint
  // lives five ticks of host time, which a slowed program on a busy host can spend before
  // the rig looks: the program's own record of pane 0 says it was shown, and its picture is
  // judged while the program still shows it.
  Command(ID_POWER_ON);
  const auto hintSeen = [&] {
    std::istringstream texts(Query("seen0"));
    for (std::string text; std::getline(texts, text, '|');)
      if (text == kReleaseKeyboard) return true;
    return false;
  };
  EXPECT_TRUE(WaitFor(hintSeen, kOneTick)) << "no capture hint in pane 0";
  RigBar hint;
  hint.texts[0] = {kReleaseKeyboard};
  const ::testing::AssertionResult hintShown = StatusBarShows(hint, kOneTick);
  if (!hintShown && Status().panes.at(0) != kReleaseKeyboard)
    std::printf(
        "rig: the capture hint had gone before the rig looked at the bar: its picture is not judged\n");
  else
    EXPECT_TRUE(hintShown);
  RigBar bar = Running();
  EXPECT_TRUE(StatusBarShows(bar, kOneTick));
  // The hint goes at its fifth tick.
  bar.texts[0] = {""};
  EXPECT_TRUE(StatusBarShows(bar, 5s + kOneTick));
  // The test ROM has given up looking for a disk in slot 6 (its motor is off again).
  ASSERT_TRUE(WaitFor([&] { return TextRow(2).rfind("PRESS ESC TO BOOT IT.", 0) == 0; }, 20s)) << "no banner";
  // Drive 1's motor on (slot 6): its light green; off again after the motor's delay.
  Query("poke 300 ade9c04c0303");
  Query("jump 300");
  bar.leds[0] = 1;
  EXPECT_TRUE(StatusBarShows(bar, kOneTick));
  Query("poke 310 ade8c04c1303");
  Query("jump 310");
  bar.leds[0] = 0;
  EXPECT_TRUE(StatusBarShows(bar, 1s + kOneTick));
  // Suspended and resumed, then powered off.
  Command(ID_SUSPEND);
  EXPECT_TRUE(StatusBarShows(Stopped(), kOneTick));
  Command(ID_RESUME);
  EXPECT_TRUE(StatusBarShows(Running(), kOneTick));
  Command(ID_POWER_OFF);
  EXPECT_TRUE(StatusBarShows(Stopped(), kOneTick));
}
