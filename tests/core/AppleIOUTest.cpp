#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "FakeCard.h"
#include "IouRig.h"
#include "core/AppleIOU.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"

namespace {

class AppleIOUTest : public ::testing::Test, public IouRig {
 protected:
  void SetUp() override { PowerOn(); }
  BYTE Read(WORD a) { return iou.ReadByte(a); }
  void Write(WORD a, BYTE v = 0) { iou.WriteByte(a, v); }
  DWORD State() const { return iou.GetState(); }
  int Video() const { return screen.GetVideoFlags(); }
  // Turns every memory and video switch on.
  void AllOn() {
    for (WORD a : {0xC001, 0xC003, 0xC005, 0xC007, 0xC009, 0xC00B, 0xC00D, 0xC00F}) Write(a);
    for (WORD a : {0xC051, 0xC053, 0xC055, 0xC057, 0xC05E}) Read(a);
    Read(0xC08B);
  }
};

// ---------------------------------------------------------------------------------------
// Soft switches and status reads

enum class Access { Read, Write };

struct SwitchCase {
  Access access;
  WORD addr;
  DWORD iouBit;  // switch of the memory map, or 0
  int vfBit;     // switch of the video object, or 0
  bool on;       // the switches' state afterwards
  WORD status;   // status address that reports it, or 0
};

std::vector<SwitchCase> SwitchCases() {
  const Access R = Access::Read, W = Access::Write;
  std::vector<SwitchCase> cases = {
      {W, 0xC000, IOU_80STORE, VF_80STORE, false, 0xC018},
      {W, 0xC001, IOU_80STORE, VF_80STORE, true, 0xC018},
      {W, 0xC002, IOU_RAMRD, 0, false, 0xC013},
      {W, 0xC003, IOU_RAMRD, 0, true, 0xC013},
      {W, 0xC004, IOU_RAMWRT, 0, false, 0xC014},
      {W, 0xC005, IOU_RAMWRT, 0, true, 0xC014},
      {W, 0xC006, IOU_INTCXROM, 0, false, 0xC015},
      {W, 0xC007, IOU_INTCXROM, 0, true, 0xC015},
      {W, 0xC008, IOU_ALTZP, 0, false, 0xC016},
      {W, 0xC009, IOU_ALTZP, 0, true, 0xC016},
      {W, 0xC00A, IOU_SLOTC3ROM, 0, false, 0xC017},
      {W, 0xC00B, IOU_SLOTC3ROM, 0, true, 0xC017},
      {W, 0xC00C, 0, VF_80COL, false, 0xC01F},
      {W, 0xC00D, 0, VF_80COL, true, 0xC01F},
      {W, 0xC00E, 0, VF_ALTCHAR, false, 0xC01E},
      {W, 0xC00F, 0, VF_ALTCHAR, true, 0xC01E},
  };
  for (Access a : {R, W}) {
    cases.push_back({a, 0xC050, 0, VF_TEXT, false, 0xC01A});
    cases.push_back({a, 0xC051, 0, VF_TEXT, true, 0xC01A});
    cases.push_back({a, 0xC052, 0, VF_MIXED, false, 0xC01B});
    cases.push_back({a, 0xC053, 0, VF_MIXED, true, 0xC01B});
    cases.push_back({a, 0xC054, IOU_PAGE2, VF_PAGE2, false, 0xC01C});
    cases.push_back({a, 0xC055, IOU_PAGE2, VF_PAGE2, true, 0xC01C});
    cases.push_back({a, 0xC056, 0, VF_HIRES, false, 0xC01D});
    cases.push_back({a, 0xC057, 0, VF_HIRES, true, 0xC01D});
    cases.push_back({a, 0xC05E, 0, VF_DHIRES, true, 0});
    cases.push_back({a, 0xC05F, 0, VF_DHIRES, false, 0});
  }
  return cases;
}

TEST_F(AppleIOUTest, EverySwitchFromEitherStartingState) {
  for (const SwitchCase& c : SwitchCases()) {
    for (bool bAllOn : {false, true}) {
      iou.ResetMemoryMap();
      if (bAllOn) AllOn();
      SCOPED_TRACE(testing::Message() << std::hex << (c.access == Access::Read ? "read $" : "write $")
                                      << c.addr << (bAllOn ? " from all on" : " from reset"));
      const DWORD before = State();
      const int vfBefore = Video();
      if (c.access == Access::Read)
        Read(c.addr);
      else
        Write(c.addr, 0xFF);
      const DWORD expect = (before & ~c.iouBit) | (c.on ? c.iouBit : 0);
      const int vfExpect = (vfBefore & ~c.vfBit) | (c.on ? c.vfBit : 0);
      EXPECT_EQ(State(), expect);
      EXPECT_EQ(Video(), vfExpect);
      if (c.status) {
        EXPECT_EQ(Read(c.status), c.on ? 0x80 : 0x00);
      }
    }
  }
}

TEST_F(AppleIOUTest, LanguageCardSwitchesTakeTheLowAddressBits) {
  for (Access access : {Access::Read, Access::Write}) {
    for (WORD a = 0xC080; a <= 0xC08F; ++a) {
      for (bool bAllOn : {false, true}) {
        iou.ResetMemoryMap();
        if (bAllOn) AllOn();
        SCOPED_TRACE(testing::Message()
                     << std::hex << "$" << a << (access == Access::Read ? " read" : " write"));
        const DWORD before = State();
        if (access == Access::Read)
          Read(a);
        else
          Write(a);
        const DWORD n = a & 0xF;
        EXPECT_EQ(State(), (before & ~0xFu) | n);
        EXPECT_EQ(Read(0xC011), (n & 8) ? 0x00 : 0x80) << "bank 2";
        EXPECT_EQ(Read(0xC012), ((n & 1) == ((n >> 1) & 1)) ? 0x80 : 0x00) << "RAM read";
      }
    }
  }
}

TEST_F(AppleIOUTest, AccessesThatChangeNoSwitch) {
  AllOn();
  const DWORD state = State();
  const int video = Video();
  for (WORD a = 0xC000; a <= 0xC00F; ++a) Read(a);  // the keyboard's, not the switches
  for (WORD a = 0xC011; a <= 0xC01F; ++a) Read(a);
  for (WORD a : {0xC020, 0xC040, 0xC060, 0xC068, 0xC071}) {
    Read(a);
    Write(a);
  }
  for (WORD a = 0xC058; a <= 0xC05D; ++a) Read(a);
  EXPECT_EQ(State(), state);
  EXPECT_EQ(Video(), video);
}

TEST_F(AppleIOUTest, ResetTurnsEverythingOff) {
  AllOn();
  Write(0x0300, 1);
  iou.ResetMemoryMap();
  EXPECT_EQ(State(), static_cast<DWORD>(IOU_LCBIT0));
  EXPECT_EQ(Video(), VF_TEXT);
  EXPECT_EQ(Read(0xD000), Rom(0xD000));
  EXPECT_EQ(Aux(0x0300), 1) << "a reset keeps RAM";

  iou.ColdReset();
  EXPECT_EQ(Aux(0x0300), 0) << "a cold reset clears RAM";
  EXPECT_EQ(State(), static_cast<DWORD>(IOU_LCBIT0));
}

TEST_F(AppleIOUTest, StatusReadsCarryTheLatchInTheLowBits) {
  keyboard.OnKeyDown(0x1E, FALSE);  // "A": $C1
  Write(0xC003);                    // RAMRD on
  EXPECT_EQ(Read(0xC000), 0xC1);
  EXPECT_EQ(Read(0xC007), 0x41);
  EXPECT_EQ(Read(0xC013), 0xC1) << "status bit and the latch without bit 7";
  EXPECT_EQ(Read(0xC014), 0x41);
  EXPECT_EQ(Read(0xC010), 0xC1) << "with its strobe, then cleared";
  EXPECT_EQ(Read(0xC000), 0x41);
  keyboard.OnKeyDown(0x1E, FALSE);
  Write(0xC005);
  EXPECT_EQ(Read(0xC000), 0xC1) << "switch writes leave the strobe";
  Write(0xC01A);
  EXPECT_EQ(Read(0xC000), 0x41) << "any $C01x write clears it";
}

TEST_F(AppleIOUTest, SpeakerAndPaddleAddresses) {
  Read(0xC030);
  Write(0xC03F);
  Read(0xC035);
  EXPECT_EQ(speaker.GetToggleCount(), 3u);

  cycles = 5000;
  Read(0xC070);
  cycles = 5000 + 1397;
  EXPECT_EQ(Read(0xC064), 0xFF) << "timer started by the $C070 read";
  cycles = 5000 + 1398;
  EXPECT_EQ(Read(0xC064), 0x00);
  cycles = 9000;
  Write(0xC070);
  EXPECT_EQ(Read(0xC064), 0xFF) << "and by a write";
  cycles = 20000;
  Read(0xC071);
  Write(0xC07F);
  EXPECT_EQ(Read(0xC064), 0x00) << "$C071-$C07F do not start it";
}

// ---------------------------------------------------------------------------------------
// Language card

TEST_F(AppleIOUTest, LanguageCardAfterResetReadsRomAndWritesBank2) {
  Write(0xD123, 0x11);
  Write(0xE456, 0x22);
  EXPECT_EQ(Read(0xD123), Rom(0xD123));
  EXPECT_EQ(Read(0xFFFC), Rom(0xFFFC));
  EXPECT_EQ(Main(0xD123), 0x11);
  EXPECT_EQ(Main(0xE456), 0x22);
}

TEST_F(AppleIOUTest, LanguageCardModes) {
  struct Case {
    WORD sw;
    bool readRam, writeRam;
    DWORD bankOffset;  // where $D000-$DFFF lives in RAM
  } cases[] = {
      {0xC080, true, false, 0xD000},  {0xC081, false, true, 0xD000}, {0xC082, false, false, 0xD000},
      {0xC083, true, true, 0xD000},   {0xC088, true, false, 0xC000}, {0xC089, false, true, 0xC000},
      {0xC08A, false, false, 0xC000}, {0xC08B, true, true, 0xC000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << c.sw);
    iou.ColdReset();
    SetMain(c.bankOffset + 0x123, 0x5C);
    SetMain(0xE123, 0x6D);
    Read(c.sw);  // one access switches
    EXPECT_EQ(Read(0xD123), c.readRam ? 0x5C : Rom(0xD123));
    EXPECT_EQ(Read(0xE123), c.readRam ? 0x6D : Rom(0xE123));
    Write(0xD123, 0xA1);
    Write(0xE123, 0xB2);
    EXPECT_EQ(Main(c.bankOffset + 0x123), c.writeRam ? 0xA1 : 0x5C);
    EXPECT_EQ(Main(0xE123), c.writeRam ? 0xB2 : 0x6D);
    const DWORD otherBank = c.bankOffset == 0xD000 ? 0xC000 : 0xD000;
    EXPECT_EQ(Main(otherBank + 0x123), 0x00) << "the other bank is untouched";
  }
}

TEST_F(AppleIOUTest, LanguageCardUsualSequences) {
  // Read $C083 twice: read and write bank 2 RAM.
  Read(0xC083);
  Read(0xC083);
  Write(0xD000, 0x22);
  EXPECT_EQ(Read(0xD000), 0x22);
  // Read $C08B twice: bank 1, same $E000-$FFFF.
  Read(0xC08B);
  Read(0xC08B);
  Write(0xD000, 0x11);
  Write(0xF000, 0x33);
  EXPECT_EQ(Read(0xD000), 0x11);
  EXPECT_EQ(Main(0xC000), 0x11) << "bank 1 is the RAM under the I/O space";
  EXPECT_EQ(Main(0xD000), 0x22);
  Read(0xC083);
  EXPECT_EQ(Read(0xD000), 0x22);
  EXPECT_EQ(Read(0xF000), 0x33);
  // $C082: back to ROM, writes ignored.
  Read(0xC082);
  Write(0xD000, 0x99);
  EXPECT_EQ(Read(0xD000), Rom(0xD000));
  EXPECT_EQ(Main(0xD000), 0x22);
  // The processor never sees bank 1's RAM at $C000.
  EXPECT_NE(Read(0xC800), 0x11);
}

TEST_F(AppleIOUTest, AltzpMovesZeroPageStackAndLanguageCardKeepingItsMode) {
  Read(0xC08B);  // bank 1 read/write
  Write(0xD010, 0x01);
  Write(0x0010, 0x02);
  Write(0x01FF, 0x03);
  Write(0xC009);
  EXPECT_EQ(State() & 0x0F, 0x0Bu) << "the language-card mode stays";
  Write(0xD010, 0x04);
  Write(0x0010, 0x05);
  Write(0x01FF, 0x06);
  Write(0xFFF0, 0x07);
  EXPECT_EQ(Read(0xD010), 0x04);
  EXPECT_EQ(Aux(0xC010), 0x04);
  EXPECT_EQ(Aux(0x0010), 0x05);
  EXPECT_EQ(Aux(0x01FF), 0x06);
  EXPECT_EQ(Aux(0xFFF0), 0x07);
  Write(0xC008);
  EXPECT_EQ(Read(0xD010), 0x01);
  EXPECT_EQ(Read(0x0010), 0x02);
  EXPECT_EQ(Read(0x01FF), 0x03);
  EXPECT_EQ(Main(0xFFF0), 0x00);
}

// ---------------------------------------------------------------------------------------
// Auxiliary memory and 80STORE

TEST_F(AppleIOUTest, RamrdAndRamwrtMoveEverythingButZeroPageAndStack) {
  for (WORD a : {0x0200, 0x0400, 0x0800, 0x2000, 0x4000, 0x6000, 0xBFFF}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << a);
    iou.ColdReset();
    SetMain(a, 0x4D);
    SetAux(a, 0x41);
    Write(0xC005);
    Write(a, 0x77);
    EXPECT_EQ(Aux(a), 0x77);
    EXPECT_EQ(Main(a), 0x4D);
    EXPECT_EQ(Read(a), 0x4D) << "reads stay in main RAM";
    Write(0xC003);
    EXPECT_EQ(Read(a), 0x77);
    Write(0xC004);
    Write(a, 0x66);
    EXPECT_EQ(Main(a), 0x66);
    EXPECT_EQ(Read(a), 0x77);
  }
  Write(0xC003);
  Write(0xC005);
  Write(0x00FF, 0x12);
  Write(0x0100, 0x34);
  EXPECT_EQ(Main(0x00FF), 0x12);
  EXPECT_EQ(Main(0x0100), 0x34);
  EXPECT_EQ(Read(0x00FF), 0x12);
}

