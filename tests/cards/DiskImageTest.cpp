// The image base: extensions, the choice of kind, open results and file errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "cards/DiskDrive.h"
#include "cards/DiskImage.h"
#include "cards/DiskImageDos.h"
#include "cards/DiskImageNib.h"
#include "cards/DiskImagePo.h"
#include "cards/DiskTestUtil.h"

using namespace disktest;

namespace {

// The kind the drive picks for a file: its ImageType, or -OpenResult on failure.
int KindOf(const std::string& path) {
  CDiskDrive drive;
  int r = drive.OpenImage(path.c_str());
  if (r != OPEN_OK) return -r;
  return drive.GetImage()->GetImageType();
}

// A file's bytes with a DOS 3.3 catalog chain on track 17 as sector order pOrder lays it.
std::vector<BYTE> DosCatalogDisk(const BYTE* pOrder) {
  std::vector<BYTE> img(35 * 4096, 0);
  for (int i = 0; i < 15; ++i) img[69634 + pOrder[i + 1] * 256] = static_cast<BYTE>(i);
  return img;
}

// A ProDOS volume directory chain (blocks 2-5) placed where CheckSectorOrder looks for it.
std::vector<BYTE> ProDosDirectoryDisk(const BYTE* pOrder) {
  std::vector<BYTE> img(35 * 4096, 0);
  for (int j = 2; j <= 5; ++j) {
    std::size_t off = pOrder[j] * 512 + 256;
    img[off] = static_cast<BYTE>(j == 5 ? 0 : 6 - j);
    img[off + 2] = static_cast<BYTE>(j == 2 ? 0 : 8 - j);
  }
  return img;
}

// A nibble file of the given size starting with an address prologue.
std::vector<BYTE> NibFile(std::size_t nSize) {
  std::vector<BYTE> img(nSize, 0xFF);
  img[10] = 0xD5;
  img[11] = 0xAA;
  img[12] = 0x96;
  return img;
}

std::string g_strReportedPath;
int g_nReportedError = 0;
int g_nReportedKind = -1;
void RecordError(const char* pszPath, int nKind, int nError) {
  g_strReportedPath = pszPath;
  g_nReportedKind = nKind;
  g_nReportedError = nError;
}

}  // namespace

TEST(DiskImageTest, ExtensionIsThreeCharactersAfterTheLastDotOfTheFileName) {
  struct Case {
    const char* path;
    const char* ext;
  } cases[] = {
      {"GAME.DSK", "DSK"},  {"/games/game.Dsk", "Dsk"}, {"x.dsk2", "dsk"},
      {"/dir.po/file", ""}, {"a.b.nib", "nib"},         {"noext", ""},
      {"file.", ""},        {"/x/.po", "po"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CDiskImage::GetExtension(c.path), c.ext) << c.path;
}

TEST(DiskImageTest, MatchExtensionComparesWholeEntriesIgnoringCase) {
  EXPECT_TRUE(CDiskImage::MatchExtension("dsk;do", "DSK"));
  EXPECT_TRUE(CDiskImage::MatchExtension("dsk;do", "Do"));
  EXPECT_FALSE(CDiskImage::MatchExtension("dsk;do", "d"));
  EXPECT_FALSE(CDiskImage::MatchExtension("dsk;do", "dsk2"));
  EXPECT_FALSE(CDiskImage::MatchExtension("dsk;do", ""));
  EXPECT_FALSE(CDiskImage::MatchExtension("dsk;;do", ""));
}

TEST(DiskImageTest, ExtensionDecidesSectorImagesWithoutLookingAtContent) {
  std::vector<BYTE> junk(1000, 0x42);
  for (const char* name : {"GAME.DSK", "game.Dsk", "x.dsk2", "y.do"}) {
    WriteFile(TempPath(name), junk);
    EXPECT_EQ(KindOf(TempPath(name)), IMAGE_DOS) << name;
  }
  WriteFile(TempPath("z.po"), junk);
  EXPECT_EQ(KindOf(TempPath("z.po")), IMAGE_PRODOS);
  // Refused whatever they hold.
  for (const char* name : {"a.apl", "a.iie", "a.prg"}) {
    WriteFile(TempPath(name), DosCatalogDisk(g_byDosOrder));
    EXPECT_EQ(KindOf(TempPath(name)), -OPEN_UNKNOWN_FORMAT) << name;
  }
}

TEST(DiskImageTest, ContentDecidesOtherExtensions) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    int kind;
  } cases[] = {
      {"dos33.img", DosCatalogDisk(g_byDosOrder), IMAGE_DOS},
      {"dos33po.img", DosCatalogDisk(g_byProDosOrder), IMAGE_PRODOS},
      {"prodos_in_dos_order", ProDosDirectoryDisk(g_byDosOrder), IMAGE_DOS},
      {"prodos_in_po_order.img", ProDosDirectoryDisk(g_byProDosOrder), IMAGE_PRODOS},
      {"blank.img", std::vector<BYTE>(35 * 4096, 0), -OPEN_UNKNOWN_FORMAT},
      {"nibbles.bin", NibFile(35 * 6656), IMAGE_NIB},
  };
  for (const Case& c : cases) {
    WriteFile(TempPath(c.name), c.bytes);
    EXPECT_EQ(KindOf(TempPath(c.name)), c.kind) << c.name;
  }
}

