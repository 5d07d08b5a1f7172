// CDisassembler: turns 65C02 machine code into the debugger's listing lines.
//
// g_opcodeTable holds, for every opcode, its mnemonic, addressing mode and length (the
// W65C02S map with the bit instructions RMB, SMB, BBR, BBS and WAI, STP; increment and
// decrement of A are "INA" and "DEC"; the 44 undefined opcodes are "???", each of the
// length the processor gives it: one byte, except $x2 (two, shown as immediate), $44 (two,
// zero page), $54/$D4/$F4 (two, zero page,X) and $5C/$DC/$FC (three, absolute)).
//
//   mode  addressing                 operator text          length
//    0    implied/accumulator/stack  MNE                    1
//    1    immediate                  MNE #$nn               2
//    2    relative                   MNE $tttt              2
//    3    zero page                  MNE $nn                2
//    4/5  zero page,X / ,Y           MNE $nn,X              2
//    6    absolute                   MNE $nnnn              3
//    7/8  absolute,X / ,Y            MNE $nnnn,X            3
//    9    (zero page)                MNE ($nn)              2
//   10    (absolute)                 MNE ($nnnn)            3
//   11    (zero page,X)              MNE ($nn,X)            2
//   12    (zero page),Y              MNE ($nn),Y            2
//   13    (absolute,X)               MNE ($nnnn,X)          3
//   14    zero page and relative     MNE $nn $tttt          3   (BBR, BBS)
// Branch targets wrap within 16 bits. Code is read through the bus's side-effect-free
// PeekCode, so listing never touches a soft switch.
#pragma once

#include "platform/String.h"
#include "platform/types.h"

class CIou;

enum AddressingMode : BYTE {
  AM_IMPLIED = 0,
  AM_IMMEDIATE = 1,
  AM_RELATIVE = 2,
  AM_ZP = 3,
  AM_ZP_X = 4,
  AM_ZP_Y = 5,
  AM_ABS = 6,
  AM_ABS_X = 7,
  AM_ABS_Y = 8,
  AM_ZP_IND = 9,
  AM_ABS_IND = 10,
  AM_ZP_X_IND = 11,
  AM_ZP_IND_Y = 12,
  AM_ABS_X_IND = 13,
  AM_ZP_RELATIVE = 14,
};

struct OpcodeEntry {
  const char* pszMnemonic;
  BYTE byMode;
  BYTE byLength;
};

extern const OpcodeEntry g_opcodeTable[256];

class CDisassembler {
 public:
  struct Line {
    CString strCode;      // "$0300: D0 FE"
    CString strOperator;  // "BNE $0300"
    int nLength;          // bytes of the instruction
  };

  // The line for the instruction at wAddr whose bytes are b0 (opcode), b1 and b2.
  static Line Disassemble(WORD wAddr, BYTE b0, BYTE b1, BYTE b2);
  // The line at wAddr, its three bytes peeked from the bus (16-bit wrap).
  static Line Disassemble(CIou& bus, WORD wAddr);
  static int GetLength(BYTE byOpcode) { return g_opcodeTable[byOpcode].byLength; }
};
