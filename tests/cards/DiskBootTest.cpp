// Booting disks on the whole machine: our test system ROM scans the slots, finds the Disk II
// card in slot 6, and its boot ROM loads the demo disk, whose program writes its title.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "core/AppleClock.h"
#include "platform/Clock.h"
#include "video/Screen.h"

extern const unsigned char g_demoDisk[];
extern const std::size_t g_demoDisk_size;
extern const unsigned char g_testRom[];
extern const std::size_t g_testRom_size;

using namespace disktest;

namespace {

constexpr WORD kTitleLine21 = 0x06D0;  // text line 21 of page 1
const char kTitle[] = "  BRIMWICK DEMO DISK - OUR OWN BOOT";

// The demo disk in ProDOS order: the same physical sectors at their ProDOS file positions.
std::vector<BYTE> ToProDosOrder(const std::vector<BYTE>& dos) {
  const int kDos[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
  const int kProDos[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
  std::vector<BYTE> po(dos.size());
  for (std::size_t t = 0; t < 35; ++t)
    for (int p = 0; p < 16; ++p)
      std::copy_n(&dos[t * 4096 + kDos[p] * 256], 256, &po[t * 4096 + kProDos[p] * 256]);
  return po;
}

class DiskBootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string rom = TempPath("boot_test.rom");
    WriteFile(rom, std::vector<BYTE>(g_testRom, g_testRom + g_testRom_size));
    m_screen.SetClock(&m_clock);
    m_machine.SetClock(&m_clock);
    m_machine.SetScreen(&m_screen);
    m_machine.Initialize(rom.c_str());
  }

  CDiskDrive* Drive1() {
    auto* card = dynamic_cast<CDiskInterface*>(m_machine.m_slots.GetCard(5));
    return card ? card->GetDrive(0) : nullptr;
  }

  bool TitleShown() const {
    const BYTE* ram = m_machine.m_iou.GetRam();
    for (std::size_t i = 0; i < sizeof kTitle - 1; ++i)
      if ((ram[kTitleLine21 + i] & 0x7F) != kTitle[i]) return false;
    return true;
  }

  // Runs until the title is on screen; returns the cycles it took, or 0 when it never came.
  UINT BootCycles(UINT limit) {
    const UINT start = m_machine.GetCycles();
    while (m_machine.GetCycles() - start < limit) {
      m_machine.ExecuteCycles(10000);
      if (TitleShown()) return m_machine.GetCycles() - start;
    }
    return 0;
  }

  // Text row r of page 1, without the high bits and trailing blanks.
  std::string TextRow(int row) const {
    const BYTE* ram = m_machine.m_iou.GetRam();
    const WORD base = static_cast<WORD>(0x0400 + (row % 8) * 0x80 + (row / 8) * 40);
    std::string text;
    for (int c = 0; c < 40; ++c) text += static_cast<char>(ram[base + c] & 0x7F);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  CFakeClock m_clock;
  CScreen m_screen;
  CAppleClock m_machine;
  CMachineServicesScope m_services{m_machine.Services()};  // the cards reach this machine
};

TEST_F(DiskBootTest, BootsBothOrdersTimedAndEnhanced) {
  const std::vector<BYTE> dsk(g_demoDisk, g_demoDisk + g_demoDisk_size);
  struct Case {
    const char* file;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {{"demo.dsk", dsk}, {"demo.po", ToProDosOrder(dsk)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = TempPath(c.file);
    WriteFile(path, c.bytes);
    UINT cycles[2] = {};
    for (int enhanced = 0; enhanced < 2; ++enhanced) {
      m_machine.Reboot();
      ASSERT_TRUE(m_machine.ProcessCommand());
      ASSERT_NE(Drive1(), nullptr);
      ASSERT_EQ(Drive1()->OpenImage(path.c_str()), OPEN_OK);
      Drive1()->m_bEnhanced = enhanced;
      cycles[enhanced] = BootCycles(30000000);
      EXPECT_NE(cycles[enhanced], 0u) << (enhanced ? "enhanced" : "timed") << " boot never showed the title";
      // The loader has switched the motor off (a read of the switch), so the program runs
      // paced: the full-speed window is closed and the motor is spinning down.
      EXPECT_EQ(m_machine.GetFullSpeedCycles(), 0);
      auto* card = dynamic_cast<CDiskInterface*>(m_machine.m_slots.GetCard(5));
      ASSERT_NE(card, nullptr);
      EXPECT_GT(card->GetMotorTimer(), 0);
      EXPECT_LT(card->GetMotorTimer(), MOTOR_ON_CYCLES);
    }
    // Reading with "Enhanced" skips the waits for the disk to turn.
    EXPECT_LT(cycles[1] * 3, cycles[0]);
  }
}

// The default machine with an empty drive: the ROM says how to boot, stops the motor and
// echoes keys; Esc then boots a disk inserted meanwhile.
TEST_F(DiskBootTest, WithoutADiskTheRomEchoesKeysAndEscBootsADiskInsertedLater) {
  constexpr int kKeyA = 0x1E, kKeyEsc = 0x01;
  m_machine.ExecuteCycles(1000000);
  EXPECT_EQ(TextRow(1), "NO DISK IN SLOT 6. INSERT ONE AND");
  EXPECT_EQ(TextRow(2), "PRESS ESC TO BOOT IT.");
  auto* card = dynamic_cast<CDiskInterface*>(m_machine.m_slots.GetCard(5));
  ASSERT_NE(card, nullptr);
  m_machine.ExecuteCycles(1100000);  // past the one-second spin-down
  EXPECT_EQ(card->GetMotorTimer(), 0);

  m_machine.m_keyboard.OnKeyDown(kKeyA, FALSE);
  m_machine.ExecuteCycles(100000);
  EXPECT_EQ(TextRow(3).substr(0, 1), "A");
  EXPECT_FALSE(TitleShown());

  std::string path = TempPath("later.dsk");
  WriteFile(path, std::vector<BYTE>(g_demoDisk, g_demoDisk + g_demoDisk_size));
  ASSERT_EQ(Drive1()->OpenImage(path.c_str()), OPEN_OK);
  m_machine.m_keyboard.OnKeyDown(kKeyEsc, FALSE);
  EXPECT_NE(BootCycles(30000000), 0u);
}

}  // namespace
