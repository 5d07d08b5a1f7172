#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cards/DiskFileIo.h"
#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "cards/Quillon.h"
#include "dialogs/DlgConfigDisk.h"
#include "dialogs/DlgConfigQuillon.h"
#include "platform/CommonDialogs.h"
#include "platform/DialogHost.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"

namespace {

std::string TempFile(const std::string& name, std::size_t nBytes) {
  std::string path = ::testing::TempDir();
  if (!path.empty() && path.back() != '/') path += '/';
  path += "brimwick_dlgdisk_" + std::to_string(::getpid()) + "_" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::vector<BYTE> bytes(nBytes, 0);
  if (nBytes) std::fwrite(bytes.data(), 1, nBytes, f);
  std::fclose(f);
  return path;
}

// Runs body where a file without write permission cannot be opened for writing: as root,
// in a child process that has become the unprivileged user "nobody" (so every file the
// body opens must be readable by all), whose exit status carries the body's verdict.
void WithoutWriteAccess(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    if (dropped) body();
    std::fflush(nullptr);
    ::_exit(!dropped ? 2 : ::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not become the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed as the user nobody (above)";
}

class DiskDialogTest : public ::testing::Test {
 protected:
  DiskDialogTest() {
    HeadlessDialogs().Clear();
    HeadlessCommonDialogs().Clear();
    HeadlessMessageBoxes().Clear();
  }
  ~DiskDialogTest() override {
    for (const std::string& p : files) std::remove(p.c_str());
  }
  std::string Dsk(const std::string& name) {
    files.push_back(TempFile(name, 35 * 4096));
    return files.back();
  }
  template <class TDlg, class TCard>
  int Run(TCard* pCard, const std::function<void(TDlg&)>& script) {
    TDlg dlg(pCard);
    HeadlessDialogs().Push([&](CDialog& d) { script(static_cast<TDlg&>(d)); });
    return dlg.DoModal();
  }
  static void Click(CDialog& d, UINT id) { d.GetItem<CButton>(id)->Click(); }
  static void SetPath(CDialog& d, UINT id, const std::string& path) {
    d.GetDlgItem(id)->SetWindowText(path.c_str());
  }
  // The dialog run with these paths in the two drives' fields and OK, which ends it.
  void OkWithPaths(CDiskInterface& card, const std::string& path1, const std::string& path2) {
    Run<CDlgConfigDisk>(&card, [&](CDlgConfigDisk& d) {
      SetPath(d, CDlgConfigDisk::IDC_DISK1_PATH, path1);
      SetPath(d, CDlgConfigDisk::IDC_DISK2_PATH, path2);
      Click(d, IDOK);
      EXPECT_TRUE(d.IsEnded());
    });
  }
  static std::string Path(CDialog& d, UINT id) { return std::string(d.GetDlgItem(id)->GetWindowText()); }

  std::vector<std::string> files;
};

using DiskDlg = CDlgConfigDisk;

TEST_F(DiskDialogTest, EmptyDrivesOpenCheckedWithNoPathsAndOkCloses) {
  CDiskInterface card;
  EXPECT_EQ(Run<DiskDlg>(&card,
                         [](DiskDlg& d) {
                           EXPECT_TRUE(d.IsDlgButtonChecked(DiskDlg::IDC_DISK1));
                           EXPECT_TRUE(d.IsDlgButtonChecked(DiskDlg::IDC_DISK2));
                           EXPECT_EQ(Path(d, DiskDlg::IDC_DISK1_PATH), "");
                           EXPECT_TRUE(d.IsDlgButtonChecked(DiskDlg::IDC_ENHANCED1));  // on by default
                           Click(d, IDOK);
                         }),
            IDOK);
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
}

TEST_F(DiskDialogTest, OkInsertsAndUncheckingEjects) {
  CDiskInterface card;
  const std::string a = Dsk("a.dsk"), b = Dsk("b.dsk");
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    SetPath(d, DiskDlg::IDC_DISK1_PATH, a);
    SetPath(d, DiskDlg::IDC_DISK2_PATH, b);
    Click(d, IDOK);
  });
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), a);
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), b);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    EXPECT_EQ(Path(d, DiskDlg::IDC_DISK1_PATH), a);
    Click(d, DiskDlg::IDC_DISK1);
    EXPECT_FALSE(d.GetDlgItem(DiskDlg::IDC_DISK1_PATH)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(DiskDlg::IDC_DISK1_BROWSE)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(DiskDlg::IDC_ENHANCED1)->IsWindowEnabled());
    Click(d, DiskDlg::IDC_DISK1);
    EXPECT_TRUE(d.GetDlgItem(DiskDlg::IDC_DISK1_PATH)->IsWindowEnabled());
    Click(d, DiskDlg::IDC_DISK1);
    Click(d, IDOK);
  });
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), "");
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), b);
}

