// The menu bar from the keyboard, as on a desktop: Left and Right go to the neighbouring
// menu with its drop-down open, Esc closes the drop-down and leaves the bar highlighted, a
// second Esc (or a click elsewhere) leaves the bar; each title's "&" letter is underlined; a
// highlighted item's shortcut reads as well as its name.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

constexpr int kMenuRows = 19;  // the menu bar's height in window pixels

class RigMenuBarTest : public RigTest {
 protected:
  // The loop has gone round a few times since now: the keys typed before have been taken.
  void LetPassesGo() {
    const unsigned long passes = std::stoul(Query("passes"));
    EXPECT_TRUE(WaitFor([&] { return std::stoul(Query("passes")) > passes + 10; }, 10s))
        << "the main window stood still";
  }
  // Where a drop-down shows: below the bar's left part, over the toolbar and the picture.
  std::vector<uint32_t> DropDownArea() {
    const RigImage shot = Screenshot();
    std::vector<uint32_t> area;
    for (int y = kMenuRows + 1; y < std::min(shot.cy, 150); ++y)
      for (int x = 0; x < std::min(shot.cx, 200); ++x) area.push_back(shot.At(x, y));
    return area;
  }
};

}  // namespace

// Left and Right open the neighbouring menu with its first item highlighted: Enter chooses
// Debug's first item, the debugger. On a highlighted title (after Esc) Right moves the
// highlight and Enter opens that menu.
class RigMenuNeighbourTest : public RigMenuBarTest,
                             public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(RigMenuNeighbourTest, EnterChoosesTheNeighboursFirstItem) {
  Start();
  Focus();
  for (const char* key : GetParam()) Key(key);
  EXPECT_NE(WaitForDialog(IDD_DEBUG).xid, 0u) << "the debugger did not open";
}

INSTANTIATE_TEST_SUITE_P(Rig, RigMenuNeighbourTest,
                         ::testing::Values(std::vector<const char*>{"alt+f", "Right", "Return"},
                                           std::vector<const char*>{"alt+s", "Left", "Return"},
                                           std::vector<const char*>{"alt+f", "Escape", "Right", "Return",
                                                                    "Return"}));

// The first Esc closes the drop-down but the bar keeps the keys (F8 does nothing); the
// second leaves the bar, and F8 changes the monitor type again.
TEST_F(RigMenuBarTest, EscClosesTheDropDownThenLeavesTheBar) {
  Start();
  Focus();
  // The window as it stands once its first passes have drawn everything.
  std::vector<uint32_t> closed;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<uint32_t> before = DropDownArea();
        LetPassesGo();
        closed = DropDownArea();
        return closed == before;
      },
      10s));
  const int monitor = MonitorType();
  Key("alt+f");
  ASSERT_TRUE(WaitFor([&] { return DropDownArea() != closed; }, 5s)) << "File's drop-down did not show";
  Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return DropDownArea() == closed; }, 5s)) << "the drop-down stayed";
  Key("F8");
  LetPassesGo();
  EXPECT_EQ(MonitorType(), monitor) << "F8 acted while the bar had the keys";
  Key("Escape");
  Key("F8");
  EXPECT_TRUE(WaitFor([&] { return MonitorType() != monitor; }, 5s)) << "F8 after the bar was left";
}

// Under the title "&File" the F is underlined: the lowest dark row of the title is a line
// as wide as the F, with nothing under "ile".
TEST_F(RigMenuBarTest, TitlesUnderlineTheirLetter) {
  Start();
  auto dark = [](uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11 < 100 * 100;
  };
  constexpr int kTitleCx = 40;  // "File" and a little more, before "Debug"
  int x0 = -1, lowest = -1;
  std::vector<int> run;  // the dark columns of the lowest dark row
  const bool bShown = WaitFor(
      [&] {
        const RigImage shot = Screenshot();
        // Drawn: the bar's face is light.
        if (shot.cy < kMenuRows || shot.cx < kTitleCx || dark(shot.At(3, 2))) return false;
        x0 = lowest = -1;
        for (int y = 0; y < kMenuRows; ++y)
          for (int x = 0; x < kTitleCx; ++x)
            if (dark(shot.At(x, y))) {
              if (x0 < 0 || x < x0) x0 = x;
              lowest = y;
            }
        run.clear();
        if (lowest >= 0)
          for (int x = 0; x < kTitleCx; ++x)
            if (dark(shot.At(x, lowest))) run.push_back(x);
        return x0 >= 0;
      },
      5s);
  ASSERT_TRUE(bShown) << "no title in the menu bar";
  ASSERT_FALSE(run.empty());
  // The F's cell is 7 pixels wide in the bar's font, its stem at x0.
  EXPECT_GE(run.size(), 5u) << "the lowest row is no line";
  EXPECT_EQ(static_cast<int>(run.size()), run.back() - run.front() + 1) << "the line has gaps";
  EXPECT_LE(run.front(), x0 + 1);
  EXPECT_LT(run.back(), x0 + 8) << "the line reaches under \"ile\"";
}

