// Quit requests in every state: SIGTERM (a desktop's logout) while a message box or a modal
// dialog is open, the main window's close box while a dialog is open, and the X server
// going away, end the box or the dialog, store "status.dat" and end the program promptly.
// A damaged "status.dat" gives its two messages and exit status 1.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "rig/Rig.h"

using namespace std::chrono_literals;

class QuitRigTest : public RigTest {
 protected:
  static constexpr const char* kGoneBeforeLoad =
      " went away before the state was loaded; ending, status.dat left as it was.\n";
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
    EXPECT_TRUE(StatusStored());
  }
  // status.dat is there and holds a machine's record (file_size gives -1 for no file).
  ::testing::AssertionResult StatusStored() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(StatusFile(), ec);
    if (ec || size <= 131072u) return ::testing::AssertionFailure() << "status.dat not stored";
    return ::testing::AssertionSuccess();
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

// The X server ends under a running machine with the control panel open: the dialog ends,
// the state is stored, and the program ends by itself with status 1, saying why.
TEST_F(QuitRigTest, DisplayGoneWhileTheControlPanelIsOpen) {
  Start();
  PowerOnToBanner();
  Focus();
  Key("F10");
  WaitForVisible("^Configure$");
  KillXServer();
  EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find(" went away; saving and ending.\n"), std::string::npos) << ProgramErrors();
  EXPECT_TRUE(StatusStored());
}

// The X server killed while the program starts (the display opened, the window and its
// renderer made, the state loaded): it ends by itself with status 1, no signal, no core,
// and one line saying why (that the display went away, or could not be opened at all).
class StartGoneRigTest : public QuitRigTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartGoneRigTest, EndsWithStatus1) {
  StartNoWait();
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  KillXServer(SIGKILL);
  EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  const std::string errors = ProgramErrors();
  EXPECT_TRUE(errors.find(" went away; saving and ending.\n") != std::string::npos ||
              errors.find(kGoneBeforeLoad) != std::string::npos ||
              errors.find("Brimwick: cannot open the X display") != std::string::npos)
      << errors;
  // What is said is so: "saving" only where a state was stored.
  if (errors.find(" went away; saving and ending.\n") != std::string::npos) {
    EXPECT_TRUE(StatusStored());
  }
  if (errors.find(kGoneBeforeLoad) != std::string::npos) {
    EXPECT_FALSE(std::filesystem::exists(StatusFile()));
  }
}

INSTANTIATE_TEST_SUITE_P(Rig, StartGoneRigTest, ::testing::Values(0, 50, 120, 500),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "At" + std::to_string(info.param) + "ms";
                         });

// Held where the main window's renderer is made while the server goes: the GL library
// meets the loss there, before the state is loaded, so nothing is saved and the line says
// so (no "saving"), leaving status.dat as it was.
TEST_F(QuitRigTest, DisplayGoneWhileTheMainWindowsRendererIsMade) {
  {
    std::ofstream f(StatusFile(), std::ios::binary);
    f << "kept as it is";
  }
  StartNoWait({{"BRIMWICK_RIG_HOLD", "main-renderer"}});
  ASSERT_TRUE(WaitFor([&] { return Request("held") == "ok main-renderer"; }, 10s)) << ProgramErrors();
  KillXServer(SIGKILL);
  Request("release");  // the program may have met the loss already and ended
  EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  EXPECT_NE(ProgramErrors().find(kGoneBeforeLoad), std::string::npos) << ProgramErrors();
  EXPECT_EQ(ProgramErrors().find("saving"), std::string::npos) << ProgramErrors();
  std::ifstream f(StatusFile(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "kept as it is");
}

// A fault on a thread that does not talk to the X server (here the emulation thread) is a
// crash, not the display's loss, even while the server has gone: the user-interface thread
// is held drawing the control panel, the server killed, then the emulation thread faults.
// The process ends by that signal (a core; under a sanitizer, its report) and stores nothing
// over the last status.dat; no line says it saves.
TEST_F(QuitRigTest, AFaultOnTheEmulationThreadIsACrashNotTheDisplaysLoss) {
  Start();
  PowerOnToBanner();
  Query("hold dialog-draw");
  Focus();
  Key("F10", 10);
  ASSERT_TRUE(WaitFor([&] { return Query("held") == "dialog-draw"; }, 10s)) << "not held";
  KillXServer(SIGKILL);
  ASSERT_TRUE(SignalThread("AppleThread", SIGSEGV));
  const int nStatus = WaitForExit(10s * BRIMWICK_RIG_SLOWDOWN);
  const std::string errors = ProgramErrors();
  EXPECT_EQ(errors.find("saving"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(StatusFile()));
#if BRIMWICK_RIG_SLOWDOWN > 1
  // The sanitizer's handler reports the fault (and ends the process): that report is the
  // expected end here, not a finding.
  EXPECT_NE(errors.find("Sanitizer: SEGV"), std::string::npos) << "status " << nStatus << ": " << errors;
  std::ofstream(Folder() + "/stderr.txt", std::ios::trunc);
#else
  EXPECT_EQ(nStatus, -SIGSEGV) << errors;
#endif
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

// The state's store fails at the quit (its temporary file's name is taken by a folder) with
// no disk in the drives: the box says so and is answered; the program ends with status 2,
// its line says the state was not stored, and the status.dat before is kept as it was.
TEST_F(QuitRigTest, AFailedStoreEndsWithStatus2AndKeepsTheFileBefore) {
  Start();
  CloseWindow();
  ASSERT_EQ(WaitForExit(20s), 0) << ProgramErrors();
  ASSERT_TRUE(StatusStored());
  auto read = [&] {
    std::ifstream f(StatusFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string before = read();
  Start();
  PowerOnToBanner();
  std::filesystem::create_directories(StatusFile() + ".tmp/taken");
  CloseWindow();
  ASSERT_TRUE(AnswerMessageBox(30s)) << "no box: " << ProgramErrors();
  EXPECT_EQ(WaitForExit(20s), 2) << ProgramErrors();
  ASSERT_EQ(MessageBoxes().size(), 1u) << ProgramErrors();
  EXPECT_EQ(MessageBoxes()[0].text, "Fail to store current state");
  EXPECT_NE(ProgramErrors().find("Brimwick: not saved: the state ("), std::string::npos) << ProgramErrors();
  EXPECT_TRUE(read() == before) << "status.dat changed";
}

// A quit signal before the program can take any (sent while it is stopped at its exec) ends
// it by that signal: no status of its own (a shell shows 128 + the signal's number), and
// status.dat left as it was.
TEST_F(QuitRigTest, AQuitSignalBeforeTheProgramTakesSignalsEndsItByThatSignal) {
  {
    std::ofstream f(StatusFile(), std::ios::binary);
    f << "kept as it is";
  }
  for (int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(nSignal);
    EXPECT_EQ(SignalAtExec(nSignal), -nSignal) << ProgramErrors();
    std::ifstream f(StatusFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "kept as it is");
  }
}
