// A disk image's own writer: the thread that runs the machine hands it the tracks and makes
// no write or sync of the file, yet reads back what it wrote at once; a failed write or
// sync is retried on the writer's own, backing off by the file I/O's clock, and its
// recovery told once; the drive's WriteOut gets every track into the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"

using namespace disktest;

namespace writertest {

struct Told {
  std::string path;
  int kind;
  int error;
};
std::mutex g_toldMutex;
std::vector<Told> g_told;
void RecordTold(const char* pszPath, int nKind, int nError) {
  std::lock_guard<std::mutex> lock(g_toldMutex);
  g_told.push_back({pszPath, nKind, nError});
}
std::vector<Told> AllTold() {
  std::lock_guard<std::mutex> lock(g_toldMutex);
  return g_told;
}

class DiskWriterTest : public ::testing::Test {
 protected:
  DiskWriterTest() {
    g_told.clear();
    CDiskImage::SetErrorProc(RecordTold);
  }
  ~DiskWriterTest() override { CDiskImage::SetErrorProc(nullptr); }
};

// The faulty file I/O with writes and syncs that can be held (each waits, 10 s at most, so
// that a forgotten gate fails the test instead of hanging it), and what it saw: the threads
// that called it, the writes that ended, and writes made while a sync ran.
class CWatchedIo : public CFaultyFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    Enter(m_bHoldWrites, m_nWritesStarted);
    if (m_nSyncsRunning.load() != 0) ++m_nOverlaps;
    const ssize_t r = CFaultyFileIo::WriteAt(fd, pBuf, nCount, nOffset);
    ++m_nWritesEnded;
    return r;
  }
  int Sync(int fd) override {
    ++m_nSyncsRunning;
    Enter(m_bHoldSyncs, m_nSyncsStarted);
    const int r = CFaultyFileIo::Sync(fd);
    --m_nSyncsRunning;
    return r;
  }
  void Hold(bool bWrites, bool bSyncs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bHoldWrites = bWrites;
    m_bHoldSyncs = bSyncs;
    m_changed.notify_all();
  }
  // Waits until n writes (or syncs) have begun.
  bool WaitWritesStarted(int n) { return WaitFor(m_nWritesStarted, n); }
  bool WaitSyncsStarted(int n) { return WaitFor(m_nSyncsStarted, n); }
  // TRUE when no call came from the thread tid.
  bool NeverCalledOn(std::thread::id tid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_threads.begin(), m_threads.end(), tid) == m_threads.end();
  }

  std::atomic<int> m_nWritesEnded{0};
  std::atomic<int> m_nOverlaps{0};

 private:
  void Enter(const bool& bHeld, int& nStarted) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_threads.push_back(std::this_thread::get_id());
    ++nStarted;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !bHeld; });
  }
  bool WaitFor(const int& nCount, int n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return nCount >= n; });
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bHoldWrites = false;
  bool m_bHoldSyncs = false;
  int m_nWritesStarted = 0;
  int m_nSyncsStarted = 0;
  std::atomic<int> m_nSyncsRunning{0};
  std::vector<std::thread::id> m_threads;
};

// A blank nibble image: what the card writes is in the file byte for byte.
std::string BlankNib(const char* name) {
  const std::string path = TempPath(name);
  WriteFile(path, std::vector<BYTE>(35 * NIBBLES_PER_TRACK, 0xFF));
  return path;
}

// The head moved by the card's phase switches, half a track at a time.
void StepHead(CDiskInterface& card, int nFrom, int nTo) {
  for (int h = 2 * nFrom; h != 2 * nTo;) {
    const int nNext = h < 2 * nTo ? h + 1 : h - 1;
    card.ReadIo(static_cast<WORD>(0xC0E0 + 2 * (h % 4)));                // this magnet off
    card.ReadIo(static_cast<WORD>(0xC0E0 + 2 * ((nNext + 4) % 4) + 1));  // the next one on
    h = nNext;
  }
}

// A program writes one nibble at the head through the card's switches (the motor on);
// returns where it went.
int WriteANibble(CDiskInterface& card, CFakeMachine& host, BYTE b) {
  card.WriteIo(0xC0EF, 0xFF);  // Q7 on: write mode
  host.m_nCycles += 31;
  card.WriteIo(0xC0EF, b);
  const int nPos = card.GetDrive(0)->GetNibblePos();
  card.ReadIo(0xC0EE);  // Q7 off
  return nPos;
}

}  // namespace writertest

using namespace writertest;

