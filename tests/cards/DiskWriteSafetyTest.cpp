// Disk data safety: failed track writes, the write-back at motor stop, syncs, files that
// are no disk (pipes, devices, folders) and one file in both drives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "cards/HDDImage.h"

using namespace disktest;

namespace {

struct Reported {
  std::string path;
  int kind;
  int error;
};
std::vector<Reported> g_reports;
void RecordReport(const char* pszPath, int nKind, int nError) {
  g_reports.push_back({pszPath, nKind, nError});
}

class DiskWriteSafetyTest : public ::testing::Test {
 protected:
  DiskWriteSafetyTest() {
    g_reports.clear();
    CDiskImage::SetErrorProc(RecordReport);
  }
  ~DiskWriteSafetyTest() override { CDiskImage::SetErrorProc(nullptr); }
};

// An image of every kind the drive knows, with its bytes per track in the file.
struct Kind {
  const char* name;
  int nTrackBytes;
};
const Kind kKinds[] = {{"stale.dsk", 4096}, {"stale.po", 4096}, {"stale.nib", 6656}};

std::vector<BYTE> ImageBytes(const Kind& k) {
  if (k.nTrackBytes == 4096) return RandomSectorImage(17);
  // A nibble image: every track a ring of valid nibbles with a prologue near its start.
  std::vector<BYTE> bytes = RandomBytes(35 * 6656, 17);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] |= 0x80;
  bytes[0] = 0xD5;
  bytes[1] = 0xAA;
  bytes[2] = 0x96;
  return bytes;
}

std::vector<BYTE> Track(const std::vector<BYTE>& file, int nTrack, int nTrackBytes) {
  return std::vector<BYTE>(file.begin() + nTrack * nTrackBytes, file.begin() + (nTrack + 1) * nTrackBytes);
}

// A nibble inside the first data field of the loaded track, and another valid nibble for it.
int DataNibblePos(CDiskImage& image) {
  image.GetNibble(0);
  const BYTE* p = image.GetTrackBuffer();
  for (int i = 0; i + 3 < NIBBLES_PER_TRACK; ++i)
    if (p[i] == 0xD5 && p[i + 1] == 0xAA && p[i + 2] == 0xAD) return i + 103;
  return 1000;  // a nibble image: any position
}
BYTE OtherNibble(BYTE b) { return b == 0x96 ? 0x97 : 0x96; }

}  // namespace

// A track whose write fails is held, never written over another track: the head moves on,
// the track reads back as written, and it reaches the file once writes work again.
TEST_F(DiskWriteSafetyTest, AFailedTrackWriteNeverLandsOnAnotherTrack) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string path = TempPath(k.name);
    const std::vector<BYTE> original = ImageBytes(k);
    WriteFile(path, original);
    CFaultyFileIo io;
    io.m_nLimit = 6LL * k.nTrackBytes;  // tracks 6 and up cannot be written
    CDiskDrive drive;
    drive.SetFileIo(&io);
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    CDiskImage& image = *drive.GetImage();

    image.SeekTrack(6);
    const int pos = DataNibblePos(image);
    const BYTE written = OtherNibble(image.GetNibble(pos));
    image.SetNibble(pos, written);
    image.SeekTrack(0);  // the write of track 6 fails
    image.WaitForWrites();
    EXPECT_FALSE(image.GetFlags() & IMAGE_DIRTY);
    EXPECT_EQ(image.GetHeldTracks(), 1);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].path, path);
    EXPECT_EQ(g_reports[0].kind, IMAGE_WRITE_FAILED);
    EXPECT_EQ(g_reports[0].error, EFBIG);
    image.GetNibble(0);
    image.SeekTrack(4);  // retried, failing the same way: not reported again
    image.SeekTrack(6);
    EXPECT_EQ(image.GetNibble(pos), written);  // the held track, not the file's
    image.WaitForWrites();
    EXPECT_EQ(g_reports.size(), 1u);
    image.SeekTrack(2);
    drive.SetMotor(TRUE);
    drive.SetMotor(FALSE);
    image.WaitForSync();
    EXPECT_EQ(ReadFile(path), original);  // nothing landed anywhere

    io.m_nLimit = -1;  // space again: the next chance writes track 6
    image.SeekTrack(3);
    image.WaitForWrites();
    EXPECT_EQ(image.GetHeldTracks(), 0);
    const std::vector<BYTE> now = ReadFile(path);
    ASSERT_EQ(now.size(), original.size());
    for (int t = 0; t < 35; ++t) {
      if (t == 6) continue;
      EXPECT_EQ(Track(now, t, k.nTrackBytes), Track(original, t, k.nTrackBytes)) << "track " << t;
    }
    drive.Eject();
    CDiskDrive fresh;
    ASSERT_EQ(fresh.OpenImage(path.c_str()), OPEN_OK);
    fresh.GetImage()->SeekTrack(6);
    EXPECT_EQ(fresh.GetImage()->GetNibble(pos), written);
    g_reports.clear();
  }
}

