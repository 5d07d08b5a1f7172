// The Mouse Interface firmware run by the machine's processor against the card in slot 2,
// the way a mouse-aware program calls it: JSR $Cn00 + the entry table's byte, with
// X = $Cn and Y = $n0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Timing.h"
#include "cards/MouseCard.h"
#include "core/AppleClock.h"
#include "input/DIMouse.h"
#include "platform/Clock.h"
#include "video/Screen.h"

namespace {

enum Entry { SETMOUSE, SERVEMOUSE, READMOUSE, CLEARMOUSE, POSMOUSE, CLAMPMOUSE, HOMEMOUSE, INITMOUSE };

constexpr int kSlot = 2;
constexpr BYTE kCn = 0xC0 + kSlot;
constexpr BYTE kN0 = kSlot << 4;
constexpr WORD kCaller = 0x0300;  // JSR entry; then a spin loop at kCallerDone
constexpr WORD kCallerDone = kCaller + 3;
constexpr WORD kIdle = 0x0310;  // CLI; spin
constexpr WORD kIrqHandler = 0xD100;
constexpr WORD kIrqCount = 0x0010;    // handler entries
constexpr WORD kServeCarry = 0x0011;  // P after SERVEMOUSE, last entry
constexpr BYTE FLAG_C = 0x01;

// Slot holes.
constexpr WORD XLO = 0x0478 + kSlot, YLO = 0x04F8 + kSlot, XHI = 0x0578 + kSlot, YHI = 0x05F8 + kSlot;
constexpr WORD STATUS = 0x0778 + kSlot, MODE = 0x07F8 + kSlot;

BYTE EntryOffset(Entry e) { return g_mouseRom[0x12 + e]; }

// A 16 KB system ROM of the test's own: reset spins at $D000; the interrupt handler
// counts its entries, calls SERVEMOUSE and, when the card caused the interrupt,
// READMOUSE.
std::string WriteRom() {
  std::vector<BYTE> rom(16384, 0);
  auto at = [&](WORD addr) { return rom.begin() + (addr - 0xC000); };
  const BYTE reset[] = {0x4C, 0x00, 0xD0};
  std::copy(std::begin(reset), std::end(reset), at(0xD000));
  const BYTE handler[] = {
      0x48, 0xDA,
      0x5A,  // PHA PHX PHY
      0xEE, kIrqCount,
      0x00,  // INC count
      0xA2, kCn,
      0xA0, kN0,  // LDX #$Cn; LDY #$n0
      0x20, EntryOffset(SERVEMOUSE),
      kCn,  // JSR SERVEMOUSE
      0x08, 0x68,
      0x8D, kServeCarry,
      0x00,        // PHP PLA STA serve (C kept)
      0xB0, 0x03,  // BCS +3
      0x20, EntryOffset(READMOUSE),
      kCn,  // JSR READMOUSE
      0x7A, 0xFA,
      0x68, 0x40,  // PLY PLX PLA RTI
  };
  std::copy(std::begin(handler), std::end(handler), at(kIrqHandler));
  rom[0x3FFC] = 0x00;
  rom[0x3FFD] = 0xD0;
  rom[0x3FFE] = kIrqHandler & 0xFF;
  rom[0x3FFF] = kIrqHandler >> 8;
  const std::string path = ::testing::TempDir() + "mouse_fw_rom_" + std::to_string(::getpid()) + ".bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(rom.data(), 1, rom.size(), f);
  std::fclose(f);
  return path;
}

class MouseCardFirmwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTimingGlobals(FALSE);
    g_DIMouse.OnRawMouse(0, 0, RI_MOUSE_LEFT_BUTTON_UP | RI_MOUSE_RIGHT_BUTTON_UP);
    m_romPath = WriteRom();
    machine.SetClock(&clock);
    machine.Initialize(m_romPath.c_str());
    machine.m_slots.RemoveCard(kSlot - 1);
    ASSERT_TRUE(machine.m_slots.CreateCard(kSlot - 1, CARD_MOUSE));
    machine.m_slots.ScanCards();
    card = static_cast<CMouseCard*>(machine.m_slots.GetCard(kSlot - 1));
    const BYTE caller[] = {0x20, 0x00, kCn, 0x4C, LOBYTE(kCallerDone), HIBYTE(kCallerDone)};
    const BYTE idle[] = {0x58, 0x4C, LOBYTE(kIdle + 1), HIBYTE(kIdle + 1)};  // CLI; JMP *
    std::copy(std::begin(caller), std::end(caller), Ram() + kCaller);
    std::copy(std::begin(idle), std::end(idle), Ram() + kIdle);
  }
  void TearDown() override { std::remove(m_romPath.c_str()); }

  BYTE* Ram() { return machine.m_iou.GetRam(); }
  int Hole(WORD lo, WORD hi) { return Ram()[lo] | Ram()[hi] << 8; }

  // Calls an entry with interrupts disabled; returns P. X and Y must come back unchanged.
  BYTE Call(Entry e, BYTE a = 0) {
    Ram()[kCaller + 1] = EntryOffset(e);
    auto& cpu = machine.m_cpu;
    cpu.m_byA = a;
    cpu.m_byX = kCn;
    cpu.m_byY = kN0;
    cpu.m_byP |= FLAG_I;
    cpu.m_wPC = kCaller;
    const BYTE s = cpu.m_byS;
    for (int i = 0; i < 2000 && cpu.GetPC() != kCallerDone; ++i) machine.ExecuteInstruction();
    EXPECT_EQ(cpu.GetPC(), kCallerDone) << "entry " << e << " did not return";
    EXPECT_EQ(cpu.m_byX, kCn) << "entry " << e;
    EXPECT_EQ(cpu.m_byY, kN0) << "entry " << e;
    EXPECT_EQ(cpu.m_byS, s) << "entry " << e;
    return cpu.m_byP;
  }
  void Idle(int instructions) {
    machine.m_cpu.m_wPC = kIdle;
    machine.ExecuteInstructions(instructions);
  }

  CFakeClock clock{1000};
  CAppleClock machine;
  CMachineServicesScope m_services{machine.Services()};  // the cards reach this machine
  CMouseCard* card = nullptr;
  std::string m_romPath;
};