struct StoreCase {
  WORD addr;
  bool store80, page2, hires;
  bool aux;  // whether the access reaches auxiliary RAM (RAMRD and RAMWRT are off)
};

TEST_F(AppleIOUTest, Store80RedirectsDisplayMemoryByPage2) {
  const StoreCase cases[] = {
      {0x0400, true, true, false, true},   {0x07FF, true, true, false, true},
      {0x0400, true, false, false, false}, {0x0800, true, true, false, false},
      {0x03FF, true, true, false, false},  {0x2000, true, true, false, false},
      {0x2000, true, true, true, true},    {0x3FFF, true, true, true, true},
      {0x4000, true, true, true, false},   {0x0400, false, true, true, false},
      {0x2000, false, true, true, false},  {0x2000, true, false, true, false},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << c.addr << " 80STORE " << c.store80 << " PAGE2 "
                                    << c.page2 << " HIRES " << c.hires);
    iou.ColdReset();
    SetMain(c.addr, 0x4D);
    SetAux(c.addr, 0x41);
    Write(c.store80 ? 0xC001 : 0xC000);
    Read(c.page2 ? 0xC055 : 0xC054);
    Read(c.hires ? 0xC057 : 0xC056);
    EXPECT_EQ(Read(c.addr), c.aux ? 0x41 : 0x4D);
    Write(c.addr, 0x99);
    EXPECT_EQ(c.aux ? Aux(c.addr) : Main(c.addr), 0x99);
    EXPECT_EQ(c.aux ? Main(c.addr) : Aux(c.addr), c.aux ? 0x4D : 0x41);
  }
}

