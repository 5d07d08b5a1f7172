// The 65C02 on the flat bus: results that differ between 65C02 variants, the order of bus
// accesses, interrupts, WAI and STP, reset and the saved state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/Cpu65c02.h"
#include "core/FlatBus.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/ArchiveBytes.h"

namespace {

using BusAccess = CFlatBus::Access;
constexpr auto R = CFlatBus::R;
constexpr auto W = CFlatBus::W;

class Cpu65c02Test : public ::testing::Test {
 protected:
  void SetUp() override { cpu.Initialize(); }

  // Places code and points PC at it.
  void Code(WORD at, std::initializer_list<BYTE> bytes) {
    bus->Poke(at, bytes);
    cpu.m_wPC = at;
  }
  void SetVector(WORD vector, WORD target) { bus->Poke(vector, {LOBYTE(target), HIBYTE(target)}); }

  std::unique_ptr<CFlatBus> bus = std::make_unique<CFlatBus>();
  C65c02 cpu{bus.get()};
};

// --- Results -----------------------------------------------------------------------

struct DecimalCase {
  BYTE opcode;  // ADC # or SBC #
  BYTE a;
  BYTE m;
  bool carry;
  BYTE result;
  BYTE flags;  // N, V, Z, C
};

TEST_F(Cpu65c02Test, DecimalAdcAndSbcGiveExactBcdAndFlags) {
  const DecimalCase cases[] = {
      {0x69, 0x09, 0x09, false, 0x18, 0},
      {0x69, 0x99, 0x01, false, 0x00, FLAG_Z | FLAG_C},
      {0x69, 0x58, 0x46, false, 0x04, FLAG_C | FLAG_V},
      {0x69, 0x50, 0x50, false, 0x00, FLAG_Z | FLAG_C | FLAG_V},
      {0x69, 0x79, 0x00, true, 0x80, FLAG_N | FLAG_V},
      {0x69, 0x15, 0x26, true, 0x42, 0},
      {0xE9, 0x10, 0x09, true, 0x01, FLAG_C},
      {0xE9, 0x00, 0x01, true, 0x99, FLAG_N},
      {0xE9, 0x46, 0x12, true, 0x34, FLAG_C},
      {0xE9, 0x40, 0x13, true, 0x27, FLAG_C},
      {0xE9, 0x00, 0x00, false, 0x99, FLAG_N},
      {0xE9, 0x21, 0x21, true, 0x00, FLAG_Z | FLAG_C},
  };
  for (const DecimalCase& c : cases) {
    cpu.m_byA = c.a;
    cpu.m_byP = FLAG_UNUSED | FLAG_D | (c.carry ? FLAG_C : 0);
    Code(0x0200, {c.opcode, c.m});
    EXPECT_EQ(cpu.Step(), 3);
    EXPECT_EQ(cpu.m_byA, c.result) << std::hex << int(c.opcode) << " " << int(c.a) << " " << int(c.m);
    EXPECT_EQ(cpu.m_byP & (FLAG_N | FLAG_V | FLAG_Z | FLAG_C), c.flags)
        << std::hex << int(c.opcode) << " " << int(c.a) << " " << int(c.m);
  }
}

TEST_F(Cpu65c02Test, BitImmediateChangesOnlyZ) {
  cpu.m_byA = 0x01;
  cpu.m_byP = FLAG_UNUSED;
  Code(0x0200, {0x89, 0xC0});  // BIT #$C0
  cpu.Step();
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_Z);

  cpu.m_byP = FLAG_UNUSED | FLAG_N | FLAG_V | FLAG_Z;
  Code(0x0200, {0x89, 0x01});  // BIT #$01
  cpu.Step();
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_N | FLAG_V);
}

TEST_F(Cpu65c02Test, TxsChangesNoFlag) {
  cpu.m_byX = 0x00;
  cpu.m_byP = FLAG_UNUSED | FLAG_N;
  Code(0x0200, {0x9A});
  cpu.Step();
  EXPECT_EQ(cpu.m_byS, 0x00);
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_N);
}