// A click elsewhere (the status bar) leaves the highlighted bar: F8 acts again.
TEST_F(RigMenuBarTest, AClickLeavesTheHighlightedBar) {
  Start();
  Focus();
  const int monitor = MonitorType();
  Key("alt+f");
  Key("Escape");
  LetPassesGo();
  Click(50, Window().cy - 6);
  Key("F8");
  EXPECT_TRUE(WaitFor([&] { return MonitorType() != monitor; }, 5s)) << "F8 after a click in the status bar";
}

// File opened from the keyboard highlights its first item, "Power On  ctrl-F11": the shortcut
// stands out from the highlight as the name does (every column of the text reaches the
// contrast ratio of readable text, 4.5).
TEST_F(RigMenuBarTest, AHighlightedItemsShortcutIsReadable) {
  Start();
  Focus();
  Key("alt+f");
  // Relative luminance and contrast ratio of two 0xRRGGBB colours.
  auto luminance = [](uint32_t rgb) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
      l += weight[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  auto contrast = [&](uint32_t a, uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  auto highlight = [](uint32_t rgb) { return (rgb & 0xFF) > ((rgb >> 16) & 0xFF) + 80; };  // blue
  int inked = 0;
  double weakest = 0;
  const bool bShown = WaitFor(
      [&] {
        const RigImage shot = Screenshot();
        // The highlighted row: its top line (above the text) is the first blue run of 100
        // pixels under the bar; its right end (after the text) stays blue to its bottom.
        int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
        for (int y = kMenuRows + 1; y < std::min(shot.cy, 150) && y0 < 0; ++y)
          for (int x = 0, run = 0; x < std::min(shot.cx, 400); ++x) {
            run = highlight(shot.At(x, y)) ? run + 1 : 0;
            if (run >= 100) y0 = y, x0 = x - run + 1, x1 = x;
          }
        if (y0 < 0) return false;
        for (y1 = y0; y1 + 1 < shot.cy && highlight(shot.At(x1, y1 + 1));) ++y1;
        if (x1 - x0 < 60 || y1 - y0 < 8) return false;
        // Inside the highlight's frame (the keyboard's, 2 pixels): its face, at the right end.
        const uint32_t face = shot.At(x1 - 3, (y0 + y1) / 2);
        // Each column with ink (name and shortcut alike, a pixel font) has a pixel of strong
        // contrast with the face; the weakest such column counts.
        inked = 0;
        weakest = 100;
        for (int x = x0 + 3; x <= x1 - 3; ++x) {
          double strongest = 1;
          for (int y = y0 + 3; y <= y1 - 3; ++y)
            strongest = std::max(strongest, contrast(shot.At(x, y), face));
          if (strongest > 1.1) ++inked, weakest = std::min(weakest, strongest);
        }
        return inked >= 40;  // "Power On" and "ctrl-F11"
      },
      5s);
  ASSERT_TRUE(bShown) << "no highlighted item with a name and a shortcut under the bar";
  EXPECT_GE(weakest, 4.5) << "a column of the item's text has too little contrast";
}

// A drop-down hides the picture beneath it: over the picture its face is ImGui's light
// popup face, white, not blended with what lies under it.
TEST_F(RigMenuBarTest, ADropDownHidesThePictureBeneath) {
  Start();
  Focus();
  const RigWindow w = Window();
  Key("alt+f");
  uint32_t face = 0;
  const bool bShown = WaitFor(
      [&] {
        // The commonest colour of a patch of the drop-down over the picture: its face.
        const RigImage shot = Screenshot();
        std::map<uint32_t, int> counts;
        for (int y = w.picY + 2; y < std::min(shot.cy, w.picY + 60); ++y)
          for (int x = 4; x < std::min(shot.cx, 100); ++x) ++counts[shot.At(x, y)];
        if (counts.empty()) return false;
        face = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                 return a.second < b.second;
               })->first;
        return ((face >> 16) & 0xFF) > 0xE0 && ((face >> 8) & 0xFF) > 0xE0 && (face & 0xFF) > 0xE0;
      },
      5s);
  ASSERT_TRUE(bShown) << "no drop-down over the picture";
  EXPECT_EQ(face, 0xFFFFFFu) << std::hex << "face 0x" << face;
}
