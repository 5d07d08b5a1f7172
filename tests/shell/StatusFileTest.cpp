#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dialogs/DlgColor.h"
#include "platform/Archive.h"
#include "platform/Button.h"
#include "platform/DialogHost.h"
#include "platform/File.h"
#include "shell/ShellFixture.h"

namespace {

constexpr char kLoadFailed[] = "Fail to load last state";
constexpr char kStoreFailed[] = "Fail to store current state";

// A file whose writes fail once more than nLimit bytes have gone through.
class CFailingFile : public CFile {
 public:
  explicit CFailingFile(UINT nLimit) : m_nLimit(nLimit) {}
  void Write(const void* buf, UINT n) override {
    if (m_nWritten + n > m_nLimit) throw CFileException(CFileException::diskFull);
    m_nWritten += n;
    CFile::Write(buf, n);
  }

 private:
  UINT m_nLimit;
  UINT m_nWritten = 0;
};

class CFailingFrame : public CMainFrame {
 public:
  static inline UINT s_nLimit = 0;

 protected:
  std::unique_ptr<CFile> NewStatusFile() override { return std::make_unique<CFailingFile>(s_nLimit); }
};

// A folder where no file can be made: the temporary file cannot be created.
class CUncreatableFile : public CFile {
 public:
  BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
};

class CUncreatableFrame : public CMainFrame {
 protected:
  std::unique_ptr<CFile> NewStatusFile() override { return std::make_unique<CUncreatableFile>(); }
};

class StatusFileTest : public ShellTest {
 protected:
  // A stored file from a frame with these settings.
  std::vector<BYTE> StoreWith(BOOL b2x, int nBalance, int nVolume, BOOL bMute, int nRepeat, int nDelay) {
    EXPECT_TRUE(MakeFrame());
    Frame().m_b2xMode = b2x;
    g_SoundMixer.SetBalance(nBalance);
    g_SoundMixer.SetMasterVolume(nVolume);
    g_SoundMixer.m_bMute = bMute;
    g_DIKeyboard.SetRepeat(nRepeat, nDelay);
    EXPECT_TRUE(Frame().StoreStatus());
    m_pFrame.reset();
    ResetGlobals();
    return ReadStatusFile();
  }
  // The last five ints: balance, volume, mute, repeat, delay.
  static void SetTail(std::vector<BYTE>& bytes, int nIndex, int nValue) {
    const std::size_t at = bytes.size() - 20 + 4 * static_cast<std::size_t>(nIndex);
    std::memcpy(&bytes[at], &nValue, 4);
  }
  void ExpectRefused() {
    EXPECT_FALSE(MakeFrame());
    EXPECT_TRUE(Frame().IsLoadFailed());
    std::vector<MessageBoxRecord> records;  // the missing ROM's message aside
    for (const MessageBoxRecord& r : HeadlessMessageBoxes().Records())
      if (r.caption == "Error - Brimwick") records.push_back(r);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, kLoadFailed);
    EXPECT_EQ(records[0].caption, "Error - Brimwick");
    EXPECT_EQ(records[1].text, "Remove status file to fix this error:\n" + m_path);
    EXPECT_EQ(records[1].caption, "Error - Brimwick");
    EXPECT_FALSE(g_pAppleClock && g_pAppleClock->IsRunning());
  }
};

TEST_F(StatusFileTest, HeaderAndRoundTrip) {
  const std::vector<BYTE> bytes = StoreWith(TRUE, -4, 20, TRUE, 50, 600);
  ASSERT_GT(bytes.size(), 32u);
  const BYTE header[] = {0x91, 0x73, 0x61, 0x89, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), bytes.begin()));
  EXPECT_EQ(g_nStatusVersion, 6);

  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_TRUE(Frame().m_b2xMode);
  EXPECT_EQ(PictureSize().cx, 1152);
  EXPECT_EQ(g_SoundMixer.GetBalance(), -4);
  EXPECT_EQ(g_SoundMixer.GetMasterVolume(), 20);
  EXPECT_TRUE(g_SoundMixer.m_bMute);
  int nRepeat, nDelay;
  g_DIKeyboard.GetRepeat(nRepeat, nDelay);
  EXPECT_EQ(nRepeat, 50);
  EXPECT_EQ(nDelay, 600);
  EXPECT_FALSE(g_pAppleClock->IsRunning());
  // Stored again unchanged, the file is the same.
  ASSERT_TRUE(Frame().StoreStatus());
  EXPECT_EQ(ReadStatusFile(), bytes);
}