TEST_F(Cpu65c02Test, TsbAndTrbSetZFromTheValueRead) {
  cpu.m_byA = 0x81;
  bus->m_mem[0x10] = 0x42;
  Code(0x0200, {0x04, 0x10});  // TSB $10
  cpu.Step();
  EXPECT_EQ(bus->m_mem[0x10], 0xC3);
  EXPECT_TRUE(cpu.m_byP & FLAG_Z);

  Code(0x0200, {0x14, 0x10});  // TRB $10
  cpu.Step();
  EXPECT_EQ(bus->m_mem[0x10], 0x42);
  EXPECT_FALSE(cpu.m_byP & FLAG_Z);
}

TEST_F(Cpu65c02Test, RorAccumulatorTakesCarryIn) {
  cpu.m_byA = 0x01;
  cpu.m_byP = FLAG_UNUSED | FLAG_C;
  Code(0x0200, {0x6A});
  cpu.Step();
  EXPECT_EQ(cpu.m_byA, 0x80);
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_N | FLAG_C);
}

// --- B and bit 5 live only on the stack -------------------------------------------------

TEST_F(Cpu65c02Test, PhpPushesBreakAndBit5Set) {
  SetVector(0xFFFC, 0x0200);
  cpu.Reset();
  bus->m_mem[0x0200] = 0x08;  // PHP
  cpu.Step();
  EXPECT_EQ(bus->m_mem[0x01FF], 0x34);
  EXPECT_EQ(cpu.m_byP, 0x24);
}

TEST_F(Cpu65c02Test, PlpAndRtiIgnoreBreakAndBit5) {
  const std::pair<BYTE, BYTE> pulls[] = {{0x00, 0x20}, {0xFF, 0xEF}, {0x10, 0x20}};
  for (auto [pulled, p] : pulls) {
    cpu.m_byS = 0xFE;
    bus->m_mem[0x01FF] = pulled;
    Code(0x0200, {0x28});  // PLP
    cpu.Step();
    EXPECT_EQ(cpu.m_byP, p) << "PLP of " << int(pulled);

    cpu.m_byS = 0xFC;
    bus->Poke(0x01FD, {pulled, 0x00, 0x03});
    Code(0x0200, {0x40});  // RTI
    cpu.Step();
    EXPECT_EQ(cpu.m_byP, p) << "RTI of " << int(pulled);
    EXPECT_EQ(cpu.GetPC(), 0x0300);
  }
}

TEST_F(Cpu65c02Test, BrkPushesBreakSetAndClearsDecimal) {
  SetVector(0xFFFE, 0x4000);
  cpu.m_byP = FLAG_UNUSED | FLAG_D;
  cpu.m_byS = 0xFF;
  Code(0x1234, {0x00, 0xEA});
  bus->Record();
  EXPECT_EQ(cpu.Step(), 7);
  const std::vector<BusAccess> expect = {R(0x1234, 0x00), W(0x01FF, 0x12), W(0x01FE, 0x36),
                                         W(0x01FD, 0x38), R(0xFFFF, 0x40), R(0xFFFE, 0x00)};
  EXPECT_EQ(bus->Accesses(), expect);
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_I);
  EXPECT_EQ(cpu.m_byS, 0xFC);
  EXPECT_EQ(cpu.GetPC(), 0x4000);
}

TEST_F(Cpu65c02Test, InterruptEntryPushesBreakClearAndClearsDecimal) {
  SetVector(0xFFFE, 0x4000);
  cpu.m_byP = FLAG_UNUSED | FLAG_D | FLAG_C;
  cpu.m_byS = 0xF0;
  Code(0x1234, {0xEA});
  cpu.Irq();
  bus->Record();
  EXPECT_EQ(cpu.Step(), 7);
  const std::vector<BusAccess> expect = {W(0x01F0, 0x12), W(0x01EF, 0x34), W(0x01EE, 0x29), R(0xFFFF, 0x40),
                                         R(0xFFFE, 0x00)};
  EXPECT_EQ(bus->Accesses(), expect);
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_I | FLAG_C);
  EXPECT_EQ(cpu.m_byS, 0xED);
  EXPECT_EQ(cpu.GetPC(), 0x4000);
  EXPECT_EQ(cpu.GetSignals(), 0u);
}