// Write track 6, the write fails, seek to track 0, close: the close tells the user the
// change is lost, and no other track changes.
TEST_F(DiskWriteSafetyTest, ClosingWithAnUnwritableTrackReportsTheChangeLost) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string path = TempPath(k.name);
    const std::vector<BYTE> original = ImageBytes(k);
    WriteFile(path, original);
    CFaultyFileIo io;
    io.m_nLimit = 6LL * k.nTrackBytes;
    CDiskDrive drive;
    drive.SetFileIo(&io);
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    drive.GetImage()->SeekTrack(6);
    drive.GetImage()->SetNibble(100, 0xFF);
    drive.GetImage()->SeekTrack(0);
    drive.Eject();
    EXPECT_EQ(ReadFile(path), original);
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].kind, IMAGE_CHANGES_LOST);
    EXPECT_EQ(g_reports[1].path, path);
    EXPECT_EQ(drive.GetWriteErrors(), 2);  // the first write and its retry at the eject
    g_reports.clear();
  }
}

// The program writes a sector and stops the motor: when the spin-down ends, the sector is
// in the file, before any eject or exit.
TEST_F(DiskWriteSafetyTest, TheTrackIsWrittenWhenTheMotorStops) {
  const std::string path = TempPath("motor.dsk");
  const std::vector<BYTE> original = RandomSectorImage(23);
  WriteFile(path, original);
  CFakeMachine host;
  CDiskInterface card;
  ASSERT_EQ(card.GetDrive(0)->OpenImage(path.c_str()), OPEN_OK);
  card.GetDrive(0)->m_bEnhanced = 0;  // reads and writes by time
  const int pos = DataNibblePos(*card.GetDrive(0)->GetImage());
  const BYTE written = OtherNibble(card.GetDrive(0)->GetImage()->GetNibble(pos));

  card.ReadIo(0xC0E9);         // motor on, at cycle 0 the head is over nibble 0
  card.WriteIo(0xC0EF, 0xFF);  // Q7 on
  host.m_nCycles = static_cast<DWORD>(pos * CYCLES_PER_NIBBLE);
  card.WriteIo(0xC0EF, written);  // the latch is written at the nibble under the head
  card.ReadIo(0xC0EE);            // Q7 off
  card.ReadIo(0xC0E8);            // motor off: the spin-down starts
  ASSERT_EQ(card.GetDrive(0)->GetImage()->GetTrackBuffer()[pos], written);
  card.Update(MOTOR_ON_CYCLES - 2);
  ASSERT_NE(card.GetMotorTimer(), 0);
  card.Update(1);
  ASSERT_EQ(card.GetMotorTimer(), 0);
  card.GetDrive(0)->GetImage()->WaitForWrites();

  const std::vector<BYTE> file = ReadFile(path);
  EXPECT_NE(Track(file, 0, 4096), Track(original, 0, 4096));
  EXPECT_EQ(std::vector<BYTE>(file.begin() + 4096, file.end()),
            std::vector<BYTE>(original.begin() + 4096, original.end()));
  card.GetDrive(0)->Eject();
  CDiskDrive outside;
  ASSERT_EQ(outside.OpenImage(path.c_str()), OPEN_OK);
  EXPECT_EQ(outside.GetImage()->GetNibble(pos), written);
}

