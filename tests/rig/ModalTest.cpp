// While a modal dialog or a message box is open, the main window beneath takes no input,
// as an owner window disabled by its modal window: its menu bar, toolbar buttons, keyboard
// shortcuts and clicks in the screen do nothing, then or after the dialog ends, while the
// main window goes on drawing.
#include <functional>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

// The rows of the main window's menu bar and upper toolbar: under the control panel (centred
// on the main window) they stay in sight, and an opened menu or a tool tip shows there.
constexpr int kTopRows = 36, kMenuBarRows = 18;

class ModalRigTest : public RigTest {
 protected:
  // The loop has gone round a few times since now: input made before has been taken.
  void LetPassesGo() {
    const unsigned long passes = std::stoul(Query("passes"));
    EXPECT_TRUE(WaitFor([&] { return std::stoul(Query("passes")) > passes + 10; }, 10s))
        << "the main window stood still";
  }
  // The main window's pixels in rows [first, last).
  std::vector<uint32_t> Rows(int first, int last) {
    const RigImage shot = Screenshot();
    if (shot.cy < last) return {};
    return {shot.pixels.begin() + static_cast<std::ptrdiff_t>(shot.cx) * first,
            shot.pixels.begin() + static_cast<std::ptrdiff_t>(shot.cx) * last};
  }
  std::vector<uint32_t> TopRows() { return Rows(0, kTopRows); }

  struct Input {
    const char* what;
    std::function<void()> make;
  };
  // Each input to the main window leaves the dialogs, the power, the status bar's message and
  // the menu bar as they were.
  void ExpectMainWindowTakesNoInput(const char* under) {
    const Input inputs[] = {
        {"a click on the File menu", [&] { Click(15, 8); }},
        {"a click on the Power On button", [&] { Click(17, 32); }},
        {"F9 (Diskette)",
         [&] {
           Focus();
           Key("F9");
         }},
        {"Ctrl+F11 (Power)",
         [&] {
           Focus();
           Key("ctrl+F11");
         }},
        {"Alt+F (File menu)",
         [&] {
           Focus();
           Key("alt+f");
         }},
        {"a click in the screen (keyboard capture)",
         [&] {
           const RigWindow w = Window();
           Click(w.picX + w.picCx / 2, w.picY + w.picCy - 4);
         }},
    };
    LetPassesGo();
    const std::size_t nDialogs = Dialogs().size();
    const std::vector<uint32_t> top = TopRows();
    const std::string message = Status().panes[0];
    ASSERT_FALSE(top.empty());
    for (const Input& in : inputs) {
      SCOPED_TRACE(std::string(in.what) + " under " + under);
      in.make();
      LetPassesGo();
      EXPECT_EQ(Dialogs().size(), nDialogs);
      EXPECT_EQ(Query("state"), "5") << "the machine was powered on";
      EXPECT_EQ(Status().panes[0], message);
      EXPECT_TRUE(TopRows() == top) << "the menu bar or the toolbar changed";
    }
  }
};

TEST_F(ModalRigTest, MainWindowTakesNoInputUnderTheControlPanelOrAMessageBox) {
  Start();
  Focus();
  Key("F10");
  RigDialog d = WaitForDialog(IDD_CONFIGURE);
  ExpectMainWindowTakesNoInput("the control panel");
  Focus(d.xid);
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s));

  // A message box over the disk dialog: an image that does not exist.
  Focus();
  Key("F9");
  d = WaitForDialog(IDD_CONFIG_DISK);
  ClickControl(d, IDC_DISK1_PATH);
  Type("nope.dsk", 20, 20);
  ClickControl(d, IDOK);
  const RigDialog box = WaitForDialog(0);
  ExpectMainWindowTakesNoInput("a message box");
  Focus(box.xid);
  Key("Return");
  d = WaitForDialog(IDD_CONFIG_DISK);
  Focus(d.xid);
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s));

  // Nothing taken meanwhile comes out afterwards; and the main window takes input again.
  LetPassesGo();
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(Query("state"), "5");
  // The File menu opens below the menu bar.
  const std::vector<uint32_t> below = Rows(kMenuBarRows, kTopRows);
  Click(15, 8);
  EXPECT_TRUE(WaitFor([&] { return Rows(kMenuBarRows, kTopRows) != below; }, 5s))
      << "the File menu did not open";
}

}  // namespace