TEST_F(AppleIOUTest, Store80OverridesRamrdAndRamwrtOnlyInItsRanges) {
  Write(0xC003);
  Write(0xC005);
  Write(0xC001);
  Read(0xC054);  // main display memory
  SetMain(0x0400, 0x4D);
  SetAux(0x0400, 0x41);
  SetMain(0x0C00, 0x4D);
  SetAux(0x0C00, 0x41);
  EXPECT_EQ(Read(0x0400), 0x4D);
  EXPECT_EQ(Read(0x0C00), 0x41);
  Write(0x0400, 0x01);
  EXPECT_EQ(Main(0x0400), 0x01);
  Read(0xC057);  // hi-res on: $2000 follows PAGE2 too
  Write(0x2000, 0x02);
  EXPECT_EQ(Main(0x2000), 0x02);
  Read(0xC056);
  Write(0x2000, 0x03);
  EXPECT_EQ(Aux(0x2000), 0x03) << "hi-res off: RAMWRT decides";
}

// ---------------------------------------------------------------------------------------
// Slot ROM, internal ROM and the expansion ROM space

class AppleIOUSlotTest : public AppleIOUTest {
 protected:
  void SetUp() override {
    AppleIOUTest::SetUp();
    for (int i = 0; i < 256; ++i) m_rom[i] = static_cast<BYTE>(0x80 | i);
    m_pSlot3 = new CFakeCard(CARD_DISK2, m_rom);
    m_pSlot6 = new CFakeCard(CARD_DISK2, m_rom);
    slots.InsertCard(2, m_pSlot3);
    slots.InsertCard(5, m_pSlot6);
  }
  BYTE m_rom[256];
  CFakeCard* m_pSlot3 = nullptr;
  CFakeCard* m_pSlot6 = nullptr;
};