// A program on the card writes a sector into the nibble under the head and switches the
// motor off; returns the nibble's position and value.
std::pair<int, BYTE> WriteASectorAndStopTheMotor(CDiskInterface& card, CFakeMachine& host) {
  CDiskImage* pImage = card.GetDrive(0)->GetImage();
  const int pos = DataNibblePos(*pImage);
  const BYTE written = OtherNibble(pImage->GetNibble(pos));
  card.ReadIo(0xC0E9);         // motor on, at cycle 0 the head is over nibble 0
  card.WriteIo(0xC0EF, 0xFF);  // Q7 on
  host.m_nCycles = static_cast<DWORD>(pos * CYCLES_PER_NIBBLE);
  card.WriteIo(0xC0EF, written);
  card.ReadIo(0xC0EE);  // Q7 off
  card.ReadIo(0xC0E8);  // motor off
  return {pos, written};
}

// The program dies (kill -9, from outside) once the writer has written the track handed
// over at the motor-off switch, synced or not: what it wrote is in the file all the same,
// as the host keeps the write. A kill between the switch and that write loses the track
// (the moment docs/ARCHITECTURE.md gives).
TEST_F(DiskWriteSafetyTest, AWriteSurvivesAKillOnceTheWriterHasWrittenIt) {
  const std::string path = TempPath("killed.dsk");
  const std::vector<BYTE> original = RandomSectorImage(29);
  WriteFile(path, original);
  int toParent[2];
  ASSERT_EQ(::pipe(toParent), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(60);
    CFakeMachine host;
    CDiskInterface card;
    if (card.GetDrive(0)->OpenImage(path.c_str()) != OPEN_OK) ::_exit(1);
    card.GetDrive(0)->m_bEnhanced = 0;
    const std::pair<int, BYTE> w = WriteASectorAndStopTheMotor(card, host);
    card.GetDrive(0)->GetImage()->WaitForWrites();  // the writer has made the write
    const int msg[2] = {w.first, w.second};
    (void)!::write(toParent[1], msg, sizeof(msg));
    for (;;) ::pause();
  }
  int msg[2] = {};
  ASSERT_EQ(::read(toParent[0], msg, sizeof(msg)), static_cast<ssize_t>(sizeof(msg)));
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(toParent[0]);
  ::close(toParent[1]);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  const std::vector<BYTE> file = ReadFile(path);
  EXPECT_NE(Track(file, 0, 4096), Track(original, 0, 4096));
  CDiskDrive outside;
  ASSERT_EQ(outside.OpenImage(path.c_str()), OPEN_OK);
  EXPECT_EQ(outside.GetImage()->GetNibble(msg[0]), msg[1]);
}

