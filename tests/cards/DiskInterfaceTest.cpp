// The Disk II card in slot 6: its switches, timers, lights, full-speed window, saved state
// and boot ROM page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "cards/Quillon.h"
#include "core/AppleClock.h"
#include "core/Slots.h"
#include "support/ArchiveBytes.h"

using namespace disktest;

namespace {

std::vector<int> g_leds;
void RecordLed(CCard*, int nGroup, int nState) { g_leds.push_back(nGroup * 100 + nState); }

constexpr WORD C0E0 = 0xC0E0;

class DiskInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_card.SetLedCallback(0, RecordLed);
    g_leds.clear();
    m_path = TempPath("card.dsk");
    WriteFile(m_path, RandomSectorImage(51));
    m_path2 = TempPath("card2.dsk");
    WriteFile(m_path2, RandomSectorImage(51));
  }
  // Each drive its own file (a drive refuses the file the other holds).
  void Insert(int nDrive, bool bEnhanced) {
    ASSERT_EQ(m_card.m_pDrive[nDrive]->OpenImage((nDrive ? m_path2 : m_path).c_str()), OPEN_OK);
    m_card.m_pDrive[nDrive]->m_bEnhanced = bEnhanced ? 1 : 0;
  }
  BYTE R(int sw) { return m_card.ReadIo(static_cast<WORD>(C0E0 + sw)); }
  void W(int sw, BYTE v) { m_card.WriteIo(static_cast<WORD>(C0E0 + sw), v); }
  std::vector<int> TakeLeds() { return std::exchange(g_leds, {}); }
  BYTE NibbleAt(int nDrive, int pos) { return m_card.m_pDrive[nDrive]->GetImage()->GetTrackBuffer()[pos]; }

  CFakeMachine m_host;
  CDiskInterface m_card;
  std::string m_path;
  std::string m_path2;
};

}  // namespace

TEST_F(DiskInterfaceTest, OddAddressesReadA0AndEvenOnesTheLatch) {
  W(0xD, 0x5A);  // a Q6/Q7 write loads the latch, also with the motor off
  for (int sw = 0; sw < 16; ++sw) {
    if (sw == 9) continue;  // would start the motor
    EXPECT_EQ(R(sw), (sw & 1) ? 0xA0 : 0x5A) << sw;
  }
  EXPECT_EQ(m_card.GetMotorTimer(), 0);
  // Any address of the slot's window selects by its low nibble.
  EXPECT_EQ(m_card.ReadIo(0xC0F3), 0xA0);
}

TEST_F(DiskInterfaceTest, MotorOnSpinDownAndOffWithTheirLights) {
  Insert(0, false);
  R(9);
  EXPECT_EQ(TakeLeds(), std::vector<int>{1});
  EXPECT_EQ(m_card.GetMotorTimer(), MOTOR_ON_CYCLES);
  EXPECT_TRUE(m_card.m_pDrive[0]->GetFlags() & DRIVE_MOTOR);
  m_card.Update(5000);
  EXPECT_EQ(m_card.GetMotorTimer(), MOTOR_ON_CYCLES);  // fully on does not count down
  R(8);
  EXPECT_EQ(m_card.GetMotorTimer(), 1020483);
  m_card.Update(1020482);
  EXPECT_TRUE(TakeLeds().empty());
  EXPECT_TRUE(m_card.m_pDrive[0]->GetFlags() & DRIVE_MOTOR);
  // Reading $C0E9 during the spin-down: fully on again, without a notice.
  R(9);
  EXPECT_EQ(m_card.GetMotorTimer(), MOTOR_ON_CYCLES);
  EXPECT_TRUE(TakeLeds().empty());
  R(8);
  m_card.Update(1020483);
  EXPECT_EQ(TakeLeds(), std::vector<int>{0});
  EXPECT_EQ(m_card.GetMotorTimer(), 0);
  EXPECT_FALSE(m_card.m_pDrive[0]->GetFlags() & DRIVE_MOTOR);
}

TEST_F(DiskInterfaceTest, DriveSelection) {
  R(9);
  TakeLeds();
  R(0xB);
  EXPECT_EQ(TakeLeds(), std::vector<int>{2});
  EXPECT_EQ(m_card.GetCurrentDrive(), 1);
  EXPECT_FALSE(m_card.m_pDrive[0]->GetFlags() & DRIVE_MOTOR);
  EXPECT_TRUE(m_card.m_pDrive[1]->GetFlags() & DRIVE_MOTOR);
  R(0xB);
  EXPECT_TRUE(TakeLeds().empty());
  W(0xA, 0);
  EXPECT_EQ(TakeLeds(), std::vector<int>{1});
  EXPECT_EQ(m_card.GetCurrentDrive(), 0);
  // With the motor off only the selection changes.
  m_card.Reset();
  TakeLeds();
  R(0xB);
  EXPECT_EQ(m_card.GetCurrentDrive(), 1);
  EXPECT_TRUE(TakeLeds().empty());
  EXPECT_FALSE(m_card.m_pDrive[1]->GetFlags() & DRIVE_MOTOR);
}