// The program writes track 0, moves to track 1 and writes it, moves back and reads both,
// and stops the motor, all while the writer is held in its first write: every switch access
// returns, the writes are read back from the writer's copies, no write or sync of the file
// comes from the machine's thread, and both tracks are in the file once the writer goes on.
TEST_F(DiskWriterTest, TheMachineHandsTracksToTheWriterAndReadsThemBackAtOnce) {
  const std::string path = BlankNib("handed.nib");
  CFakeMachine host;
  CWatchedIo io;
  CDiskInterface card;
  CDiskDrive& drive = *card.GetDrive(0);
  drive.SetFileIo(&io);
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  drive.m_bEnhanced = 0;
  CDiskImage& image = *drive.GetImage();
  io.Hold(true, true);

  card.ReadIo(0xC0E9);  // motor on
  const int nPos0 = WriteANibble(card, host, 0xD5);
  StepHead(card, 0, 1);  // track 0 goes to the writer, which is held in its write
  ASSERT_TRUE(io.WaitWritesStarted(1));
  ASSERT_EQ(drive.GetTrack(), 1);
  const int nPos1 = WriteANibble(card, host, 0xB7);
  StepHead(card, 1, 2);  // track 1 is queued behind it
  StepHead(card, 2, 0);
  EXPECT_EQ(image.GetNibble(static_cast<UINT>(nPos0)), 0xD5);  // loaded again: the writer's copy
  StepHead(card, 0, 1);
  EXPECT_EQ(image.GetNibble(static_cast<UINT>(nPos1)), 0xB7);
  card.ReadIo(0xC0E8);  // motor off: the sync is asked for
  EXPECT_EQ(io.m_nWritesEnded.load(), 0);
  EXPECT_EQ(io.m_nSyncs.load(), 0);

  io.Hold(false, false);
  EXPECT_TRUE(image.WaitForSync());
  EXPECT_TRUE(io.NeverCalledOn(std::this_thread::get_id()));
  EXPECT_EQ(io.m_nOverlaps.load(), 0);  // one thread, writes and syncs in turn
  const std::vector<BYTE> file = ReadFile(path);
  ASSERT_EQ(file.size(), 35u * NIBBLES_PER_TRACK);
  EXPECT_EQ(file[static_cast<std::size_t>(nPos0)], 0xD5);
  EXPECT_EQ(file[static_cast<std::size_t>(NIBBLES_PER_TRACK + nPos1)], 0xB7);
  drive.Eject();
  EXPECT_TRUE(AllTold().empty());
}