TEST_F(Cpu65c02Test, AfterBrkACliLetsTheNextInterruptIn) {
  SetVector(0xFFFE, 0x4000);
  cpu.m_byP = FLAG_UNUSED;
  Code(0x0200, {0x00, 0x00});
  bus->Poke(0x4000, {0x58, 0xEA});  // handler: CLI, NOP
  cpu.Step();
  cpu.Step();
  cpu.Irq();
  EXPECT_EQ(cpu.Step(), 7);
  EXPECT_EQ(bus->m_mem[0x01FA] & FLAG_B, 0);  // the interrupt's P, pushed below the BRK's frame
}

// --- Undefined opcodes ---------------------------------------------------------------

TEST_F(Cpu65c02Test, UndefinedOpcodesTakeTheChipsLengthsAndCyclesAndTouchNothing) {
  struct Nop {
    BYTE opcode;
    int length;
    int cycles;
  };
  std::vector<Nop> nops = {{0x02, 2, 2}, {0x22, 2, 2}, {0x42, 2, 2}, {0x62, 2, 2}, {0x82, 2, 2},
                           {0xC2, 2, 2}, {0xE2, 2, 2}, {0x44, 2, 3}, {0x54, 2, 4}, {0xD4, 2, 4},
                           {0xF4, 2, 4}, {0x5C, 3, 8}, {0xDC, 3, 4}, {0xFC, 3, 4}};
  for (int row = 0; row < 16; ++row) {
    nops.push_back({static_cast<BYTE>(row << 4 | 0x03), 1, 1});
    if (row != 0x0C && row != 0x0D) nops.push_back({static_cast<BYTE>(row << 4 | 0x0B), 1, 1});
  }
  ASSERT_EQ(nops.size(), 44u);
  for (const Nop& nop : nops) {
    cpu.m_byA = 0x11, cpu.m_byX = 0x22, cpu.m_byY = 0x33, cpu.m_byS = 0xF0;
    cpu.m_byP = FLAG_UNUSED | FLAG_C | FLAG_V;
    Code(0x0200, {nop.opcode, 0xC0, 0xC0});
    bus->Record();
    EXPECT_EQ(cpu.Step(), nop.cycles) << std::hex << int(nop.opcode);
    EXPECT_EQ(cpu.GetPC(), 0x0200 + nop.length) << std::hex << int(nop.opcode);
    EXPECT_EQ(bus->Accesses(), std::vector<BusAccess>{R(0x0200, nop.opcode)}) << std::hex << int(nop.opcode);
    EXPECT_EQ(cpu.m_byA, 0x11);
    EXPECT_EQ(cpu.m_byX, 0x22);
    EXPECT_EQ(cpu.m_byY, 0x33);
    EXPECT_EQ(cpu.m_byS, 0xF0);
    EXPECT_EQ(cpu.m_byP, FLAG_UNUSED | FLAG_C | FLAG_V);
  }
}

// --- Bus access order ----------------------------------------------------------------

struct OrderCase {
  const char* name;
  WORD at;
  std::vector<BYTE> code;
  BYTE x, y, s;
  std::vector<std::pair<WORD, BYTE>> memory;
  std::vector<BusAccess> expect;
  WORD pcAfter;
};

