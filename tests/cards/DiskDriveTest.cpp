// The drive: timed and Enhanced reads, writes, the stepper, inserting disks, saved state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cards/DiskDrive.h"
#include "cards/DiskImageDos.h"
#include "cards/DiskImageNib.h"
#include "cards/DiskTestUtil.h"
#include "support/ArchiveBytes.h"

using namespace disktest;

namespace {

class DiskDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = TempPath("drive.dsk");
    m_bytes = RandomSectorImage(31);
    WriteFile(m_path, m_bytes);
  }

  void Insert(bool bEnhanced) {
    ASSERT_EQ(m_drive.OpenImage(m_path.c_str()), OPEN_OK);
    m_drive.m_bEnhanced = bEnhanced ? 1 : 0;
    m_drive.SetMotor(TRUE);
  }
  BYTE At(int pos) { return m_drive.GetImage()->GetTrackBuffer()[pos % NIBBLES_PER_TRACK]; }
  BYTE ReadAt(DWORD cycles) {
    m_host.m_nCycles = cycles;
    return m_drive.ReadNibble();
  }

  std::string m_path;
  std::vector<BYTE> m_bytes;
  CFakeMachine m_host;
  CDiskDrive m_drive;
};

// The head's move by the rule behind the table: the magnets' target, reached the short way.
int StepByRule(int phases, int pos) {
  int n = __builtin_popcount(phases);
  if (n == 0 || n == 4) return 0;
  if (n == 2 && (phases == 5 || phases == 10)) {
    if (pos % 2 == 0) return 0;
    int magnet = phases == 5 ? 0 : 2;  // magnets at magnet and magnet + 4
    int d0 = ((magnet - pos) % 8 + 8) % 8;
    int d1 = ((magnet + 4 - pos) % 8 + 8) % 8;
    int nearest = std::min({d0, 8 - d0, d1, 8 - d1});
    int to = (d0 == nearest || 8 - d0 == nearest) ? magnet : magnet + 4;
    int d = ((to - pos) % 8 + 8) % 8;
    return d <= 4 ? 1 : -1;
  }
  int target;
  if (n == 1) {
    target = 2 * __builtin_ctz(phases);
  } else if (n == 2) {
    int lo = __builtin_ctz(phases);
    target = phases == 9 ? 7 : 2 * lo + 1;  // phases 3 and 0 are adjacent
  } else {
    int missing = __builtin_ctz(~phases & 15);
    target = 2 * ((missing + 2) % 4);  // the middle one of three
  }
  int d = ((target - pos) % 8 + 8) % 8;
  if (d == 4) return 0;
  return d < 4 ? d : d - 8;
}

}  // namespace

TEST_F(DiskDriveTest, StepTableFollowsTheMagnets) {
  for (int phases = 0; phases < 16; ++phases)
    for (int pos = 0; pos < 8; ++pos)
      EXPECT_EQ(g_nStepDelta[phases][pos], StepByRule(phases, pos)) << phases << " " << pos;
}

TEST_F(DiskDriveTest, SteppingMovesTheHeadOnlyWhileTheMotorTurns) {
  m_drive.Step(1);
  m_drive.Step(3);
  m_drive.Step(2);
  EXPECT_EQ(m_drive.GetQuarterTrack(), 0);
  m_drive.SetMotor(TRUE);
  const int expect[] = {0, 1, 2};
  const BYTE steps[] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    m_drive.Step(steps[i]);
    EXPECT_EQ(m_drive.GetQuarterTrack(), expect[i]);
  }
}

TEST_F(DiskDriveTest, HeadStopsAtQuarterTracks0And319AndSelectsWholeTracks) {
  Insert(false);
  m_drive.Step(8);  // phase 3 pulls the head at quarter track 0 outward, below 0
  EXPECT_EQ(m_drive.GetQuarterTrack(), 0);
  int nMax = 0;
  bool bTrack79 = false;
  for (int h = 1; h <= 170; ++h) {
    m_drive.Step(static_cast<BYTE>(1 << (h & 3)));
    m_drive.Step(0);
    nMax = std::max(nMax, m_drive.GetQuarterTrack());
    if (h == 2) {
      EXPECT_EQ(m_drive.GetImage()->GetTrack(), 1);
    }
    if (m_drive.GetQuarterTrack() == 316) bTrack79 = m_drive.GetImage()->GetTrack() == 79;
  }
  EXPECT_EQ(nMax, 319);
  EXPECT_TRUE(bTrack79);
}

