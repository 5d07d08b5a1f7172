// The program's own pictures as the user meets them: the toolbar's buttons, the window's
// icon and the About box show the text art of resources/pictures pixel for pixel; the
// toolbar's pictures are greyed while their buttons are disabled and work with the mouse;
// the About box closes with its OK button.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "support/TextArt.h"

using namespace std::chrono_literals;

namespace {

// The 16 colours by their letters.
uint32_t Colour(char c) {
  static const std::map<char, uint32_t> kColours = {
      {'k', 0x000000}, {'r', 0x800000}, {'g', 0x008000}, {'y', 0x808000}, {'b', 0x000080}, {'m', 0x800080},
      {'c', 0x008080}, {'s', 0xC0C0C0}, {'d', 0x808080}, {'R', 0xFF0000}, {'G', 0x00FF00}, {'Y', 0xFFFF00},
      {'B', 0x0000FF}, {'M', 0xFF00FF}, {'C', 0x00FFFF}, {'w', 0xFFFFFF}};
  return kColours.at(c);
}

// Where the picture stands in the shot, pixel for pixel ('.' is the colour dot); x = -1
// when it is nowhere.
struct Where {
  int x = -1, y = -1;
  bool Found() const { return x >= 0; }
};
Where Find(const RigImage& shot, const std::vector<std::string>& art, uint32_t dot) {
  const int cx = static_cast<int>(art[0].size()), cy = static_cast<int>(art.size());
  auto at = [&](int x, int y) { return art[y][x] == '.' ? dot : Colour(art[y][x]); };
  for (int y0 = 0; y0 + cy <= shot.cy; ++y0)
    for (int x0 = 0; x0 + cx <= shot.cx; ++x0) {
      bool bSame = true;
      for (int y = 0; y < cy && bSame; ++y)
        for (int x = 0; x < cx && bSame; ++x) bSame = shot.At(x0 + x, y0 + y) == at(x, y);
      if (bSame) return {x0, y0};
    }
  return {};
}

}  // namespace

// Button order of the strip: Power On, Power Off, Suspend, Resume, Reset, Diskette, Hard
// Disk, Full Screen; '.' is the button face.
TEST_F(RigTest, ToolBarShowsItsPicturesGreyedWhenDisabledAndPowerOnWorks) {
  const auto art = ReadArt("toolbar.txt");
  ASSERT_EQ(art.size(), 8u);
  Start();
  constexpr uint32_t kFace = 0xC0C0C0;
  auto shown = [&](int i) {
    RigImage bar = Screenshot();
    bar.cy = std::min(bar.cy, 70);  // menu bar and toolbar
    return Find(bar, art[i], kFace);
  };
  // Off: Power On, Diskette and Full Screen in colour; Power Off, Suspend, Reset greyed;
  // Resume hidden.
  ASSERT_TRUE(WaitFor([&] { return shown(0).Found(); }, 5s)) << "Power On";
  EXPECT_TRUE(shown(5).Found()) << "Diskette";
  EXPECT_TRUE(shown(7).Found()) << "Full Screen";
  for (int i : {1, 2, 3, 4, 6}) EXPECT_FALSE(shown(i).Found()) << i;
  // The Power On picture is the button.
  const Where on = shown(0);
  Click(on.x + 16, on.y + 10);
  ASSERT_TRUE(WaitFor([&] { return Query("state") == "4"; }, 5s)) << "powered on by the toolbar";
  CloseWindow();
  EXPECT_EQ(WaitForExit(20s), 0) << ProgramErrors();
}

// Icon 128's 32 x 32 picture is the window's icon, its '.' pixels transparent.
TEST_F(RigTest, WindowIconIsTheProgramsIcon) {
  const auto art = ReadArt("icon.txt");
  ASSERT_EQ(art.size(), 2u);
  ASSERT_EQ(art[0].size(), 32u);
  Start();
  const RigImage icon = WindowIcon();
  ASSERT_EQ(icon.cx, 32);
  ASSERT_EQ(icon.cy, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const char c = art[0][y][x];
      ASSERT_EQ(icon.At(x, y), c == '.' ? 0u : 0xFF000000u | Colour(c)) << x << "," << y;
    }
}

// Help > About..: a window titled "Brimwick" that shows icon 128 on the dialog's face, and
// closes with OK; the program goes on.
TEST_F(RigTest, AboutBoxShowsTheIconAndClosesWithOk) {
  const auto art = ReadArt("icon.txt");
  ASSERT_FALSE(art.empty());
  Start();
  const unsigned long main = Window().xid;
  auto aboutWindow = [&]() -> unsigned long {
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", "^Brimwick$"}));
    unsigned long id = 0;
    while (ids >> id)
      if (id != main) return id;
    return 0;
  };
  // The rows where "About.." will be, as they are before the menu opens.
  auto aboutRows = [&] {
    const RigImage shot = Screenshot();
    std::vector<uint32_t> rows;
    for (int y = 26; y < 40 && y < shot.cy; ++y)
      for (int x = 170; x < 250 && x < shot.cx; ++x) rows.push_back(shot.At(x, y));
    return rows;
  };
  const std::vector<uint32_t> closed = aboutRows();
  ASSERT_FALSE(closed.empty());
  ClickHeld(185, 9);  // "Help" on the menu bar
  // Its item is clicked once it is drawn (a slowed program draws it passes later).
  ASSERT_TRUE(WaitFor([&] { return aboutRows() != closed; }, 5s)) << "the Help menu did not open";
  ClickHeld(190, 33);  // "About.."
  unsigned long about = 0;
  ASSERT_TRUE(WaitFor([&] { return (about = aboutWindow()) != 0; }, 5s)) << "no About box";
  constexpr uint32_t kDialogFace = 0xF0F0F0;
  Where icon;
  EXPECT_TRUE(WaitFor([&] { return (icon = Find(Screenshot(about), art[0], kDialogFace)).Found(); }, 5s))
      << "icon 128 in the About box";
  if (!icon.Found()) Screenshot(about).WritePng(Folder() + "/about.png");
  // OK, where the dialog host put it.
  const std::vector<RigDialog> open = Dialogs();
  ASSERT_EQ(open.size(), 1u);
  const RigControl* pOk = open[0].Find(1);
  ASSERT_NE(pOk, nullptr);
  Click(pOk->cx(), pOk->cy(), 1, about);
  EXPECT_TRUE(WaitFor([&] { return aboutWindow() == 0; }, 5s)) << "OK closes it";
  EXPECT_TRUE(IsRunning());
  CloseWindow();
  EXPECT_EQ(WaitForExit(20s), 0) << ProgramErrors();
}