// The motor-off switch access itself writes the track and asks for the sync; so do a reset
// and so a power-off, which resets the card.
TEST_F(DiskWriteSafetyTest, MotorOffAndResetWriteAndSyncAtOnce) {
  const std::string path = TempPath("motoroff.dsk");
  const std::vector<BYTE> original = RandomSectorImage(30);
  WriteFile(path, original);
  CFakeMachine host;
  CFaultyFileIo io;
  CDiskInterface card;
  card.GetDrive(0)->SetFileIo(&io);
  ASSERT_EQ(card.GetDrive(0)->OpenImage(path.c_str()), OPEN_OK);
  card.GetDrive(0)->m_bEnhanced = 0;
  WriteASectorAndStopTheMotor(card, host);
  ASSERT_EQ(card.GetMotorTimer(), MOTOR_ON_CYCLES - 1);  // still spinning down
  card.GetDrive(0)->GetImage()->WaitForWrites();
  EXPECT_EQ(io.m_nWrites.load(), 1);
  EXPECT_NE(Track(ReadFile(path), 0, 4096), Track(original, 0, 4096));
  EXPECT_TRUE(card.GetDrive(0)->GetImage()->WaitForSync());
  EXPECT_EQ(io.m_nSyncs.load(), 1);

  // Written, and the machine reset before the motor was switched off.
  host.m_nCycles = 0;
  card.ReadIo(0xC0E9);
  card.GetDrive(0)->GetImage()->SetNibble(200, 0xFF);
  card.Reset();
  card.GetDrive(0)->GetImage()->WaitForWrites();
  EXPECT_EQ(io.m_nWrites.load(), 2);
  EXPECT_TRUE(card.GetDrive(0)->GetImage()->WaitForSync());
  EXPECT_EQ(io.m_nSyncs.load(), 2);
  card.GetDrive(0)->SetFileIo(nullptr);
}

// Syncs are held until the test opens the gate (at most 10 s, so that a motor-off that
// waits for its sync fails the test instead of hanging it).
class CGatedSyncIo : public CFaultyFileIo {
 public:
  int Sync(int fd) override {
    {
      std::unique_lock<std::mutex> lock(m_gateMutex);
      m_gate.wait_for(lock, std::chrono::seconds(10), [this] { return m_bOpen; });
    }
    const int r = CFaultyFileIo::Sync(fd);
    ++m_nEnded;
    return r;
  }
  void OpenGate() {
    {
      std::lock_guard<std::mutex> lock(m_gateMutex);
      m_bOpen = true;
    }
    m_gate.notify_all();
  }
  std::atomic<int> m_nEnded{0};

 private:
  std::mutex m_gateMutex;
  std::condition_variable m_gate;
  bool m_bOpen = false;
};

// The machine never waits for the disk: the motor-off switch access returns while the sync
// it asked for is held, with the track already in the file, and the drive goes on turning,
// writing and stopping meanwhile; the syncs then cover both writes.
TEST_F(DiskWriteSafetyTest, TheMotorOffNeverWaitsForTheSync) {
  const std::string path = TempPath("gated.dsk");
  const std::vector<BYTE> original = RandomSectorImage(33);
  WriteFile(path, original);
  CFakeMachine host;
  CGatedSyncIo io;
  CDiskInterface card;
  card.GetDrive(0)->SetFileIo(&io);
  ASSERT_EQ(card.GetDrive(0)->OpenImage(path.c_str()), OPEN_OK);
  card.GetDrive(0)->m_bEnhanced = 0;
  CDiskImage& image = *card.GetDrive(0)->GetImage();
  const std::pair<int, BYTE> first = WriteASectorAndStopTheMotor(card, host);
  image.WaitForWrites();  // the write, not the sync held behind it
  EXPECT_EQ(io.m_nEnded.load(), 0);
  EXPECT_NE(Track(ReadFile(path), 0, 4096), Track(original, 0, 4096));

  const int pos2 = first.first + 20;
  const BYTE second = OtherNibble(image.GetNibble(pos2));
  card.ReadIo(0xC0E9);
  image.SetNibble(pos2, second);
  card.ReadIo(0xC0E8);
  EXPECT_EQ(io.m_nEnded.load(), 0);

  io.OpenGate();
  EXPECT_TRUE(image.WaitForSync());
  EXPECT_GE(io.m_nEnded.load(), 1);
  card.GetDrive(0)->Eject();
  EXPECT_TRUE(g_reports.empty());
  CDiskDrive outside;
  ASSERT_EQ(outside.OpenImage(path.c_str()), OPEN_OK);
  EXPECT_EQ(outside.GetImage()->GetNibble(first.first), first.second);
  EXPECT_EQ(outside.GetImage()->GetNibble(pos2), second);
}