TEST_F(Cpu65c02Test, AccessOrderOfEveryKindOfInstruction) {
  // clang-format off
  const OrderCase cases[] = {
      {"LDA #", 0x0200, {0xA9, 0x55}, 0, 0, 0xFF, {},
       {R(0x0200, 0xA9), R(0x0201, 0x55)}, 0x0202},
      {"LDA zp", 0x0200, {0xA5, 0x10}, 0, 0, 0xFF, {{0x0010, 0x77}},
       {R(0x0200, 0xA5), R(0x0201, 0x10), R(0x0010, 0x77)}, 0x0202},
      {"LDA zp,X wraps in page zero", 0x0200, {0xB5, 0xF0}, 0x20, 0, 0xFF, {{0x0010, 0x77}},
       {R(0x0200, 0xB5), R(0x0201, 0xF0), R(0x0010, 0x77)}, 0x0202},
      {"LDA abs,X across a page: no dummy read", 0x0200, {0xBD, 0xF0, 0x12}, 0x10, 0, 0xFF, {{0x1300, 0x66}},
       {R(0x0200, 0xBD), R(0x0202, 0x12), R(0x0201, 0xF0), R(0x1300, 0x66)}, 0x0203},
      {"LDA (zp,X)", 0x0200, {0xA1, 0x20}, 0x04, 0, 0xFF, {{0x0024, 0x00}, {0x0025, 0x30}, {0x3000, 0x5A}},
       {R(0x0200, 0xA1), R(0x0201, 0x20), R(0x0025, 0x30), R(0x0024, 0x00), R(0x3000, 0x5A)}, 0x0202},
      {"LDA (zp,X) pointer at $FF wraps", 0x0200, {0xA1, 0xF0}, 0x0F, 0, 0xFF,
       {{0x00FF, 0x00}, {0x0000, 0x30}, {0x0100, 0x99}, {0x3000, 0x5A}},
       {R(0x0200, 0xA1), R(0x0201, 0xF0), R(0x0000, 0x30), R(0x00FF, 0x00), R(0x3000, 0x5A)}, 0x0202},
      {"LDA (zp),Y pointer at $FF wraps", 0x0200, {0xB1, 0xFF}, 0, 0x01, 0xFF,
       {{0x00FF, 0x00}, {0x0000, 0x30}, {0x0100, 0x99}, {0x3001, 0x5A}},
       {R(0x0200, 0xB1), R(0x0201, 0xFF), R(0x0000, 0x30), R(0x00FF, 0x00), R(0x3001, 0x5A)}, 0x0202},
      {"LDA (zp)", 0x0200, {0xB2, 0x40}, 0, 0, 0xFF, {{0x0040, 0x00}, {0x0041, 0x30}, {0x3000, 0x5A}},
       {R(0x0200, 0xB2), R(0x0201, 0x40), R(0x0041, 0x30), R(0x0040, 0x00), R(0x3000, 0x5A)}, 0x0202},
      {"STA abs,Y: the target is never read", 0x0200, {0x99, 0x00, 0x30}, 0, 0x05, 0xFF, {},
       {R(0x0200, 0x99), R(0x0202, 0x30), R(0x0201, 0x00), W(0x3005, 0xA5)}, 0x0203},
      {"STZ abs,X", 0x0200, {0x9E, 0xFF, 0x30}, 0x01, 0, 0xFF, {{0x3100, 0x12}},
       {R(0x0200, 0x9E), R(0x0202, 0x30), R(0x0201, 0xFF), W(0x3100, 0x00)}, 0x0203},
      {"INC abs reads and writes once", 0x0200, {0xEE, 0x30, 0xC0}, 0, 0, 0xFF, {{0xC030, 0x07}},
       {R(0x0200, 0xEE), R(0x0202, 0xC0), R(0x0201, 0x30), R(0xC030, 0x07), W(0xC030, 0x08)}, 0x0203},
      {"ASL zp,X", 0x0200, {0x16, 0x80}, 0x90, 0, 0xFF, {{0x0010, 0x41}},
       {R(0x0200, 0x16), R(0x0201, 0x80), R(0x0010, 0x41), W(0x0010, 0x82)}, 0x0202},
      {"SMB7 zp", 0x0200, {0xF7, 0x10}, 0, 0, 0xFF, {{0x0010, 0x01}},
       {R(0x0200, 0xF7), R(0x0201, 0x10), R(0x0010, 0x01), W(0x0010, 0x81)}, 0x0202},
      {"BBR0 taken", 0x0200, {0x0F, 0x10, 0x05}, 0, 0, 0xFF, {{0x0010, 0xFE}},
       {R(0x0200, 0x0F), R(0x0201, 0x10), R(0x0010, 0xFE), R(0x0202, 0x05)}, 0x0208},
      {"BNE taken backwards", 0x0200, {0xD0, 0xFE}, 0, 0, 0xFF, {},
       {R(0x0200, 0xD0), R(0x0201, 0xFE)}, 0x0200},
      {"PHA", 0x0200, {0x48}, 0, 0, 0xFF, {},
       {R(0x0200, 0x48), W(0x01FF, 0xA5)}, 0x0201},
      {"PLA", 0x0200, {0x68}, 0, 0, 0xFE, {{0x01FF, 0x99}},
       {R(0x0200, 0x68), R(0x01FF, 0x99)}, 0x0201},
      {"JSR reads its operand before the pushes", 0x1234, {0x20, 0x78, 0x56}, 0, 0, 0xFF, {},
       {R(0x1234, 0x20), R(0x1236, 0x56), R(0x1235, 0x78), W(0x01FF, 0x12), W(0x01FE, 0x36)}, 0x5678},
      {"RTS", 0x5678, {0x60}, 0, 0, 0xFD, {{0x01FE, 0x36}, {0x01FF, 0x12}},
       {R(0x5678, 0x60), R(0x01FE, 0x36), R(0x01FF, 0x12)}, 0x1237},
      {"RTI", 0x0200, {0x40}, 0, 0, 0xFC, {{0x01FD, 0x00}, {0x01FE, 0x78}, {0x01FF, 0x56}},
       {R(0x0200, 0x40), R(0x01FD, 0x00), R(0x01FE, 0x78), R(0x01FF, 0x56)}, 0x5678},
      {"JMP abs", 0x0200, {0x4C, 0x00, 0x30}, 0, 0, 0xFF, {},
       {R(0x0200, 0x4C), R(0x0202, 0x30), R(0x0201, 0x00)}, 0x3000},
      {"JMP (abs) carries into the pointer's high byte", 0x0200, {0x6C, 0xFF, 0x12}, 0, 0, 0xFF,
       {{0x12FF, 0x00}, {0x1300, 0x40}, {0x1200, 0x50}},
       {R(0x0200, 0x6C), R(0x0202, 0x12), R(0x0201, 0xFF), R(0x1300, 0x40), R(0x12FF, 0x00)}, 0x4000},
      {"JMP (abs,X)", 0x0200, {0x7C, 0x00, 0x12}, 0x02, 0, 0xFF, {{0x1202, 0x00}, {0x1203, 0x40}},
       {R(0x0200, 0x7C), R(0x0202, 0x12), R(0x0201, 0x00), R(0x1203, 0x40), R(0x1202, 0x00)}, 0x4000},
  };
  // clang-format on
  for (const OrderCase& c : cases) {
    auto b = std::make_unique<CFlatBus>();
    C65c02 p(b.get());
    p.Initialize();
    p.m_byA = 0xA5, p.m_byX = c.x, p.m_byY = c.y, p.m_byS = c.s;
    for (std::size_t i = 0; i < c.code.size(); ++i) b->m_mem[c.at + i] = c.code[i];
    for (auto [addr, value] : c.memory) b->m_mem[addr] = value;
    p.m_wPC = c.at;
    b->Record();
    p.Step();
    EXPECT_EQ(b->Accesses(), c.expect) << c.name;
    EXPECT_EQ(p.GetPC(), c.pcAfter) << c.name;
  }
}

