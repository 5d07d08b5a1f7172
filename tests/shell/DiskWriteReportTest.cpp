// Disk image writes that fail reach the user of the program: a message box naming the file
// and a status line, posted by the writing thread and shown on the user-interface thread;
// a quit writes and syncs the disks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/DialogHost.h"
#include "platform/DisplayLoss.h"
#include "platform/QuitRequest.h"
#include "platform/QuitSignals.h"
#include "shell/DiskSyncWaitDlg.h"
#include "shell/ShellFixture.h"

using namespace disktest;

namespace {

class DiskWriteReportTest : public ShellTest {
 protected:
  // Drive 1 of the frame's machine (the default machine's Disk II card in slot 6).
  CDiskDrive* Drive() {
    CSlots& slots = g_pAppleClock->m_slots;
    auto* pCard = static_cast<CDiskInterface*>(slots.GetCard(slots.GetDiskSlot()));
    return pCard ? pCard->GetDrive(0) : nullptr;
  }
  // A program's write to the track under the head, then the motor stops; returns once the
  // image's writer has tried the write (it reports on its own thread).
  static void WriteAndStop(CDiskDrive* pDrive) {
    pDrive->SetMotor(TRUE);
    pDrive->GetImage()->SetNibble(50, 0xFF);
    pDrive->SetMotor(FALSE);
    pDrive->GetImage()->WaitForWrites();
  }

  // A failure's box while the program runs.
  static std::string FailedText(const std::string& path, int nError) {
    return "Could not write to the disk image.\n" + path + "\n" + std::strerror(nError) +
           "\nThe changes are kept and tried again.";
  }
  static std::string LostText(const std::string& path, int nError) {
    return "Changes to the disk image could not be written and are lost.\n" + path + "\n" +
           std::strerror(nError);
  }
  // The text of the status bar's message pane.
  std::string MessagePane() { return Frame().m_wndStatusBar.GetPaneText(0).GetString(); }

  CFaultyFileIo m_io;
};

}  // namespace

TEST_F(DiskWriteReportTest, AFailedWriteIsShownOnceNamingTheFileAndLostChangesAtEject) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("report.dsk");
  WriteFile(path, RandomSectorImage(2));
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  m_io.m_nError = ENOSPC;

  // The write fails on another thread, as on the emulation thread: nothing waits for the
  // user there; the frame shows it when its messages are handled.
  std::thread writer([&] { WriteAndStop(pDrive); });
  writer.join();
  EXPECT_TRUE(BoxTexts().empty());
  Pump();
  const std::string cause = std::strerror(ENOSPC);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], FailedText(path, ENOSPC));
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "Disk write failed: report.dsk");

  // The same cause again: no second box.
  WriteAndStop(pDrive);
  Pump();
  EXPECT_EQ(BoxTexts().size(), 1u);

  // Ejecting with the change still unwritten tells the user it is lost.
  pDrive->Eject();
  Pump();
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1],
            "Changes to the disk image could not be written and are lost.\n" + path + "\n" + cause);
  pDrive->SetFileIo(nullptr);
}

// A sync that keeps failing fails on the image's own thread: it is shown once for a hundred
// motor stops that each write and retry it, and the change it never took to the disk is
// shown lost at the eject, naming the image.
TEST_F(DiskWriteReportTest, AFailingSyncIsShownOnceAndItsLossAtEject) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("sync_report.dsk");
  WriteFile(path, RandomSectorImage(5));
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  m_io.m_nSyncError = EIO;
  for (int i = 0; i < 100; ++i) WriteAndStop(pDrive);
  EXPECT_FALSE(pDrive->GetImage()->WaitForSync());
  Pump();
  const std::string cause = std::strerror(EIO);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], FailedText(path, EIO));

  pDrive->Eject();
  Pump();
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1],
            "Changes to the disk image could not be written and are lost.\n" + path + "\n" + cause);
  pDrive->SetFileIo(nullptr);
  m_io.m_nSyncError = 0;
}

