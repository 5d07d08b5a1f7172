// Disk data safety: failed track writes, the write-back at motor stop, syncs, files that
// are no disk (pipes, devices, folders) and one file in both drives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    EXPECT_EQ(g_reports.size(), 1u);
    image.SeekTrack(2);
    drive.SetMotor(TRUE);
    drive.SetMotor(FALSE);
    EXPECT_EQ(ReadFile(path), original);  // nothing landed anywhere

    io.m_nLimit = -1;  // space again: the next chance writes track 6
    image.SeekTrack(3);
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

// The program dies right after it switched the motor off (kill -9, from outside): what it
// wrote is in the file all the same.
TEST_F(DiskWriteSafetyTest, AWriteSurvivesAKillRightAfterTheMotorOff) {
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

// The motor-off switch access itself writes and syncs the track; so do a reset and so a
// power-off, which resets the card.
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
  EXPECT_EQ(io.m_nWrites, 1);
  EXPECT_EQ(io.m_nSyncs, 1);
  EXPECT_NE(Track(ReadFile(path), 0, 4096), Track(original, 0, 4096));

  // Written, and the machine reset before the motor was switched off.
  host.m_nCycles = 0;
  card.ReadIo(0xC0E9);
  card.GetDrive(0)->GetImage()->SetNibble(200, 0xFF);
  card.Reset();
  EXPECT_EQ(io.m_nWrites, 2);
  EXPECT_EQ(io.m_nSyncs, 2);
  card.GetDrive(0)->SetFileIo(nullptr);
}

// An image deleted, or replaced by another file, while it is inserted: the written track
// goes into no file that no one can see; the failure is reported, and the change is
// reported lost at the eject. The file now under the path is left as it is.
TEST_F(DiskWriteSafetyTest, AWriteToADeletedOrReplacedImageIsReportedLost) {
  struct Case {
    const char* name;
    bool bReplace;
    int nError;
  };
  for (const Case& c : {Case{"deleted.dsk", false, ENOENT}, Case{"replaced.dsk", true, ESTALE}}) {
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
  EXPECT_EQ(io.m_nSyncs, 0);

  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  drive.GetImage()->SetNibble(9, 0xFF);
  drive.Eject();
  EXPECT_EQ(io.m_nWrites, 1);
  EXPECT_EQ(io.m_nSyncs, 1);
  EXPECT_TRUE(g_reports.empty());

  io.m_nSyncError = EIO;
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  drive.GetImage()->SetNibble(9, 0xFF);
  EXPECT_FALSE(drive.Flush(TRUE));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].error, EIO);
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