// A bus that notes the processor's PC at every access, as the disk drive reads it.
class CPcProbeBus final : public CIou {
 public:
  BYTE ReadByte(WORD addr) override {
    m_pcs.push_back(m_pCpu->GetPC());
    return m_mem[addr];
  }
  void WriteByte(WORD addr, BYTE value) override {
    m_pcs.push_back(m_pCpu->GetPC());
    m_mem[addr] = value;
  }
  BYTE PeekCode(WORD addr) override { return m_mem[addr]; }

  const C65c02* m_pCpu = nullptr;
  std::vector<WORD> m_pcs;
  BYTE m_mem[0x10000] = {};
};

TEST(Cpu65c02PcTest, PcPointsPastEachOperandWhileItIsRead) {
  auto bus = std::make_unique<CPcProbeBus>();
  C65c02 cpu(bus.get());
  bus->m_pCpu = &cpu;
  cpu.Initialize();
  const BYTE code[] = {0xAD, 0x00, 0x30,   // $1000 LDA $3000
                       0x0F, 0x10, 0x00,   // $1003 BBR0 $10, +0
                       0x8D, 0x00, 0x30};  // $1006 STA $3000
  for (std::size_t i = 0; i < sizeof code; ++i) bus->m_mem[0x1000 + i] = code[i];
  cpu.m_wPC = 0x1000;
  for (int i = 0; i < 3; ++i) cpu.Step();
  // opcode fetch at the opcode; each operand read and the data access after moving past it;
  // BBR reads its zero-page byte while PC points at its branch offset.
  const std::vector<WORD> expect = {0x1000, 0x1003, 0x1003, 0x1003,   // LDA abs
                                    0x1003, 0x1005, 0x1005, 0x1006,   // BBR0
                                    0x1006, 0x1009, 0x1009, 0x1009};  // STA abs
  EXPECT_EQ(bus->m_pcs, expect);
}