// A program writes track 5, steps to 6, stops the motor, starts it and steps back to 5. Its
// read of track 5 is held right after the file's bytes came in, while the writer writes the
// track, syncs the file and lets the track go: the read gives what the program wrote, and
// its next write of the track keeps it. On the host's medium with the write held until the
// read, and on a medium that shows a write only after its sync with the sync held.
TEST_F(DiskWriterTest, AReadGivesTheNewestTrackWhenTheWriterLetsItGoMidway) {
  struct Case {
    const char* name;
    bool bShowOnSync;
  };
  for (const Case& c : {Case{"written after the read", false}, Case{"shown after the read", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = BlankNib("midway.nib");
    CFakeMachine host;
    CWatchedIo io;
    io.m_bShowOnSync = c.bShowOnSync;
    CDiskInterface card;
    CDiskDrive& drive = *card.GetDrive(0);
    drive.SetFileIo(&io);
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    drive.m_bEnhanced = 0;
    io.Hold(!c.bShowOnSync, c.bShowOnSync);

    card.ReadIo(0xC0E9);  // motor on
    StepHead(card, 0, 5);
    const int nPos = WriteANibble(card, host, 0xD5);
    StepHead(card, 5, 6);  // track 5 goes to the writer
    card.ReadIo(0xC0E8);   // motor off: the sync is asked for
    ASSERT_TRUE(c.bShowOnSync ? io.WaitSyncsStarted(1) : io.WaitWritesStarted(1));
    const off_t nTrack5 = 5 * NIBBLES_PER_TRACK;
    bool bHeld = false;
    bool bLetGo = false;
    io.m_afterRead = [&](off_t nOffset) {
      if (nOffset != nTrack5 || bHeld) return;
      bHeld = true;
      io.Hold(false, false);
      bLetGo = drive.GetImage()->WaitForSync();  // written, synced, nothing kept
    };
    card.ReadIo(0xC0E9);
    StepHead(card, 6, 5);
    card.ReadIo(0xC0EC);  // the program reads track 5
    ASSERT_TRUE(bHeld);
    EXPECT_TRUE(bLetGo);
    EXPECT_EQ(drive.GetImage()->GetTrackBuffer()[nPos], 0xD5);
    const int nPos2 = WriteANibble(card, host, 0xB7);
    ASSERT_NE(nPos2, nPos);
    card.ReadIo(0xC0E8);
    drive.Eject();
    io.m_afterRead = nullptr;
    const std::vector<BYTE> file = ReadFile(path);
    ASSERT_EQ(file.size(), 35u * NIBBLES_PER_TRACK);
    EXPECT_EQ(file[static_cast<std::size_t>(nTrack5 + nPos)], 0xD5);
    EXPECT_EQ(file[static_cast<std::size_t>(nTrack5 + nPos2)], 0xB7);
    EXPECT_TRUE(AllTold().empty());
  }
}

// A track handed over while a failing sync runs is written after the sync ended, and the
// next sync covers it; the track the failed sync covered is written again. No write runs
// while a sync does, so no write can end inside a failed sync's range unseen.
TEST_F(DiskWriterTest, ATrackHandedOverDuringAFailingSyncIsWrittenAfterIt) {
  const std::string path = BlankNib("during.nib");
  CWatchedIo io;
  io.m_nSyncError = EIO;
  io.m_nSyncFailures = 1;
  io.m_bLoseOnFailure = true;
  CDiskDrive drive;
  drive.SetFileIo(&io);
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  CDiskImage& image = *drive.GetImage();
  io.Hold(false, true);
  drive.SetMotor(TRUE);
  image.SetNibble(10, 0xAB);
  drive.SetMotor(FALSE);
  ASSERT_TRUE(io.WaitSyncsStarted(1));  // sync 1, which will fail, covers track 0
  drive.SetMotor(TRUE);
  image.SeekTrack(1);
  image.SetNibble(20, 0xCD);
  drive.SetMotor(FALSE);  // track 1 during sync 1
  io.Hold(false, false);

  EXPECT_FALSE(image.WaitForSync());
  EXPECT_EQ(io.m_nSyncs.load(), 2);
  EXPECT_EQ(io.m_nOverlaps.load(), 0);
  EXPECT_EQ(image.GetUnsyncedTracks(), 1);  // track 0, to be written again
  EXPECT_EQ(ReadFile(path)[NIBBLES_PER_TRACK + 20], 0xCD);
  EXPECT_TRUE(drive.Flush(TRUE));
  EXPECT_TRUE(image.WaitForSync());
  EXPECT_EQ(ReadFile(path)[10], 0xAB);
}

// A failed write or sync is retried by the writer when the clock says, without another
// write: after 1 s, then after twice the last wait, up to 30 s. Once the fault ends, the
// track is in the file and synced, and the recovery is told once, naming the image; a
// write that failed is never synced.
TEST_F(DiskWriterTest, AFailureIsRetriedOnItsOwnBackingOffAndTheRecoveryToldOnce) {
  struct Case {
    const char* name;
    bool bSync;  // the sync fails (and loses the write), else the write
  };
  for (const Case& c : {Case{"a failed write", false}, Case{"a failed sync", true}}) {
    SCOPED_TRACE(c.name);
    g_told.clear();
    const std::string path = BlankNib("retried.nib");
    CWatchedIo io;
    if (c.bSync) {
      io.m_nSyncError = EIO;
      io.m_bLoseOnFailure = true;
    } else {
      io.m_nError = ENOSPC;
    }
    CDiskDrive drive;
    drive.SetFileIo(&io);
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    CDiskImage& image = *drive.GetImage();
    drive.SetMotor(TRUE);
    image.SetNibble(30, 0x96);
    drive.SetMotor(FALSE);
    EXPECT_FALSE(image.WaitForSync());
    auto tries = [&] { return c.bSync ? io.m_nSyncs.load() : io.m_nWrites.load(); };
    int nTries = tries();
    EXPECT_EQ(nTries, 1);
    for (DWORD nWait : {1000u, 2000u, 4000u, 8000u, 16000u, 30000u, 30000u}) {
      SCOPED_TRACE(nWait);
      io.m_clock.Advance(nWait - 1);
      image.RetryIfDue();
      EXPECT_FALSE(image.WaitForSync());
      EXPECT_EQ(tries(), nTries) << "too early";
      io.m_clock.Advance(1);
      image.RetryIfDue();
      EXPECT_FALSE(image.WaitForSync());
      EXPECT_EQ(tries(), ++nTries);
    }
    if (!c.bSync) {
      EXPECT_EQ(io.m_nSyncs.load(), 0);  // nothing was written
    }
    EXPECT_EQ(ReadFile(path)[30], 0xFF);

    io.m_nError = 0;
    io.m_nSyncError = 0;
    io.m_clock.Advance(30000);
    image.RetryIfDue();
    EXPECT_TRUE(image.WaitForSync());
    EXPECT_EQ(ReadFile(path)[30], 0x96);
    const std::vector<Told> reports = AllTold();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].kind, IMAGE_WRITE_FAILED);
    EXPECT_EQ(reports[0].error, c.bSync ? EIO : ENOSPC);
    EXPECT_EQ(reports[1].kind, IMAGE_WRITE_RECOVERED);
    EXPECT_EQ(reports[1].path, path);

    // All is synced: no more retries, and nothing more to tell, also when a later write is
    // synced.
    nTries = tries();
    io.m_clock.Advance(60000);
    image.RetryIfDue();
    EXPECT_TRUE(image.WaitForSync());
    EXPECT_EQ(tries(), nTries);
    drive.SetMotor(TRUE);
    image.SetNibble(31, 0x97);
    drive.SetMotor(FALSE);
    EXPECT_TRUE(image.WaitForSync());
    EXPECT_EQ(ReadFile(path)[31], 0x97);
    drive.Eject();
    EXPECT_EQ(AllTold().size(), 2u);
  }
}