TEST_F(DiskDriveTest, TimedReadsFollowTheCycleCounter) {
  Insert(false);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(ReadAt(i * 31), At(i)) << i;
  // 8 or more cycles into a nibble, it reads without bit 7.
  EXPECT_EQ(ReadAt(40 * 31 + 7), At(40));
  EXPECT_EQ(ReadAt(40 * 31 + 8), At(40) & 0x7F);
  EXPECT_EQ(ReadAt(40 * 31 + 30), At(40) & 0x7F);
  // A pause of three revolutions and five nibbles.
  EXPECT_EQ(ReadAt(40 * 31 + 3 * 6656 * 31 + 5 * 31), At(45));
  // The cycle counter wraps.
  m_host.m_nCycles = 0xFFFFFFF0u;
  m_drive.ReadNibble();
  int pos = m_drive.GetNibblePos();
  EXPECT_EQ(ReadAt(0xFFFFFFF0u + 62) & 0x7F, At(pos + 2) & 0x7F);
  EXPECT_EQ(m_drive.GetNibblePos(), pos + 2);
}

TEST_F(DiskDriveTest, MotorOffReadsTheNibbleUnderTheHeadWithoutBit7) {
  Insert(false);
  m_drive.SetMotor(FALSE);
  EXPECT_EQ(ReadAt(5000), At(0) & 0x7F);
  EXPECT_EQ(m_drive.GetNibblePos(), 0);
}

TEST_F(DiskDriveTest, EmptyDriveReads) {
  EXPECT_EQ(m_drive.ReadNibble(), 0x16);
  m_drive.SetMotor(TRUE);
  m_drive.m_bEnhanced = 0;
  EXPECT_EQ(ReadAt(31), 0x96);
  EXPECT_EQ(ReadAt(31 + 8), 0x16);
  m_drive.m_bEnhanced = 1;
  EXPECT_EQ(m_drive.ReadNibble(), 0x16);
  EXPECT_EQ(m_drive.ReadNibble(), 0x96);
  EXPECT_FALSE(m_drive.IsEnhancedReady());
}

TEST_F(DiskDriveTest, EnhancedJumpsToD5ThenGivesANibbleEverySecondRead) {
  Insert(true);
  EXPECT_TRUE(m_drive.IsEnhancedReady());
  m_host.SetCodeAfterRead(0x0900, D5WaitLoop());
  BYTE b = m_drive.ReadNibble();
  EXPECT_EQ(b, 0xD5);
  int pos = m_drive.GetNibblePos();
  EXPECT_EQ(At(pos), 0xD5);
  EXPECT_EQ(pos, 63);  // track 0's first address field
  m_host.SetCodeAfterRead(0x0910, AAWaitLoop());
  EXPECT_EQ(m_drive.ReadNibble(), 0xD5 & 0x7F);
  EXPECT_EQ(m_drive.ReadNibble(), 0xAA);
  EXPECT_EQ(m_drive.ReadNibble(), 0xAA & 0x7F);
  EXPECT_EQ(m_drive.ReadNibble(), 0x96);
  EXPECT_EQ(m_drive.GetNibblePos(), 65);
}

TEST_F(DiskDriveTest, EnhancedRecognisesEveryFormOfTheD5Wait) {
  const std::vector<std::vector<BYTE>> waits = {
      {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x49, 0xD5, 0xD0},              // EOR #$D5 / BNE
      {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0xC9, 0xD5, 0xD0},              // CMP #$D5 / BNE
      {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x29, 0xD5, 0xC9, 0xD5, 0xD0},  // AND / CMP #$D5 / BNE
  };
  const std::vector<std::vector<BYTE>> others = {
      {0xBD, 0x8C, 0xC0, 0x10, 0xFA, 0x49, 0xD5, 0xD0},  // the branch goes elsewhere
      {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x49, 0xD4, 0xD0},
      {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x49, 0xD5, 0xF0},
      {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x29, 0xD5, 0xC9, 0xAA, 0xD0},
  };
  for (const auto& code : waits) {
    m_drive.Reset();
    Insert(true);
    m_host.SetCodeAfterRead(0x2000, code);
    EXPECT_EQ(m_drive.ReadNibble(), 0xD5);
  }
  for (const auto& code : others) {
    m_drive.Reset();
    Insert(true);
    m_host.SetCodeAfterRead(0x2000, code);
    m_drive.ReadNibble();
    EXPECT_LE(m_drive.GetNibblePos(), 1);  // the plain Enhanced read: no jump
  }
}