TEST_F(AppleIOUSlotTest, SlotPagesFollowIntcxrom) {
  EXPECT_EQ(Read(0xC612), 0x92);
  EXPECT_EQ(m_pSlot6->m_log.back(), (CFakeCard::Access{'R', 0xC612, 0x92}));
  Write(0xC634, 0x01);
  EXPECT_EQ(m_pSlot6->m_log.back(), (CFakeCard::Access{'W', 0xC634, 0x01}));
  Write(0xC007);
  m_pSlot6->m_log.clear();
  EXPECT_EQ(Read(0xC612), Rom(0xC612));
  Write(0xC634, 0x01);
  EXPECT_TRUE(m_pSlot6->m_log.empty());
  EXPECT_EQ(Read(0xC1FF), Rom(0xC1FF));
}

TEST_F(AppleIOUSlotTest, InternalC3PageSwitchesInTheExpansionRomUntilCfff) {
  ASSERT_EQ(RunBeamOverText(), 0xB2);
  EXPECT_EQ(Read(0xC800), 0xB2) << "neither INTCXROM nor INTC8ROM: the floating bus, all 8 bits";
  EXPECT_EQ(Read(0xC305), Rom(0xC305));
  EXPECT_TRUE(m_pSlot3->m_log.empty());
  EXPECT_TRUE(State() & IOU_INTC8ROM);
  EXPECT_EQ(Read(0xC800), Rom(0xC800));
  EXPECT_EQ(Read(0xCFFE), Rom(0xCFFE));
  EXPECT_EQ(Read(0xCFFF), Rom(0xCFFF)) << "the $CFFF read itself still sees the ROM";
  EXPECT_FALSE(State() & IOU_INTC8ROM);
  EXPECT_EQ(Read(0xC800), 0xB2);

  Write(0xC300, 0x00);
  EXPECT_TRUE(State() & IOU_INTC8ROM);
  Write(0xC800, 0x01);
  EXPECT_TRUE(State() & IOU_INTC8ROM) << "other writes do nothing";
  Write(0xCFFF, 0x01);
  EXPECT_FALSE(State() & IOU_INTC8ROM);
}

