// The windows as a window manager and the user see them: dialogs and message boxes are
// typed as dialogs and belong to the window beneath them and give it the keyboard back when they close; full
// screen and back leaves the window where it was. Each with and without a window manager.
#include <sstream>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

class RigWindowTest : public RigTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    if (GetParam()) StartWindowManager();
  }
  // The keyboard is with the window: the program itself handed it over, no click.
  void ExpectFocusWith(unsigned long xid, const char* what) {
    EXPECT_TRUE(WaitFor([&] { return FocusedWindow() == xid; }, 5s))
        << what << ": the focus is with window " << FocusedWindow() << ", not " << xid;
  }
  void WaitForNoDialog() {
    EXPECT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "a dialog stayed open";
  }
};

std::string Where(std::pair<int, int> p) {
  std::ostringstream os;
  os << "(" << p.first << "," << p.second << ")";
  return os.str();
}

TEST_P(RigWindowTest, DialogsBelongToTheWindowBeneathAndGiveTheKeyboardBack) {
  Start();
  Focus();
  Key("F10");
  RigDialog panel = WaitForDialog(IDD_CONFIGURE);
  EXPECT_EQ(TransientFor(panel.xid), MainWindowId()) << "the control panel belongs to the main window";
  EXPECT_EQ(WindowType(panel.xid), "_NET_WM_WINDOW_TYPE_DIALOG");
  ExpectFocusWith(panel.xid, "control panel open");
  Key("Return");  // OK
  WaitForNoDialog();
  ExpectFocusWith(MainWindowId(), "control panel closed");

  // F9 without a click: the disk dialog; a message box over it belongs to it.
  Key("F9");
  RigDialog disk = WaitForDialog(IDD_CONFIG_DISK);
  EXPECT_EQ(TransientFor(disk.xid), MainWindowId());
  ExpectFocusWith(disk.xid, "disk dialog open");
  ClickControl(disk, IDC_DISK1_PATH);
  Type("nope.dsk", 20, 20);
  ClickControl(disk, IDOK);
  const RigDialog box = WaitForDialog(0);
  EXPECT_EQ(TransientFor(box.xid), disk.xid) << "the message box belongs to the disk dialog";
  EXPECT_EQ(WindowType(box.xid), "_NET_WM_WINDOW_TYPE_DIALOG") << "the message box";
  ExpectFocusWith(box.xid, "message box open");
  Key("Return");
  disk = WaitForDialog(IDD_CONFIG_DISK);
  ExpectFocusWith(disk.xid, "message box closed");
  Key("Escape");
  WaitForNoDialog();
  ExpectFocusWith(MainWindowId(), "disk dialog closed");

  // F10 again, still without a click.
  Key("F10");
  panel = WaitForDialog(IDD_CONFIGURE);
  Key("Escape");
  WaitForNoDialog();
}

// Full screen is granted by a window manager; without one the window covers the screen.
// Either way the window comes back to the very spot it left, every time.
TEST_P(RigWindowTest, FullScreenAndBackReturnsTheWindowToWhereItWas) {
  Start();
  RigWindow w;
  Focus();
  const std::pair<int, int> before = ScreenPosition();
  for (int i = 1; i <= 3; ++i) {
    Command(ID_SETTING_FULLSCREEN);
    ASSERT_TRUE(WaitFor([&] { return Window().bFullScreen; }, 10s)) << "full screen, round trip " << i;
    Command(ID_SETTING_FULLSCREEN);
    ASSERT_TRUE(WaitFor(
        [&] {
          w = Window();
          return !w.bFullScreen && w.picCx == 576;
        },
        10s))
        << "windowed again, round trip " << i;
    std::pair<int, int> after;
    EXPECT_TRUE(WaitFor(
        [&] {
          after = ScreenPosition();
          return after == before;
        },
        5s))
        << "round trip " << i << ": the window is at " << Where(after) << ", it was at " << Where(before);
  }
}

INSTANTIATE_TEST_SUITE_P(Rig, RigWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WindowManager" : "NoWindowManager";
                         });

}  // namespace
