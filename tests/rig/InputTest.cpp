// Input as the user meets it: the close paths and the menus' keyboard.
#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {
constexpr int kStateOn = 4;
constexpr int kStateOff = 5;
}  // namespace

// The close box (followed by the desktop's quit) and File > Exit both store the machine as
// it was: closed while running, it starts running again.
TEST_F(RigTest, CloseButtonAndExitRestoreTheRunningMachine) {
  Start();
  PowerOnToBanner();
  CloseWindow();
  ASSERT_EQ(WaitForExit(15s), 0);
  Start();
  EXPECT_TRUE(WaitFor([&] { return std::stoi(Query("state")) == kStateOn; }, 5s)) << "close box";

  Request("command " + std::to_string(ID_APP_EXIT));
  ASSERT_EQ(WaitForExit(15s), 0);
  Start();
  EXPECT_TRUE(WaitFor([&] { return std::stoi(Query("state")) == kStateOn; }, 5s)) << "File > Exit";
  EXPECT_NE(std::stoi(Query("state")), kStateOff);
}

// Alt+F opens the File menu, Esc closes it and a second Esc leaves the bar; while it is
// open F8 does nothing.
TEST_F(RigTest, MenusAnswerTheKeyboard) {
  Start();
  Focus();
  const std::string monitor = Query("monitor");
  Key("alt+f");
  Key("F8");
  Key("Escape");
  Key("Escape");
  const long passes = std::stol(Query("passes"));
  ASSERT_TRUE(WaitFor([&] { return std::stol(Query("passes")) > passes + 5; }, 5s));
  EXPECT_EQ(Query("monitor"), monitor) << "F8 while the menu was open";
  Key("F8");  // the menu is closed: F8 changes the monitor now
  std::string after;
  EXPECT_TRUE(WaitFor(
      [&] {
        after = Query("monitor");
        return after != monitor;
      },
      5s));
  // Opened and chosen with the keyboard: Alt+F, then "x" (E&xit) ends the program.
  Key("alt+f");
  Key("x");
  EXPECT_EQ(WaitForExit(15s), 0);
}

// A shortcut pressed and released while the window is busy reaches it in one go: the key
// is read with the modifiers held when it was pressed, not with those of the moment the
// window gets to it (Ctrl is up again by then).
TEST_F(RigTest, ShortcutTypedWhileTheWindowIsBusyKeepsItsModifiers) {
  Start();
  Focus();
  Query("stall 600");
  Key("ctrl+F11");
  EXPECT_TRUE(WaitFor([&] { return Query("state") == "4"; }, 10s)) << "Ctrl+F11 did not power on";
}

// A menu opened with Alt + its letter shows its first item highlighted; the arrows move the
// highlight and Enter chooses (File's first item is Power On), also when the keys come
// while the window is busy ("stall") and are all taken in one pass.
class RigMenuKeysTest : public RigTest, public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(RigMenuKeysTest, EnterChoosesTheHighlightedItem) {
  Start();
  Focus();
  for (const std::string key : GetParam()) {
    if (key == "stall")
      Query("stall 400");
    else
      Key(key);
  }
  EXPECT_TRUE(WaitFor([&] { return Query("state") == std::to_string(kStateOn); }, 5s)) << "not powered on";
}

INSTANTIATE_TEST_SUITE_P(Rig, RigMenuKeysTest,
                         ::testing::Values(std::vector<const char*>{"alt+f", "Return"},
                                           std::vector<const char*>{"alt+f", "Down", "Up", "KP_Enter"},
                                           std::vector<const char*>{"stall", "alt+f", "Return"}));

// Return chooses the highlighted item every time: Help > About.. from the keyboard (Alt+H,
// Return; the release of Return goes to the About box), closed with Esc, five times running.
TEST_F(RigTest, ReturnChoosesTheHighlightedItemEveryTime) {
  Start();
  Focus();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Key("alt+h");
    Key("Return");
    const RigDialog d = WaitForDialog(IDD_ABOUTBOX);
    ASSERT_NE(d.xid, 0u) << "Return did not choose About..";
    Focus(d.xid);
    Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the About box stayed open";
    Focus();
  }
}