TEST_F(AppleIOUSlotTest, Slotc3romGivesTheC3PageToTheCard) {
  Write(0xC00B);
  EXPECT_EQ(Read(0xC305), 0x85);
  EXPECT_FALSE(State() & IOU_INTC8ROM) << "a card read does not switch the internal ROM in";
  Write(0xC305, 0x42);
  EXPECT_EQ(m_pSlot3->m_log.back(), (CFakeCard::Access{'W', 0xC305, 0x42}));
  EXPECT_TRUE(State() & IOU_INTC8ROM) << "a write does";
  Write(0xC007);
  EXPECT_EQ(Read(0xC306), 0x86) << "even with INTCXROM";
  EXPECT_EQ(Read(0xC606), Rom(0xC606));
  EXPECT_EQ(Read(0xC900), Rom(0xC900)) << "INTCXROM maps $C800 too";
}

TEST_F(AppleIOUSlotTest, SlotRegistersAndEmptySlots) {
  EXPECT_EQ(Read(0xC0EC), 0x5A);
  EXPECT_EQ(m_pSlot6->m_log.back(), (CFakeCard::Access{'r', 0xC0EC, 0x5A}));
  Write(0xC0E1, 0x33);
  EXPECT_EQ(m_pSlot6->m_log.back(), (CFakeCard::Access{'w', 0xC0E1, 0x33}));
  ASSERT_EQ(RunBeamOverText(), 0xB2);
  EXPECT_EQ(Read(0xC0A5), 0x32) << "empty slot 2: the floating bus, bit 7 cleared";
  Write(0xC0A5, 0x33);
  EXPECT_EQ(Read(0xC500), 0x32);
  EXPECT_EQ(m_pSlot3->m_log.size() + m_pSlot6->m_log.size(), 2u) << "no other card was reached";
}

