// CIou: the bus through which the processor and the debugger reach memory and I/O.
// A word is two byte accesses: the high byte is read first, the low byte written first.
#pragma once

#include "platform/Object.h"
#include "platform/types.h"

class CIou : public CObject {
 public:
  virtual BYTE ReadByte(WORD addr) = 0;
  virtual void WriteByte(WORD addr, BYTE value) = 0;
  virtual WORD ReadWord(WORD addr) {
    BYTE hi = ReadByte(static_cast<WORD>(addr + 1));
    BYTE lo = ReadByte(addr);
    return static_cast<WORD>(lo | (hi << 8));
  }
  virtual void WriteWord(WORD addr, WORD value) {
    WriteByte(addr, LOBYTE(value));
    WriteByte(static_cast<WORD>(addr + 1), HIBYTE(value));
  }
  // Reads a byte of code without side effects on any switch (disassembly, the disk
  // drive's look at the program counter).
  virtual BYTE PeekCode(WORD addr) = 0;
};