TEST(DiskImageTest, ProDosDiskInProDosOrderWithoutExtensionIsRefused) {
  // Blocks 2-5 linked where a ProDOS-order file holds them: no content test finds them.
  std::vector<BYTE> img(35 * 4096, 0);
  const int links[4][2] = {{0, 3}, {2, 4}, {3, 5}, {4, 0}};
  for (int b = 2; b <= 5; ++b) {
    img[b * 512] = static_cast<BYTE>(links[b - 2][0]);
    img[b * 512 + 2] = static_cast<BYTE>(links[b - 2][1]);
  }
  WriteFile(TempPath("prodos.img"), img);
  EXPECT_EQ(KindOf(TempPath("prodos.img")), -OPEN_UNKNOWN_FORMAT);
}

TEST(DiskImageTest, NibbleFilesBySizeAndPrologue) {
  struct Case {
    const char* name;
    std::size_t size;
    int kind;
    int trackLength;
  } cases[] = {
      {"a.nib", 35 * 6656, IMAGE_NIB, 6656},         {"b.nib", 35 * 6384, IMAGE_NIB, 6384},
      {"c.nib", 40 * 6656, IMAGE_NIB, 6656},          // a multiple of 6656; size / 35 capped
      {"d.nib", 35 * 6000, -OPEN_UNKNOWN_FORMAT, 0},  // tracks too short
      {"e.nib", 41 * 6656, IMAGE_NIB, 6656},          // grown by a write past track 39
      {"g.nib", 80 * 6656, IMAGE_NIB, 6656},          // the head's last track, 79, written
      {"h.nib", 81 * 6656, -OPEN_UNKNOWN_FORMAT, 0},  // more tracks than the head reaches
      {"f.nib", 100, -OPEN_UNKNOWN_FORMAT, 0},        // a candidate, but under 512 bytes
  };
  for (const Case& c : cases) {
    WriteFile(TempPath(c.name), NibFile(c.size));
    CDiskDrive drive;
    int r = drive.OpenImage(TempPath(c.name).c_str());
    int kind = r == OPEN_OK ? drive.GetImage()->GetImageType() : -r;
    EXPECT_EQ(kind, c.kind) << c.name;
    if (r == OPEN_OK) {
      EXPECT_EQ(drive.GetImage()->GetTrackLength(), c.trackLength) << c.name;
    }
  }
  // The same nibbles named ".dsk" are a sector image.
  WriteFile(TempPath("a_nib.dsk"), NibFile(35 * 6656));
  EXPECT_EQ(KindOf(TempPath("a_nib.dsk")), IMAGE_DOS);
}

// Judged by content, under an extension other than nib.
TEST(DiskImageTest, NibblePrologueMustComeBeforeAnyByteBelow80) {
  std::vector<BYTE> img = NibFile(35 * 6656);
  img[5] = 0x7F;
  WriteFile(TempPath("late.img"), img);
  EXPECT_EQ(KindOf(TempPath("late.img")), -OPEN_UNKNOWN_FORMAT);
  for (BYTE third : {0x96, 0xB5, 0xAD}) {
    std::vector<BYTE> other(35 * 6656, 0xFF);
    other[507] = 0xD5;  // the last offset that counts
    other[508] = 0xAA;
    other[509] = third;
    WriteFile(TempPath("edge.img"), other);
    EXPECT_EQ(KindOf(TempPath("edge.img")), IMAGE_NIB) << int(third);
  }
  std::vector<BYTE> tooLate(35 * 6656, 0xFF);
  tooLate[508] = 0xD5;
  tooLate[509] = 0xAA;
  tooLate[510] = 0x96;
  WriteFile(TempPath("toolate.img"), tooLate);
  EXPECT_EQ(KindOf(TempPath("toolate.img")), -OPEN_UNKNOWN_FORMAT);
}