TEST_F(DiskDriveTest, EnhancedOnATrackWithoutD5SwitchesItselfOff) {
  // Track 0 carries a prologue (so the file is a nibble image); track 1 is blank.
  std::vector<BYTE> nib(35 * 6656, 0xFF);
  nib[0] = 0xD5;
  nib[1] = 0xAA;
  nib[2] = 0x96;
  std::string path = TempPath("blank.nib");
  WriteFile(path, nib);
  ASSERT_EQ(m_drive.OpenImage(path.c_str()), OPEN_OK);
  m_drive.SetMotor(TRUE);
  m_drive.Step(1 << 1);
  m_drive.Step(1 << 2);
  ASSERT_EQ(m_drive.GetImage()->GetTrack(), 1);
  m_host.SetCodeAfterRead(0x0900, D5WaitLoop());
  EXPECT_EQ(m_drive.ReadNibble(), 0xFF);
  EXPECT_EQ(m_drive.GetNibblePos(), 1);
  EXPECT_EQ(m_drive.m_bEnhanced, 0);
  EXPECT_FALSE(m_drive.IsEnhancedReady());
  EXPECT_EQ(ReadAt(31 * 3 + 10), 0x7F);  // by time from here
}

TEST_F(DiskDriveTest, WritesArePlacedByTime) {
  Insert(false);
  m_host.m_nCycles = 10 * 31 + 22;
  EXPECT_EQ(m_drive.WriteNibble(0xB5), 0xB5);
  EXPECT_EQ(At(10), 0xB5);
  BYTE next = At(11);
  EXPECT_NE(next, 0);
  // 23 cycles or more into a nibble: the next one is cleared as well.
  m_host.m_nCycles = 20 * 31 + 23;
  m_drive.WriteNibble(0x97);
  EXPECT_EQ(At(20), 0x97);
  EXPECT_EQ(At(21), 0x00);
  // Without bit 7 nothing is stored.
  BYTE before = At(30);
  m_host.m_nCycles = 30 * 31;
  EXPECT_EQ(m_drive.WriteNibble(0x45), 0x45);
  EXPECT_EQ(At(30), before);
  // Motor off: nothing moves, nothing is stored.
  m_drive.SetMotor(FALSE);
  m_host.m_nCycles = 40 * 31;
  EXPECT_EQ(m_drive.WriteNibble(0xFF), 0x7F);
  EXPECT_EQ(m_drive.GetNibblePos(), 30);
}

// A disk operating system writes a nibble every 32 cycles, one more than the disk takes,
// so every 32nd nibble of the track it formats is a late write's zero. The formatted .nib
// opens again.
TEST_F(DiskDriveTest, ANibTrackFormattedAtDosSpeedOpensAgain) {
  const std::string path = TempPath("format.nib");
  std::vector<BYTE> blank(35 * 6656, 0xFF);
  blank[300] = 0xD5;
  blank[301] = 0xAA;
  blank[302] = 0x96;
  WriteFile(path, blank);
  ASSERT_EQ(m_drive.OpenImage(path.c_str()), OPEN_OK);
  m_drive.m_bEnhanced = 0;
  m_drive.SetMotor(TRUE);
  // Sync nibbles, then sectors of address field, gap, data field and gap, round the track.
  std::vector<BYTE> field = {0xD5, 0xAA, 0x96, 0xFF, 0xFE, 0xAA, 0xAA,
                             0xAA, 0xAA, 0xFF, 0xFE, 0xDE, 0xAA, 0xEB};
  field.insert(field.end(), 6, 0xFF);
  field.insert(field.end(), {0xD5, 0xAA, 0xAD});
  field.insert(field.end(), 343, 0x96);
  field.insert(field.end(), {0xDE, 0xAA, 0xEB});
  field.insert(field.end(), 27, 0xFF);
  std::vector<BYTE> track(128, 0xFF);
  while (track.size() < NIBBLES_PER_TRACK * 31 / 32) track.insert(track.end(), field.begin(), field.end());
  track.resize(NIBBLES_PER_TRACK * 31 / 32);
  DWORD nCycle = 0;
  for (BYTE b : track) {
    m_host.m_nCycles = nCycle;
    m_drive.WriteNibble(b);
    nCycle += 32;
  }
  m_drive.SetMotor(FALSE);
  m_drive.Eject();

  const std::vector<BYTE> file = ReadFile(path);
  ASSERT_EQ(file.size(), blank.size());
  // The first late write's zero stands before the first prologue.
  EXPECT_EQ(file[31], 0x00);
  EXPECT_LT(std::find(file.begin(), file.end(), 0x00), std::find(file.begin(), file.end(), 0xD5));
  CDiskDrive again;
  ASSERT_EQ(again.OpenImage(path.c_str()), OPEN_OK);
  EXPECT_EQ(again.GetImage()->GetImageType(), IMAGE_NIB);
}