TEST_F(MouseCardFirmwareTest, EveryPageCarriesTheIdentificationAndEntryTable) {
  ASSERT_EQ(g_mouseRom_size, 2048u);
  const std::pair<int, BYTE> ids[] = {{0x05, 0x38}, {0x07, 0x18}, {0x0B, 0x01}, {0x0C, 0x20}, {0xFB, 0xD6}};
  // The header runs at least to the end of the last entry stub; all pages share it.
  int lastEntry = 0;
  for (int e = SETMOUSE; e <= INITMOUSE; ++e) lastEntry = std::max<int>(lastEntry, g_mouseRom[0x12 + e]);
  for (int page = 0; page < 8; ++page) {
    SCOPED_TRACE(page);
    for (auto [offset, value] : ids) EXPECT_EQ(g_mouseRom[page * 256 + offset], value) << offset;
    for (int offset = 0; offset < lastEntry + 3; ++offset)
      ASSERT_EQ(g_mouseRom[page * 256 + offset], g_mouseRom[offset]) << offset;
  }
  // And the machine sees them in the slot's page.
  EXPECT_EQ(machine.m_iou.ReadByte(0xC20C), 0x20);
  EXPECT_EQ(machine.m_iou.ReadByte(0xC2FB), 0xD6);
}

TEST_F(MouseCardFirmwareTest, InitMouseResetsControllerAndHoles) {
  for (WORD hole : {XLO, YLO, XHI, YHI, STATUS, MODE}) Ram()[hole] = 0x5A;
  g_DIMouse.SetRangeX(100, 200);
  EXPECT_FALSE(Call(INITMOUSE) & FLAG_C);
  for (WORD hole : {XLO, YLO, XHI, YHI, STATUS, MODE}) EXPECT_EQ(Ram()[hole], 0) << hole;
  EXPECT_EQ(g_DIMouse.GetMinX(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxX(), 3069);
  EXPECT_EQ(card->GetMsgCount(), 0);
}

TEST_F(MouseCardFirmwareTest, SetMouseTakesModesUpToFifteen) {
  EXPECT_FALSE(Call(SETMOUSE, 0x0F) & FLAG_C);
  EXPECT_EQ(card->GetMouseMode(), 0x0F);
  EXPECT_EQ(Ram()[MODE], 0x0F);
  EXPECT_TRUE(Call(SETMOUSE, 0x10) & FLAG_C);
  EXPECT_EQ(card->GetMouseMode(), 0x0F);
  EXPECT_EQ(Ram()[MODE], 0x0F);
  EXPECT_FALSE(Call(SETMOUSE, 0x01) & FLAG_C);
  EXPECT_EQ(card->GetMouseMode(), 0x01);
}

TEST_F(MouseCardFirmwareTest, ReadMouseFillsHolesAndFlagsMovement) {
  Call(INITMOUSE);
  g_DIMouse.SetPosition(3 * 300, 3 * 700);
  g_DIMouse.OnRawMouse(0, 0, RI_MOUSE_LEFT_BUTTON_DOWN);
  EXPECT_FALSE(Call(READMOUSE) & FLAG_C);
  EXPECT_EQ(Hole(XLO, XHI), 300);
  EXPECT_EQ(Hole(YLO, YHI), 700);
  EXPECT_EQ(Ram()[STATUS], 0xA0) << "button down, moved";
  EXPECT_EQ(card->GetMsgCount(), 0);

  Call(READMOUSE);
  EXPECT_EQ(Ram()[STATUS], 0xC0) << "down and was down, not moved";
  g_DIMouse.OnRawMouse(3, 0, RI_MOUSE_LEFT_BUTTON_UP);
  Call(READMOUSE);
  EXPECT_EQ(Hole(XLO, XHI), 301);
  EXPECT_EQ(Ram()[STATUS], 0x60) << "up, was down, moved";
}

TEST_F(MouseCardFirmwareTest, PosClearHomeAndClamp) {
  Call(INITMOUSE);
  Ram()[XLO] = 0x23, Ram()[XHI] = 0x01, Ram()[YLO] = 0x34, Ram()[YHI] = 0x02;
  EXPECT_FALSE(Call(POSMOUSE) & FLAG_C);
  EXPECT_EQ(card->GetX(), 0x123);
  EXPECT_EQ(card->GetY(), 0x234);
  EXPECT_EQ(g_DIMouse.GetX(), 3 * 0x123);
  EXPECT_EQ(g_DIMouse.GetY(), 3 * 0x234);

  // Clamp X to 16-511 and Y to 32-255 through slot 0's holes.
  const struct {
    BYTE axis;
    int min, max;
  } clamps[] = {{0, 16, 511}, {1, 32, 255}};
  for (const auto& c : clamps) {
    Ram()[0x0478] = LOBYTE(c.min), Ram()[0x0578] = HIBYTE(c.min);
    Ram()[0x04F8] = LOBYTE(c.max), Ram()[0x05F8] = HIBYTE(c.max);
    EXPECT_FALSE(Call(CLAMPMOUSE, c.axis) & FLAG_C);
  }
  EXPECT_EQ(g_DIMouse.GetMinX(), 48);
  EXPECT_EQ(g_DIMouse.GetMaxX(), 1533);
  EXPECT_EQ(g_DIMouse.GetMinY(), 96);
  EXPECT_EQ(g_DIMouse.GetMaxY(), 765);
  EXPECT_EQ(g_DIMouse.GetY(), 765) << "clamped into the new range";

  EXPECT_FALSE(Call(HOMEMOUSE) & FLAG_C);
  Call(READMOUSE);
  EXPECT_EQ(Hole(XLO, XHI), 16);
  EXPECT_EQ(Hole(YLO, YHI), 32);

  EXPECT_FALSE(Call(CLEARMOUSE) & FLAG_C);
  EXPECT_EQ(Hole(XLO, XHI), 0);
  EXPECT_EQ(Hole(YLO, YHI), 0);
  EXPECT_EQ(card->GetX(), 0);
  EXPECT_EQ(g_DIMouse.GetX(), 48) << "the host stays inside its range";
}

TEST_F(MouseCardFirmwareTest, ServeMouseClaimsOnlyTheCardsInterrupts) {
  Call(INITMOUSE);
  Call(SETMOUSE, 0x01);  // on, no source
  EXPECT_TRUE(Call(SERVEMOUSE) & FLAG_C);
  EXPECT_EQ(Ram()[STATUS] & 0x0E, 0);

  Call(SETMOUSE, 0x05);
  g_DIMouse.OnRawMouse(0, 0, RI_MOUSE_LEFT_BUTTON_DOWN);
  g_DIMouse.ServeEvent();
  EXPECT_FALSE(Call(SERVEMOUSE) & FLAG_C);
  EXPECT_EQ(Ram()[STATUS] & 0x0E, 0x04) << "button cause";
}

// The whole path: host movement, the card's interrupt, the processor's handler calling
// SERVEMOUSE and READMOUSE.
TEST_F(MouseCardFirmwareTest, MovementInterruptIsServedAndRead) {
  Call(INITMOUSE);
  Call(SETMOUSE, 0x03);
  Idle(10);
  g_DIMouse.OnRawMouse(3 * 40, 3 * 5, 0);
  g_DIMouse.ServeEvent();
  machine.ExecuteInstructions(2000);
  EXPECT_EQ(Ram()[kIrqCount], 1);
  EXPECT_FALSE(Ram()[kServeCarry] & FLAG_C) << "SERVEMOUSE claimed it";
  EXPECT_EQ(Hole(XLO, XHI), 40);
  EXPECT_EQ(Hole(YLO, YHI), 5);
  EXPECT_EQ(Ram()[STATUS], 0x20) << "moved; the causes cleared by the read";
  EXPECT_EQ(machine.m_cpu.GetPC() & 0xFFF0, kIdle) << "back in the idle loop";

  g_DIMouse.ServeEvent();
  machine.ExecuteInstructions(2000);
  EXPECT_EQ(Ram()[kIrqCount], 1) << "read: no further interrupt";
}

TEST_F(MouseCardFirmwareTest, VerticalBlankInterruptEveryFrame) {
  CScreen screen;
  screen.SetClock(&clock);
  machine.SetScreen(&screen);
  Call(INITMOUSE);
  Call(SETMOUSE, 0x09);
  Idle(10);
  machine.ExecuteCycles(3 * static_cast<UINT>(g_nFrameCycles));
  EXPECT_EQ(Ram()[kIrqCount], 3);
  EXPECT_FALSE(Ram()[kServeCarry] & FLAG_C);
  machine.SetScreen(nullptr);
}

}  // namespace