TEST_F(StatusFileTest, ColourPreviewChoiceIsStoredAndRestored) {
  ASSERT_TRUE(MakeFrame());
  ASSERT_TRUE(Frame().StoreStatus());
  const std::vector<BYTE> without = ReadStatusFile();
  auto runColourDialog = [&](BOOL bClickPreview) {
    CDlgColor dlg(&Frame().m_wndScreen);
    BOOL bShown = FALSE;
    HeadlessDialogs().Push([&](CDialog& d) {
      bShown = d.IsDlgButtonChecked(CDlgColor::IDC_PREVIEW);
      if (bClickPreview) d.GetItem<CButton>(CDlgColor::IDC_PREVIEW)->Click();
      d.GetItem<CButton>(IDOK)->Click();
    });
    dlg.DoModal();
    return bShown;
  };
  EXPECT_FALSE(runColourDialog(TRUE));
  ASSERT_TRUE(Frame().StoreStatus());
  const std::vector<BYTE> with = ReadStatusFile();
  // The flag is one DWORD of the video section: the files differ in its low byte only.
  ASSERT_EQ(with.size(), without.size());
  std::vector<std::size_t> diff;
  for (std::size_t i = 0; i < with.size(); ++i)
    if (with[i] != without[i]) diff.push_back(i);
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(without[diff[0]], 0);
  EXPECT_EQ(with[diff[0]], 1);

  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(Frame().m_wndScreen.GetColorPreview());
  EXPECT_TRUE(runColourDialog(FALSE));
}

// Offsets in a stored file: header (12), machine fields (12), processor (27: its pending
// count at +12), memory map (131072 + 4), then the slots, one type each.
constexpr std::size_t kPendingIrqAt = 24 + 12;
constexpr std::size_t kSlotsAt = 24 + 27 + 131076;

// A slot type outside 1 to 4 leaves the slot empty and the rest of the file is read.
TEST_F(StatusFileTest, UnknownCardTypeLeavesTheSlotEmpty) {
  std::vector<BYTE> bytes = StoreWith(FALSE, 3, 20, FALSE, 33, 490);
  ASSERT_EQ(bytes[kSlotsAt], CARD_EMPTY);  // slot 1 of the default machine
  bytes[kSlotsAt] = 9;
  WriteStatusFile(bytes);
  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(g_pAppleClock->m_slots.GetCard(0), nullptr);
  EXPECT_TRUE(g_pAppleClock->m_slots.HasDiskCard());
  EXPECT_EQ(g_SoundMixer.GetBalance(), 3);
  ASSERT_TRUE(Frame().StoreStatus());
  bytes[kSlotsAt] = CARD_EMPTY;
  EXPECT_EQ(ReadStatusFile(), bytes);
}

TEST_F(StatusFileTest, PendingInterruptCountOutOfRangeIsRefused) {
  std::vector<BYTE> bytes = StoreWith(FALSE, 0, 31, FALSE, 33, 490);
  ASSERT_EQ(bytes[kPendingIrqAt], 0);
  bytes[kPendingIrqAt] = 200;
  WriteStatusFile(bytes);
  ExpectRefused();
}

TEST_F(StatusFileTest, NoFileGivesTheDefaults) {
  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_FALSE(Frame().m_b2xMode);
  EXPECT_EQ(g_SoundMixer.GetMasterVolume(), 31);
}

TEST_F(StatusFileTest, StoredRunningMachineRunsBeforeTheWindowIsShown) {
  ASSERT_TRUE(MakeFrame());
  Frame().SendMessage(WM_COMMAND, ID_POWER_ON, 0);
  ASSERT_TRUE(Frame().StoreStatus());
  m_pFrame.reset();
  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(g_pAppleClock->IsRunning());
  g_pAppleClock->PowerOff();
}

TEST_F(StatusFileTest, LoadedSettingsAreClamped) {
  std::vector<BYTE> bytes = StoreWith(FALSE, 0, 31, FALSE, 33, 490);
  SetTail(bytes, 0, 9);     // balance
  SetTail(bytes, 1, 40);    // volume
  SetTail(bytes, 3, 5);     // repeat
  SetTail(bytes, 4, 2000);  // delay
  WriteStatusFile(bytes);
  ASSERT_TRUE(MakeFrame());
  EXPECT_EQ(g_SoundMixer.GetBalance(), 6);
  EXPECT_EQ(g_SoundMixer.GetMasterVolume(), 31);
  int nRepeat, nDelay;
  g_DIKeyboard.GetRepeat(nRepeat, nDelay);
  EXPECT_EQ(nRepeat, 15);
  EXPECT_EQ(nDelay, 1000);
}