// A blank .nib goes in, a program writes the start of track 0 with sync bytes and data that
// hold no prologue there, and the image the drive wrote goes in again.
TEST_F(DiskDriveTest, ANibAProgramRewroteOpensAgain) {
  const std::string path = TempPath("rewritten.nib");
  WriteFile(path, std::vector<BYTE>(35 * 6656, 0xFF));
  ASSERT_EQ(m_drive.OpenImage(path.c_str()), OPEN_OK);
  m_drive.m_bEnhanced = 0;
  m_drive.SetMotor(TRUE);
  std::vector<BYTE> written;
  for (int i = 0; i < 600; ++i) written.push_back(i < 200 ? 0xFF : (i & 1) ? 0x97 : 0xAB);
  DWORD nCycle = 0;
  for (BYTE b : written) {
    m_host.m_nCycles = nCycle;
    m_drive.WriteNibble(b);
    nCycle += CYCLES_PER_NIBBLE;
  }
  m_drive.SetMotor(FALSE);
  m_drive.Eject();
  const std::vector<BYTE> file = ReadFile(path);
  ASSERT_EQ(file.size(), 35u * 6656);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), file.begin()));
  ASSERT_EQ(m_drive.OpenImage(path.c_str()), OPEN_OK);
  EXPECT_EQ(m_drive.GetImage()->GetImageType(), IMAGE_NIB);
}

TEST_F(DiskDriveTest, AccessActsOnThePreviousLatchSwitch) {
  Insert(false);
  EXPECT_EQ(m_drive.Access(13, 0), 0x00);  // after $C08D: not write-protected
  EXPECT_FALSE(m_drive.IsWriteMode());
  m_host.m_nCycles = 5 * 31;
  EXPECT_EQ(m_drive.Access(15, 0xAB), 0xAB);  // after $C08F: writes, enters write mode
  EXPECT_TRUE(m_drive.IsWriteMode());
  EXPECT_EQ(At(5), 0xAB);
  m_host.m_nCycles = 6 * 31;
  EXPECT_EQ(m_drive.Access(12, 0xCD), 0xCD);  // after $C08C in write mode: writes
  EXPECT_EQ(At(6), 0xCD);
  m_host.m_nCycles = 7 * 31;
  EXPECT_EQ(m_drive.Access(14, 0x00), At(7));  // after $C08E: reads, leaves write mode
  EXPECT_FALSE(m_drive.IsWriteMode());
  m_host.m_nCycles = 8 * 31;
  EXPECT_EQ(m_drive.Access(12, 0xEE), At(8));  // after $C08C: reads
}

TEST_F(DiskDriveTest, AnInsertedDiskServesTrack0UntilTheHeadMoves) {
  m_drive.SetMotor(TRUE);
  for (int h = 1; h <= 34; ++h) {
    m_drive.Step(static_cast<BYTE>(1 << (h & 3)));
    m_drive.Step(0);
  }
  ASSERT_EQ(m_drive.GetQuarterTrack(), 68);  // track 17, with no disk
  ASSERT_EQ(m_drive.OpenImage(m_path.c_str()), OPEN_OK);
  EXPECT_EQ(m_drive.GetImage()->GetTrack(), 0);
  m_drive.m_bEnhanced = 0;
  m_drive.ReadNibble();
  EXPECT_EQ(m_drive.GetImage()->GetTrack(), 0);
  m_drive.Step(1 << 2);  // phase 2 on at quarter track 68: stays, and selects track 17
  EXPECT_EQ(m_drive.GetImage()->GetTrack(), 17);
}