TEST_F(AppleIOUSlotTest, PeekChangesNothing) {
  keyboard.OnKeyDown(0x1E, FALSE);
  AllOn();
  Write(0xC006);  // INTCXROM off
  Write(0xC00A);  // SLOTC3ROM off
  iou.SetPeek(FALSE);
  const DWORD state = State();

  EXPECT_EQ(iou.PeekCode(0xC0EC), 0x00);
  EXPECT_EQ(iou.PeekCode(0xC010), 0x00);
  EXPECT_EQ(iou.PeekCode(0xC030), 0x00);
  EXPECT_EQ(iou.PeekCode(0xC080), 0x00);
  EXPECT_EQ(iou.PeekCode(0xC305), Rom(0xC305));
  EXPECT_EQ(iou.PeekCode(0xC800), 0x00) << "INTC8ROM still off";
  EXPECT_EQ(iou.PeekCode(0xC65C), 0xDC) << "a card's ROM image";
  EXPECT_EQ(State(), state);
  EXPECT_EQ(keyboard.GetLatch(), 0xC1);
  EXPECT_EQ(speaker.GetToggleCount(), 0u);
  for (CFakeCard* p : {m_pSlot3, m_pSlot6})
    for (const auto& a : p->m_log) EXPECT_EQ(a.kind, 'R');

  Read(0xC300);
  EXPECT_EQ(iou.PeekCode(0xCFFF), Rom(0xCFFF));
  EXPECT_TRUE(State() & IOU_INTC8ROM) << "a peek at $CFFF keeps INTC8ROM";

  Write(0xC001);
  Read(0xC055);
  SetAux(0x0400, 0xA4);
  EXPECT_EQ(iou.PeekCode(0x0400), 0xA4) << "80STORE display memory as a read sees it";
  EXPECT_EQ(iou.PeekCode(0xD000), Read(0xD000));
}

TEST_F(AppleIOUSlotTest, PeekOfARegisterPageReadsZero) {
  auto* pSound = new CFakeCard(CARD_PHASOR, m_rom);
  slots.InsertCard(3, pSound);
  EXPECT_EQ(iou.PeekCode(0xC404), 0x00);
  EXPECT_TRUE(pSound->m_log.empty());
}

TEST_F(AppleIOUSlotTest, PeekFlagSilencesTheIoPage) {
  iou.SetPeek(TRUE);
  EXPECT_EQ(Read(0xC0EC), 0x00);
  EXPECT_EQ(Read(0xC030), 0x00);
  EXPECT_EQ(Read(0xC08B), 0x00);
  EXPECT_TRUE(m_pSlot6->m_log.empty());
  EXPECT_EQ(speaker.GetToggleCount(), 0u);
  EXPECT_EQ(State(), static_cast<DWORD>(IOU_LCBIT0));
  iou.SetPeek(FALSE);
  EXPECT_EQ(Read(0xC0EC), 0x5A);
}

// ---------------------------------------------------------------------------------------
// Words, floating bus, ROM file