// A sync that fails and takes the writes since the last good one out of the cache: it is
// reported once, however often it is retried; the track stays unsynced and is written and
// synced again at every motor stop, drive change or eject, and is in the file once the
// fault ends. Nothing is reported lost; the recovery is told once.
TEST_F(DiskWriteSafetyTest, AFailedSyncIsReportedOnceAndRetriedUntilTheTrackIsInTheFile) {
  struct Case {
    const char* name;
    int nError;
    int nFailures;                               // the first at the motor-off that wrote the track
    std::function<void(CDiskInterface&)> retry;  // one more chance for the sync
  };
  const Case cases[] = {
      {"motor stop", EIO, 4, [](CDiskInterface& c) { c.ReadIo(0xC0E9), c.ReadIo(0xC0E8); }},
      {"drive change", ENOSPC, 3, [](CDiskInterface& c) { c.ReadIo(0xC0EB), c.ReadIo(0xC0EA); }},
      {"eject", EIO, 1, [](CDiskInterface& c) { c.GetDrive(0)->Eject(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_reports.clear();
    const std::string path = TempPath("unsynced.dsk");
    const std::vector<BYTE> original = RandomSectorImage(34);
    WriteFile(path, original);
    CFakeMachine host;
    CFaultyFileIo io;
    io.m_nSyncError = c.nError;
    io.m_nSyncFailures = c.nFailures;
    io.m_bLoseOnFailure = true;
    CDiskInterface card;
    card.GetDrive(0)->SetFileIo(&io);
    ASSERT_EQ(card.GetDrive(0)->OpenImage(path.c_str()), OPEN_OK);
    card.GetDrive(0)->m_bEnhanced = 0;
    const std::pair<int, BYTE> w = WriteASectorAndStopTheMotor(card, host);
    EXPECT_FALSE(card.GetDrive(0)->GetImage()->WaitForSync());
    EXPECT_EQ(ReadFile(path), original);  // the failed sync lost the write
    for (int i = 1; i < c.nFailures; ++i) {
      c.retry(card);
      EXPECT_FALSE(card.GetDrive(0)->GetImage()->WaitForSync());
    }
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].kind, IMAGE_WRITE_FAILED);
    EXPECT_EQ(g_reports[0].error, c.nError);
    EXPECT_EQ(g_reports[0].path, path);

    c.retry(card);  // the fault has ended
    if (CDiskImage* pImage = card.GetDrive(0)->GetImage()) {
      EXPECT_TRUE(pImage->WaitForSync());
    }
    EXPECT_EQ(io.m_nSyncs.load(), c.nFailures + 1);
    const std::vector<BYTE> file = ReadFile(path);
    EXPECT_NE(Track(file, 0, 4096), Track(original, 0, 4096));
    EXPECT_EQ(std::vector<BYTE>(file.begin() + 4096, file.end()),
              std::vector<BYTE>(original.begin() + 4096, original.end()));
    card.GetDrive(0)->Eject();
    // Nothing more but, once, that the disk is written again after all.
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].kind, IMAGE_WRITE_RECOVERED);
    EXPECT_EQ(g_reports[1].path, path);
    CDiskDrive outside;
    ASSERT_EQ(outside.OpenImage(path.c_str()), OPEN_OK);
    EXPECT_EQ(outside.GetImage()->GetNibble(w.first), w.second);
  }
}