// Any class with ReadByte and WriteByte can be the bus, with no CIou behind it.
struct CPlainBus {
  BYTE ReadByte(WORD addr) { return mem[addr]; }
  void WriteByte(WORD addr, BYTE value) { mem[addr] = value; }
  BYTE mem[0x10000] = {};
};

TEST(Cpu65c02PlainBusTest, RunsOnABusWithoutVirtualCalls) {
  auto bus = std::make_unique<CPlainBus>();
  C65c02T<CPlainBus> cpu(bus.get());
  cpu.Initialize();
  const BYTE code[] = {0xA9, 0x42, 0x8D, 0x00, 0x30, 0xEE, 0x00, 0x30};  // LDA #$42, STA $3000, INC $3000
  for (std::size_t i = 0; i < sizeof code; ++i) bus->mem[0x0200 + i] = code[i];
  cpu.m_wPC = 0x0200;
  EXPECT_EQ(cpu.Step() + cpu.Step() + cpu.Step(), 2 + 4 + 6);
  EXPECT_EQ(bus->mem[0x3000], 0x43);
}

TEST_F(Cpu65c02Test, StackWrapsWithinPageOne) {
  cpu.m_byS = 0x00;
  cpu.m_byA = 0x5A;
  Code(0x0200, {0x48});  // PHA
  cpu.Step();
  EXPECT_EQ(bus->m_mem[0x0100], 0x5A);
  EXPECT_EQ(cpu.m_byS, 0xFF);

  Code(0x0200, {0x68});  // PLA
  bus->Record();
  cpu.Step();
  EXPECT_EQ(bus->Accesses().back(), R(0x0100, 0x5A));
  EXPECT_EQ(cpu.m_byS, 0x00);
}

// --- Interrupts, WAI, STP, reset ----------------------------------------------------------

TEST_F(Cpu65c02Test, IrqWhileIIsSetIsDroppedNotKept) {
  SetVector(0xFFFE, 0x4000);
  cpu.m_byP = FLAG_UNUSED | FLAG_I;
  Code(0x0200, {0xEA, 0x58, 0xEA, 0xEA});  // NOP, CLI, NOP, NOP
  cpu.Irq();
  EXPECT_EQ(cpu.Step(), 2);
  EXPECT_EQ(cpu.GetPC(), 0x0201);
  EXPECT_EQ(cpu.GetSignals() & CPU_IRQ, 0u);
  cpu.Step();  // CLI
  EXPECT_EQ(cpu.Step(), 2);
  EXPECT_EQ(cpu.GetPC(), 0x0203);
  // Raised again by its source, it is served.
  cpu.Irq();
  EXPECT_EQ(cpu.Step(), 7);
  EXPECT_EQ(cpu.GetPC(), 0x4000);
}

