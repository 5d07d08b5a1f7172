// A running machine stored at the quit comes back at the next start as the user left it:
// the text typed is on the screen (the test ROM's echo, row 3, caps lock down) and the
// machine goes on where it was, still echoing what is typed. A saved disk whose file is
// missing at a start is named there and comes back once the file is.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

class RigRestoreTest : public RigTest {
 protected:
  bool WaitForEcho(const std::string& text) {
    std::string row;
    const bool bOk = WaitFor(
        [&] {
          row = TextRow(3);
          return StartsWithTyped(row, text + " ");
        },
        10s);
    EXPECT_TRUE(bOk) << "expected \"" << text << "\" on row 3, the screen shows \"" << row << "\"";
    return bOk;
  }
};

TEST_F(RigRestoreTest, TypedTextIsBackOnTheScreenAfterAQuitAndTheMachineStillEchoes) {
  Start();
  PowerOnToBanner();
  Focus();
  Type("hello", 30, 30);
  ASSERT_TRUE(WaitForEcho("HELLO"));
  Command(ID_APP_EXIT);
  ASSERT_EQ(WaitForExit(30s), 0) << ProgramErrors();

  Start();
  EXPECT_TRUE(WaitFor([&] { return Query("state") == "4"; }, 10s)) << "not running after the start";
  EXPECT_TRUE(WaitForEcho("HELLO"));
  EXPECT_TRUE(PictureMatches(10s));
  // The user clicks into the picture and types on.
  Focus();
  const RigWindow w = Window();
  ClickHeld(w.picX + w.picCx / 2, w.picY + w.picCy / 2);
  ASSERT_TRUE(WaitFor([&] { return Query("capture").rfind('1', 0) == 0; }, 10s)) << "no keyboard capture";
  Type("x", 30, 30);
  EXPECT_TRUE(WaitForEcho("HELLOX"));
}

// A disk stored in drive 1 whose file is gone at the next start: the start names it in a
// box on the screen, the drive is empty, and a quit keeps its name; with the file back,
// the start after puts the disk in the drive again.
TEST_F(RigRestoreTest, AMissingSavedDiskIsNamedAtTheStartAndComesBackWithItsFile) {
  const std::string image = Folder() + "/restore.dsk";
  std::ofstream(image, std::ios::binary) << std::string(35 * 16 * 256, '\0');
  auto pathInDialog = [&](bool bTypeImage) {
    Focus();
    Key("F9");
    const RigDialog d = WaitForDialog(IDD_CONFIG_DISK);
    const RigControl* c = d.Find(IDC_DISK1_PATH);
    const std::string shown = c ? c->state : "(none)";
    if (bTypeImage) {
      ClickControl(d, IDC_DISK1_PATH);
      Type("restore.dsk", 20, 20);
    }
    ClickControl(d, bTypeImage ? IDOK : IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the disk dialog stayed open";
    return shown;
  };
  Start();
  EXPECT_EQ(pathInDialog(true), "");
  Command(ID_APP_EXIT);
  ASSERT_EQ(WaitForExit(30s), 0) << ProgramErrors();

  ASSERT_EQ(std::rename(image.c_str(), (image + ".away").c_str()), 0);
  // The box may come before the program answers the rig: it is found on the screen by its
  // caption and answered as a user would.
  StartNoWait();
  const std::string box = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^zelt information$"});
  ASSERT_FALSE(box.empty()) << "no message box on the screen: " << ProgramErrors();
  const std::string xid = box.substr(0, box.find('\n'));
  Xdotool({"mousemove", "--window", xid, "10", "10", "windowfocus", xid, "sleep", "0.1", "key", "Return"});
  ASSERT_NO_FATAL_FAILURE(WaitForStart());
  const std::vector<Box> boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "zelt information");
  EXPECT_EQ(boxes[0].text,
            "Could not open the image.\nSlot 6 Disk1: restore.dsk\nThe file is missing.\n"
            "It is tried again at the next start.");
  EXPECT_EQ(pathInDialog(false), "");
  Command(ID_APP_EXIT);
  ASSERT_EQ(WaitForExit(30s), 0) << ProgramErrors();

  ASSERT_EQ(std::rename((image + ".away").c_str(), image.c_str()), 0);
  Start();
  EXPECT_EQ(pathInDialog(false), "restore.dsk");
  EXPECT_EQ(MessageBoxes().size(), 1u) << "a box at the start with the file back";  // the runs' log
}