// One file in both drives is refused with its own message; disks swapped between the
// drives are not one file in both.
TEST_F(DiskDialogTest, TheSameFileInBothDrivesIsRefusedAndASwapWorks) {
  CDiskInterface card;
  const std::string a = Dsk("same_a.dsk"), b = Dsk("same_b.dsk");
  ASSERT_EQ(card.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
  ASSERT_EQ(card.m_pDrive[1]->OpenImage(b.c_str()), OPEN_OK);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    SetPath(d, DiskDlg::IDC_DISK2_PATH, a);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
  });
  auto boxes = HeadlessMessageBoxes().Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The image is in the other drive already.\nDisk2: " + a);
  EXPECT_EQ(boxes[0].caption, "zelt information");
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), b);

  HeadlessMessageBoxes().Clear();
  OkWithPaths(card, b, a);
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), b);
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), a);
}

TEST_F(DiskDialogTest, AMissingFileKeepsTheDialogOpenAndBothDisks) {
  CDiskInterface card;
  const std::string a = Dsk("a.dsk"), b = Dsk("b.dsk");
  card.m_pDrive[0]->OpenImage(a.c_str());
  card.m_pDrive[1]->OpenImage(b.c_str());
  const std::string missing = ::testing::TempDir() + "no_such_disk.dsk";
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    SetPath(d, DiskDlg::IDC_DISK1_PATH, missing);
    SetPath(d, DiskDlg::IDC_DISK2_PATH, "");
    Click(d, DiskDlg::IDC_ENHANCED2);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
  });
  const auto boxes = HeadlessMessageBoxes().Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not open the image.\nThe file is missing.\nDisk1: " + missing);
  EXPECT_EQ(boxes[0].caption, "zelt information");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), a);
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), b);  // drive 2 untouched
  EXPECT_EQ(card.m_pDrive[1]->m_bEnhanced, 0);                 // already applied
}

TEST_F(DiskDialogTest, AReadOnlyFileIsInsertedWriteProtectedWithAMessage) {
  const std::string a = Dsk("ro.dsk");
  ::chmod(a.c_str(), 0444);
  WithoutWriteAccess([&] {
    CDiskInterface card;
    EXPECT_EQ(Run<DiskDlg>(&card,
                           [&](DiskDlg& d) {
                             SetPath(d, DiskDlg::IDC_DISK2_PATH, a);
                             Click(d, IDOK);
                           }),
              IDOK);
    const auto boxes = HeadlessMessageBoxes().Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Open write protected disk.\nDisk2: " + a);
    EXPECT_TRUE(card.m_pDrive[1]->IsWriteProtected());
  });
}

TEST_F(DiskDialogTest, BrowseFillsThePathAndShowsTheLastTakenEnhanced) {
  CDiskInterface card;
  const std::string a = Dsk("chosen.dsk");
  HeadlessCommonDialogs().QueueFile(a);
  HeadlessCommonDialogs().QueueFile(std::nullopt);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    Click(d, DiskDlg::IDC_ENHANCED1);
    EXPECT_FALSE(d.IsDlgButtonChecked(DiskDlg::IDC_ENHANCED1));
    Click(d, DiskDlg::IDC_DISK1_BROWSE);
    EXPECT_EQ(Path(d, DiskDlg::IDC_DISK1_PATH), a);
    EXPECT_TRUE(d.IsDlgButtonChecked(DiskDlg::IDC_ENHANCED1));  // the value taken at open
    Click(d, DiskDlg::IDC_DISK2_BROWSE);                        // cancelled
    EXPECT_EQ(Path(d, DiskDlg::IDC_DISK2_PATH), "");
    Click(d, IDOK);
  });
  EXPECT_EQ(HeadlessCommonDialogs().m_filters[0], DiskDlg::FILTER);
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), a);
  EXPECT_EQ(card.m_pDrive[0]->m_bEnhanced, 1);
}