// The wait starts again at 1 s after everything was synced: a new fault is retried as
// soon as the first one was.
TEST_F(DiskWriterTest, TheBackOffStartsAgainAfterARecovery) {
  const std::string path = BlankNib("again.nib");
  CWatchedIo io;
  io.m_nError = EIO;
  CDiskDrive drive;
  drive.SetFileIo(&io);
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  CDiskImage& image = *drive.GetImage();
  for (int nRound = 0; nRound < 2; ++nRound) {
    SCOPED_TRACE(nRound);
    drive.SetMotor(TRUE);
    image.SetNibble(40 + nRound, 0x97);
    drive.SetMotor(FALSE);
    EXPECT_FALSE(image.WaitForSync());
    for (DWORD nWait : {1000u, 2000u}) {
      io.m_clock.Advance(nWait);
      image.RetryIfDue();
      EXPECT_FALSE(image.WaitForSync());
    }
    io.m_nError = 0;
    const int nWrites = io.m_nWrites.load();
    io.m_clock.Advance(4000);
    image.RetryIfDue();
    EXPECT_TRUE(image.WaitForSync());
    EXPECT_EQ(io.m_nWrites.load(), nWrites + 1);
    io.m_nError = EIO;
  }
  drive.Eject();
}

// WriteOut gets the changed tracks into the file and returns once the writer has written
// them, without a sync; FALSE while a track cannot be written.
TEST_F(DiskWriterTest, WriteOutReturnsWithEveryChangedTrackInTheFile) {
  const std::string path = BlankNib("writeout.nib");
  CWatchedIo io;
  CDiskDrive drive;
  drive.SetFileIo(&io);
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  CDiskImage& image = *drive.GetImage();
  drive.SetMotor(TRUE);
  image.SetNibble(5, 0xAA);
  image.SeekTrack(2);        // track 0 handed over
  image.SetNibble(6, 0xBB);  // track 2 still in the buffer
  io.Hold(true, false);
  // The writer's writes are let go only once the first has begun: a WriteOut that did not
  // wait for them returns before they ended.
  std::thread releaser([&] {
    io.WaitWritesStarted(1);
    io.Hold(false, false);
  });
  EXPECT_TRUE(drive.WriteOut());
  EXPECT_EQ(io.m_nWritesEnded.load(), 2);
  releaser.join();
  EXPECT_EQ(io.m_nSyncs.load(), 0);
  const std::vector<BYTE> file = ReadFile(path);
  EXPECT_EQ(file[5], 0xAA);
  EXPECT_EQ(file[2 * NIBBLES_PER_TRACK + 6], 0xBB);
  EXPECT_FALSE(image.HasUnwrittenChanges());

  io.m_nError = ENOSPC;
  image.SetNibble(7, 0xCC);
  EXPECT_FALSE(drive.WriteOut());
  EXPECT_TRUE(image.HasUnwrittenChanges());
  io.m_nError = 0;
  EXPECT_TRUE(drive.WriteOut());
  EXPECT_EQ(ReadFile(path)[2 * NIBBLES_PER_TRACK + 7], 0xCC);
  CDiskDrive empty;
  EXPECT_TRUE(empty.WriteOut());
  drive.Eject();
}