TEST_F(Cpu65c02Test, WaiIdlesUntilIrq) {
  SetVector(0xFFFE, 0x4000);
  cpu.m_byP = FLAG_UNUSED | FLAG_I;
  Code(0x0200, {0xCB, 0xEA, 0x58, 0xCB, 0xEA});  // WAI, NOP, CLI, WAI, NOP
  EXPECT_EQ(cpu.Step(), 3);
  bus->Record();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cpu.Step(), 3);
  EXPECT_TRUE(bus->Accesses().empty());
  EXPECT_EQ(cpu.GetPC(), 0x0201);

  // With I set the request only ends the wait: the next instruction runs.
  cpu.Irq();
  EXPECT_EQ(cpu.Step(), 2);
  EXPECT_EQ(cpu.GetPC(), 0x0202);

  // With I clear it is taken, returning to the instruction after WAI.
  cpu.Step();  // CLI
  cpu.Step();  // WAI
  EXPECT_EQ(cpu.Step(), 3);
  cpu.m_byS = 0xFF;
  cpu.Irq();
  EXPECT_EQ(cpu.Step(), 7);
  EXPECT_EQ(cpu.GetPC(), 0x4000);
  EXPECT_EQ(bus->m_mem[0x01FF], 0x02);
  EXPECT_EQ(bus->m_mem[0x01FE], 0x04);
  EXPECT_EQ(cpu.GetSignals(), 0u);
}

TEST_F(Cpu65c02Test, StpIdlesUntilResetAndTakesNoInterrupt) {
  SetVector(0xFFFE, 0x4000);
  SetVector(0xFFFC, 0x0300);
  cpu.m_byP = FLAG_UNUSED;
  Code(0x0200, {0xDB, 0xEA});
  EXPECT_EQ(cpu.Step(), 3);
  cpu.Irq();
  bus->Record();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cpu.Step(), 3);
  EXPECT_TRUE(bus->Accesses().empty());
  EXPECT_EQ(cpu.GetPC(), 0x0201);

  cpu.Reset();
  bus->m_mem[0x0300] = 0xEA;
  EXPECT_EQ(cpu.Step(), 2);
  EXPECT_EQ(cpu.GetPC(), 0x0301);
}

TEST_F(Cpu65c02Test, ResetLoadsTheVectorReadsTheLanguageCardSwitchAndClearsRequests) {
  bus->Poke(0xFFFC, {0x62, 0xFA});
  cpu.m_byA = cpu.m_byX = cpu.m_byY = 0x55;
  cpu.m_byS = 0x10;
  cpu.m_byP = 0xCF;
  cpu.Stop();
  cpu.Wait();
  cpu.Irq();
  cpu.Nmi();
  bus->Record();
  cpu.Reset();
  const std::vector<BusAccess> expect = {R(0xFFFD, 0xFA), R(0xFFFC, 0x62), R(0xC081, 0x00)};
  EXPECT_EQ(bus->Accesses(), expect);
  EXPECT_EQ(cpu.GetPC(), 0xFA62);
  EXPECT_EQ(cpu.m_byP, 0x24);
  EXPECT_EQ(cpu.m_byS, 0xFF);
  EXPECT_EQ(cpu.m_byA, 0);
  EXPECT_EQ(cpu.m_byX, 0);
  EXPECT_EQ(cpu.m_byY, 0);
  EXPECT_EQ(cpu.GetSignals(), 0u);
}

TEST_F(Cpu65c02Test, InitializeTouchesNoMemory) {
  bus->Record();
  cpu.m_wPC = 0x1234;
  cpu.Initialize();
  EXPECT_TRUE(bus->Accesses().empty());
  EXPECT_EQ(cpu.GetPC(), 0);
  EXPECT_EQ(cpu.m_byP, 0x24);
  EXPECT_EQ(cpu.m_byS, 0xFF);
}

// --- Saved state -----------------------------------------------------------------------

TEST_F(Cpu65c02Test, SavedStateIs27BytesInFieldOrder) {
  cpu.m_byX = 0x11, cpu.m_byY = 0x22, cpu.m_byA = 0x33, cpu.m_byP = 0xE5, cpu.m_byS = 0x44;
  cpu.m_wPC = 0xBEEF;
  cpu.Wait();
  // clang-format off
  const std::vector<BYTE> expect = {
      0x10, 0, 0, 0,       // request bits: CPU_WAIT
      0, 0, 0, 0,          // reserved
      0, 0, 0, 0,          // reserved
      0, 0, 0, 0,          // pending requests
      0x11, 0x22, 0x33,    // X, Y, A
      0xE5, 0x44,          // P, S
      0xEF, 0xBE,          // PC
      0, 0, 0, 0};         // reserved word
  // clang-format on
  EXPECT_EQ(Save(cpu), expect);
}