// A write that failed goes in later by the image's own retry: the status bar's message line
// says so once, naming the image, and no box is shown for it.
TEST_F(DiskWriteReportTest, AWriteThatGoesInLaterIsShownOnceInTheStatusBar) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("again.dsk");
  const std::vector<BYTE> original = RandomSectorImage(7);
  WriteFile(path, original);
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  CDiskImage& image = *pDrive->GetImage();
  m_io.m_nError = ENOSPC;
  pDrive->SetMotor(TRUE);
  ChangeADataNibble(image);
  pDrive->SetMotor(FALSE);
  image.WaitForWrites();
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "Disk write failed: again.dsk");

  // Space again: the retry a second later writes and syncs the track.
  m_io.m_nError = 0;
  m_io.m_clock.Advance(CDiskWriter::FIRST_RETRY_MS);
  image.RetryIfDue();
  EXPECT_TRUE(image.WaitForSync());
  EXPECT_NE(ReadFile(path), original);
  Pump();
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "Disk written again: again.dsk");

  // Told once: more writes and retries tell nothing more ...
  Frame().m_wndScreen.ShowMessage("other");
  WriteAndStop(pDrive);
  EXPECT_TRUE(image.WaitForSync());
  m_io.m_clock.Advance(CDiskWriter::LAST_RETRY_MS);
  image.RetryIfDue();
  EXPECT_TRUE(image.WaitForSync());
  Pump();
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "other");
  // ... and the same fault once more is a new failure, shown again; the eject then writes it.
  m_io.m_nError = ENOSPC;
  WriteAndStop(pDrive);
  Pump();
  EXPECT_EQ(BoxTexts().size(), 2u);
  m_io.m_nError = 0;
  pDrive->Eject();
  Pump();
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "Disk written again: again.dsk");
  pDrive->SetFileIo(nullptr);
}

// The line that says a disk is written again stays in the status bar's message pane until
// another message takes its place; other messages go at their fifth timer tick. Timers run
// on a fake window clock.
TEST_F(DiskWriteReportTest, TheWrittenAgainLineStaysUntilAnotherMessage) {
  CFakeClock clock(1000);
  SetWindowClock(&clock);
  struct Restore {
    ~Restore() { SetWindowClock(nullptr); }
  } restore;
  ASSERT_TRUE(MakeFrame());
  auto runSeconds = [&](int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(CScreen::TIMER_MS);
      PostDueTimers();
      Pump();
    }
  };
  const std::string path = TempPath("stays.dsk");
  WriteFile(path, RandomSectorImage(9));
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  CDiskImage& image = *pDrive->GetImage();
  m_io.m_nError = ENOSPC;
  pDrive->SetMotor(TRUE);
  ChangeADataNibble(image);
  pDrive->SetMotor(FALSE);
  image.WaitForWrites();
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(MessagePane(), "Disk write failed: stays.dsk");
  runSeconds(6);
  EXPECT_EQ(MessagePane(), "") << "the failure's line stays";

  m_io.m_nError = 0;
  m_io.m_clock.Advance(CDiskWriter::FIRST_RETRY_MS);
  image.RetryIfDue();
  ASSERT_TRUE(image.WaitForSync());
  Pump();
  EXPECT_EQ(MessagePane(), "Disk written again: stays.dsk");
  runSeconds(600);
  EXPECT_EQ(MessagePane(), "Disk written again: stays.dsk");

  Frame().m_wndScreen.ShowMessage("other");
  EXPECT_EQ(MessagePane(), "other");
  runSeconds(6);
  EXPECT_EQ(MessagePane(), "");
  pDrive->SetFileIo(nullptr);
  m_pFrame.reset();
}