// A disk that cannot be inserted leaves the former one in the drive, a sector image or a
// nibble image alike: open, with its name and the track a program wrote and the drive
// has not written back yet. A disk that can replaces it, and the former one's track is
// in its file.
TEST_F(DiskDriveTest, AFailedInsertKeepsTheFormerDisk) {
  std::vector<BYTE> nib(35 * 6656, 0xFF);
  nib[0] = 0xD5;
  nib[1] = 0xAA;
  nib[2] = 0x96;
  const std::string former_nib = TempPath("former.nib");
  WriteFile(former_nib, nib);
  WriteFile(TempPath("junk.bin"), std::vector<BYTE>(100, 0x01));
  // Passes the tests (".dsk") but its first track cannot be read.
  const std::string mem = TempPath("mem.dsk");
  ::unlink(mem.c_str());
  ASSERT_EQ(::symlink("/proc/self/mem", mem.c_str()), 0);
  // Another program holds it: its lock, taken through a descriptor of the test's own.
  const std::string held = TempPath("held.nib");
  WriteFile(held, nib);
  const int fdHeld = ::open(held.c_str(), O_RDWR);
  ASSERT_GE(fdHeld, 0);
  ASSERT_EQ(::flock(fdHeld, LOCK_EX | LOCK_NB), 0);
  const struct {
    std::string path;
    int nResult;
  } refused[] = {{TempPath("nothing.dsk"), OPEN_CANNOT_OPEN},
                 {TempPath("junk.bin"), OPEN_UNKNOWN_FORMAT},
                 {mem, OPEN_BAD_TRACK},
                 {held, OPEN_IN_USE}};

  for (const std::string& former : {m_path, former_nib}) {
    SCOPED_TRACE(former);
    const std::vector<BYTE> before = ReadFile(former);
    CDiskDrive drive;
    ASSERT_EQ(drive.OpenImage(former.c_str()), OPEN_OK);
    drive.m_bEnhanced = 0;
    drive.SetMotor(TRUE);
    m_host.m_nCycles = 100 * 31;
    drive.WriteNibble(0xB7);
    const int nPos = drive.GetNibblePos();
    for (const auto& c : refused) {
      EXPECT_EQ(drive.OpenImage(c.path.c_str()), c.nResult) << c.path;
      ASSERT_NE(drive.GetImage(), nullptr) << c.path;
      EXPECT_TRUE(drive.GetImage()->IsOpen()) << c.path;
      EXPECT_EQ(std::string(drive.GetFileName()), former) << c.path;
      EXPECT_EQ(std::string(drive.GetSavedFileName()), former) << c.path;
      EXPECT_EQ(drive.GetImage()->GetTrackBuffer()[nPos], 0xB7) << c.path;
      EXPECT_EQ(drive.ReadNibble() | 0x80, 0xB7) << c.path;  // the drive still reads it
    }
    EXPECT_EQ(ReadFile(former), before) << "written back before the motor stopped";
    // A disk that opens takes the drive; the former one's track went to its file.
    const std::string next = TempPath("next.dsk");
    WriteFile(next, m_bytes);
    ASSERT_EQ(drive.OpenImage(next.c_str()), OPEN_OK);
    EXPECT_EQ(std::string(drive.GetFileName()), next);
    if (former == former_nib) {
      EXPECT_EQ(ReadFile(former).at(static_cast<std::size_t>(nPos)), 0xB7);
    }
    drive.Eject();
    EXPECT_EQ(drive.GetImage(), nullptr);
    EXPECT_STREQ(drive.GetFileName(), "");
    WriteFile(former, before);
  }
  ::close(fdHeld);
}

TEST_F(DiskDriveTest, ResetParksTheHeadAndKeepsTheDisk) {
  Insert(false);
  m_drive.Step(2);
  m_drive.Access(15, 0x99);
  m_drive.m_bEnhanced = 0;
  m_drive.Reset();
  EXPECT_EQ(m_drive.GetFlags(), 0);
  EXPECT_EQ(m_drive.GetQuarterTrack(), 0);
  EXPECT_EQ(m_drive.GetNibblePos(), 0);
  EXPECT_EQ(m_drive.m_bEnhanced, 0);
  EXPECT_TRUE(m_drive.GetImage()->IsOpen());
}

TEST_F(DiskDriveTest, SavedStateRoundTripReopensTheDiskOnItsTrack) {
  Insert(false);
  for (int h = 1; h <= 10; ++h) {
    m_drive.Step(static_cast<BYTE>(1 << (h & 3)));
    m_drive.Step(0);
  }
  ReadAt(12345);
  std::vector<BYTE> saved = Store([&](CArchive& ar) { m_drive.Serialize(ar); });
  const int nPos = m_drive.GetNibblePos();
  m_host.m_nCycles = 20000;
  const BYTE byNext = m_drive.ReadNibble();
  m_drive.Eject();  // the program that stored the state has let go of the disk

  CDiskDrive loaded;
  Load(saved, [&](CArchive& ar) { loaded.Serialize(ar); });
  EXPECT_EQ(std::string(loaded.GetFileName()), m_path);
  EXPECT_EQ(loaded.GetImage()->GetTrack(), 5);
  EXPECT_EQ(loaded.GetNibblePos(), nPos);
  EXPECT_EQ(Store([&](CArchive& ar) { loaded.Serialize(ar); }), saved);
  EXPECT_EQ(loaded.ReadNibble(), byNext);
}

