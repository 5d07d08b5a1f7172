// Dialogs as the user meets them: opened from the keyboard or the menu, one control of
// each kind worked with the mouse (a click, a trackbar dragged, the slider popup's thumb
// dragged, an item picked from a drop-down list, typing in an edit box), OK applying and
// Cancel restoring, and the main window
// presenting pictures all the while.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

using Ctl = RigControl;
using Dlg = RigDialog;

}  // namespace

namespace {

class DialogRigTest : public RigTest {
 protected:
  void WaitForDialogs(std::size_t n) {
    EXPECT_TRUE(WaitFor([&] { return Dialogs().size() == n; }, 10s)) << "expected " << n << " dialogs open";
  }
  std::string StateOf(unsigned id) {
    const std::vector<Dlg> d = Dialogs();
    if (d.empty()) return "";
    const Ctl* c = d.back().Find(id);
    return c ? c->state : "";
  }
  // The main window's loop keeps passing while a dialog is open, and with the machine
  // running its pictures keep being presented.
  void ExpectMainWindowGoesOn(bool bRunning) {
    const unsigned long presents = std::stoul(Query("presents")), passes = std::stoul(Query("passes"));
    EXPECT_TRUE(WaitFor(
        [&] {
          return (!bRunning || std::stoul(Query("presents")) > presents + 20) &&
                 std::stoul(Query("passes")) > passes + 20;
        },
        10s))
        << "the main window stood still under the dialog";
  }
  // Where a trackbar's thumb stands (the channel runs 7 pixels in from each end).
  static int ThumbAt(const Ctl& c, int nMin, int nMax, bool bVertical) {
    const int a = bVertical ? c.t : c.l, len = bVertical ? c.b - c.t : c.r - c.l;
    const int span = nMax - nMin;
    return a + 7 + ((std::stoi(c.state) - nMin) * (len - 14) + span / 2) / span;
  }
  // Once the dialogs are gone, the main window is the only window shown.
  // The slider popup closes at the release: the user sees it go before pressing a key.
  void WaitForPopupClosed(std::size_t nWindows) {
    EXPECT_TRUE(WaitFor([&] { return ShownWindows().size() == nWindows; }, 5s)) << "the popup stayed open";
  }
  void ExpectOnlyTheMainWindowShown() {
    std::vector<unsigned long> shown;
    EXPECT_TRUE(WaitFor(
        [&] {
          shown = ShownWindows();
          return shown.size() == 1 && shown[0] == MainWindowId();
        },
        5s))
        << shown.size() << " windows shown";
  }
  void PowerOn() {
    Command(ID_POWER_ON);
    ASSERT_TRUE(WaitFor([&] { return Query("state") == "4"; }, 10s));
  }
};

TEST_F(DialogRigTest, DiskDialogFromF9TypingAndCancelWhileTheMachineRuns) {
  Start();
  PowerOn();
  Focus();
  Key("F9");
  Dlg d = WaitForDialog(IDD_CONFIG_DISK);
  ExpectMainWindowGoesOn(true);
  EXPECT_EQ(StateOf(IDC_DISK1_PATH), "");
  ClickControl(d, IDC_DISK1_PATH);
  Type("nope.dsk", 20, 20);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_DISK1_PATH) == "nope.dsk"; }, 5s)) << StateOf(IDC_DISK1_PATH);
  ClickControl(d, IDCANCEL);
  WaitForDialogs(0);
  // Cancel applied nothing: the dialog opens again with the drive empty.
  Focus();
  Key("F9");
  d = WaitForDialog(IDD_CONFIG_DISK);
  EXPECT_EQ(StateOf(IDC_DISK1_PATH), "");
  // OK with a disk for drive 1 and an unknown path for drive 2: the message box over it
  // says why, the main window still going; drive 1 does not take its disk alone, so a
  // Cancel then leaves both drives as they were.
  std::ofstream(Folder() + "/good.dsk", std::ios::binary) << std::string(35 * 4096, '\0');
  ClickControl(d, IDC_DISK1_PATH);
  Type("good.dsk", 20, 20);
  ClickControl(d, IDC_DISK2_PATH);
  Type("nope.dsk", 20, 20);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_DISK2_PATH) == "nope.dsk"; }, 5s)) << StateOf(IDC_DISK2_PATH);
  ClickControl(d, IDOK);
  const Dlg box = WaitForDialog(0);
  EXPECT_GT(box.xid, 0u);
  ASSERT_FALSE(MessageBoxes().empty());
  EXPECT_EQ(MessageBoxes().back().text, "Could not open the image.\nThe file is missing.\nDisk2: nope.dsk");
  ExpectMainWindowGoesOn(true);
  Key("Return");
  d = WaitForDialog(IDD_CONFIG_DISK);
  ClickControl(d, IDCANCEL);
  WaitForDialogs(0);
  Focus();
  Key("F9");
  d = WaitForDialog(IDD_CONFIG_DISK);
  EXPECT_EQ(StateOf(IDC_DISK1_PATH), "");
  // The disk inserted, then renamed in its folder: the dialog shows where it is now.
  ClickControl(d, IDC_DISK1_PATH);
  Type("good.dsk", 20, 20);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_DISK1_PATH) == "good.dsk"; }, 5s)) << StateOf(IDC_DISK1_PATH);
  ClickControl(d, IDOK);
  WaitForDialogs(0);
  std::filesystem::rename(Folder() + "/good.dsk", Folder() + "/moved.dsk");
  Focus();
  Key("F9");
  d = WaitForDialog(IDD_CONFIG_DISK);
  EXPECT_EQ(StateOf(IDC_DISK1_PATH), std::filesystem::canonical(Folder() + "/moved.dsk").string());
  ClickControl(d, IDCANCEL);
  WaitForDialogs(0);
}