TEST_F(DiskDialogTest, CancelAppliesNothing) {
  CDiskInterface card;
  const std::string a = Dsk("a.dsk");
  EXPECT_EQ(Run<DiskDlg>(&card,
                         [&](DiskDlg& d) {
                           SetPath(d, DiskDlg::IDC_DISK1_PATH, a);
                           Click(d, DiskDlg::IDC_ENHANCED1);
                           Click(d, IDCANCEL);
                         }),
            IDCANCEL);
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), "");
  EXPECT_EQ(card.m_pDrive[0]->m_bEnhanced, 1);
}

TEST_F(DiskDialogTest, ConfigureHookRunsTheDialogOnTheCard) {
  CDiskInterface::SetConfigureProc([](CDiskInterface* p) {
    CDlgConfigDisk dlg(p);
    dlg.DoModal();
  });
  CDiskInterface card;
  HeadlessDialogs().Push(
      [](CDialog& d) { EXPECT_EQ(d.GetTemplate().caption, std::string("Configure Disk Drives")); });
  card.Configure();
  EXPECT_EQ(HeadlessDialogs().Opened(), (std::vector<UINT>{DiskDlg::IDD}));
  CDiskInterface::SetConfigureProc(nullptr);
}

using Q = CDlgConfigQuillon;

TEST_F(DiskDialogTest, HardDiskOkOpensAndClosesUnits) {
  CQuillon card;
  const std::string a = TempFile("a.hdv", 512);
  files.push_back(a);
  Run<Q>(&card, [&](Q& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(Q::IDC_DISK1));
    EXPECT_EQ(d.GetDlgItem(CDlgConfigDisk::IDC_ENHANCED1), nullptr);
    SetPath(d, Q::IDC_DISK1_PATH, a);
    Click(d, IDOK);
  });
  EXPECT_EQ(std::string(card.GetUnit(0)->GetPath()), a);
  Run<Q>(&card, [&](Q& d) {
    EXPECT_EQ(Path(d, Q::IDC_DISK1_PATH), a);
    SetPath(d, Q::IDC_DISK1_PATH, "");
    Click(d, IDOK);
  });
  EXPECT_FALSE(card.GetUnit(0)->IsOpen());
}

// Both units or neither: unit 2 refused, unit 1 keeps its former image (here one whose
// file is deleted, which could not be opened again), so a Cancel then changes nothing.
TEST_F(DiskDialogTest, HardDiskFailureOnUnit2KeepsUnit1sFormerFile) {
  CQuillon card;
  const std::string a = TempFile("a.hdv", 512), former = TempFile("former.hdv", 512);
  files.insert(files.end(), {a, former});
  ASSERT_EQ(card.GetUnit(0)->Open(former.c_str()), 0);
  ASSERT_EQ(::unlink(former.c_str()), 0);
  const std::string missing = ::testing::TempDir() + "no_such_disk.hdv";
  Run<Q>(&card, [&](Q& d) {
    SetPath(d, Q::IDC_DISK1_PATH, a);
    SetPath(d, Q::IDC_DISK2_PATH, missing);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(std::string(card.GetUnit(0)->GetPath()), former);
  EXPECT_TRUE(card.GetUnit(0)->IsOpen());
  EXPECT_FALSE(card.GetUnit(1)->IsOpen());
  const auto boxes = HeadlessMessageBoxes().Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not open the image.\nThe file is missing.\nDisk2: " + missing);
  // The image unit 1 was offered is free: nothing holds it.
  CQuillon other;
  EXPECT_EQ(other.GetUnit(0)->Open(a.c_str()), 0);
}

// An image that another card (or program) holds is refused, saying why.
TEST_F(DiskDialogTest, AnImageInUseElsewhereIsRefusedSayingWhy) {
  const std::string a = Dsk("held.dsk");
  CDiskInterface holder, card;
  ASSERT_EQ(holder.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    SetPath(d, DiskDlg::IDC_DISK1_PATH, a);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
  });
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text,
            "Could not open the image.\nThe image is in use by another drive or program.\nDisk1: " + a);

  HeadlessMessageBoxes().Clear();
  const std::string h = TempFile("held.hdv", 512);
  files.push_back(h);
  CQuillon hddHolder, hdd;
  ASSERT_EQ(hddHolder.GetUnit(0)->Open(h.c_str()), 0);
  Run<Q>(&hdd, [&](Q& d) {
    SetPath(d, Q::IDC_DISK2_PATH, h);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
  });
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text,
            "Could not open the image.\nThe image is in use by another drive or program.\nDisk2: " + h);
}