// An image renamed while it is inserted, or moved with its folder, is the same disk: the
// program's writes land in the file under its new name and nothing is reported. Once its
// last link is gone, a write is reported as such and the change lost at the eject.
TEST_F(DiskWriteSafetyTest, ARenamedImageOrFolderIsStillWritten) {
  const std::string dir = TempPath("renamed_a");
  const std::string movedDir = TempPath("renamed_b");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::vector<BYTE> original = RandomSectorImage(35);
  WriteFile(dir + "/disk.dsk", original);
  CDiskDrive drive;
  ASSERT_EQ(drive.OpenImage((dir + "/disk.dsk").c_str()), OPEN_OK);
  CDiskImage& image = *drive.GetImage();
  const int pos = DataNibblePos(image);
  auto writeAndStop = [&](int nPos) {
    const BYTE b = OtherNibble(image.GetNibble(nPos));
    drive.SetMotor(TRUE);
    image.SetNibble(nPos, b);
    drive.SetMotor(FALSE);
  };

  ASSERT_EQ(::rename((dir + "/disk.dsk").c_str(), (dir + "/renamed.dsk").c_str()), 0);
  writeAndStop(pos);
  EXPECT_TRUE(image.WaitForSync());
  EXPECT_NE(ReadFile(dir + "/renamed.dsk"), original);
  const std::string moved = movedDir + "/renamed.dsk";
  ASSERT_EQ(::rename(dir.c_str(), movedDir.c_str()), 0);
  const std::vector<BYTE> before = ReadFile(moved);
  writeAndStop(pos + 20);
  EXPECT_TRUE(image.WaitForSync());
  EXPECT_NE(ReadFile(moved), before);
  EXPECT_TRUE(g_reports.empty());

  ASSERT_EQ(::unlink(moved.c_str()), 0);
  writeAndStop(pos + 40);
  image.WaitForWrites();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].kind, IMAGE_WRITE_FAILED);
  EXPECT_EQ(g_reports[0].error, ENOENT);
  drive.Eject();
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[1].kind, IMAGE_CHANGES_LOST);
  EXPECT_EQ(g_reports[1].path, dir + "/disk.dsk");
  ::rmdir(movedDir.c_str());
}

// An image deleted, or replaced by another file, while it is inserted (its last link gone):
// the written track goes into no file that no one can see; the failure is reported, and
// the change is reported lost at the eject. The file now under the path is left as it is.
TEST_F(DiskWriteSafetyTest, AWriteToADeletedOrReplacedImageIsReportedLost) {
  struct Case {
    const char* name;
    bool bReplace;
    int nError;
  };
  for (const Case& c : {Case{"deleted.dsk", false, ENOENT}, Case{"replaced.dsk", true, ENOENT}}) {
    SCOPED_TRACE(c.name);
    g_reports.clear();
    const std::string path = TempPath(c.name);
    const std::vector<BYTE> other = RandomSectorImage(32);
    WriteFile(path, RandomSectorImage(31));
    CDiskDrive drive;
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    drive.SetMotor(TRUE);
    drive.GetImage()->SetNibble(100, 0xFF);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    if (c.bReplace) WriteFile(path, other);
    drive.SetMotor(FALSE);
    drive.GetImage()->WaitForWrites();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].kind, IMAGE_WRITE_FAILED);
    EXPECT_EQ(g_reports[0].error, c.nError);
    EXPECT_EQ(g_reports[0].path, path);
    drive.Eject();
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].kind, IMAGE_CHANGES_LOST);
    if (c.bReplace)
      EXPECT_EQ(ReadFile(path), other);
    else
      EXPECT_NE(::access(path.c_str(), F_OK), 0);
  }
}

// An eject (and so a quit, which ejects every disk) syncs a written image; an image that
// was not written is not synced, and a failed sync is reported.
TEST_F(DiskWriteSafetyTest, EjectSyncsWhatWasWritten) {
  const std::string path = TempPath("sync.dsk");
  WriteFile(path, RandomSectorImage(3));
  CFaultyFileIo io;
  CDiskDrive drive;
  drive.SetFileIo(&io);
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  drive.GetImage()->GetNibble(0);
  drive.Eject();
  EXPECT_EQ(io.m_nSyncs.load(), 0);

  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  drive.GetImage()->SetNibble(9, 0xFF);
  drive.Eject();
  EXPECT_EQ(io.m_nWrites.load(), 1);
  EXPECT_EQ(io.m_nSyncs.load(), 1);
  EXPECT_TRUE(g_reports.empty());

  // A sync that never succeeds: reported when it fails, and the change lost at the eject.
  io.m_nSyncError = EIO;
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  drive.GetImage()->SetNibble(9, 0xFF);
  EXPECT_TRUE(drive.Flush(TRUE));  // written; the sync runs behind
  EXPECT_FALSE(drive.GetImage()->WaitForSync());
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].kind, IMAGE_WRITE_FAILED);
  EXPECT_EQ(g_reports[0].error, EIO);
  drive.Eject();
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[1].kind, IMAGE_CHANGES_LOST);
  EXPECT_EQ(g_reports[1].path, path);
  EXPECT_EQ(g_reports[1].error, EIO);
}