TEST_F(DiskInterfaceTest, PhasesStepTheSelectedDrive) {
  R(9);
  R(1);  // phase 0 on
  R(3);  // phase 1 on
  EXPECT_EQ(m_card.GetPhases(), 3);
  EXPECT_EQ(m_card.m_pDrive[0]->GetQuarterTrack(), 1);
  R(0);  // phase 0 off
  EXPECT_EQ(m_card.GetPhases(), 2);
  EXPECT_EQ(m_card.m_pDrive[0]->GetQuarterTrack(), 2);
  EXPECT_EQ(m_card.m_pDrive[1]->GetQuarterTrack(), 0);
}

TEST_F(DiskInterfaceTest, WriteProtectSenseShowsOneAccessLater) {
  Insert(0, false);
  R(9);
  R(0xD);
  EXPECT_EQ(R(0xE), 0x00);
  std::string path = ReadOnlyCopy("card_ro.dsk", RandomSectorImage(52));
  bool ok = WithoutWriteAccess([&] {
    CDiskInterface card;
    if (card.m_pDrive[0]->OpenImage(path.c_str()) != OPEN_OK) return false;
    card.ReadIo(0xC0E9);
    card.ReadIo(0xC0ED);
    return card.ReadIo(0xC0EE) == 0xFF;
  });
  EXPECT_TRUE(ok);
}

TEST_F(DiskInterfaceTest, ReadingNibblesThroughTheLatch) {
  Insert(0, false);
  R(9);
  R(0xE);  // read mode
  for (int i = 1; i <= 10; ++i) {
    m_host.m_nCycles = static_cast<DWORD>(i * 31);
    EXPECT_EQ(R(0xC), NibbleAt(0, i)) << i;
  }
}

TEST_F(DiskInterfaceTest, WritingANibbleAndTheWriteLight) {
  Insert(0, false);
  R(9);
  EXPECT_EQ(TakeLeds(), std::vector<int>{1});
  m_host.m_nCycles = 31 * 5;
  W(0xF, 0xFF);  // Q7 on: the next access writes and enters write mode
  R(0xC);        // writes $FF, write mode from here
  EXPECT_TRUE(m_card.m_pDrive[0]->IsWriteMode());
  EXPECT_EQ(TakeLeds(), std::vector<int>{5});
  EXPECT_EQ(m_card.GetWriteTimer(), WRITE_LED_CYCLES);
  m_host.m_nCycles = 31 * 6;
  W(0xD, 0xD5);  // right after $C0EC: stores $D5 under the head
  EXPECT_EQ(NibbleAt(0, 6), 0xD5);
  m_card.Update(1000);
  EXPECT_EQ(m_card.GetWriteTimer(), WRITE_LED_CYCLES);  // on while writing
  R(0xE);                                               // senses protection (after $C0ED)
  R(0xC);                                               // reads and leaves write mode (after $C0EE)
  EXPECT_FALSE(m_card.m_pDrive[0]->IsWriteMode());
  EXPECT_EQ(m_card.GetWriteTimer(), 102047);
  EXPECT_TRUE(TakeLeds().empty());
  m_card.Update(102046);
  EXPECT_TRUE(TakeLeds().empty());
  m_card.Update(1);
  EXPECT_EQ(TakeLeds(), std::vector<int>{1});
}

TEST_F(DiskInterfaceTest, WriteLightGoesOutWithTheMotor) {
  Insert(0, false);
  R(9);
  W(0xF, 0xFF);
  R(0xC);
  TakeLeds();
  R(8);
  m_card.Update(MOTOR_ON_CYCLES);
  EXPECT_EQ(TakeLeds(), std::vector<int>{0});
  EXPECT_EQ(m_card.GetWriteTimer(), 0);
}