// Swapping the two hard-disk images between the units works although each is held.
TEST_F(DiskDialogTest, HardDiskImagesSwapBetweenTheUnits) {
  const std::string a = TempFile("swap1.hdv", 512), b = TempFile("swap2.hdv", 512);
  files.push_back(a);
  files.push_back(b);
  CQuillon card;
  ASSERT_EQ(card.GetUnit(0)->Open(a.c_str()), 0);
  ASSERT_EQ(card.GetUnit(1)->Open(b.c_str()), 0);
  Run<Q>(&card, [&](Q& d) {
    SetPath(d, Q::IDC_DISK1_PATH, b);
    SetPath(d, Q::IDC_DISK2_PATH, a);
    Click(d, IDOK);
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(std::string(card.GetUnit(0)->GetPath()), b);
  EXPECT_EQ(std::string(card.GetUnit(1)->GetPath()), a);
}

TEST_F(DiskDialogTest, HardDiskRefusesAReadOnlyFile) {
  const std::string a = TempFile("ro.hdv", 512);
  files.push_back(a);
  ::chmod(a.c_str(), 0444);
  WithoutWriteAccess([&] {
    CQuillon card;
    Run<Q>(&card, [&](Q& d) {
      SetPath(d, Q::IDC_DISK1_PATH, a);
      Click(d, IDOK);
      EXPECT_FALSE(d.IsEnded());
    });
    ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text,
              "Could not open the image.\nPermission denied.\nDisk1: " + a);
  });
}

// An OK refused at unit 1 (its image in use elsewhere) leaves both units as they were, so a
// Cancel after it keeps them: unit 2 lets go of its image only for unit 1 to take it.
TEST_F(DiskDialogTest, HardDiskRefusedOkThenCancelKeepsBothUnits) {
  const std::string a = TempFile("keep_a.hdv", 512), b = TempFile("keep_b.hdv", 512);
  const std::string c = TempFile("keep_c.hdv", 512), h = TempFile("keep_held.hdv", 512);
  files.insert(files.end(), {a, b, c, h});
  CQuillon holder, card;
  ASSERT_EQ(holder.GetUnit(0)->Open(h.c_str()), 0);
  ASSERT_EQ(card.GetUnit(0)->Open(a.c_str()), 0);
  ASSERT_EQ(card.GetUnit(1)->Open(b.c_str()), 0);
  EXPECT_EQ(Run<Q>(&card,
                   [&](Q& d) {
                     SetPath(d, Q::IDC_DISK1_PATH, h);
                     SetPath(d, Q::IDC_DISK2_PATH, c);
                     Click(d, IDOK);
                     EXPECT_FALSE(d.IsEnded());
                     Click(d, IDCANCEL);
                   }),
            IDCANCEL);
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(std::string(card.GetUnit(0)->GetPath()), a);
  EXPECT_EQ(std::string(card.GetUnit(1)->GetPath()), b);
  EXPECT_TRUE(card.GetUnit(1)->IsOpen());
}

// Drive 2's disk asked for in drive 1 under a name drive 1 refuses ("apl", a hard link):
// both drives keep their disks, drive 2's with its track not yet written.
TEST_F(DiskDialogTest, ADiskLentToTheOtherDriveAndRefusedThereComesBack) {
  const std::string a = Dsk("lend_a.dsk"), b = Dsk("lend_b.dsk");
  const std::string link = b + ".apl";
  ASSERT_EQ(::link(b.c_str(), link.c_str()), 0);
  files.push_back(link);
  CDiskInterface card;
  ASSERT_EQ(card.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
  ASSERT_EQ(card.m_pDrive[1]->OpenImage(b.c_str()), OPEN_OK);
  CDiskImage* pLent = card.m_pDrive[1]->GetImage();
  pLent->SetNibble(0, 0xFF);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    SetPath(d, DiskDlg::IDC_DISK1_PATH, link);
    SetPath(d, DiskDlg::IDC_DISK2_PATH, a);
    Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    Click(d, IDCANCEL);
  });
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text,
            "Could not open the image.\nIt is not a disk image.\nDisk1: " + link);
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), a);
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), b);
  EXPECT_EQ(card.m_pDrive[1]->GetImage(), pLent);
  EXPECT_TRUE(pLent->HasUnwrittenChanges());
}