// A named pipe, a device or a folder is no image: refused at once ("could not open"),
// never read. Run in a child with an alarm, so that a hang fails the test instead of
// stopping the run.
TEST_F(DiskWriteSafetyTest, OnlyRegularFilesAreOpenedAndAPipeNeverHangs) {
  const std::string fifoBase = TempPath("pipe");
  const std::vector<std::string> paths = {fifoBase + ".dsk", fifoBase + ".nib", fifoBase + ".img",
                                          fifoBase + ".hdv"};
  for (const std::string& p : paths) {
    ::unlink(p.c_str());
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    int nFailures = 0;
    for (const std::string& p : paths) {
      CDiskDrive drive;
      if (drive.OpenImage(p.c_str()) != OPEN_CANNOT_OPEN || drive.GetImage()) ++nFailures;
      CHDDImage unit;
      if (unit.Open(p.c_str()) != 1 || unit.IsOpen()) ++nFailures;
    }
    for (const char* p : {"/dev/null", "/dev/zero", "/tmp"}) {
      CDiskDrive drive;
      if (drive.OpenImage(p) != OPEN_CANNOT_OPEN) ++nFailures;
      CHDDImage unit;
      if (unit.Open(p) != 1) ++nFailures;
    }
    ::_exit(nFailures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFSIGNALED(status)) << "hung and was stopped by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "refusals missed: " << WEXITSTATUS(status);
  for (const std::string& p : paths) ::unlink(p.c_str());
}

// One file in both drives would give two track buffers for one disk: the second drive
// refuses it, also under another name (a hard link, a symbolic link), and keeps its disk.
TEST_F(DiskWriteSafetyTest, TheSecondDriveRefusesTheFileTheFirstHolds) {
  const std::string path = TempPath("both.dsk");
  const std::string other = TempPath("other.dsk");
  const std::string hard = TempPath("both_link.dsk");
  const std::string soft = TempPath("both_sym.do");
  WriteFile(path, RandomSectorImage(5));
  WriteFile(other, RandomSectorImage(6));
  ::unlink(hard.c_str());
  ::unlink(soft.c_str());
  ASSERT_EQ(::link(path.c_str(), hard.c_str()), 0);
  ASSERT_EQ(::symlink(path.c_str(), soft.c_str()), 0);

  CDiskInterface card;
  ASSERT_EQ(card.GetDrive(0)->OpenImage(path.c_str()), OPEN_OK);
  ASSERT_EQ(card.GetDrive(1)->OpenImage(other.c_str()), OPEN_OK);
  for (const std::string& p : {path, hard, soft}) {
    EXPECT_EQ(card.GetDrive(1)->OpenImage(p.c_str()), OPEN_IN_OTHER_DRIVE) << p;
    EXPECT_EQ(std::string(card.GetDrive(1)->GetFileName()), other);
  }
  // The drive that holds it may open it again; once ejected, the other drive may take it.
  EXPECT_EQ(card.GetDrive(0)->OpenImage(hard.c_str()), OPEN_OK);
  card.GetDrive(0)->Eject();
  EXPECT_EQ(card.GetDrive(1)->OpenImage(soft.c_str()), OPEN_OK);
  EXPECT_EQ(card.GetDrive(0)->OpenImage(path.c_str()), OPEN_IN_OTHER_DRIVE);
}

namespace {

// The head moved from track 0 to nTrack by the stepper phases, as a program moves it.
void StepTo(CDiskDrive& drive, int nTrack) {
  for (int h = 1; h <= 2 * nTrack; ++h) {
    drive.Step(static_cast<BYTE>(1 << (h & 3)));
    drive.Step(0);
  }
}

}  // namespace

// A program writes a track at the image's last one, one past it, further on and at the
// head's furthest (79): the image goes in again and reads back what was written there,
// with its other tracks as they were. A nibble image with tracks shorter than 6656 takes no
// track past its 35th (the file's longer size would change every track's length at the
// next insert): the write is refused, the user told, and the image opens as it was.
TEST_F(DiskWriteSafetyTest, AnImageTheProgramWroteOpensAgainAndReadsBack) {
  struct Image {
    const char* name;
    int nTrackBytes;
  };
  const Image images[] = {{"grow.dsk", 4096}, {"grow.po", 4096}, {"grow.nib", 6656}, {"short.nib", 6384}};
  for (const Image& k : images) {
    for (const int nTrack : {34, 35, 40, 79}) {
      SCOPED_TRACE(std::string(k.name) + " track " + std::to_string(nTrack));
      g_reports.clear();
      const std::string path = TempPath(k.name);
      const bool bNib = k.nTrackBytes != 4096;
      std::vector<BYTE> original = bNib ? RandomBytes(35 * k.nTrackBytes, 41) : RandomSectorImage(41);
      if (bNib)
        for (BYTE& b : original) b |= 0x80;
      WriteFile(path, original);
      const bool bRefused = bNib && k.nTrackBytes < NIBBLES_PER_TRACK && nTrack >= 35;

      CFakeMachine host;
      int pos;
      BYTE written;
      {
        CDiskDrive drive;
        ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
        drive.m_bEnhanced = 0;
        drive.SetMotor(TRUE);
        StepTo(drive, nTrack);
        ASSERT_EQ(drive.GetImage()->GetTrack(), nTrack);
        pos = bNib ? 1000 : DataNibblePos(*drive.GetImage());
        written = OtherNibble(drive.GetImage()->GetNibble(pos));
        host.m_nCycles = static_cast<DWORD>(pos * CYCLES_PER_NIBBLE);  // the head was at nibble 0 at cycle 0
        drive.Access(15, written);  // Q7 on: the latch is written at the nibble under the head
        drive.Access(14, 0);
        ASSERT_EQ(drive.GetImage()->GetTrackBuffer()[pos], written);
        drive.SetMotor(FALSE);
        drive.Eject();
      }
      const std::vector<BYTE> file = ReadFile(path);
      if (bRefused) {
        EXPECT_EQ(file, original);
        EXPECT_EQ(g_reports.size(), 1u);
        if (!g_reports.empty()) {
          EXPECT_EQ(g_reports[0].kind, IMAGE_CHANGES_LOST);
          EXPECT_EQ(g_reports[0].error, EFBIG);
          EXPECT_EQ(g_reports[0].path, path);
        }
      } else {
        EXPECT_TRUE(g_reports.empty());
        EXPECT_EQ(file.size(), std::max<std::size_t>(original.size(), (nTrack + 1) * k.nTrackBytes));
        for (int t = 0; t < 35; ++t) {
          if (t != nTrack) {
            EXPECT_EQ(Track(file, t, k.nTrackBytes), Track(original, t, k.nTrackBytes)) << t;
          }
        }
      }

      CDiskDrive again;
      const int nResult = again.OpenImage(path.c_str());
      EXPECT_EQ(nResult, OPEN_OK);
      if (nResult != OPEN_OK) continue;
      EXPECT_EQ(again.GetImage()->GetTrackLength(), bNib ? k.nTrackBytes : NIBBLES_PER_TRACK);
      again.SetMotor(TRUE);
      StepTo(again, nTrack);
      const BYTE nibble = again.GetImage()->GetNibble(pos);
      // Refused: past the file's end, sync bytes as before the write.
      EXPECT_EQ(nibble, bRefused ? 0xFF : written);
    }
  }
}