// A changed track handed to the writer just before the quit, whose sync fails: once (the
// close's own retry gets it to the medium), or every time. Only what is still true when the disks are closed
// is shown: nothing and status 0 for the first; for the second, the loss once, naming the image, and the
// status for a disk image not saved.
TEST_F(DiskWriteReportTest, AtTheQuitOnlyWhatIsStillNotOnTheMediumIsShown) {
  struct Case {
    int nFailures;  // -1: every sync
    std::vector<std::string> boxes;
    int nStatus;
  };
  const std::string path = TempPath("quit_sync.dsk");
  const Case cases[] = {
      {1, {}, CMainFrame::EXIT_ALL_SAVED},
      {-1, {LostText(path, EIO)}, CMainFrame::EXIT_DISKS_NOT_SAVED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nFailures);
    ASSERT_TRUE(MakeFrame());
    const std::vector<BYTE> original = RandomSectorImage(10);
    WriteFile(path, original);
    CDiskDrive* pDrive = Drive();
    ASSERT_NE(pDrive, nullptr);
    pDrive->SetFileIo(&m_io);
    ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
    pDrive->GetImage()->SeekTrack(3);
    m_io.m_nSyncError = EIO;
    m_io.m_nSyncFailures = c.nFailures;
    const int nSyncs = m_io.m_nSyncs.load();
    theApp.m_nExitCode = -1;
    // The motor's stop hands the track to the writer, whose sync fails now or while the
    // close waits for it; the close then tries once more. Nothing is shown before the close.
    pDrive->SetMotor(TRUE);
    ChangeADataNibble(*pDrive->GetImage());
    pDrive->SetMotor(FALSE);

    Frame().SendMessage(WM_CLOSE, 0, 0);
    EXPECT_GE(m_io.m_nSyncs.load() - nSyncs, 2) << "the sync was not tried again";
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(theApp.m_nExitCode, c.nStatus);
    if (c.nFailures > 0) {
      const std::vector<BYTE> now = ReadFile(path);
      ASSERT_EQ(now.size(), original.size());
      EXPECT_NE(std::vector<BYTE>(now.begin() + 3 * 4096, now.begin() + 4 * 4096),
                std::vector<BYTE>(original.begin() + 3 * 4096, original.begin() + 4 * 4096));
    }
    m_pFrame.reset();
    m_io.m_nSyncError = 0;
    m_io.m_nSyncFailures = -1;
    HeadlessMessageBoxes().Clear();
  }
}

// The same when the close's retry is slow and its window shows: the program's messages go
// on meanwhile (as in the window's own loop), and still the failure shows no box.
TEST_F(DiskWriteReportTest, AFailureFixedWhileTheQuitsWindowShowsShowsNoBox) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("fixed_late.dsk");
  WriteFile(path, RandomSectorImage(12));
  // The first sync fails; the next waits for the test.
  class CFailThenHoldIo final : public CFaultyFileIo {
   public:
    int Sync(int fd) override {
      if (m_nCalls++ == 0) {
        errno = EIO;
        return -1;
      }
      for (int i = 0; i < 2000 && !m_bRelease.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return CFaultyFileIo::Sync(fd);
    }
    std::atomic<int> m_nCalls{0};
    std::atomic<bool> m_bRelease{false};
  } io;
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  pDrive->SetMotor(TRUE);
  ChangeADataNibble(*pDrive->GetImage());
  pDrive->SetMotor(FALSE);
  std::size_t nBoxesInTheWindow = 99;
  HeadlessDialogs().Push([&](CDialog& dlg) {
    EXPECT_EQ(dlg.GetTemplate().id, static_cast<UINT>(IDD_DISKSYNCWAIT));
    Pump();
    nBoxesInTheWindow = BoxTexts().size();
    io.m_bRelease = true;
  });
  theApp.m_nExitCode = -1;

  Frame().SendMessage(WM_CLOSE, 0, 0);
  io.m_bRelease = true;
  EXPECT_GE(io.m_nCalls.load(), 2);
  EXPECT_EQ(nBoxesInTheWindow, 0u);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(theApp.m_nExitCode, CMainFrame::EXIT_ALL_SAVED);
  m_pFrame.reset();
  HeadlessDialogs().Clear();
}