// A saved disk or hard-disk image that did not open at the load: its drive or unit is
// empty, and an OK with its path left empty keeps the name for the next start; unchecking
// the drive (the unit) forgets it.
TEST_F(DiskDialogTest, AnEmptyPathKeepsTheNameOfASavedImageThatDidNotOpen) {
  const std::string gone = Dsk("saved_gone.dsk");
  CDiskInterface card;
  {
    CDiskDrive saver;
    ASSERT_EQ(saver.OpenImage(gone.c_str()), OPEN_OK);
    const std::vector<BYTE> saved = Store([&](CArchive& ar) { saver.Serialize(ar); });
    saver.Eject();
    std::remove(gone.c_str());
    Load(saved, [&](CArchive& ar) { card.m_pDrive[1]->Serialize(ar); });
  }
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    EXPECT_EQ(Path(d, DiskDlg::IDC_DISK2_PATH), "");
    Click(d, IDOK);
  });
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetSavedFileName()), gone);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    Click(d, DiskDlg::IDC_DISK2);
    Click(d, IDOK);
  });
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetSavedFileName()), "");

  const std::string hdv = TempFile("saved_gone.hdv", 512);
  CQuillon hdd;
  const std::vector<BYTE> unit = Store([&](CArchive& ar) { ar << CString(hdv.c_str()); });
  std::remove(hdv.c_str());
  Load(unit, [&](CArchive& ar) { hdd.GetUnit(0)->Serialize(ar); });
  Run<Q>(&hdd, [&](Q& d) { Click(d, IDOK); });
  EXPECT_EQ(Store([&](CArchive& ar) { hdd.GetUnit(0)->Serialize(ar); }), unit);
  Run<Q>(&hdd, [&](Q& d) {
    Click(d, Q::IDC_DISK1);
    Click(d, IDOK);
  });
  EXPECT_NE(Store([&](CArchive& ar) { hdd.GetUnit(0)->Serialize(ar); }), unit);
}