TEST_F(DiskInterfaceTest, FullSpeedWindow) {
  Insert(0, true);
  R(9);
  EXPECT_EQ(m_host.m_nBegins, 1);
  R(0xC);
  W(0xC, 0);
  R(1);
  EXPECT_EQ(m_host.m_nBegins, 4);  // every access refills it
  // Writing motor-off starts the spin-down without ending the window.
  W(8, 0);
  EXPECT_EQ(m_host.m_nEnds, 0);
  R(0xC);
  EXPECT_EQ(m_host.m_nBegins, 4);  // not while spinning down
  m_card.Update(MOTOR_ON_CYCLES);
  EXPECT_EQ(m_host.m_nEnds, 1);  // the end of the spin-down ends it
  // Reading motor-off ends it at once.
  R(9);
  EXPECT_EQ(m_host.m_nBegins, 5);
  R(8);
  EXPECT_EQ(m_host.m_nEnds, 2);
  // Reset ends it.
  m_card.Reset();
  EXPECT_EQ(m_host.m_nEnds, 3);
}

TEST_F(DiskInterfaceTest, NoFullSpeedWithoutAnEnhancedDisk) {
  R(9);  // empty drive
  Insert(1, false);
  R(0xB);  // drive 2, timed
  R(0xC);
  EXPECT_EQ(m_host.m_nBegins, 0);
  m_card.m_pDrive[1]->m_bEnhanced = 1;
  R(0xC);
  EXPECT_EQ(m_host.m_nBegins, 1);
}

TEST_F(DiskInterfaceTest, ResetStopsEverything) {
  Insert(0, false);
  R(9);
  R(0xB);
  R(1);
  W(0xF, 0x80);
  TakeLeds();
  m_card.Reset();
  EXPECT_EQ(TakeLeds(), std::vector<int>{0});
  EXPECT_EQ(m_card.GetCurrentDrive(), 0);
  EXPECT_EQ(m_card.GetMotorTimer(), 0);
  EXPECT_EQ(m_card.GetWriteTimer(), 0);
  EXPECT_EQ(m_card.GetPhases(), 0);
  EXPECT_EQ(m_card.GetDataLatch(), 0);
  for (CDiskDrive* d : m_card.m_pDrive) {
    EXPECT_EQ(d->GetQuarterTrack(), 0);
    EXPECT_EQ(d->GetFlags(), 0);
  }
}

// Loaded as the program loads it: through the slots, which hold the light callback and hand
// the groups out only after the last slot is read.
TEST_F(DiskInterfaceTest, SavedStateRoundTrip) {
  Insert(0, false);
  Insert(1, true);
  R(9);
  R(1);
  m_host.m_nCycles = 777;
  W(0xD, 0x42);
  R(8);
  m_card.Update(1000);
  std::vector<BYTE> saved = Store([&](CArchive& ar) { m_card.Serialize(ar); });
  const int nMotorTimer = m_card.GetMotorTimer();
  m_host.m_nCycles = 5000;
  const BYTE byNext = m_card.ReadIo(0xC0EC);
  // The program that stored the state has let go of its disks.
  m_card.m_pDrive[0]->Eject();
  m_card.m_pDrive[1]->Eject();

  CSlots slots;
  slots.SetDiskLedCallback(RecordLed);
  TakeLeds();
  // Slot 6 holds the card and slot 7 another one, powered off: slot 6's light group is 1.
  std::vector<BYTE> section = Store([&](CArchive& ar) {
    for (int i = 0; i < 5; ++i) ar << int(CARD_EMPTY);
    ar << int(CARD_DISK2);
    ar.Write(saved.data(), static_cast<UINT>(saved.size()));
    ar << int(CARD_DISK2);
    CDiskInterface().Serialize(ar);
  });
  Load(section, [&](CArchive& ar) { slots.Serialize(ar); });
  auto* loaded = dynamic_cast<CDiskInterface*>(slots.GetCard(5));
  ASSERT_NE(loaded, nullptr);
  std::vector<int> leds = TakeLeds();
  std::sort(leds.begin(), leds.end());
  EXPECT_EQ(leds, (std::vector<int>{0, 101})) << "drive 1 turning on group 1, group 0 dark";
  EXPECT_EQ(loaded->GetMotorTimer(), nMotorTimer);
  EXPECT_EQ(loaded->m_pDrive[1]->m_bEnhanced, 1);
  EXPECT_EQ(Store([&](CArchive& ar) { loaded->Serialize(ar); }), saved);
  // It runs on as the stored card did.
  EXPECT_EQ(loaded->ReadIo(0xC0EC), byNext);
}