TEST_F(DialogRigTest, ControlPanelTrackbarDragOkAppliesCancelRestores) {
  Start();
  Focus();
  Key("F10");
  Dlg d = WaitForDialog(IDD_CONFIGURE);
  ExpectMainWindowGoesOn(false);
  // The master volume's thumb dragged to the top (the loudest, -26) and past it.
  const Ctl* vol = d.Find(IDC_MASTER_VOLUME);
  ASSERT_NE(vol, nullptr);
  Drag(vol->cx(), ThumbAt(*vol, -26, 0, true), vol->cx() + 20, vol->t - 30, d.xid);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_MASTER_VOLUME) == "-26"; }, 5s)) << StateOf(IDC_MASTER_VOLUME);
  ClickControl(d, IDOK);
  WaitForDialogs(0);
  // OK applied: the panel opens again with it.
  Focus();
  Key("F10");
  d = WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(StateOf(IDC_MASTER_VOLUME), "-26");
  // Cancel after a drag: it does not stay.
  const Ctl* vol2 = d.Find(IDC_MASTER_VOLUME);
  ASSERT_NE(vol2, nullptr);
  Drag(vol2->cx(), ThumbAt(*vol2, -26, 0, true), vol2->cx(), vol2->b + 30, d.xid);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_MASTER_VOLUME) == "0"; }, 5s)) << StateOf(IDC_MASTER_VOLUME);
  Key("Escape");
  WaitForDialogs(0);
  Focus();
  Key("F10");
  d = WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(StateOf(IDC_MASTER_VOLUME), "-26");
  Key("Escape");
  WaitForDialogs(0);
}

TEST_F(DialogRigTest, ControlPanelSliderPopupDragThenOkApplies) {
  Start();
  Focus();
  Key("F10");
  Dlg d = WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(ShownWindows().size(), 2u);  // the main window and the panel
  // The delay's drop button pressed, the thumb dragged to the far right, released.
  const Ctl* box = d.Find(IDC_KEY_DELAY);
  ASSERT_NE(box, nullptr);
  Drag(box->r - 5, box->cy(), box->r + 200, box->cy() + 10, d.xid);
  ASSERT_TRUE(WaitFor([&] { return StateOf(IDC_KEY_DELAY) == "1000"; }, 5s)) << StateOf(IDC_KEY_DELAY);
  WaitForPopupClosed(2);
  Key("Return");  // OK
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 5s));
  Focus();
  Key("F10");
  d = WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(StateOf(IDC_KEY_DELAY), "1000");
  Key("Escape");
  WaitForDialogs(0);
  ExpectOnlyTheMainWindowShown();
}

TEST_F(DialogRigTest, ColourDialogHuePopupAndColourPickerOkAppliesCancelRestores) {
  Start();
  Focus();
  Key("F10");
  Dlg panel = WaitForDialog(IDD_CONFIGURE);
  ClickControl(panel, IDC_COLOR_SETTING);
  Dlg d = WaitForDialog(IDD_COLOR);
  ExpectMainWindowGoesOn(false);
  // The hue popup's thumb dragged to the far left: -89, stored as 271 (0x10F).
  const Ctl* hue = d.Find(IDC_HUE);
  ASSERT_NE(hue, nullptr);
  Drag(hue->r - 5, hue->cy(), hue->r - 400, hue->cy(), d.xid);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_HUE) == "-89"; }, 5s)) << StateOf(IDC_HUE);
  WaitForPopupClosed(3);
  Key("Return");  // OK
  WaitForDialog(IDD_CONFIGURE);
  std::istringstream m(Query("monitor"));
  std::string type, scan, hsb;
  m >> type >> scan >> hsb;
  EXPECT_EQ(std::stoul(hsb, nullptr, 16) >> 16, 271u) << hsb;
  // Custom colours: a swatch opens the picker; a click in its square and OK change colour 0.
  ClickControl(panel, IDC_COLOR_SETTING);
  d = WaitForDialog(IDD_COLOR);
  ClickControl(d, IDC_MONITOR_CUSTOM);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_MONITOR_CUSTOM) == "1"; }, 5s));
  auto customColour0 = [&] {
    std::istringstream s(Query("monitor"));
    std::string f;
    for (int i = 0; i < 6; ++i) s >> f;
    return f;
  };
  const std::string custom0 = customColour0();
  ClickControl(d, IDC_COLOR0);
  const Dlg picker = WaitForDialog(0);
  // A few passes drawn first: a click in the picker's first frame, before its widgets
  // exist, is not one a user could make.
  const unsigned long passes = std::stoul(Query("passes"));
  ASSERT_TRUE(WaitFor([&] { return std::stoul(Query("passes")) > passes + 5; }, 10s));
  // Clicked as a user would: the pointer seen over the square, then the button held, so a
  // slowed program takes the press where it was made.
  ClickHeld(60, 40, picker.xid);                                     // in the square: a light colour
  ClickHeld(picker.w - 8 - 80 - 4 - 40, picker.h - 16, picker.xid);  // OK, at the bottom right
  WaitForDialog(IDD_COLOR);
  EXPECT_NE(customColour0(), custom0) << "the picked colour did not reach the custom palette";
  // Cancel of the colour dialog puts back what it found: the palette and the monitor type.
  Key("Escape");
  WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(customColour0(), custom0);
  std::istringstream after(Query("monitor"));
  after >> type;
  EXPECT_EQ(type, "0");
  Key("Escape");
  WaitForDialogs(0);
  ExpectOnlyTheMainWindowShown();
}