// A refused image says why, under "Could not open the image.", in both dialogs.
TEST_F(DiskDialogTest, ARefusedImageSaysWhy) {
  const std::string dir =
      ::testing::TempDir() + "brimwick_dlgdisk_" + std::to_string(::getpid()) + "_dir.dsk";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string fifo =
      ::testing::TempDir() + "brimwick_dlgdisk_" + std::to_string(::getpid()) + "_pipe.dsk";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string hdv = TempFile("image.hdv", 512);
  files.insert(files.end(), {fifo, hdv});
  const std::string missing = ::testing::TempDir() + "no_such_disk.dsk";
  const std::string tooLong = ::testing::TempDir() + std::string(300, 'n') + ".dsk";
  struct Case {
    bool bHardDisk;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {false, missing, "The file is missing."},
      {false, dir, "It is a folder."},
      {false, fifo, "It is a special file, not a regular one."},
      {false, "/dev/zero", "It is a special file, not a regular one."},
      {false, hdv, "It is not a disk image."},
      {false, tooLong, "File name too long."},
      {true, missing, "The file is missing."},
      {true, dir, "It is a folder."},
      {true, fifo, "It is a special file, not a regular one."},
      {true, "/dev/zero", "It is a special file, not a regular one."},
      {true, tooLong, "File name too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HeadlessMessageBoxes().Clear();
    auto script = [&](CDlgDiskPaths& d) {
      SetPath(d, CDlgDiskPaths::IDC_DISK2_PATH, c.path);
      Click(d, IDOK);
      EXPECT_FALSE(d.IsEnded());
    };
    CDiskInterface card;
    CQuillon hdd;
    if (c.bHardDisk)
      Run<Q>(&hdd, script);
    else
      Run<DiskDlg>(&card, script);
    const auto boxes = HeadlessMessageBoxes().Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not open the image.\n" + c.reason + "\nDisk2: " + c.path);
  }
  ::rmdir(dir.c_str());
}

// Both drives or neither: drive 2 refused, drive 1 keeps its former disk with the track
// not yet written, and the disk it was offered stays free; a Cancel then changes nothing.
TEST_F(DiskDialogTest, ARefusalAtDrive2KeepsDrive1sFormerDiskAndItsUnwrittenTrack) {
  CDiskInterface card;
  const std::string a = Dsk("keep1_a.dsk"), b = Dsk("keep1_b.dsk");
  const std::string missing = ::testing::TempDir() + "no_such_disk.dsk";
  ASSERT_EQ(card.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
  CDiskImage* pFormer = card.m_pDrive[0]->GetImage();
  pFormer->SetNibble(0, 0xFF);
  ASSERT_TRUE(pFormer->HasUnwrittenChanges());
  EXPECT_EQ(Run<DiskDlg>(&card,
                         [&](DiskDlg& d) {
                           SetPath(d, DiskDlg::IDC_DISK1_PATH, b);
                           SetPath(d, DiskDlg::IDC_DISK2_PATH, missing);
                           Click(d, IDOK);
                           EXPECT_FALSE(d.IsEnded());
                           Click(d, IDCANCEL);
                         }),
            IDCANCEL);
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text,
            "Could not open the image.\nThe file is missing.\nDisk2: " + missing);
  EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), a);
  EXPECT_EQ(card.m_pDrive[0]->GetImage(), pFormer);
  EXPECT_TRUE(pFormer->HasUnwrittenChanges());
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), "");
  CDiskDrive other;
  EXPECT_EQ(other.OpenImage(b.c_str()), OPEN_OK) << "the offered disk is still held";
}

// The host's file I/O, running a step of the test at the first write (an image let go of
// writes its track back).
class CHookedFileIo final : public IDiskFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    if (m_hook) std::exchange(m_hook, nullptr)();
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override { return ::fsync(fd); }
  std::function<void()> m_hook;
};

// A file that changes between the dialog's try and the insert (here: while a drive lets
// go of its disk) is still refused without half a change: the drives get their former
// disks back, and a former or lent disk that no longer opens is named.
TEST_F(DiskDialogTest, ARefusalAfterADriveChangedPutsTheFormerDisksBack) {
  const std::string a = Dsk("back_a.dsk"), b = Dsk("back_b.dsk"), c = Dsk("back_c.dsk");
  const std::string fresh = Dsk("back_d.dsk");
  const std::string missing = "Could not open the image.\nThe file is missing.\nDisk";
  struct Case {
    const char* name;
    int nHookDrive;                 // the drive whose disk, let go of, runs the hook
    std::string path1;              // drive 1's new disk (drive 2's is c)
    std::vector<std::string> gone;  // the files the hook deletes
    std::vector<std::string> texts;
    std::string drive1, drive2;  // the drives' disks afterwards
  };
  const Case cases[] = {
      {"drive 2's new disk goes", 0, fresh, {c}, {missing + "2: " + c}, a, b},
      // Drive 1 keeps the disk it got rather than none.
      {"drive 2's new disk and drive 1's former one go",
       0,
       fresh,
       {c, a},
       {missing + "2: " + c, missing + "1: " + a},
       fresh,
       b},
      // Drive 1 refuses the disk lent to it, and drive 2 cannot take it back.
      {"drive 2's disk lent to drive 1 goes", 1, b, {b}, {missing + "1: " + b, missing + "2: " + b}, a, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HeadlessMessageBoxes().Clear();
    for (const std::string& p : {a, b, c}) Dsk(p.substr(p.rfind("back_")));  // afresh
    CHookedFileIo io;
    CDiskInterface card;
    ASSERT_EQ(card.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
    ASSERT_EQ(card.m_pDrive[1]->OpenImage(b.c_str()), OPEN_OK);
    card.m_pDrive[k.nHookDrive]->SetFileIo(&io);
    card.m_pDrive[k.nHookDrive]->GetImage()->SetNibble(0, 0xFF);
    io.m_hook = [&] {
      for (const std::string& p : k.gone) std::remove(p.c_str());
    };
    Run<DiskDlg>(&card, [&](DiskDlg& d) {
      SetPath(d, DiskDlg::IDC_DISK1_PATH, k.path1);
      SetPath(d, DiskDlg::IDC_DISK2_PATH, c);
      Click(d, IDOK);
      EXPECT_FALSE(d.IsEnded());
    });
    std::vector<std::string> texts;
    for (const auto& r : HeadlessMessageBoxes().Records()) texts.push_back(r.text);
    EXPECT_EQ(texts, k.texts);
    EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), k.drive1);
    EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), k.drive2);
  }
}