// Only 1 means 2x: any other stored value lays out as 1x and is taken as 1x.
TEST_F(StatusFileTest, TwoTimesFlagOtherThanOneIsOneTimes) {
  std::vector<BYTE> bytes = StoreWith(TRUE, 0, 31, FALSE, 33, 490);
  bytes[8] = 2;
  WriteStatusFile(bytes);
  ASSERT_TRUE(MakeFrame());
  EXPECT_FALSE(Frame().m_b2xMode);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  EXPECT_EQ(PictureSize().cx, 1152);
}

TEST_F(StatusFileTest, ExtraBytesAfterTheLastFieldAreIgnored) {
  std::vector<BYTE> bytes = StoreWith(TRUE, 2, 31, FALSE, 33, 490);
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
  WriteStatusFile(bytes);
  ASSERT_TRUE(MakeFrame());
  EXPECT_EQ(g_SoundMixer.GetBalance(), 2);
}

TEST_F(StatusFileTest, WrongSignatureOrOldVersionIsRefused) {
  const std::vector<BYTE> good = StoreWith(FALSE, 2, 31, FALSE, 33, 490);
  // The body as versions 2 and 3 wrote it: no PAL flag after the machine's cycles and
  // state (offset 20), and the video section without its scan-line flag, frame cycle and
  // latch (the last 12 bytes before the five settings).
  std::vector<BYTE> old = good;
  old.erase(old.end() - 20 - 12, old.end() - 20);
  old.erase(old.begin() + 20, old.begin() + 24);
  old[4] = 3;
  WriteStatusFile(old);
  ASSERT_TRUE(MakeFrame());  // version 3 is the oldest taken
  EXPECT_EQ(g_SoundMixer.GetBalance(), 2);
  m_pFrame.reset();
  ResetGlobals();

  for (int field : {0, 4}) {
    SCOPED_TRACE(field);
    std::vector<BYTE> bytes = field == 0 ? good : old;
    if (field == 0)
      bytes[0] ^= 0xFF;
    else
      bytes[4] = 2;  // version 2
    WriteStatusFile(bytes);
    HeadlessMessageBoxes().Clear();
    ExpectRefused();
  }
  // Removing the file lets the program start.
  std::remove(m_path.c_str());
  HeadlessMessageBoxes().Clear();
  EXPECT_TRUE(MakeFrame());
}

// Cut anywhere, even in the last field, the file is refused.
TEST_F(StatusFileTest, ShortFileIsRefused) {
  const std::vector<BYTE> good = StoreWith(FALSE, 0, 31, FALSE, 33, 490);
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{11}, std::size_t{12},
                          std::size_t{100}, good.size() / 2, good.size() - 20, good.size() - 1}) {
    WriteStatusFile(std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    HeadlessMessageBoxes().Clear();
    ExpectRefused();
  }
}

// A refused file that had already started the machine stops it before the end.
TEST_F(StatusFileTest, RefusedAfterARunningMachineRecordStopsTheMachine) {
  ASSERT_TRUE(MakeFrame());
  Frame().SendMessage(WM_COMMAND, ID_POWER_ON, 0);
  ASSERT_TRUE(Frame().StoreStatus());
  m_pFrame.reset();
  std::vector<BYTE> bytes = ReadStatusFile();
  bytes.resize(bytes.size() - 4);  // the delay is missing
  WriteStatusFile(bytes);
  HeadlessMessageBoxes().Clear();
  ExpectRefused();
}

// A write error keeps the previous file and leaves no temporary file behind.
TEST_F(StatusFileTest, WriteErrorKeepsThePreviousFile) {
  const std::vector<BYTE> good = StoreWith(TRUE, 1, 31, FALSE, 33, 490);
  for (UINT limit : {0u, 12u, 5000u, static_cast<UINT>(good.size() - 1)}) {
    CFailingFrame::s_nLimit = limit;
    ASSERT_TRUE(MakeFrame<CFailingFrame>());
    HeadlessMessageBoxes().Clear();
    EXPECT_FALSE(Frame().StoreStatus());
    const auto records = HeadlessMessageBoxes().Records();
    ASSERT_EQ(records.size(), 1u) << limit;
    EXPECT_EQ(records[0].text, kStoreFailed);
    EXPECT_EQ(records[0].caption, "Error - Brimwick");
    EXPECT_EQ(ReadStatusFile(), good) << limit;
    struct stat st;
    EXPECT_NE(::stat((m_path + ".tmp").c_str(), &st), 0);
  }
}

