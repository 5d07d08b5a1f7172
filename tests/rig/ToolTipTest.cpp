// A toolbar button's tool tip shows while the pointer rests on the button and goes when
// the pointer leaves it or the button is clicked.
#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

constexpr int kSuspendX = 100, kButtonY = 32;  // the third button (Suspend while running)

}  // namespace

TEST_F(RigTest, ToolTipGoesWhenClickedOrLeft) {
  Start();
  PowerOnToBanner();
  const RigWindow w = Window();
  ASSERT_TRUE(PictureMatches());
  const RigImage clean = Screenshot();
  // Rests on Suspend: its tip shows (the window's pixels near the pointer change).
  Xdotool({"mousemove", "--window", std::to_string(MainWindowId()), std::to_string(kSuspendX),
           std::to_string(kButtonY)});
  EXPECT_TRUE(WaitFor([&] { return Screenshot().pixels != clean.pixels; }, 5s)) << "no tool tip";
  // Clicked: the machine parks and Resume takes the button's place; the pointer then goes
  // into the picture, where nothing of a tip may stay.
  Click(kSuspendX, kButtonY);
  Xdotool({"mousemove", "--window", std::to_string(MainWindowId()), std::to_string(w.picX + 200),
           std::to_string(w.picY + 100)});
  EXPECT_TRUE(PictureMatches(3s));
  Xdotool({"mousemove", "--window", std::to_string(MainWindowId()), std::to_string(w.picX + 300),
           std::to_string(w.picY + 150)});
  EXPECT_TRUE(PictureMatches(3s));
}