// A disk or hard-disk image renamed while inserted shows under its new name; one that
// keeps its name keeps it as it was given (here a relative one).
TEST_F(DiskDialogTest, AnImageRenamedWhileInsertedShowsItsNewName) {
  const std::string a = Dsk("before.dsk"), h = TempFile("before.hdv", 512);
  const std::string a2 = a + ".renamed.dsk", h2 = h + ".renamed.hdv";
  files.insert(files.end(), {h, a2, h2});
  CDiskInterface card;
  CQuillon hdd;
  ASSERT_EQ(card.m_pDrive[1]->OpenImage(a.c_str()), OPEN_OK);
  ASSERT_EQ(hdd.GetUnit(1)->Open(h.c_str()), 0);
  const std::string kept = Dsk("kept.dsk");
  const std::string relative = kept.substr(kept.rfind('/') + 1);
  char szCwd[4096];
  ASSERT_NE(::getcwd(szCwd, sizeof(szCwd)), nullptr);
  ASSERT_EQ(::chdir(kept.substr(0, kept.rfind('/')).c_str()), 0);
  ASSERT_EQ(card.m_pDrive[0]->OpenImage(relative.c_str()), OPEN_OK);
  ASSERT_EQ(::rename(a.c_str(), a2.c_str()), 0);
  ASSERT_EQ(::rename(h.c_str(), h2.c_str()), 0);
  Run<DiskDlg>(&card, [&](DiskDlg& d) {
    EXPECT_EQ(Path(d, DiskDlg::IDC_DISK1_PATH), relative);
    EXPECT_EQ(Path(d, DiskDlg::IDC_DISK2_PATH), a2);
    Click(d, IDOK);
    EXPECT_TRUE(d.IsEnded());
  });
  Run<Q>(&hdd, [&](Q& d) {
    EXPECT_EQ(Path(d, Q::IDC_DISK2_PATH), h2);
    Click(d, IDOK);
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), a2);
  EXPECT_EQ(std::string(hdd.GetUnit(1)->GetPath()), h2);
  card.m_pDrive[0]->Eject();
  ASSERT_EQ(::chdir(szCwd), 0);
}

// What the disk images told the user, kept by the test.
std::vector<int> g_swapReportKinds;
void RecordSwapReport(const char*, int nKind, int) { g_swapReportKinds.push_back(nKind); }

// A changed track of the disk in the drive handed to its writer as the motor stops, and
// its write awaited (held when the medium fails).
void WriteAChangedTrack(CDiskDrive& drive) {
  drive.SetMotor(TRUE);
  disktest::ChangeADataNibble(*drive.GetImage());
  drive.SetMotor(FALSE);
  drive.GetImage()->WaitForWrites();
}