// A store that cannot make its file is reported and keeps the previous file; so is one
// into a folder that does not exist.
TEST_F(StatusFileTest, StoreThatCannotMakeItsFileIsReportedAndKeepsThePreviousFile) {
  const std::vector<BYTE> good = StoreWith(TRUE, 1, 31, FALSE, 33, 490);
  ASSERT_TRUE(MakeFrame<CUncreatableFrame>());
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  auto records = HeadlessMessageBoxes().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, kStoreFailed);
  EXPECT_EQ(records[0].caption, "Error - Brimwick");
  EXPECT_EQ(ReadStatusFile(), good);

  CMainFrame::SetStatusFilePath((m_path + ".missing/status.dat").c_str());
  ASSERT_TRUE(MakeFrame());
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  records = HeadlessMessageBoxes().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, kStoreFailed);
  CMainFrame::SetStatusFilePath(m_path.c_str());
}

// A read-only "status.dat" is left as it is, without a message, even for root (whose
// access() check says every file is writable).
TEST_F(StatusFileTest, ReadOnlyStatusFileIsLeftAloneEvenAsRoot) {
  const std::vector<BYTE> good = StoreWith(TRUE, 1, 31, FALSE, 33, 490);
  ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
  ASSERT_TRUE(MakeFrame());
  Frame().m_b2xMode = FALSE;
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(ReadStatusFile(), good);
  struct stat st;
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// A "status.dat" that cannot be replaced (here a folder) is kept without a message.
TEST_F(StatusFileTest, UnwritableStatusFileIsKeptSilently) {
  ASSERT_TRUE(MakeFrame());
  ASSERT_EQ(::mkdir(m_path.c_str(), 0755), 0);
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  struct stat st;
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_NE(::stat((m_path + ".tmp").c_str(), &st), 0);
  ::rmdir(m_path.c_str());
}

// A file system that refuses the store, read-only or full, is no user's choice to keep
// the file: the store is reported and the last good file stays. Each runs in a tmpfs of
// its own, which needs the right to mount (root in CI).
TEST_F(StatusFileTest, ReadOnlyOrFullFileSystemIsReportedAndKeepsTheLastGoodFile) {
  const std::string dir = m_path + ".mnt";
  ::mkdir(dir.c_str(), 0755);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0) {
    const int nError = errno;
    ::rmdir(dir.c_str());
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(nError) << ")";
  }
  // Unmounted whatever the test's outcome.
  struct Unmount {
    std::string dir;
    ~Unmount() {
      ::umount(dir.c_str());
      ::rmdir(dir.c_str());
    }
  } unmount{dir};
  const std::string path = dir + "/status.dat";
  CMainFrame::SetStatusFilePath(path.c_str());
  ASSERT_TRUE(MakeFrame());
  ASSERT_TRUE(Frame().StoreStatus());
  std::vector<BYTE> good;
  {
    std::ifstream in(path, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(good.empty());
  auto fileNow = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  };

  // Read-only: EROFS on the existing file.
  ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  Frame().m_b2xMode = !Frame().m_b2xMode;
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text, kStoreFailed);
  EXPECT_EQ(fileNow(), good);

  // Full: ENOSPC while the new file is written.
  ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
  {
    std::ofstream filler(dir + "/filler", std::ios::binary);
    const std::vector<char> block(65536, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text, kStoreFailed);
  EXPECT_EQ(fileNow(), good);
  struct stat st;
  EXPECT_NE(::stat((path + ".tmp").c_str(), &st), 0);

  m_pFrame.reset();
  CMainFrame::SetStatusFilePath(m_path.c_str());
}

// A "status.dat.tmp" left by a store that was cut short is removed at the next store, also
// when "status.dat" itself is left alone.
TEST_F(StatusFileTest, ALeftoverTemporaryFileIsRemovedAtTheNextStore) {
  const std::string temp = m_path + ".tmp";
  const std::vector<BYTE> good = StoreWith(TRUE, 1, 31, FALSE, 33, 490);
  ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
  { std::ofstream(temp, std::ios::binary) << "cut short"; }
  ASSERT_TRUE(MakeFrame());
  HeadlessMessageBoxes().Clear();
  EXPECT_FALSE(Frame().StoreStatus());
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  struct stat st;
  EXPECT_NE(::stat(temp.c_str(), &st), 0);
  EXPECT_EQ(ReadStatusFile(), good);
}

TEST_F(StatusFileTest, PathIsBesideTheExecutable) {
  CMainFrame::SetStatusFilePath(nullptr);
  const CString path = CMainFrame::GetStatusFilePath();
  CMainFrame::SetStatusFilePath(m_path.c_str());
  char exe[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected(exe);
  expected = expected.substr(0, expected.rfind('/')) + "/status.dat";
  EXPECT_EQ(path.str(), expected);
}

}  // namespace
