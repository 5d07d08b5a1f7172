#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Cpu65c02.h"
#include "core/FlatBus.h"
#include "dialogs/Disassembler.h"

namespace {

struct Case {
  WORD addr;
  BYTE b0, b1, b2;
  const char* code;
  const char* op;
};

// One case per addressing mode at least, and the wraps.
const Case kCases[] = {
    {0x0300, 0xEA, 0x11, 0x22, "$0300: EA", "NOP"},                   // 0 implied
    {0x0300, 0x0A, 0x00, 0x00, "$0300: 0A", "ASL"},                   // 0 accumulator
    {0x0300, 0x1A, 0x00, 0x00, "$0300: 1A", "INA"},                   //
    {0x0300, 0x3A, 0x00, 0x00, "$0300: 3A", "DEC"},                   //
    {0x0300, 0x00, 0x00, 0x00, "$0300: 00", "BRK"},                   // one byte
    {0x0300, 0xCB, 0x00, 0x00, "$0300: CB", "WAI"},                   //
    {0x0300, 0xDB, 0x00, 0x00, "$0300: DB", "STP"},                   //
    {0x0300, 0x03, 0x00, 0x00, "$0300: 03", "???"},                   // undefined
    {0x0300, 0x02, 0x44, 0x00, "$0300: 02 44", "??? #$44"},           //   of two bytes
    {0x0300, 0xDC, 0x34, 0x12, "$0300: DC 34 12", "??? $1234"},       //   of three
    {0x0300, 0x89, 0x0F, 0x00, "$0300: 89 0F", "BIT #$0F"},           // 1 immediate
    {0x0300, 0xD0, 0xFE, 0x00, "$0300: D0 FE", "BNE $0300"},          // 2 relative, back
    {0x0300, 0x80, 0x7F, 0x00, "$0300: 80 7F", "BRA $0381"},          //   forward
    {0xFFF0, 0xF0, 0x20, 0x00, "$FFF0: F0 20", "BEQ $0012"},          //   wraps
    {0x0300, 0xA5, 0x42, 0x00, "$0300: A5 42", "LDA $42"},            // 3 zp
    {0x0300, 0xB5, 0x42, 0x00, "$0300: B5 42", "LDA $42,X"},          // 4 zp,X
    {0x0300, 0xB6, 0x42, 0x00, "$0300: B6 42", "LDX $42,Y"},          // 5 zp,Y
    {0x0300, 0xAD, 0x03, 0x0F, "$0300: AD 03 0F", "LDA $0F03"},       // 6 abs
    {0x0300, 0x9E, 0x00, 0x20, "$0300: 9E 00 20", "STZ $2000,X"},     // 7 abs,X
    {0x0300, 0xBE, 0x34, 0x12, "$0300: BE 34 12", "LDX $1234,Y"},     // 8 abs,Y
    {0x0300, 0xB2, 0x80, 0x00, "$0300: B2 80", "LDA ($80)"},          // 9 (zp)
    {0x0300, 0x6C, 0xFC, 0xFF, "$0300: 6C FC FF", "JMP ($FFFC)"},     // 10 (abs)
    {0x0300, 0xA1, 0x80, 0x00, "$0300: A1 80", "LDA ($80,X)"},        // 11 (zp,X)
    {0x0300, 0x91, 0x06, 0x00, "$0300: 91 06", "STA ($06),Y"},        // 12 (zp),Y
    {0x0300, 0x7C, 0x00, 0x10, "$0300: 7C 00 10", "JMP ($1000,X)"},   // 13 (abs,X)
    {0x0300, 0x0F, 0x12, 0xFD, "$0300: 0F 12 FD", "BBR0 $12 $0300"},  // 14 zp, rel
    {0x0300, 0xFF, 0x12, 0x05, "$0300: FF 12 05", "BBS7 $12 $0308"},  //
    {0xFFFE, 0x8F, 0x01, 0x10, "$FFFE: 8F 01 10", "BBS0 $01 $0011"},  //   wraps
};

TEST(DisassemblerTest, FormatsEveryAddressingMode) {
  for (const Case& c : kCases) {
    const CDisassembler::Line line = CDisassembler::Disassemble(c.addr, c.b0, c.b1, c.b2);
    EXPECT_EQ(std::string(line.strCode), c.code);
    EXPECT_EQ(std::string(line.strOperator), c.op);
  }
}

TEST(DisassemblerTest, TableLengthsFollowModesAndUndefinedOpcodesAreListed) {
  const std::set<int> undefined = {0x02, 0x03, 0x0B, 0x13, 0x1B, 0x22, 0x23, 0x2B, 0x33, 0x3B, 0x42,
                                   0x43, 0x44, 0x4B, 0x53, 0x54, 0x5B, 0x5C, 0x62, 0x63, 0x6B, 0x73,
                                   0x7B, 0x82, 0x83, 0x8B, 0x93, 0x9B, 0xA3, 0xAB, 0xB3, 0xBB, 0xC2,
                                   0xC3, 0xD3, 0xD4, 0xDC, 0xE2, 0xE3, 0xEB, 0xF3, 0xF4, 0xFB, 0xFC};
  const int kLength[15] = {1, 2, 2, 2, 2, 2, 3, 3, 3, 2, 3, 2, 2, 3, 3};
  for (int op = 0; op < 256; ++op) {
    const OpcodeEntry& e = g_opcodeTable[op];
    ASSERT_LE(e.byMode, 14) << op;
    EXPECT_EQ(e.byLength, kLength[e.byMode]) << op;
    EXPECT_EQ(std::string(e.pszMnemonic) == "???", undefined.count(op) == 1) << op;
  }
}

// The listing and Trace agree: every opcode's listed length is how far one step of the
// processor moves the program counter (branches not taken, BBR/BBS not taken, no jumps).
TEST(DisassemblerTest, ListedLengthIsWhatTheProcessorSteps) {
  for (int op = 0; op < 256; ++op) {
    const std::string m = g_opcodeTable[op].pszMnemonic;
    if (m == "BRK" || m == "JMP" || m == "JSR" || m == "RTS" || m == "RTI" || m == "BRA" || m == "WAI" ||
        m == "STP")
      continue;  // they go elsewhere, or stay
    CFlatBus bus;
    C65c02T<CFlatBus> cpu{&bus};
    // Flags that make every conditional branch fall through: BMI, BVS, BCS and BEQ need
    // theirs clear, BPL, BVC, BCC and BNE theirs set.
    cpu.m_byP = static_cast<BYTE>(FLAG_UNUSED | FLAG_I);
    const struct {
      int op;
      BYTE flag;
    } kTakenWhenClear[] = {{0x10, FLAG_N}, {0x50, FLAG_V}, {0x90, FLAG_C}, {0xD0, FLAG_Z}};
    for (const auto& t : kTakenWhenClear)
      if (op == t.op) cpu.m_byP = static_cast<BYTE>(cpu.m_byP | t.flag);
    // BBR and BBS test the byte at $12: all bits set for BBR ($0F-$7F), clear for BBS.
    bus.Poke(0x12, {static_cast<BYTE>((op & 0x80) ? 0x00 : 0xFF)});
    bus.Poke(0x0300, {static_cast<BYTE>(op), 0x12, 0x40});
    cpu.m_wPC = 0x0300;
    cpu.Step();
    EXPECT_EQ(cpu.GetPC() - 0x0300, CDisassembler::GetLength(static_cast<BYTE>(op)))
        << std::hex << op << " " << m;
  }
}

TEST(DisassemblerTest, BitInstructionsFollowTheColumns) {
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(std::string(g_opcodeTable[0x07 + n * 16].pszMnemonic), "RMB" + std::to_string(n));
    EXPECT_EQ(std::string(g_opcodeTable[0x87 + n * 16].pszMnemonic), "SMB" + std::to_string(n));
    EXPECT_EQ(std::string(g_opcodeTable[0x0F + n * 16].pszMnemonic), "BBR" + std::to_string(n));
    EXPECT_EQ(std::string(g_opcodeTable[0x8F + n * 16].pszMnemonic), "BBS" + std::to_string(n));
    EXPECT_EQ(g_opcodeTable[0x07 + n * 16].byMode, AM_ZP);
    EXPECT_EQ(g_opcodeTable[0x8F + n * 16].byMode, AM_ZP_RELATIVE);
  }
}

TEST(DisassemblerTest, ReadsThroughPeekAndWrapsAtTheTopOfMemory) {
  CFlatBus bus;
  bus.Poke(0xFFFF, {0xAD});
  bus.Poke(0x0000, {0x34, 0x12});
  bus.Record();
  const CDisassembler::Line line = CDisassembler::Disassemble(bus, 0xFFFF);
  EXPECT_EQ(std::string(line.strCode), "$FFFF: AD 34 12");
  EXPECT_EQ(std::string(line.strOperator), "LDA $1234");
  EXPECT_TRUE(bus.Accesses().empty());  // no bus read: soft switches stay as they are
}

}  // namespace