// The two disks swapped while a written track of each is held (their medium failing): both
// images change drives as they are, open, and their held tracks go into the files once the
// medium works; no change is told lost, then or at the eject.
TEST_F(DiskDialogTest, ASwapKeepsTheTracksHeldForBothDisks) {
  const std::string a = Dsk("held_a.dsk"), b = Dsk("held_b.dsk");
  const std::vector<BYTE> blank(35 * 4096, 0);
  g_swapReportKinds.clear();
  CDiskImage::SetErrorProc(RecordSwapReport);
  disktest::CFaultyFileIo io;
  {
    CDiskInterface card;
    for (CDiskDrive* pDrive : card.m_pDrive) pDrive->SetFileIo(&io);
    ASSERT_EQ(card.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
    ASSERT_EQ(card.m_pDrive[1]->OpenImage(b.c_str()), OPEN_OK);
    CDiskImage* pImageA = card.m_pDrive[0]->GetImage();
    CDiskImage* pImageB = card.m_pDrive[1]->GetImage();
    card.m_pDrive[1]->SetMotor(TRUE);
    for (const BYTE byPhases : {2, 0, 4, 0}) card.m_pDrive[1]->Step(byPhases);  // drive 2's head to track 1
    ASSERT_EQ(pImageB->GetTrack(), 1);
    io.m_nError = EIO;
    for (CDiskDrive* pDrive : card.m_pDrive) {
      WriteAChangedTrack(*pDrive);
      ASSERT_EQ(pDrive->GetImage()->GetHeldTracks(), 1);
    }

    OkWithPaths(card, b, a);
    EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
    EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), b);
    EXPECT_EQ(std::string(card.m_pDrive[1]->GetFileName()), a);
    EXPECT_EQ(card.m_pDrive[0]->GetImage(), pImageB);
    EXPECT_EQ(card.m_pDrive[1]->GetImage(), pImageA);
    EXPECT_EQ(pImageA->GetTrack(), 1);  // under its new drive's head
    EXPECT_EQ(pImageB->GetTrack(), 0);

    for (CDiskImage* pImage : {pImageA, pImageB}) {
      pImage->WaitForWrites();  // the retries the swap's write-back made, failing
      EXPECT_EQ(pImage->GetHeldTracks(), 1);
    }
    io.m_nError = 0;  // the medium works again: the next retry writes and syncs both
    io.m_clock.Advance(CDiskWriter::LAST_RETRY_MS);
    for (CDiskImage* pImage : {pImageA, pImageB}) {
      pImage->RetryIfDue();
      EXPECT_TRUE(pImage->WaitForSync());
    }
    EXPECT_NE(disktest::ReadFile(a), blank);
    EXPECT_NE(disktest::ReadFile(b), blank);
    for (CDiskDrive* pDrive : card.m_pDrive) pDrive->Eject();
  }
  CDiskImage::SetErrorProc(nullptr);
  EXPECT_EQ(std::count(g_swapReportKinds.begin(), g_swapReportKinds.end(), IMAGE_CHANGES_LOST), 0);
}

// OK with the path of the disk already in the drive opens it again; while its medium fails
// (a written track held) the disk stays in as it is, and the held track reaches the file once
// the medium works: nothing is told lost.
TEST_F(DiskDialogTest, OkWithTheSamePathWhileATrackIsHeldKeepsIt) {
  const std::string a = Dsk("reopen_held.dsk");
  const std::vector<BYTE> blank(35 * 4096, 0);
  g_swapReportKinds.clear();
  CDiskImage::SetErrorProc(RecordSwapReport);
  disktest::CFaultyFileIo io;
  {
    CDiskInterface card;
    for (CDiskDrive* pDrive : card.m_pDrive) pDrive->SetFileIo(&io);
    ASSERT_EQ(card.m_pDrive[0]->OpenImage(a.c_str()), OPEN_OK);
    CDiskImage* pImage = card.m_pDrive[0]->GetImage();
    io.m_nError = EIO;
    WriteAChangedTrack(*card.m_pDrive[0]);
    ASSERT_EQ(pImage->GetHeldTracks(), 1);

    Run<DiskDlg>(&card, [&](DiskDlg& d) {
      SetPath(d, DiskDlg::IDC_DISK1_PATH, a);
      Click(d, IDOK);
      EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
    EXPECT_EQ(std::string(card.m_pDrive[0]->GetFileName()), a);
    ASSERT_EQ(card.m_pDrive[0]->GetImage(), pImage);
    EXPECT_EQ(pImage->GetHeldTracks(), 1);

    io.m_nError = 0;
    io.m_clock.Advance(CDiskWriter::LAST_RETRY_MS);
    pImage->RetryIfDue();
    EXPECT_TRUE(pImage->WaitForSync());
    EXPECT_NE(disktest::ReadFile(a), blank);
    card.m_pDrive[0]->Eject();
  }
  CDiskImage::SetErrorProc(nullptr);
  EXPECT_EQ(std::count(g_swapReportKinds.begin(), g_swapReportKinds.end(), IMAGE_CHANGES_LOST), 0);
}

}  // namespace
