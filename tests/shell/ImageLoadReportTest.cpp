// Disk and hard-disk images named in "status.dat" that do not open at the start: one box
// names each with the reason once the window is there, the drives start empty, and the
// names are stored again, so the images come back at a start where they open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "cards/Quillon.h"
#include "shell/ShellFixture.h"

using namespace disktest;

namespace {

class ImageLoadReportTest : public ShellTest {
 protected:
  static CDiskDrive* Drive(int nDrive) {
    CSlots& slots = g_pAppleClock->m_slots;
    return static_cast<CDiskInterface*>(slots.GetCard(slots.GetDiskSlot()))->GetDrive(nDrive);
  }
  static CHDDImage* Unit() {
    CCard* pCard = g_pAppleClock->m_slots.GetCard(4);
    return pCard && pCard->GetType() == CARD_HDD ? static_cast<CQuillon*>(pCard)->GetUnit(0) : nullptr;
  }
};

}  // namespace

TEST_F(ImageLoadReportTest, SavedImagesThatDoNotOpenAreNamedOnceAndComeBackLater) {
  const std::string dsk = TempPath("report_a.dsk"), nib = TempPath("report_b.nib");
  const std::string hdv = TempPath("report_c.hdv");
  WriteFile(dsk, RandomSectorImage(81));
  WriteFile(nib, std::vector<BYTE>(35 * 6656, 0xFF));
  WriteFile(hdv, RandomBytes(512, 82));
  ASSERT_TRUE(MakeFrame());
  ASSERT_EQ(Drive(0)->OpenImage(dsk.c_str()), OPEN_OK);
  ASSERT_EQ(Drive(1)->OpenImage(nib.c_str()), OPEN_OK);
  ASSERT_TRUE(g_pAppleClock->m_slots.CreateCard(4, CARD_HDD));  // slot 5
  ASSERT_EQ(Unit()->Open(hdv.c_str()), 0);
  ASSERT_TRUE(Frame().StoreStatus());
  m_pFrame.reset();
  ResetGlobals();

  // Gone, held by another program, a folder in its place.
  ::unlink(dsk.c_str());
  const int fdHeld = ::open(nib.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fdHeld, LOCK_SH | LOCK_NB), 0);
  ::unlink(hdv.c_str());
  ASSERT_EQ(::mkdir(hdv.c_str(), 0700), 0);
  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(BoxTexts().empty()) << "shown before the window";
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Could not open the images.\nSlot 5 Hard Disk1: " + hdv +
                               "\nIt is a folder.\nSlot 6 Disk1: " + dsk +
                               "\nThe file is missing.\nSlot 6 Disk2: " + nib +
                               "\nThe image is in use by another drive or program.\n"
                               "They are tried again at the next start.");
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].caption, "zelt information");
  EXPECT_EQ(Drive(0)->GetImage(), nullptr);
  EXPECT_EQ(Drive(1)->GetImage(), nullptr);
  ASSERT_NE(Unit(), nullptr);
  EXPECT_FALSE(Unit()->IsOpen());
  Pump();
  EXPECT_EQ(BoxTexts().size(), 1u) << "shown once";
  ASSERT_TRUE(Frame().StoreStatus());
  m_pFrame.reset();
  ResetGlobals();

  // The files back: no box, every image in its place.
  WriteFile(dsk, RandomSectorImage(81));
  ::close(fdHeld);
  ::rmdir(hdv.c_str());
  WriteFile(hdv, RandomBytes(512, 82));
  ASSERT_TRUE(MakeFrame());
  Pump();
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(std::string(Drive(0)->GetFileName()), dsk);
  EXPECT_EQ(std::string(Drive(1)->GetFileName()), nib);
  ASSERT_NE(Unit(), nullptr);
  EXPECT_EQ(std::string(Unit()->GetPath()), hdv);
}

// One image alone is named in the singular.
TEST_F(ImageLoadReportTest, OneImageThatDoesNotOpen) {
  const std::string nib = TempPath("report_one.nib");
  WriteFile(nib, std::vector<BYTE>(35 * 6656, 0xFF));
  ASSERT_TRUE(MakeFrame());
  ASSERT_EQ(Drive(1)->OpenImage(nib.c_str()), OPEN_OK);
  ASSERT_TRUE(Frame().StoreStatus());
  m_pFrame.reset();
  ResetGlobals();
  WriteFile(nib, std::vector<BYTE>(100, 0x01));  // no longer a disk image
  ASSERT_TRUE(MakeFrame());
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Could not open the image.\nSlot 6 Disk2: " + nib +
                               "\nIt is not a disk image.\nIt is tried again at the next start.");
}

// Images renamed (or moved) while inserted are stored under their new names and come back
// at the next start; one deleted while inserted is named as it was, missing.
TEST_F(ImageLoadReportTest, ImagesRenamedWhileInsertedComeBackUnderTheirNewNames) {
  const std::string dsk = TempPath("rename_a.dsk"), nib = TempPath("rename_b.nib");
  const std::string hdv = TempPath("rename_c.hdv");
  const std::string dskNew = TempPath("renamed_a.dsk"), hdvNew = TempPath("renamed_c.hdv");
  WriteFile(dsk, RandomSectorImage(83));
  WriteFile(nib, std::vector<BYTE>(35 * 6656, 0xFF));
  WriteFile(hdv, RandomBytes(512, 84));
  ASSERT_TRUE(MakeFrame());
  ASSERT_EQ(Drive(0)->OpenImage(dsk.c_str()), OPEN_OK);
  ASSERT_EQ(Drive(1)->OpenImage(nib.c_str()), OPEN_OK);
  ASSERT_TRUE(g_pAppleClock->m_slots.CreateCard(4, CARD_HDD));  // slot 5
  ASSERT_EQ(Unit()->Open(hdv.c_str()), 0);
  ASSERT_EQ(::rename(dsk.c_str(), dskNew.c_str()), 0);
  ASSERT_EQ(::rename(hdv.c_str(), hdvNew.c_str()), 0);
  ASSERT_EQ(::unlink(nib.c_str()), 0);
  ASSERT_TRUE(Frame().StoreStatus());
  m_pFrame.reset();
  ResetGlobals();

  ASSERT_TRUE(MakeFrame());
  Pump();
  EXPECT_EQ(std::string(Drive(0)->GetFileName()), dskNew);
  ASSERT_NE(Unit(), nullptr);
  EXPECT_EQ(std::string(Unit()->GetPath()), hdvNew);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Could not open the image.\nSlot 6 Disk2: " + nib +
                               "\nThe file is missing.\nIt is tried again at the next start.");
  ::unlink(dskNew.c_str());
  ::unlink(hdvNew.c_str());
}