// A change that still cannot be written when the program ends is shown as lost, naming the
// image, before the program ends: also when its cause was shown before, and also when the
// quit comes from a signal (a quit request, then the close).
TEST_F(DiskWriteReportTest, TheLastLossAtQuitIsShownNamingTheImage) {
  for (const bool bSignal : {false, true}) {
    SCOPED_TRACE(bSignal ? "quit request" : "close");
    ASSERT_TRUE(MakeFrame());
    const std::string path = TempPath(bSignal ? "lost_signal.dsk" : "lost_close.dsk");
    WriteFile(path, RandomSectorImage(4));
    CDiskDrive* pDrive = Drive();
    ASSERT_NE(pDrive, nullptr);
    pDrive->SetFileIo(&m_io);
    ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
    m_io.m_nError = ENOSPC;
    WriteAndStop(pDrive);
    Pump();
    ASSERT_EQ(BoxTexts().size(), 1u);

    if (bSignal) RequestQuit();
    Frame().SendMessage(WM_CLOSE, 0, 0);
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1], "Changes to the disk image could not be written and are lost.\n" + path + "\n" +
                                 std::strerror(ENOSPC));
    m_pFrame.reset();
    m_io.m_nError = 0;
    HeadlessMessageBoxes().Clear();
    ResetQuit();
  }
}

// An image renamed while it is inserted is named where it is now when its write fails.
TEST_F(DiskWriteReportTest, AFailedWriteNamesARenamedImageByItsNewName) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("before.dsk");
  const std::string moved = TempPath("after.dsk");
  WriteFile(path, RandomSectorImage(4));
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
  m_io.m_nError = EIO;
  WriteAndStop(pDrive);
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], FailedText(moved, EIO));
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "Disk write failed: after.dsk");
  m_io.m_nError = 0;
  m_pFrame.reset();
}

// An image renamed while inserted, shown under its new name, then removed (its last link
// gone): every box, the status line and the quit's line name it by that name, the last the
// user was shown, not by the one it was opened under.
TEST_F(DiskWriteReportTest, ARenamedImageRemovedLaterKeepsTheNameLastShown) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("opened_as.dsk");
  const std::string moved = TempPath("shown_as.dsk");
  WriteFile(path, RandomSectorImage(4));
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
  m_io.m_nError = EIO;  // the medium fails: the box shows the new name
  WriteAndStop(pDrive);
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], FailedText(moved, EIO));

  ASSERT_EQ(::unlink(moved.c_str()), 0);  // no name left
  m_io.m_nError = 0;
  WriteAndStop(pDrive);
  Pump();
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], FailedText(moved, ENOENT));
  EXPECT_EQ(std::string(Frame().m_wndScreen.GetMessage()), "Disk write failed: shown_as.dsk");

  ::testing::internal::CaptureStderr();
  Frame().SendMessage(WM_CLOSE, 0, 0);
  const std::string lines = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(BoxTexts().size(), 3u);
  EXPECT_EQ(BoxTexts()[2], "Changes to the disk image could not be written and are lost.\n" + moved + "\n" +
                               std::strerror(ENOENT));
  EXPECT_NE(lines.find("not saved: disk image " + moved + " "), std::string::npos) << lines;
  EXPECT_EQ(lines.find(path), std::string::npos) << lines;
  m_pFrame.reset();
}

// An image renamed during the quit, after the quit listed its disks (here at the close's own
// write, which fails): the quit's line names it as its loss box does.
TEST_F(DiskWriteReportTest, AnImageRenamedDuringTheQuitIsNamedInTheLineAsInTheBox) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("quit_before.dsk");
  const std::string moved = TempPath("quit_after.dsk");
  WriteFile(path, RandomSectorImage(9));
  class CRenameAtTheWriteIo final : public CFaultyFileIo {
   public:
    CRenameAtTheWriteIo(std::string strFrom, std::string strTo)
        : m_strFrom(std::move(strFrom)), m_strTo(std::move(strTo)) {}
    ssize_t WriteAt(int, const void*, std::size_t, off_t) override {
      if (!m_bRenamed.exchange(true)) (void)!std::rename(m_strFrom.c_str(), m_strTo.c_str());
      errno = EIO;
      return -1;
    }

   private:
    const std::string m_strFrom, m_strTo;
    std::atomic<bool> m_bRenamed{false};
  } io(path, moved);
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  ChangeADataNibble(*pDrive->GetImage());  // written at the close

  ::testing::internal::CaptureStderr();
  Frame().SendMessage(WM_CLOSE, 0, 0);
  const std::string lines = ::testing::internal::GetCapturedStderr();
  // The failure and the loss of one quit: only the loss is told.
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Changes to the disk image could not be written and are lost.\n" + moved + "\n" +
                               std::strerror(EIO));
  EXPECT_NE(lines.find("not saved: disk image " + moved + " "), std::string::npos) << lines;
  m_pFrame.reset();
}

