// One holder per image file: two cards of one machine, or two programs, never hold the same
// disk or hard-disk image for writing; a file whose mode bits allow no write is
// write-protected, also for root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "cards/HDDImage.h"
#include "cards/Quillon.h"
#include "core/Slots.h"

using namespace disktest;

namespace {

// Runs hold in a child process that keeps what it opened until the parent has run check;
// the child's exit status is hold's result.
void WhileAnotherProgramHolds(const std::function<bool()>& hold, const std::function<void()>& check) {
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(60);
    const char ok = hold() ? 1 : 0;
    (void)!::write(toParent[1], &ok, 1);
    char done;
    (void)!::read(toChild[0], &done, 1);
    ::_exit(ok ? 0 : 1);
  }
  char ok = 0;
  ASSERT_EQ(::read(toParent[0], &ok, 1), 1);
  EXPECT_EQ(ok, 1) << "the other program could not open the image";
  check();
  const char done = 1;
  EXPECT_EQ(::write(toChild[1], &done, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

CDiskDrive* DriveOf(CSlots& slots, int nSlot, int nDrive) {
  return static_cast<CDiskInterface*>(slots.GetCard(nSlot))->GetDrive(nDrive);
}

}  // namespace

// Card A holds a disk; card B of the same machine cannot insert it until A lets it go, and
// the file keeps what A wrote.
TEST(DiskHolderTest, TwoDiskCardsOfOneMachineNeverHoldOneImage) {
  const std::string path = TempPath("shared.dsk");
  const std::vector<BYTE> original = RandomSectorImage(41);
  WriteFile(path, original);
  CSlots slots;
  ASSERT_TRUE(slots.CreateCard(4, CARD_DISK2));
  ASSERT_TRUE(slots.CreateCard(5, CARD_DISK2));
  CDiskDrive* pA = DriveOf(slots, 4, 0);
  CDiskDrive* pB = DriveOf(slots, 5, 1);
  ASSERT_EQ(pA->OpenImage(path.c_str()), OPEN_OK);
  pA->SetMotor(TRUE);
  pA->GetImage()->SetNibble(100, pA->GetImage()->GetNibble(100) == 0x96 ? 0x97 : 0x96);

  EXPECT_EQ(pB->OpenImage(path.c_str()), OPEN_IN_USE);
  EXPECT_EQ(pB->GetImage(), nullptr);
  pA->SetMotor(FALSE);
  pA->GetImage()->WaitForWrites();
  const std::vector<BYTE> written = ReadFile(path);
  EXPECT_NE(written, original);
  pA->Eject();
  EXPECT_EQ(pB->OpenImage(path.c_str()), OPEN_OK);
  pB->Eject();
  EXPECT_EQ(ReadFile(path), written);
}

// The drive that holds a file may insert it again, also as another kind (a hard link
// named .po to a .dsk): the image it holds lets go of the file first.
TEST(DiskHolderTest, TheHoldingDriveMayInsertTheFileAgainAsAnotherKind) {
  const std::string path = TempPath("kind.dsk");
  const std::string link = TempPath("kind_link.po");
  WriteFile(path, RandomSectorImage(46));
  ::unlink(link.c_str());
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  CDiskDrive drive;
  ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  EXPECT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
  ASSERT_EQ(drive.OpenImage(link.c_str()), OPEN_OK);
  EXPECT_EQ(drive.GetImage()->GetImageType(), IMAGE_PRODOS);
}

// Another program holds the image (for writing, or write-protected): this one cannot
// insert it; a write-protected disk may be shared with other readers.
TEST(DiskHolderTest, AnImageAnotherProgramHoldsIsRefused) {
  const std::string path = TempPath("process.dsk");
  const std::vector<BYTE> original = RandomSectorImage(42);
  WriteFile(path, original);
  WhileAnotherProgramHolds(
      [&] {
        static CDiskDrive s_drive;  // held until the child exits
        return s_drive.OpenImage(path.c_str()) == OPEN_OK && !s_drive.IsWriteProtected();
      },
      [&] {
        CDiskDrive drive;
        EXPECT_EQ(drive.OpenImage(path.c_str()), OPEN_IN_USE);
      });
  CDiskDrive after;
  EXPECT_EQ(after.OpenImage(path.c_str()), OPEN_OK);
  after.Eject();

  const std::string ro = ReadOnlyCopy("process_ro.dsk", original);
  const std::string rw = TempPath("process_rw.dsk");
  WriteFile(rw, original);
  WhileAnotherProgramHolds(
      [&] {
        static CDiskDrive s_drive;
        static CDiskDrive s_other;
        return s_drive.OpenImage(ro.c_str()) == OPEN_OK && s_drive.IsWriteProtected() &&
               s_other.OpenImage(rw.c_str()) == OPEN_OK;
      },
      [&] {
        CDiskDrive reader;
        EXPECT_EQ(reader.OpenImage(ro.c_str()), OPEN_OK);
        EXPECT_TRUE(reader.IsWriteProtected());
        // The file is writable again, but the other program still holds it for reading.
        ::chmod(ro.c_str(), 0644);
        CDiskDrive writer;
        EXPECT_EQ(writer.OpenImage(ro.c_str()), OPEN_IN_USE);
        ::chmod(ro.c_str(), 0444);
        CDiskDrive other;
        EXPECT_EQ(other.OpenImage(rw.c_str()), OPEN_IN_USE);
      });
  EXPECT_EQ(ReadFile(rw), original);
}

// Hard-disk images: one holder across units, cards and programs.
TEST(DiskHolderTest, AHardDiskImageHasOneHolder) {
  const std::string path = TempPath("shared.hdv");
  WriteFile(path, RandomBytes(4096, 43));
  CSlots slots;
  ASSERT_TRUE(slots.CreateCard(4, CARD_HDD));
  ASSERT_TRUE(slots.CreateCard(6, CARD_HDD));
  CHDDImage* pA = static_cast<CQuillon*>(slots.GetCard(4))->GetUnit(0);
  CHDDImage* pB = static_cast<CQuillon*>(slots.GetCard(6))->GetUnit(0);
  CHDDImage* pA2 = static_cast<CQuillon*>(slots.GetCard(4))->GetUnit(1);
  ASSERT_EQ(pA->Open(path.c_str()), 0);
  EXPECT_EQ(pB->Open(path.c_str()), 2);
  EXPECT_EQ(pA2->Open(path.c_str()), 2);
  EXPECT_FALSE(pB->IsOpen());
  EXPECT_EQ(pA->Open(path.c_str()), 0) << "the holder may open it again";
  pA->Close();
  EXPECT_EQ(pB->Open(path.c_str()), 0);
  pB->Close();

  WhileAnotherProgramHolds(
      [&] {
        static CHDDImage s_unit;
        return s_unit.Open(path.c_str()) == 0;
      },
      [&] {
        CHDDImage unit;
        EXPECT_EQ(unit.Open(path.c_str()), 2);
      });
}

// Mode bits that allow no write make a write-protected disk and a refused hard-disk image,
// for root as for anyone (run as root, this is what root's open() would not refuse).
TEST(DiskHolderTest, AFileWithoutWriteBitsIsWriteProtectedAlsoForRoot) {
  const std::vector<BYTE> original = RandomSectorImage(44);
  const std::string path = ReadOnlyCopy("nowrite.dsk", original);
  CDiskInterface card;
  CDiskDrive* pDrive = card.GetDrive(0);
  ASSERT_EQ(pDrive->OpenImage(path.c_str()), OPEN_OK);
  EXPECT_TRUE(pDrive->IsWriteProtected());
  pDrive->SetMotor(TRUE);
  pDrive->WriteNibble(0xFF);
  pDrive->GetImage()->SetNibble(100, 0x97);
  pDrive->SetMotor(FALSE);
  pDrive->Eject();
  EXPECT_EQ(ReadFile(path), original);

  const std::string hdv = ReadOnlyCopy("nowrite.hdv", RandomBytes(512, 45));
  CHDDImage unit;
  EXPECT_EQ(unit.Open(hdv.c_str()), 1);
  EXPECT_FALSE(unit.IsOpen());
}
