// Quit requests in every state: SIGTERM (a desktop's logout) while a message box or a modal
// dialog is open, and the main window's close box while a dialog is open, end the box or
// the dialog, store "status.dat" and end the program promptly. A damaged "status.dat" gives
// its two messages and exit status 1.
#include <csignal>
#include <filesystem>
#include <fstream>

#include "rig/Rig.h"

using namespace std::chrono_literals;

class QuitRigTest : public RigTest {
 protected:
  // The first visible window whose name matches the pattern, 0 when there is none.
  unsigned long Visible(const std::string& pattern) {
    const std::string out = Xdotool({"search", "--onlyvisible", "--name", pattern});
    return out.empty() ? 0 : std::stoul(out);
  }
  unsigned long WaitForVisible(const std::string& pattern) {
    unsigned long xid = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          xid = Visible(pattern);
          return xid != 0;
        },
        10s))
        << "no window named " << pattern << ": " << ProgramErrors();
    return xid;
  }
  std::string StatusFile() const { return Folder() + "/status.dat"; }
  void ExpectStoredAndEnded() {
    // Ended by the quit, before the 10 s a window waits after a quit request had run out
    // (a slowed build on a loaded host took over 3 s to store and end).
    EXPECT_EQ(WaitForExit(9s), 0) << ProgramErrors();
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(StatusFile(), ec), 131072u) << "status.dat not stored";
  }
};

// The missing ROM's box shows before the main window: SIGTERM ends it, start-up goes on,
// and the program stores and ends.
TEST_F(QuitRigTest, SigtermWhileTheNoRomBoxShows) {
  std::filesystem::remove(Folder() + "/apple2e.rom");
  StartNoWait();
  WaitForVisible("^Brimwick$");
  Signal(SIGTERM);
  ExpectStoredAndEnded();
}

TEST_F(QuitRigTest, SigtermWhileTheControlPanelIsOpen) {
  Start();
  Focus();
  Key("F10");
  WaitForVisible("^Configure$");
  Signal(SIGTERM);
  ExpectStoredAndEnded();
}

TEST_F(QuitRigTest, MainWindowClosedWhileTheControlPanelIsOpen) {
  Start();
  Focus();
  Key("F10");
  WaitForVisible("^Configure$");
  CloseWindow();
  ExpectStoredAndEnded();
}

// Both messages, each answered with Enter, then exit status 1; the file is left for the
// user to remove.
TEST_F(QuitRigTest, DamagedStatusFileGivesTheMessagesAndExitStatus1) {
  {
    std::ofstream f(StatusFile(), std::ios::binary);
    f << "not a saved state";
  }
  StartNoWait();
  for (int i = 0; i < 2; ++i) {
    const unsigned long xid = WaitForVisible("^Error - Brimwick$");
    ASSERT_NE(xid, 0u);
    Focus(xid);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Visible("^Error - Brimwick$") != xid; }, 5s)) << "the box stayed";
  }
  EXPECT_EQ(WaitForExit(5s), 1) << ProgramErrors();
  EXPECT_TRUE(std::filesystem::exists(StatusFile()));
}