// Closing the program writes what the program wrote and syncs the image.
TEST_F(DiskWriteReportTest, QuitWritesAndSyncsTheDisks) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("quit.dsk");
  const std::vector<BYTE> original = RandomSectorImage(3);
  WriteFile(path, original);
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&m_io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  pDrive->GetImage()->SeekTrack(5);
  ChangeADataNibble(*pDrive->GetImage());

  Frame().SendMessage(WM_CLOSE, 0, 0);
  EXPECT_GE(m_io.m_nSyncs.load(), 1);
  EXPECT_TRUE(BoxTexts().empty());
  const std::vector<BYTE> now = ReadFile(path);
  ASSERT_EQ(now.size(), original.size());
  EXPECT_NE(std::vector<BYTE>(now.begin() + 5 * 4096, now.begin() + 6 * 4096),
            std::vector<BYTE>(original.begin() + 5 * 4096, original.begin() + 6 * 4096));
  m_pFrame.reset();  // the machine and its drives go before the file I/O they use
}

// The display gone inside a window-system call: the save the host runs then, without the
// window, stores the state and writes and syncs the disks, in the order that gets the most
// onto a slow medium before the process must end: the tracks into the file, the state, then
// the syncs.
TEST_F(DiskWriteReportTest, TheSaveWithoutTheDisplayStoresTheStateAndWritesAndSyncsTheDisks) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("gone.dsk");
  const std::vector<BYTE> original = RandomSectorImage(5);
  WriteFile(path, original);
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  // Whether "status.dat" was stored when each write and sync of the image came.
  class COrderIo final : public CFaultyFileIo {
   public:
    explicit COrderIo(std::string strStatus) : m_strStatus(std::move(strStatus)) {}
    ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
      m_writesAfterTheState += Stored();
      return CFaultyFileIo::WriteAt(fd, pBuf, nCount, nOffset);
    }
    int Sync(int fd) override {
      m_syncsBeforeTheState += !Stored();
      return CFaultyFileIo::Sync(fd);
    }
    std::atomic<int> m_writesAfterTheState{0};
    std::atomic<int> m_syncsBeforeTheState{0};

   private:
    bool Stored() const { return ::access(m_strStatus.c_str(), F_OK) == 0; }
    const std::string m_strStatus;
  } io(m_path);
  pDrive->SetFileIo(&io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  pDrive->GetImage()->SeekTrack(0);
  ChangeADataNibble(*pDrive->GetImage());
  ASSERT_TRUE(ReadStatusFile().empty());

  RunDisplayLossSave();
  EXPECT_GT(ReadStatusFile().size(), 131072u);
  EXPECT_GE(io.m_nSyncs.load(), 1);
  EXPECT_GE(io.m_nWrites.load(), 1);
  EXPECT_EQ(io.m_writesAfterTheState.load(), 0) << "a track written after the state";
  EXPECT_EQ(io.m_syncsBeforeTheState.load(), 0) << "a sync before the state";
  const std::vector<BYTE> now = ReadFile(path);
  ASSERT_EQ(now.size(), original.size());
  EXPECT_NE(std::vector<BYTE>(now.begin(), now.begin() + 4096),
            std::vector<BYTE>(original.begin(), original.begin() + 4096));
  EXPECT_TRUE(pDrive->GetFileName().IsEmpty());
  EXPECT_TRUE(BoxTexts().empty());
  m_pFrame.reset();
}