TEST_F(DiskInterfaceTest, SavedStateOutOfRangeIsAnArchiveError) {
  struct Case {
    int drive;
    BYTE latch, phases;
    int motor, write;
  } cases[] = {{2, 0, 0, 0, 0},
               {0, 5, 0, 0, 0},
               {0, 16, 0, 0, 0},
               {0, 0, 16, 0, 0},
               {0, 0, 0, MOTOR_ON_CYCLES + 1, 0},
               {0, 0, 0, -1, 0},
               {0, 0, 0, 0, WRITE_LED_CYCLES + 1}};
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = Store([&](CArchive& ar) {
      ar << CString("Apple DISK II") << int(CARD_DISK2) << 0;
      ar << c.drive << c.latch << BYTE(0) << c.phases << c.motor << c.write;
    });
    CDiskInterface card;
    EXPECT_THROW(Load(bytes, [&](CArchive& ar) { card.Serialize(ar); }), CArchiveException) << c.drive;
  }
}

TEST_F(DiskInterfaceTest, BootRomPage) {
  EXPECT_EQ(m_card.ReadRom(0xC601), 0x20);
  EXPECT_EQ(m_card.ReadRom(0xC603), 0x00);
  EXPECT_EQ(m_card.ReadRom(0xC605), 0x03);
  EXPECT_EQ(m_card.ReadRom(0xC607), 0x3C);
  EXPECT_EQ(m_card.ReadRom(0xC6FF), 0x00);
  EXPECT_EQ(m_card.ReadRom(0xC55C), m_card.ReadRom(0xC65C));  // the same page in every slot
  m_card.WriteRom(0xC601, 0x99);
  EXPECT_EQ(m_card.ReadRom(0xC601), 0x20);

  std::vector<BYTE> rom(256);
  for (int i = 0; i < 256; ++i) rom[i] = m_card.ReadRom(static_cast<WORD>(0xC600 + i));
  // $Cn5C starts the sector read: LDX $2B.
  EXPECT_EQ(rom[0x5C], 0xA6);
  EXPECT_EQ(rom[0x5D], 0x2B);
  // Every comparison with $D5 is the D5 wait the Enhanced read recognises.
  const std::vector<BYTE> wait = {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x49, 0xD5, 0xD0};
  int waits = 0;
  for (int i = 0; i + 1 < 256; ++i) {
    if ((rom[i] == 0x49 || rom[i] == 0xC9) && rom[i + 1] == 0xD5) {
      ASSERT_GE(i, 5);
      EXPECT_TRUE(std::equal(wait.begin(), wait.end(), rom.begin() + i - 5)) << i;
      ++waits;
    }
  }
  EXPECT_GE(waits, 1);
  // No absolute jump or call into its own page: the code runs in any slot.
  for (int i = 0; i + 2 < 256; ++i) {
    if (rom[i] == 0x4C || rom[i] == 0x20) {
      EXPECT_NE(rom[i + 2] & 0xF0, 0xC0) << i;
    }
  }
}

TEST_F(DiskInterfaceTest, ConfigureRunsTheDialogHook) {
  static CDiskInterface* s_pCard = nullptr;
  m_card.Configure();  // no dialog yet: nothing happens
  CDiskInterface::SetConfigureProc([](CDiskInterface* p) { s_pCard = p; });
  m_card.Configure();
  CDiskInterface::SetConfigureProc(nullptr);
  EXPECT_EQ(s_pCard, &m_card);
}

// Without a fake the card reaches the machine in g_pAppleClock, as in the program.
TEST(DiskInterfaceDefaultsTest, TheCardReachesTheMachineInGAppleClock) {
  CAppleClock machine;
  g_pAppleClock = &machine;
  CDiskInterface card;
  machine.BeginFullSpeed();
  card.Reset();
  EXPECT_EQ(machine.GetFullSpeedCycles(), 0);
  g_pAppleClock = nullptr;
}

TEST(DiskInterfaceDefaultsTest, CardFactory) {
  std::unique_ptr<CCard> disk(CreateCardOfType(CARD_DISK2));
  ASSERT_NE(disk, nullptr);
  EXPECT_TRUE(disk->IsKindOf(RUNTIME_CLASS(CDiskInterface)));
  EXPECT_STREQ(disk->GetName(), "Apple DISK II");
  EXPECT_EQ(disk->GetType(), CARD_DISK2);
  EXPECT_EQ(disk->GetMode(), 0);
  std::unique_ptr<CCard> hdd(CreateCardOfType(CARD_HDD));
  ASSERT_NE(hdd, nullptr);
  EXPECT_STREQ(hdd->GetName(), "Quillon HDD");
  EXPECT_EQ(hdd->GetType(), CARD_HDD);
  EXPECT_EQ(CreateCardOfType(CARD_EMPTY), nullptr);
  EXPECT_EQ(CreateCardOfType(99), nullptr);
  EXPECT_STREQ(CRuntimeClass::FromName("CDiskInterface")->m_lpszClassName, "CDiskInterface");
  EXPECT_EQ(RUNTIME_CLASS(CDiskInterface)->m_wSchema, 1u);
}