TEST_F(DialogRigTest, ControlPanelSlotListPickedWithTheMouseAndEscClosesTheOpenList) {
  Start();
  Focus();
  Key("F10");
  Dlg d = WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(StateOf(IDC_SLOT5), std::to_string(CARD_EMPTY));
  auto openList = [&] {
    ClickControl(d, IDC_SLOT5);
    Dlg open;
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::vector<Dlg> all = Dialogs();
          if (all.empty() || !all.back().ListItem(IDC_SLOT5, CARD_DISK2)) return false;
          open = all.back();
          return true;
        },
        5s))
        << "the slot's list did not open";
    return open;
  };
  auto listOpen = [&] {
    const std::vector<Dlg> all = Dialogs();
    return !all.empty() && all.back().ListItem(IDC_SLOT5, 0) != nullptr;
  };
  // A click on an item of the open list chooses it and closes the list.
  Dlg open = openList();
  const Ctl* item = open.ListItem(IDC_SLOT5, CARD_DISK2);
  ASSERT_NE(item, nullptr);
  Click(item->cx(), item->cy(), 1, d.xid);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_SLOT5) == std::to_string(CARD_DISK2); }, 5s))
      << StateOf(IDC_SLOT5);
  EXPECT_TRUE(WaitFor([&] { return !listOpen(); }, 5s)) << "the list stayed open";
  // Esc with the list open closes the list; the dialog and the choice stay.
  openList();
  Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return !listOpen(); }, 5s)) << "Esc left the list open";
  ASSERT_EQ(Dialogs().size(), 1u) << "Esc closed the dialog, not the list";
  EXPECT_EQ(StateOf(IDC_SLOT5), std::to_string(CARD_DISK2));
  ClickControl(d, IDOK);
  WaitForDialogs(0);
  // OK applied it: the panel opens again with the card in slot 5.
  Focus();
  Key("F10");
  WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(StateOf(IDC_SLOT5), std::to_string(CARD_DISK2));
  Key("Escape");
  WaitForDialogs(0);
}

TEST_F(DialogRigTest, MockingBoardDialogBalanceDraggedAndOk) {
  Start();
  Focus();
  Key("F10");
  Dlg panel = WaitForDialog(IDD_CONFIGURE);
  ClickControl(panel, IDC_SETUP4);  // the default machine's sound card in slot 4
  Dlg d = WaitForDialog(IDD_MOCKINGBOARD);
  ExpectMainWindowGoesOn(false);
  const Ctl* bal = d.Find(IDC_MB_BALANCE);
  ASSERT_NE(bal, nullptr);
  Drag(ThumbAt(*bal, -6, 6, false), bal->cy(), bal->r + 100, bal->cy(), d.xid);
  EXPECT_TRUE(WaitFor([&] { return StateOf(IDC_MB_BALANCE) == "6"; }, 5s)) << StateOf(IDC_MB_BALANCE);
  ClickControl(d, IDOK);
  WaitForDialog(IDD_CONFIGURE);
  // The card took it: its dialog opens with the balance at the right end.
  ClickControl(panel, IDC_SETUP4);
  WaitForDialog(IDD_MOCKINGBOARD);
  EXPECT_EQ(StateOf(IDC_MB_BALANCE), "6");
  Key("Escape");
  WaitForDialog(IDD_CONFIGURE);
  Key("Escape");
  WaitForDialogs(0);
}

TEST_F(DialogRigTest, DebuggerFromTheMenuKeepsTheMainWindowGoing) {
  Start();
  PowerOn();
  Command(ID_DEBUG_DEBUG);
  const Dlg d = WaitForDialog(IDD_DEBUG);
  ExpectMainWindowGoesOn(false);
  ClickControl(d, IDOK);
  WaitForDialogs(0);
}

}  // namespace