TEST_F(AppleIOUTest, ReadWordTakesTheHighByteFirstAndWraps) {
  SetMain(0x0000, 0x12);
  EXPECT_EQ(iou.ReadWord(0xFFFF), (0x12 << 8) | Rom(0xFFFF));
  iou.WriteWord(0x0300, 0xBEEF);
  EXPECT_EQ(Main(0x0300), 0xEF);
  EXPECT_EQ(Main(0x0301), 0xBE);
  EXPECT_EQ(iou.ReadWord(0xFFFC), (Rom(0xFFFD) << 8) | Rom(0xFFFC));
}

TEST(AppleIOUFloatingBus, Bit7ByMode) {
  struct Case {
    DWORD bus;
    int mode;
    BYTE expect;
  } cases[] = {
      {0x12A5, 0, 0x25}, {0x12A5, 1, 0xA5}, {0x12A5, 2, 0xA5},
      {0x1225, 1, 0xA5}, {0x1225, 2, 0x25}, {0x1225, 7, 0x25},
  };
  for (const Case& c : cases) EXPECT_EQ(CAppleIOU::FloatingBusByte(c.bus, c.mode), c.expect) << c.mode;
}

class AppleIOURomTest : public ::testing::Test {
 protected:
  void SetUp() override { HeadlessMessageBoxes().Clear(); }
  void TearDown() override { RemoveTestPaths(); }
  bool RomIsZero() const {
    for (DWORD i = 0; i < CAppleIOU::ROM_SIZE; ++i)
      if (iou.GetRom()[i]) return false;
    return true;
  }
  CAppleIOU iou;
};

TEST_F(AppleIOURomTest, BadFilesGiveTheirMessageAndAZeroRom) {
  struct Case {
    const char* name;
    long size;  // -1: no file
    const char* message;
  } cases[] = {
      {"rom_missing.rom", -1, "There is no ROM file."},
      {"rom_short.rom", 16383, "The size of the ROM file is not valid."},
      {"rom_long.rom", 16385, "The size of the ROM file is not valid."},
      {"rom_empty.rom", 0, "The size of the ROM file is not valid."},
  };
  const std::string good = WriteRomFile("rom_good.rom", CAppleIOU::ROM_SIZE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(iou.LoadRom(good.c_str()));
    std::string path = TestPath(c.name);
    std::filesystem::remove(path);
    if (c.size >= 0) path = WriteRomFile(c.name, static_cast<std::size_t>(c.size));
    HeadlessMessageBoxes().Clear();
    EXPECT_FALSE(iou.LoadRom(path.c_str()));
    auto records = HeadlessMessageBoxes().Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, c.message);
    EXPECT_EQ(records[0].type, MB_OK);
    EXPECT_TRUE(RomIsZero());
  }
}

TEST_F(AppleIOURomTest, AFolderIsNotARom) {
  const std::string dir = TestPath("rom_folder.rom");
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(iou.LoadRom(dir.c_str()));
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_TRUE(RomIsZero());
}

// A named pipe under the ROM's name would block an ordinary open until a writer comes.
TEST_F(AppleIOURomTest, ANamedPipeIsNotARomAndDoesNotBlock) {
  const std::string fifo = TestPath("rom_fifo.rom");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  auto loaded = std::async(std::launch::async, [&] { return iou.LoadRom(fifo.c_str()); });
  if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the blocked open go on
    loaded.wait();
    if (fd >= 0) ::close(fd);
    FAIL() << "the load blocked on the pipe";
  }
  EXPECT_FALSE(loaded.get());
  const auto records = HeadlessMessageBoxes().Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "There is no ROM file.");
  EXPECT_TRUE(RomIsZero());
}