// A ".nib" (any case) of a nibble image's size is one whatever its first bytes hold: a
// blank image, a track 0 a program rewrote with sync bytes or with data that has no
// prologue there. The same bytes under another extension, or a ".nib" of another size,
// are judged by content and refused.
TEST(DiskImageTest, NibExtensionWithANibbleImageSizeIsANibbleImageWhateverItHolds) {
  std::vector<BYTE> selfSync(35 * 6656, 0xFF);
  for (std::size_t i = 31; i < 600; i += 32) selfSync[i] = 0x00;  // late writes' zeros
  std::vector<BYTE> data = RandomBytes(35 * 6384, 71);
  data[0] = 0x12;
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    int trackLength;
  } cases[] = {
      {"blank.nib", std::vector<BYTE>(35 * 6656, 0xFF), 6656},
      {"selfsync.NIB", selfSync, 6656},
      {"data.Nib", data, 6384},
      {"forty.nib", std::vector<BYTE>(40 * 6656, 0x00), 6656},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(TempPath(c.name), c.bytes);
    CDiskDrive drive;
    ASSERT_EQ(drive.OpenImage(TempPath(c.name).c_str()), OPEN_OK);
    EXPECT_EQ(drive.GetImage()->GetImageType(), IMAGE_NIB);
    EXPECT_EQ(drive.GetImage()->GetTrackLength(), c.trackLength);
    WriteFile(TempPath("same_bytes.img"), c.bytes);
    EXPECT_EQ(KindOf(TempPath("same_bytes.img")), -OPEN_UNKNOWN_FORMAT);
  }
  WriteFile(TempPath("odd.nib"), std::vector<BYTE>(35 * 6656 + 1, 0xFF));
  EXPECT_EQ(KindOf(TempPath("odd.nib")), -OPEN_UNKNOWN_FORMAT);
}

TEST(DiskImageTest, FilesThatCannotBeOpened) {
  EXPECT_EQ(KindOf(TempPath("missing.dsk")), -OPEN_CANNOT_OPEN);
  std::string dir = TempPath("folder.dsk");
  ::mkdir(dir.c_str(), 0700);
  EXPECT_EQ(KindOf(dir), -OPEN_CANNOT_OPEN);
  CDiskImageDos image;
  EXPECT_EQ(image.Open(dir.c_str()), OPEN_CANNOT_OPEN);
  EXPECT_FALSE(image.IsOpen());
}

TEST(DiskImageTest, NullPathLeavesTheObjectClosedWithAnEmptyPath) {
  WriteFile(TempPath("n.dsk"), RandomSectorImage());
  CDiskImageDos image;
  ASSERT_EQ(image.Open(TempPath("n.dsk").c_str()), OPEN_OK);
  EXPECT_EQ(image.Open(nullptr), OPEN_OK);
  EXPECT_FALSE(image.IsOpen());
  EXPECT_STREQ(image.GetPath(), "");
}

TEST(DiskImageTest, LongPathsAreKeptWhole) {
  std::string name(250, 'p');
  std::string path = TempPath(name + ".dsk");
  WriteFile(path, RandomSectorImage());
  CDiskImageDos image;
  ASSERT_EQ(image.Open(path.c_str()), OPEN_OK);
  EXPECT_EQ(std::string(image.GetPath()), path);
}