TEST_F(Cpu65c02Test, SaveLoadRoundTripThenBothRunAlike) {
  // A small loop that keeps memory and every register moving.
  Code(0x0200, {0xE8, 0xC8, 0x8A, 0x65, 0x10, 0x85, 0x10, 0x48, 0x68, 0x80, 0xF5});
  SetVector(0xFFFE, 0x0200);
  cpu.m_byP = FLAG_UNUSED | FLAG_C | FLAG_D;
  for (int i = 0; i < 37; ++i) cpu.Step();
  cpu.Wait();
  const std::vector<BYTE> saved = Save(cpu);

  auto bus2 = std::make_unique<CFlatBus>(*bus);
  C65c02 copy(bus2.get());
  Load(copy, saved);
  EXPECT_EQ(Save(copy), saved);
  EXPECT_EQ(copy.GetSignals(), DWORD{CPU_WAIT});
  EXPECT_EQ(copy.Step(), 3);  // waiting again

  cpu.Irq();
  copy.Irq();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(cpu.Step(), copy.Step()) << "step " << i;
  EXPECT_EQ(Save(cpu), Save(copy));
  EXPECT_EQ(bus->m_mem, bus2->m_mem);
}

TEST_F(Cpu65c02Test, LoadedStatusHasBreakClearAndBit5Set) {
  std::vector<BYTE> bytes(27, 0);
  bytes[19] = 0x10;  // P with B set and bit 5 clear
  Load(cpu, bytes);
  EXPECT_EQ(cpu.m_byP, FLAG_UNUSED);
  // And B cannot hold off an interrupt.
  SetVector(0xFFFE, 0x4000);
  cpu.Irq();
  EXPECT_EQ(cpu.Step(), 7);
}

// A damaged count would raise a request at every CLI, PLP and RTI for ever.
TEST_F(Cpu65c02Test, LoadedPendingCountIsRangeChecked) {
  for (DWORD n : {0u, 14u}) {
    std::vector<BYTE> bytes(27, 0);
    std::memcpy(&bytes[12], &n, 4);
    Load(cpu, bytes);
    EXPECT_EQ(cpu.GetPendingIrq(), static_cast<int>(n));
  }
  for (DWORD n : {15u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::vector<BYTE> bytes(27, 0);
    std::memcpy(&bytes[12], &n, 4);
    EXPECT_THROW(Load(cpu, bytes), CArchiveException) << n;
  }
}

TEST_F(Cpu65c02Test, LoadedPendingRequestsAreRaisedByCliPlpAndRti) {
  std::vector<BYTE> bytes(27, 0);
  bytes[12] = 2;     // two pending requests
  bytes[19] = 0x24;  // P: I set
  bytes[20] = 0xFF;  // S
  Load(cpu, bytes);
  EXPECT_EQ(cpu.GetPendingIrq(), 2);
  SetVector(0xFFFE, 0x4000);
  Code(0x0200, {0x58});       // CLI
  bus->Poke(0x4000, {0x40});  // RTI back, with I clear again
  EXPECT_EQ(cpu.Step(), 2);   // CLI raises the first
  EXPECT_EQ(cpu.GetPendingIrq(), 1);
  EXPECT_EQ(cpu.Step(), 7);
  EXPECT_EQ(cpu.Step(), 6);  // RTI raises the second
  EXPECT_EQ(cpu.GetPendingIrq(), 0);
  EXPECT_EQ(cpu.Step(), 7);
  EXPECT_EQ(cpu.Step(), 6);  // nothing left to raise
  EXPECT_EQ(cpu.GetSignals(), 0u);
}

TEST_F(Cpu65c02Test, ShortSavedStateFailsInTheArchive) {
  EXPECT_THROW(Load(cpu, std::vector<BYTE>(26, 0)), CArchiveException);
}

}  // namespace