TEST_F(AppleIOURomTest, GoodFileFromTheCurrentFolder) {
  const std::string good = WriteRomFile("rom_good.rom", CAppleIOU::ROM_SIZE);
  const auto oldDir = std::filesystem::current_path();
  const auto dir = std::filesystem::path(TestPath("rom_cwd"));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(good, dir / "apple2e.rom", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(dir);
  iou.PowerOn();
  std::filesystem::current_path(oldDir);
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(iou.ReadByte(0xD000), RomByte(0x1000));
  EXPECT_EQ(iou.ReadByte(0xFFFC), RomByte(0x3FFC));
}

TEST_F(AppleIOURomTest, PowerOnWithoutARomSaysSoOnceAndStillRuns) {
  iou.PowerOn((TestPath("no_such_dir") + "/apple2e.rom").c_str());
  ASSERT_EQ(HeadlessMessageBoxes().Records().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Records()[0].text, "There is no ROM file.");
  EXPECT_EQ(iou.ReadByte(0xFFFC), 0x00);
  iou.WriteByte(0x0300, 0x12);
  EXPECT_EQ(iou.ReadByte(0x0300), 0x12);
}

// ---------------------------------------------------------------------------------------
// Saved state

TEST_F(AppleIOUTest, SavedStateRoundTrip) {
  for (DWORD i = 0; i < CAppleIOU::RAM_SIZE; ++i) iou.GetRam()[i] = static_cast<BYTE>(i * 13 + (i >> 9));
  Write(0xC003);
  Write(0xC009);
  Write(0xC001);
  Read(0xC055);
  Read(0xC08B);
  Write(0xC00B);
  const auto bytes = Save(iou);
  ASSERT_EQ(bytes.size(), CAppleIOU::RAM_SIZE + 4);
  EXPECT_EQ(bytes[0x12345], iou.GetRam()[0x12345]);

  IouRig fresh;
  fresh.PowerOn();
  for (WORD a : {0xC005, 0xC007, 0xC08A}) fresh.iou.WriteByte(a, 0);  // a mapping the load must replace
  Load(fresh.iou, bytes);
  EXPECT_EQ(Save(fresh.iou), bytes);
  EXPECT_EQ(fresh.iou.GetState(), State());
  fresh.screen.SetSoftSwitch(0xC055);  // the video object restores its own switches
  fresh.screen.Set80Store();
  for (DWORD a = 0; a < 0x10000; a += 0x3F) {
    if (a >= 0xC000 && a < 0xD000) continue;
    ASSERT_EQ(fresh.iou.ReadByte(static_cast<WORD>(a)), Read(static_cast<WORD>(a))) << std::hex << a;
  }
}

TEST_F(AppleIOUTest, LoadRebuildsEveryMapping) {
  SetMain(0x0300, 0x4D);
  SetMain(0xD000, 0x4D);
  const auto resetState = Save(iou);
  // Switch everything on, then load the state saved right after reset.
  AllOn();
  Load(iou, resetState);
  EXPECT_EQ(State(), static_cast<DWORD>(IOU_LCBIT0));
  EXPECT_EQ(Read(0x0300), 0x4D) << "RAMRD off again";
  EXPECT_EQ(Read(0xD000), Rom(0xD000)) << "language card reads ROM again";
  Write(0x0301, 0x01);
  EXPECT_EQ(Main(0x0301), 0x01) << "RAMWRT off again";
  Write(0x0001, 0x02);
  EXPECT_EQ(Main(0x0001), 0x02) << "ALTZP off again";
}

TEST_F(AppleIOUTest, TruncatedStateIsAnArchiveErrorAndChangesNothing) {
  SetMain(0x0300, 0x77);
  auto bytes = Save(iou);
  bytes.resize(CAppleIOU::RAM_SIZE + 2);
  bytes[0x0300] = 0x11;
  Write(0xC003);
  EXPECT_THROW(Load(iou, bytes), CArchiveException);
  EXPECT_EQ(Main(0x0300), 0x77);
  EXPECT_TRUE(State() & IOU_RAMRD);
}

TEST(AppleIOURuntimeClass, RegisteredWithAFactory) {
  const CRuntimeClass* pClass = CRuntimeClass::FromName("CAppleIOU");
  ASSERT_NE(pClass, nullptr);
  EXPECT_EQ(pClass->m_wSchema, 1u);
  std::unique_ptr<CObject> p(pClass->CreateObject());
  auto* pIou = dynamic_cast<CAppleIOU*>(p.get());
  ASSERT_NE(pIou, nullptr);
  pIou->WriteByte(0x0300, 9);
  EXPECT_EQ(pIou->ReadByte(0x0300), 9);
  EXPECT_EQ(pIou->ReadByte(0xC000), 0x00) << "no keyboard wired";
}

}  // namespace