TEST(DiskImageTest, ReadOnlyImageNeverBecomesDirtyAndIsNeverWritten) {
  std::vector<BYTE> bytes = RandomSectorImage(3);
  std::string path = ReadOnlyCopy("ro.dsk", bytes);
  bool ok = WithoutWriteAccess([&] {
    CDiskImageDos image;
    if (image.Open(path.c_str()) != OPEN_OK || !image.IsReadOnly()) return false;
    BYTE before = image.GetNibble(100);
    image.SetNibble(100, static_cast<BYTE>(before ^ 0x01));
    if (image.GetNibble(100) != before || (image.GetFlags() & IMAGE_DIRTY)) return false;
    image.SeekTrack(1);
    image.Close();
    CDiskDrive drive;
    return drive.OpenImage(path.c_str()) == OPEN_OK && drive.IsWriteProtected();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST(DiskImageTest, FailedTrackWriteIsReportedNotLost) {
  WriteFile(TempPath("full.dsk"), RandomSectorImage(8));
  CDiskImage::SetErrorProc(RecordError);
  CFaultyFileIo io;
  io.m_nError = ENOSPC;
  {
    CDiskImageDos image;
    image.SetFileIo(&io);
    ASSERT_EQ(image.Open(TempPath("full.dsk").c_str()), OPEN_OK);
    image.SetNibble(200, 0x96);
    image.SeekTrack(3);  // the dirty track 0 goes back to the file and fails
    image.WaitForWrites();
    EXPECT_EQ(image.GetWriteErrors(), 1);
    EXPECT_EQ(g_strReportedPath, TempPath("full.dsk"));
    EXPECT_EQ(g_nReportedError, ENOSPC);
    image.SetNibble(7, 0xFF);
    image.Close();
    EXPECT_GE(image.GetWriteErrors(), 2);
    EXPECT_EQ(g_nReportedKind, IMAGE_CHANGES_LOST);
  }
  CDiskImage::SetErrorProc(nullptr);
}

TEST(DiskImageTest, UnreadableFirstTrackIsABadTrackAndLeavesTheImageClosed) {
  // The process's own memory file fails every read at offset 0 with EIO.
  int fd = ::open("/proc/self/mem", O_RDONLY);
  BYTE b;
  bool unreadable = fd >= 0 && ::pread(fd, &b, 1, 0) < 0;
  if (fd >= 0) ::close(fd);
  if (!unreadable) GTEST_SKIP() << "no unreadable file to try";
  CDiskImageDos image;
  EXPECT_EQ(image.Open("/proc/self/mem"), OPEN_BAD_TRACK);
  EXPECT_FALSE(image.IsOpen());
  CDiskImageNib nib;
  EXPECT_EQ(nib.Open("/proc/self/mem"), OPEN_BAD_TRACK);
  EXPECT_EQ(nib.GetTrackLength(), 0);
}

TEST(DiskImageTest, ShortReadsGiveDefinedBytes) {
  // A file that ends inside track 1, and tracks past its end.
  std::vector<BYTE> bytes = RandomBytes(4096 + 1000, 9);
  WriteFile(TempPath("short.dsk"), bytes);
  CDiskImageDos image;
  ASSERT_EQ(image.Open(TempPath("short.dsk").c_str()), OPEN_OK);
  image.SeekTrack(1);
  image.GetNibble(0);
  std::vector<BYTE> want(bytes.begin() + 4096, bytes.end());
  want.resize(4096, 0);
  EXPECT_EQ(std::vector<BYTE>(image.GetSectors(), image.GetSectors() + 4096), want);
  image.SeekTrack(30);
  image.GetNibble(0);
  EXPECT_EQ(std::vector<BYTE>(image.GetSectors(), image.GetSectors() + 4096), std::vector<BYTE>(4096, 0));
}

TEST(DiskImageTest, WritingPastTheEndExtendsTheFile) {
  WriteFile(TempPath("grow.dsk"), RandomSectorImage(4));
  {
    CDiskImageDos image;
    ASSERT_EQ(image.Open(TempPath("grow.dsk").c_str()), OPEN_OK);
    image.SeekTrack(36);
    image.SetNibble(0, 0xFF);  // any write makes the track dirty
  }
  EXPECT_EQ(ReadFile(TempPath("grow.dsk")).size(), 37u * 4096);
}

TEST(DiskImageTest, ReopeningWritesTheDirtyTrackBackFirst) {
  std::vector<BYTE> bytes = RandomSectorImage(5);
  WriteFile(TempPath("re.dsk"), bytes);
  CDiskImageDos image;
  ASSERT_EQ(image.Open(TempPath("re.dsk").c_str()), OPEN_OK);
  image.SetNibble(0, 0xFF);
  // Mark the buffer dirty without changing a sector: the bytes written are the same.
  ASSERT_TRUE(image.GetFlags() & IMAGE_DIRTY);
  EXPECT_EQ(image.Open(TempPath("re.dsk").c_str()), OPEN_OK);
  EXPECT_FALSE(image.GetFlags() & IMAGE_DIRTY);
  EXPECT_EQ(ReadFile(TempPath("re.dsk")), bytes);
}

TEST(DiskImageTest, SeekOutsideTheHeadRangeIsIgnored) {
  WriteFile(TempPath("seek.dsk"), RandomSectorImage());
  CDiskImageDos image;
  ASSERT_EQ(image.Open(TempPath("seek.dsk").c_str()), OPEN_OK);
  image.SeekTrack(80);
  EXPECT_EQ(image.GetTrack(), 0);
  image.SeekTrack(-1);
  EXPECT_EQ(image.GetTrack(), 0);
  image.SeekTrack(79);
  EXPECT_EQ(image.GetTrack(), 79);
}