// Nothing is saved for a display lost before the state was loaded (a refused file stays as
// it is for the user to remove) or after the close has written everything.
TEST_F(DiskWriteReportTest, NoSaveWithoutTheDisplayBeforeTheLoadOrAfterTheClose) {
  const std::vector<BYTE> damaged = {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e'};
  for (const bool bClosed : {false, true}) {
    SCOPED_TRACE(bClosed ? "after the close" : "load refused");
    if (bClosed) {
      std::remove(m_path.c_str());
      ASSERT_TRUE(MakeFrame());
      Frame().SendMessage(WM_CLOSE, 0, 0);
    }
    WriteStatusFile(damaged);
    if (!bClosed) {
      ASSERT_FALSE(MakeFrame());
    }
    RunDisplayLossSave();
    EXPECT_EQ(ReadStatusFile(), damaged);
    m_pFrame.reset();
    HeadlessMessageBoxes().Clear();
  }
}

// A quit asked for while the close waits for a slow disk, before its window shows (a
// signal a moment after File > Exit), is the quit under way: the wait goes on, the window
// shows, and the close ends with every image written and synced. (Only a quit asked for
// once the window shows ends the wait: the test below.)
TEST_F(DiskWriteReportTest, AQuitBeforeTheDisksWindowShowsIsTheQuitUnderWay) {
  ASSERT_TRUE(MakeFrame());
  const std::string path = TempPath("under_way.dsk");
  WriteFile(path, RandomSectorImage(8));
  // The close's write of the changed track asks to quit; its sync waits for the window.
  class CQuitAtTheWriteIo final : public CFaultyFileIo {
   public:
    ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
      if (!m_bAsked.exchange(true)) {
        m_bAskedBeforeTheWindow = !m_bShown.load();
        RequestQuit();
      }
      return CFaultyFileIo::WriteAt(fd, pBuf, nCount, nOffset);
    }
    int Sync(int fd) override {
      for (int i = 0; i < 2000 && !m_bShown.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return CFaultyFileIo::Sync(fd);
    }
    std::atomic<bool> m_bAsked{false};
    std::atomic<bool> m_bAskedBeforeTheWindow{false};
    std::atomic<bool> m_bShown{false};
  } io;
  CDiskDrive* pDrive = Drive();
  ASSERT_NE(pDrive, nullptr);
  pDrive->SetFileIo(&io);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  ChangeADataNibble(*pDrive->GetImage());
  HeadlessDialogs().Push([&](CDialog& dlg) {
    EXPECT_EQ(dlg.GetTemplate().id, static_cast<UINT>(IDD_DISKSYNCWAIT));
    io.m_bShown = true;
  });

  std::vector<std::string> notSaved;
  const BOOL bClosed = CDiskSyncWaitDlg::CloseDisks(g_pAppleClock->m_slots, &Frame(), notSaved);
  io.m_bShown = true;  // a wait that ended early leaves the sync free to end
  std::vector<std::string> closed;
  CDiskSyncWaitDlg::WaitForClosing(closed);
  EXPECT_TRUE(io.m_bAskedBeforeTheWindow.load()) << "the quit was asked for only after the window showed";
  EXPECT_TRUE(bClosed) << "the quit under way ended the wait as a further one";
  EXPECT_TRUE(notSaved.empty());
  EXPECT_EQ(HeadlessDialogs().Opened(), std::vector<UINT>{IDD_DISKSYNCWAIT});
  EXPECT_GE(io.m_nSyncs.load(), 1);
  EXPECT_TRUE(BoxTexts().empty());
  m_pFrame.reset();
}

// A quit signal while the close waits for a disk's sync (a slow disk: here a sync that
// waits for the test) is a second quit: it ends the program at once, with the second quit's
// status and a line naming the image; the track written at the close is in the file. Run in
// a child with the program's own signal handlers, which the signal ends. (The window of the
// wait, shown after half a second, waits for the request as the real one would; a quit
// before it shows is the one under way.)
TEST_F(DiskWriteReportTest, ASignalWhileTheCloseWaitsForASyncEndsTheProgramAtOnce) {
  const std::string path = TempPath("slow_close.dsk");
  const std::vector<BYTE> original = RandomSectorImage(6);
  WriteFile(path, original);
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A sync that says it began and then waits (20 s at most: then the child ends itself).
    class CHeldSyncIo final : public CFaultyFileIo {
     public:
      explicit CHeldSyncIo(int fd) : m_fd(fd) {}
      int Sync(int) override {
        (void)!::write(m_fd, "s", 1);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_never.wait_for(lock, std::chrono::seconds(20), [] { return false; });
        return 0;
      }

     private:
      int m_fd;
      std::mutex m_mutex;
      std::condition_variable m_never;
    };
    static CHeldSyncIo io(started[1]);
    InstallQuitSignals();
    HeadlessDialogs().Push([&](CDialog& dlg) {
      // A request made since the window showed (not one an earlier test made in this process).
      const unsigned nShown = QuitRequestCount();
      (void)!::write(started[1], "w", 1);  // the window shows
      for (int i = 0; i < 2000 && QuitRequestCount() == nShown; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    });
    if (!MakeFrame() || !Drive()) ::_exit(2);
    Drive()->SetFileIo(&io);
    if (Drive()->OpenImage(path.c_str()) != OPEN_OK) ::_exit(2);
    ChangeADataNibble(*Drive()->GetImage());  // written and synced at the close
    Frame().SendMessage(WM_CLOSE, 0, 0);
    ::_exit(3);
  }
  char c = 0;
  // The close waits for the sync ('s') and shows its window ('w'), in either order: a quit
  // now is a further one.
  std::string seen;
  while (seen.size() < 2 && ::read(started[0], &c, 1) == 1) seen += c;
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen, "sw");
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(started[0]);
  ::close(started[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == CMainFrame::EXIT_SECOND_QUIT)
      << "status " << status;
  EXPECT_NE(ReadFile(path), original);
}

// The close box of the window shown while the disks are written is a further quit: the wait
// ends at once and names the image whose close had not ended. Esc is not: the wait goes on
// until the disks are closed. (The sync waits for the test.)
TEST_F(DiskWriteReportTest, TheWaitWindowsCloseBoxIsAFurtherQuitAndEscIsNot) {
  class CHeldSyncIo final : public CFaultyFileIo {
   public:
    int Sync(int fd) override {
      for (int i = 0; i < 2000 && !m_bRelease.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return CFaultyFileIo::Sync(fd);
    }
    std::atomic<bool> m_bRelease{false};
  };
  for (const bool bCloseBox : {false, true}) {
    SCOPED_TRACE(bCloseBox ? "close box" : "Esc");
    ASSERT_TRUE(MakeFrame());
    const std::string path = TempPath("held.dsk");
    WriteFile(path, RandomSectorImage(11));
    CHeldSyncIo io;
    CDiskDrive* pDrive = Drive();
    ASSERT_NE(pDrive, nullptr);
    pDrive->SetFileIo(&io);
    ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
    ChangeADataNibble(*pDrive->GetImage());
    bool bEnded = false;
    const std::size_t nOpened = HeadlessDialogs().Opened().size();
    const unsigned nRequests = QuitRequestCount();
    HeadlessDialogs().Push([&](CDialog& dlg) {
      if (bCloseBox)
        dlg.SendMessage(WM_CLOSE);
      else
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      bEnded = dlg.IsEnded() != FALSE;
      io.m_bRelease = true;
    });

    std::vector<std::string> notSaved;
    const BOOL bClosed = CDiskSyncWaitDlg::CloseDisks(g_pAppleClock->m_slots, &Frame(), notSaved);
    io.m_bRelease = true;
    std::vector<std::string> closed;
    CDiskSyncWaitDlg::WaitForClosing(closed);
    EXPECT_EQ(HeadlessDialogs().Opened().size(), nOpened + 1);
    EXPECT_EQ(bEnded, bCloseBox);
    EXPECT_EQ(bClosed, bCloseBox ? FALSE : TRUE);
    EXPECT_EQ(notSaved, bCloseBox ? std::vector<std::string>{path} : std::vector<std::string>{});
    EXPECT_EQ(QuitRequestCount() - nRequests, bCloseBox ? 1u : 0u);
    m_pFrame.reset();
    HeadlessDialogs().Clear();
  }
}

// The display gone while the quit waits for the disks, two disks inserted and changed: the
// close's own thread takes the images out, writes, syncs and deletes them, and the save made
// without the display (run by the host on the user-interface thread, here from inside the
// window of the wait) must never use an image that thread is taking out. The close is held
// in the first image's sync until a write-out of the save holds the second image (the
// drive's write-out pause: it lets the close go on, and waits for its end before the
// write-out uses its image), or for two seconds after the window showed.
namespace {

struct SaveDuringClose {
  std::mutex mutex;
  std::condition_variable cv;
  bool bRelease = false;
  bool bShown = false;
  std::chrono::steady_clock::time_point shownAt;
  std::atomic<int> nPausesWhileClosing{0};
  std::atomic<int> nImagesTakenOutWhileHeld{0};
} g_saveDuringClose;

void PauseInTheWriteOut(CDiskDrive& drive, CDiskImage* pImage) {
  SaveDuringClose& s = g_saveDuringClose;
  if (!CDiskSyncWaitDlg::IsClosing()) return;
  ++s.nPausesWhileClosing;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bRelease = true;
  }
  s.cv.notify_all();
  std::vector<std::string> closed;
  CDiskSyncWaitDlg::WaitForClosing(closed);
  if (drive.GetImage() != pImage) ++s.nImagesTakenOutWhileHeld;
}

}  // namespace

TEST_F(DiskWriteReportTest, TheSaveWithoutTheDisplayLeavesTheImagesToTheCloseUnderWay) {
  ASSERT_TRUE(MakeFrame());
  // The first sync (the close's, of the first image) waits for the release.
  class CHeldFirstSyncIo final : public CFaultyFileIo {
   public:
    int Sync(int fd) override {
      if (!m_bHeld.exchange(true)) {
        SaveDuringClose& s = g_saveDuringClose;
        std::unique_lock<std::mutex> lock(s.mutex);
        while (!s.bRelease &&
               !(s.bShown && std::chrono::steady_clock::now() - s.shownAt > std::chrono::seconds(2)))
          s.cv.wait_for(lock, std::chrono::milliseconds(50));
      }
      return CFaultyFileIo::Sync(fd);
    }
    std::atomic<bool> m_bHeld{false};
  } io;
  CSlots& slots = g_pAppleClock->m_slots;
  auto* pCard = static_cast<CDiskInterface*>(slots.GetCard(slots.GetDiskSlot()));
  ASSERT_NE(pCard, nullptr);
  std::vector<std::string> paths;
  std::vector<std::vector<BYTE>> originals;
  for (int i = 0; i < 2; ++i) {
    paths.push_back(TempPath("closing" + std::to_string(i) + ".dsk"));
    originals.push_back(RandomSectorImage(20 + i));
    WriteFile(paths[i], originals[i]);
    CDiskDrive* pDrive = pCard->GetDrive(i);
    pDrive->SetFileIo(&io);
    ASSERT_EQ(pDrive->OpenImage(paths[i].c_str()), OPEN_OK);
    pDrive->GetImage()->SeekTrack(0);
    ChangeADataNibble(*pDrive->GetImage());
  }
  CDiskDrive::SetWriteOutPause(&PauseInTheWriteOut);
  HeadlessDialogs().Clear();
  HeadlessDialogs().Push([&](CDialog& dlg) {
    EXPECT_EQ(dlg.GetTemplate().id, static_cast<UINT>(IDD_DISKSYNCWAIT));
    {
      std::lock_guard<std::mutex> lock(g_saveDuringClose.mutex);
      g_saveDuringClose.bShown = true;
      g_saveDuringClose.shownAt = std::chrono::steady_clock::now();
    }
    RunDisplayLossSave();
  });

  Frame().SendMessage(WM_CLOSE, 0, 0);
  CDiskDrive::SetWriteOutPause(nullptr);
  EXPECT_EQ(HeadlessDialogs().Opened(), std::vector<UINT>{IDD_DISKSYNCWAIT});
  EXPECT_EQ(g_saveDuringClose.nPausesWhileClosing.load(), 0)
      << "the save wrote out an image the close was closing";
  EXPECT_EQ(g_saveDuringClose.nImagesTakenOutWhileHeld.load(), 0)
      << "the close took out an image the save held";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_TRUE(pCard->GetDrive(i)->GetFileName().IsEmpty());
    const std::vector<BYTE> now = ReadFile(paths[i]);
    ASSERT_EQ(now.size(), originals[i].size());
    EXPECT_NE(std::vector<BYTE>(now.begin(), now.begin() + 4096),
              std::vector<BYTE>(originals[i].begin(), originals[i].begin() + 4096));
  }
  EXPECT_TRUE(BoxTexts().empty());
  m_pFrame.reset();
}