// A saved disk that does not open at the load (gone, held by another program, no longer
// an image, a folder in its place) leaves the drive empty, says why, and keeps its name for
// the next save; once the file is back, the next load inserts it again.
TEST_F(DiskDriveTest, SavedDiskThatDoesNotOpenLoadsEmptyAndKeepsItsName) {
  const std::string path = TempPath("gone.dsk");
  WriteFile(path, m_bytes);
  ASSERT_EQ(m_drive.OpenImage(path.c_str()), OPEN_OK);
  const std::vector<BYTE> saved = Store([&](CArchive& ar) { m_drive.Serialize(ar); });
  m_drive.Eject();
  int fdHeld = -1;
  const struct {
    const char* name;
    std::function<void()> take;  // takes the file away
    int nResult;
    int nError;
  } cases[] = {
      {"gone", [&] { ::unlink(path.c_str()); }, OPEN_CANNOT_OPEN, ENOENT},
      {"held",
       [&] {
         fdHeld = ::open(path.c_str(), O_RDONLY);
         ::flock(fdHeld, LOCK_SH);
       },
       OPEN_IN_USE, 0},
      {"folder",
       [&] {
         ::unlink(path.c_str());
         ::mkdir(path.c_str(), 0700);
       },
       OPEN_CANNOT_OPEN, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.take();
    CDiskDrive loaded;
    Load(saved, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetImage(), nullptr);
    EXPECT_STREQ(loaded.GetFileName(), "");
    int nError = -1;
    EXPECT_EQ(loaded.GetLoadResult(nError), c.nResult);
    EXPECT_EQ(nError, c.nError);
    EXPECT_EQ(Store([&](CArchive& ar) { loaded.Serialize(ar); }), saved);
    // The file back: the saved state that the empty drive stored inserts it again.
    if (fdHeld != -1) ::close(fdHeld);
    fdHeld = -1;
    ::rmdir(path.c_str());
    WriteFile(path, m_bytes);
    CDiskDrive again;
    Load(Store([&](CArchive& ar) { loaded.Serialize(ar); }), [&](CArchive& ar) { again.Serialize(ar); });
    EXPECT_EQ(std::string(again.GetFileName()), path);
    EXPECT_EQ(again.GetLoadResult(nError), OPEN_OK);
  }
}

TEST_F(DiskDriveTest, SavedStateOutOfRangeIsAnArchiveError) {
  struct Case {
    int pos, qt, track;
    WORD flags;
  } cases[] = {{6656, 0, 0, 0}, {-1, 0, 0, 0}, {0, 320, 0, 0}, {0, -4, 0, 0},
               {0, 0, 80, 0},   {0, 0, -1, 0}, {0, 0, 0, 4}};
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = Store([&](CArchive& ar) {
      ar << c.pos << c.qt << c.track << DWORD(0) << c.flags << 1 << 1 << CString("");
    });
    CDiskDrive drive;
    EXPECT_THROW(Load(bytes, [&](CArchive& ar) { drive.Serialize(ar); }), CArchiveException);
  }
}

TEST(DiskDriveThreadTest, InsertAndEjectWhileTheEmulationReads) {
  std::string path = TempPath("thread.dsk");
  WriteFile(path, RandomSectorImage(40));
  CFakeMachine host;
  CDiskDrive drive;
  drive.SetMotor(TRUE);
  std::atomic<bool> stop{false};
  std::thread emulation([&] {
    BYTE phases = 1;
    while (!stop.load()) {
      drive.Access(12, 0);
      drive.Access(15, 0xD5);
      drive.Access(14, 0);
      drive.Step(phases);
      phases = static_cast<BYTE>(phases == 8 ? 1 : phases << 1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    drive.OpenImage(path.c_str());
    drive.IsWriteProtected();
    if (i % 3 == 0) drive.Eject();
  }
  stop = true;
  emulation.join();
  drive.Eject();
}
