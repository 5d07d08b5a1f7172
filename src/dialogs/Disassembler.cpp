#include "dialogs/Disassembler.h"

#include "base/Iou.h"

namespace {

constexpr BYTE LengthOf(BYTE mode) {
  switch (mode) {
    case AM_IMPLIED:
      return 1;
    case AM_ABS:
    case AM_ABS_X:
    case AM_ABS_Y:
    case AM_ABS_IND:
    case AM_ABS_X_IND:
    case AM_ZP_RELATIVE:
      return 3;
    default:
      return 2;
  }
}

constexpr OpcodeEntry Op(const char* pszMnemonic, BYTE mode) { return {pszMnemonic, mode, LengthOf(mode)}; }
// An opcode the 65C02 leaves undefined: a no-operation whose operand bytes (their number
// the W65C02S's) are listed as those of the addressing mode it uses.
constexpr OpcodeEntry Undefined(BYTE mode = AM_IMPLIED) { return Op("???", mode); }

}  // namespace

// clang-format off
const OpcodeEntry g_opcodeTable[256] = {
  // $00
  Op("BRK", AM_IMPLIED), Op("ORA", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Op("TSB", AM_ZP), Op("ORA", AM_ZP), Op("ASL", AM_ZP), Op("RMB0", AM_ZP),
  Op("PHP", AM_IMPLIED), Op("ORA", AM_IMMEDIATE), Op("ASL", AM_IMPLIED), Undefined(),
  Op("TSB", AM_ABS), Op("ORA", AM_ABS), Op("ASL", AM_ABS), Op("BBR0", AM_ZP_RELATIVE),
  // $10
  Op("BPL", AM_RELATIVE), Op("ORA", AM_ZP_IND_Y), Op("ORA", AM_ZP_IND), Undefined(),
  Op("TRB", AM_ZP), Op("ORA", AM_ZP_X), Op("ASL", AM_ZP_X), Op("RMB1", AM_ZP),
  Op("CLC", AM_IMPLIED), Op("ORA", AM_ABS_Y), Op("INA", AM_IMPLIED), Undefined(),
  Op("TRB", AM_ABS), Op("ORA", AM_ABS_X), Op("ASL", AM_ABS_X), Op("BBR1", AM_ZP_RELATIVE),
  // $20
  Op("JSR", AM_ABS), Op("AND", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Op("BIT", AM_ZP), Op("AND", AM_ZP), Op("ROL", AM_ZP), Op("RMB2", AM_ZP),
  Op("PLP", AM_IMPLIED), Op("AND", AM_IMMEDIATE), Op("ROL", AM_IMPLIED), Undefined(),
  Op("BIT", AM_ABS), Op("AND", AM_ABS), Op("ROL", AM_ABS), Op("BBR2", AM_ZP_RELATIVE),
  // $30
  Op("BMI", AM_RELATIVE), Op("AND", AM_ZP_IND_Y), Op("AND", AM_ZP_IND), Undefined(),
  Op("BIT", AM_ZP_X), Op("AND", AM_ZP_X), Op("ROL", AM_ZP_X), Op("RMB3", AM_ZP),
  Op("SEC", AM_IMPLIED), Op("AND", AM_ABS_Y), Op("DEC", AM_IMPLIED), Undefined(),
  Op("BIT", AM_ABS_X), Op("AND", AM_ABS_X), Op("ROL", AM_ABS_X), Op("BBR3", AM_ZP_RELATIVE),
  // $40
  Op("RTI", AM_IMPLIED), Op("EOR", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Undefined(AM_ZP), Op("EOR", AM_ZP), Op("LSR", AM_ZP), Op("RMB4", AM_ZP),
  Op("PHA", AM_IMPLIED), Op("EOR", AM_IMMEDIATE), Op("LSR", AM_IMPLIED), Undefined(),
  Op("JMP", AM_ABS), Op("EOR", AM_ABS), Op("LSR", AM_ABS), Op("BBR4", AM_ZP_RELATIVE),
  // $50
  Op("BVC", AM_RELATIVE), Op("EOR", AM_ZP_IND_Y), Op("EOR", AM_ZP_IND), Undefined(),
  Undefined(AM_ZP_X), Op("EOR", AM_ZP_X), Op("LSR", AM_ZP_X), Op("RMB5", AM_ZP),
  Op("CLI", AM_IMPLIED), Op("EOR", AM_ABS_Y), Op("PHY", AM_IMPLIED), Undefined(),
  Undefined(AM_ABS), Op("EOR", AM_ABS_X), Op("LSR", AM_ABS_X), Op("BBR5", AM_ZP_RELATIVE),
  // $60
  Op("RTS", AM_IMPLIED), Op("ADC", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Op("STZ", AM_ZP), Op("ADC", AM_ZP), Op("ROR", AM_ZP), Op("RMB6", AM_ZP),
  Op("PLA", AM_IMPLIED), Op("ADC", AM_IMMEDIATE), Op("ROR", AM_IMPLIED), Undefined(),
  Op("JMP", AM_ABS_IND), Op("ADC", AM_ABS), Op("ROR", AM_ABS), Op("BBR6", AM_ZP_RELATIVE),
  // $70
  Op("BVS", AM_RELATIVE), Op("ADC", AM_ZP_IND_Y), Op("ADC", AM_ZP_IND), Undefined(),
  Op("STZ", AM_ZP_X), Op("ADC", AM_ZP_X), Op("ROR", AM_ZP_X), Op("RMB7", AM_ZP),
  Op("SEI", AM_IMPLIED), Op("ADC", AM_ABS_Y), Op("PLY", AM_IMPLIED), Undefined(),
  Op("JMP", AM_ABS_X_IND), Op("ADC", AM_ABS_X), Op("ROR", AM_ABS_X), Op("BBR7", AM_ZP_RELATIVE),
  // $80
  Op("BRA", AM_RELATIVE), Op("STA", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Op("STY", AM_ZP), Op("STA", AM_ZP), Op("STX", AM_ZP), Op("SMB0", AM_ZP),
  Op("DEY", AM_IMPLIED), Op("BIT", AM_IMMEDIATE), Op("TXA", AM_IMPLIED), Undefined(),
  Op("STY", AM_ABS), Op("STA", AM_ABS), Op("STX", AM_ABS), Op("BBS0", AM_ZP_RELATIVE),
  // $90
  Op("BCC", AM_RELATIVE), Op("STA", AM_ZP_IND_Y), Op("STA", AM_ZP_IND), Undefined(),
  Op("STY", AM_ZP_X), Op("STA", AM_ZP_X), Op("STX", AM_ZP_Y), Op("SMB1", AM_ZP),
  Op("TYA", AM_IMPLIED), Op("STA", AM_ABS_Y), Op("TXS", AM_IMPLIED), Undefined(),
  Op("STZ", AM_ABS), Op("STA", AM_ABS_X), Op("STZ", AM_ABS_X), Op("BBS1", AM_ZP_RELATIVE),
  // $A0
  Op("LDY", AM_IMMEDIATE), Op("LDA", AM_ZP_X_IND), Op("LDX", AM_IMMEDIATE), Undefined(),
  Op("LDY", AM_ZP), Op("LDA", AM_ZP), Op("LDX", AM_ZP), Op("SMB2", AM_ZP),
  Op("TAY", AM_IMPLIED), Op("LDA", AM_IMMEDIATE), Op("TAX", AM_IMPLIED), Undefined(),
  Op("LDY", AM_ABS), Op("LDA", AM_ABS), Op("LDX", AM_ABS), Op("BBS2", AM_ZP_RELATIVE),
  // $B0
  Op("BCS", AM_RELATIVE), Op("LDA", AM_ZP_IND_Y), Op("LDA", AM_ZP_IND), Undefined(),
  Op("LDY", AM_ZP_X), Op("LDA", AM_ZP_X), Op("LDX", AM_ZP_Y), Op("SMB3", AM_ZP),
  Op("CLV", AM_IMPLIED), Op("LDA", AM_ABS_Y), Op("TSX", AM_IMPLIED), Undefined(),
  Op("LDY", AM_ABS_X), Op("LDA", AM_ABS_X), Op("LDX", AM_ABS_Y), Op("BBS3", AM_ZP_RELATIVE),
  // $C0
  Op("CPY", AM_IMMEDIATE), Op("CMP", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Op("CPY", AM_ZP), Op("CMP", AM_ZP), Op("DEC", AM_ZP), Op("SMB4", AM_ZP),
  Op("INY", AM_IMPLIED), Op("CMP", AM_IMMEDIATE), Op("DEX", AM_IMPLIED), Op("WAI", AM_IMPLIED),
  Op("CPY", AM_ABS), Op("CMP", AM_ABS), Op("DEC", AM_ABS), Op("BBS4", AM_ZP_RELATIVE),
  // $D0
  Op("BNE", AM_RELATIVE), Op("CMP", AM_ZP_IND_Y), Op("CMP", AM_ZP_IND), Undefined(),
  Undefined(AM_ZP_X), Op("CMP", AM_ZP_X), Op("DEC", AM_ZP_X), Op("SMB5", AM_ZP),
  Op("CLD", AM_IMPLIED), Op("CMP", AM_ABS_Y), Op("PHX", AM_IMPLIED), Op("STP", AM_IMPLIED),
  Undefined(AM_ABS), Op("CMP", AM_ABS_X), Op("DEC", AM_ABS_X), Op("BBS5", AM_ZP_RELATIVE),
  // $E0
  Op("CPX", AM_IMMEDIATE), Op("SBC", AM_ZP_X_IND), Undefined(AM_IMMEDIATE), Undefined(),
  Op("CPX", AM_ZP), Op("SBC", AM_ZP), Op("INC", AM_ZP), Op("SMB6", AM_ZP),
  Op("INX", AM_IMPLIED), Op("SBC", AM_IMMEDIATE), Op("NOP", AM_IMPLIED), Undefined(),
  Op("CPX", AM_ABS), Op("SBC", AM_ABS), Op("INC", AM_ABS), Op("BBS6", AM_ZP_RELATIVE),
  // $F0
  Op("BEQ", AM_RELATIVE), Op("SBC", AM_ZP_IND_Y), Op("SBC", AM_ZP_IND), Undefined(),
  Undefined(AM_ZP_X), Op("SBC", AM_ZP_X), Op("INC", AM_ZP_X), Op("SMB7", AM_ZP),
  Op("SED", AM_IMPLIED), Op("SBC", AM_ABS_Y), Op("PLX", AM_IMPLIED), Undefined(),
  Undefined(AM_ABS), Op("SBC", AM_ABS_X), Op("INC", AM_ABS_X), Op("BBS7", AM_ZP_RELATIVE),
};
// clang-format on

CDisassembler::Line CDisassembler::Disassemble(WORD wAddr, BYTE b0, BYTE b1, BYTE b2) {
  const OpcodeEntry& op = g_opcodeTable[b0];
  const char* m = op.pszMnemonic;
  const BYTE mode = op.byMode <= AM_ZP_RELATIVE ? op.byMode : static_cast<BYTE>(AM_IMPLIED);
  const auto target = [wAddr](int nNext, BYTE offset) {
    return static_cast<WORD>(wAddr + nNext + static_cast<signed char>(offset));
  };
  Line line;
  switch (mode) {
    case AM_IMMEDIATE:
      line.strOperator.Format("%s #$%02X", m, b1);
      break;
    case AM_RELATIVE:
      line.strOperator.Format("%s $%04X", m, target(2, b1));
      break;
    case AM_ZP:
      line.strOperator.Format("%s $%02X", m, b1);
      break;
    case AM_ZP_X:
      line.strOperator.Format("%s $%02X,X", m, b1);
      break;
    case AM_ZP_Y:
      line.strOperator.Format("%s $%02X,Y", m, b1);
      break;
    case AM_ABS:
      line.strOperator.Format("%s $%02X%02X", m, b2, b1);
      break;
    case AM_ABS_X:
      line.strOperator.Format("%s $%02X%02X,X", m, b2, b1);
      break;
    case AM_ABS_Y:
      line.strOperator.Format("%s $%02X%02X,Y", m, b2, b1);
      break;
    case AM_ZP_IND:
      line.strOperator.Format("%s ($%02X)", m, b1);
      break;
    case AM_ABS_IND:
      line.strOperator.Format("%s ($%02X%02X)", m, b2, b1);
      break;
    case AM_ZP_X_IND:
      line.strOperator.Format("%s ($%02X,X)", m, b1);
      break;
    case AM_ZP_IND_Y:
      line.strOperator.Format("%s ($%02X),Y", m, b1);
      break;
    case AM_ABS_X_IND:
      line.strOperator.Format("%s ($%02X%02X,X)", m, b2, b1);
      break;
    case AM_ZP_RELATIVE:
      line.strOperator.Format("%s $%02X $%04X", m, b1, target(3, b2));
      break;
    default:
      line.strOperator.Format("%s", m);
      break;
  }
  line.nLength = LengthOf(mode);
  CString strBytes;
  if (line.nLength == 1)
    strBytes.Format("%02X", b0);
  else if (line.nLength == 2)
    strBytes.Format("%02X %02X", b0, b1);
  else
    strBytes.Format("%02X %02X %02X", b0, b1, b2);
  line.strCode.Format("$%04X: %s", wAddr, strBytes.GetString());
  return line;
}

CDisassembler::Line CDisassembler::Disassemble(CIou& bus, WORD wAddr) {
  const BYTE b0 = bus.PeekCode(wAddr);
  const BYTE b1 = bus.PeekCode(static_cast<WORD>(wAddr + 1));
  const BYTE b2 = bus.PeekCode(static_cast<WORD>(wAddr + 2));
  return Disassemble(wAddr, b0, b1, b2);
}
