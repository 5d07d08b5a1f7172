// C65c02T / C65c02: the //e's 65C02 processor.
//
// A W65C02S: the 65C02 instruction set with the bit instructions (RMB, SMB, BBR, BBS) and
// WAI/STP. Step() runs the interrupt entry or one instruction and returns its cycles (7 for
// the interrupt entry, 3 while stopped or waiting, else 1 to 8); the machine's run loop adds
// them to its cycle counter.
//
//   register  width  notes
//   A X Y     8
//   S         8      the stack byte is $0100 + S; pushes write then decrement
//   P         8      N V 1 B D I Z C. Bit 5 always reads 1 and B always 0: B exists only in
//                    the byte pushed (1 by PHP and BRK, 0 by the interrupt entry)
//   PC        16     advanced past each operand byte before that byte is read, so during
//                    the data access of any instruction but BBR/BBS it holds the address of
//                    the next instruction (the disk drive reads it inside a bus access)
//
// Driving it: construct with the bus, Initialize() once (PC 0, no access), Reset() once the
// ROM is mapped (PC from $FFFC), then Step() once per instruction. Irq() may come from any
// thread; a request that finds I set is dropped and its source raises it again. Nmi() is
// recorded but never served. STP idles until Reset(); WAI idles until the next Irq().
//
// The bus: every access is one ReadByte or WriteByte, in the order of the instruction's
// definition: a word is read high byte (address + 1) first; there are no dummy reads or
// writes, so a read-modify-write such as INC $C030 reads and writes its target once each.
// Zero-page pointers wrap within page zero; JMP (abs) carries into the pointer's high byte.
//
// The instruction core is a template on the bus class, so that the machine's memory map
// (a final class) and the flat bus of the tests get direct, inlinable calls; Step() is
// flattened so that whatever the bus defines inline is inlined into it. The bus class needs
// only ReadByte(WORD) and WriteByte(WORD, BYTE); PeekCode is not used. C65c02 is the
// processor on the abstract CIou, one virtual call per access, compiled once in
// Cpu65c02.cpp. The machine owns one bound to its memory map:
//   #include "core/AppleIOU.h"
//   #include "core/Cpu65c02.h"
//   CAppleIOU m_iou;
//   C65c02T<CAppleIOU> m_cpu{&m_iou};
// and may keep the template to one instantiation with `template class C65c02T<CAppleIOU>;`
// in its source file (and `extern template class C65c02T<CAppleIOU>;` beside the member).
// Code that only raises interrupts holds a CCpu.
//
// Not emulated: the cycle-by-cycle bus (accesses have no time within the instruction), the
// real chip's dummy reads, NMI, the SO and RDY pins, and the one-instruction delay of an
// interrupt after CLI.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/Cpu.h"
#include "base/Iou.h"
#include "platform/Archive.h"
#include "platform/types.h"

// Bits of the status register P.
enum StatusFlag : BYTE {
  FLAG_C = 0x01,       // carry
  FLAG_Z = 0x02,       // zero
  FLAG_I = 0x04,       // interrupt disable
  FLAG_D = 0x08,       // decimal mode
  FLAG_B = 0x10,       // break: only in the pushed byte
  FLAG_UNUSED = 0x20,  // always 1
  FLAG_V = 0x40,       // overflow
  FLAG_N = 0x80,       // negative
};

template <class TBus>
class C65c02T : public CCpu {
 public:
  explicit C65c02T(TBus* pBus = nullptr) : m_pBus(pBus) {}
  void SetBus(TBus* pBus) { m_pBus = pBus; }

  // Power-up state: A = X = Y = 0, P = $24, S = $FF, PC = 0, no request; no bus access.
  void Initialize();
  // 27 bytes: the request bits, two reserved words and the pending count, then X, Y, A, P,
  // S, PC and the reserved word.
  void Serialize(CArchive& ar) final;
  // A = X = Y = 0, P = $24, S = $FF; PC from $FFFC; reads $C081 (the language card's
  // switch); clears every request, so it ends STP and WAI.
  void Reset() final;
  // Flattened: every bus call and helper that can be inlined is, so that a bus class with
  // inline accessors costs no call per access.
  [[gnu::flatten]] int Step() final;
  WORD GetPC() const { return m_wPC; }

  // The registers: the debugger reads them, tests set them.
  BYTE m_byX = 0;
  BYTE m_byY = 0;
  BYTE m_byA = 0;
  BYTE m_byP = FLAG_I | FLAG_UNUSED;
  BYTE m_byS = 0xFF;
  DWORD m_dwReserved = 0;  // saved and restored, read by nothing else
  WORD m_wPC = 0;

 private:
  static constexpr WORD STACK_PAGE = 0x0100;
  static constexpr WORD IRQ_VECTOR = 0xFFFE;  // shared by BRK
  static constexpr WORD RESET_VECTOR = 0xFFFC;
  static constexpr WORD LC_SWITCH = 0xC081;  // read by Reset

  // P as the register holds it: bit 5 set, B clear.
  static constexpr BYTE Live(BYTE p) { return static_cast<BYTE>((p & ~FLAG_B) | FLAG_UNUSED); }
  static constexpr int PageCross(WORD from, WORD to) { return ((from ^ to) & 0xFF00) ? 1 : 0; }

  // Bus.
  BYTE Read(WORD addr) { return m_pBus->ReadByte(addr); }
  void Write(WORD addr, BYTE value) { m_pBus->WriteByte(addr, value); }
  WORD ReadWord(WORD addr) {
    const BYTE hi = Read(static_cast<WORD>(addr + 1));
    const BYTE lo = Read(addr);
    return static_cast<WORD>(lo | (hi << 8));
  }
  WORD ReadZpWord(BYTE zp) {
    const BYTE hi = Read(static_cast<BYTE>(zp + 1));
    const BYTE lo = Read(zp);
    return static_cast<WORD>(lo | (hi << 8));
  }
  void Push(BYTE value) {
    Write(STACK_PAGE | m_byS, value);
    --m_byS;
  }
  BYTE Pull() {
    ++m_byS;
    return Read(STACK_PAGE | m_byS);
  }

  // The opcode is read at PC, then PC moves on.
  BYTE FetchOpcode() {
    const BYTE opcode = Read(m_wPC);
    m_wPC = static_cast<WORD>(m_wPC + 1);
    return opcode;
  }
  // Operands: PC moves past the operand before it is read.
  BYTE FetchByte() {
    const WORD addr = m_wPC;
    m_wPC = static_cast<WORD>(addr + 1);
    return Read(addr);
  }
  WORD FetchWord() {
    const WORD addr = m_wPC;
    m_wPC = static_cast<WORD>(addr + 2);
    return ReadWord(addr);
  }
  // Operand bytes of the opcodes without an instruction: passed over, not read.
  void Skip(int nBytes) { m_wPC = static_cast<WORD>(m_wPC + nBytes); }

  // Addressing modes, returning the effective address. The forms taking a cycle count add
  // the page-crossing cycle to it; the others are for instructions that don't pay it.
  BYTE Imm() { return FetchByte(); }
  WORD Zp() { return FetchByte(); }
  WORD ZpX() { return static_cast<BYTE>(FetchByte() + m_byX); }
  WORD ZpY() { return static_cast<BYTE>(FetchByte() + m_byY); }
  WORD Abs() { return FetchWord(); }
  WORD AbsX() { return static_cast<WORD>(FetchWord() + m_byX); }
  WORD AbsY() { return static_cast<WORD>(FetchWord() + m_byY); }
  WORD AbsX(int& cycles) { return Indexed(FetchWord(), m_byX, cycles); }
  WORD AbsY(int& cycles) { return Indexed(FetchWord(), m_byY, cycles); }
  WORD IndX() { return ReadZpWord(static_cast<BYTE>(FetchByte() + m_byX)); }
  WORD IndY() { return static_cast<WORD>(ReadZpWord(FetchByte()) + m_byY); }
  WORD IndY(int& cycles) { return Indexed(ReadZpWord(FetchByte()), m_byY, cycles); }
  WORD IndZp() { return ReadZpWord(FetchByte()); }
  static WORD Indexed(WORD base, BYTE index, int& cycles) {
    const WORD ea = static_cast<WORD>(base + index);
    cycles += PageCross(base, ea);
    return ea;
  }

  // Flags.
  void SetFlag(BYTE flag, bool on) { m_byP = static_cast<BYTE>(on ? (m_byP | flag) : (m_byP & ~flag)); }
  void SetNZ(BYTE value) {
    m_byP = static_cast<BYTE>((m_byP & ~(FLAG_N | FLAG_Z)) | (value & FLAG_N) | (value ? 0 : FLAG_Z));
  }

  // Operations.
  void Lda(BYTE m) { SetNZ(m_byA = m); }
  void Ldx(BYTE m) { SetNZ(m_byX = m); }
  void Ldy(BYTE m) { SetNZ(m_byY = m); }
  void Ora(BYTE m) { SetNZ(m_byA |= m); }
  void And(BYTE m) { SetNZ(m_byA &= m); }
  void Eor(BYTE m) { SetNZ(m_byA ^= m); }
  void Compare(BYTE reg, BYTE m) {
    SetFlag(FLAG_C, reg >= m);
    SetNZ(static_cast<BYTE>(reg - m));
  }
  void Bit(BYTE m) {
    m_byP = static_cast<BYTE>((m_byP & ~(FLAG_N | FLAG_V)) | (m & (FLAG_N | FLAG_V)));
    SetFlag(FLAG_Z, (m_byA & m) == 0);
  }
  void BitImm(BYTE m) { SetFlag(FLAG_Z, (m_byA & m) == 0); }
  // ADC and SBC add the decimal-mode cycle to cycles.
  void Adc(BYTE m, int& cycles);
  void Sbc(BYTE m, int& cycles);
  void AddBinary(BYTE m);
  [[gnu::noinline]] void AdcDecimal(BYTE m);
  [[gnu::noinline]] void SbcDecimal(BYTE m);

  BYTE Asl(BYTE m) {
    SetFlag(FLAG_C, m & 0x80);
    return Result(static_cast<BYTE>(m << 1));
  }
  BYTE Lsr(BYTE m) {
    SetFlag(FLAG_C, m & 0x01);
    return Result(static_cast<BYTE>(m >> 1));
  }
  BYTE Rol(BYTE m) {
    const BYTE carry = m_byP & FLAG_C;
    SetFlag(FLAG_C, m & 0x80);
    return Result(static_cast<BYTE>((m << 1) | carry));
  }
  BYTE Ror(BYTE m) {
    const BYTE carry = (m_byP & FLAG_C) ? 0x80 : 0x00;
    SetFlag(FLAG_C, m & 0x01);
    return Result(static_cast<BYTE>((m >> 1) | carry));
  }
  BYTE Inc(BYTE m) { return Result(static_cast<BYTE>(m + 1)); }
  BYTE Dec(BYTE m) { return Result(static_cast<BYTE>(m - 1)); }
  BYTE Tsb(BYTE m) {
    SetFlag(FLAG_Z, (m_byA & m) == 0);
    return static_cast<BYTE>(m | m_byA);
  }
  BYTE Trb(BYTE m) {
    SetFlag(FLAG_Z, (m_byA & m) == 0);
    return static_cast<BYTE>(m & ~m_byA);
  }
  BYTE Result(BYTE value) {
    SetNZ(value);
    return value;
  }
  // Read-modify-write: one read and one write of ea.
  template <BYTE (C65c02T::*Op)(BYTE)>
  void Modify(WORD ea) {
    Write(ea, (this->*Op)(Read(ea)));
  }
  void Rmb(WORD ea, int bit) { Write(ea, static_cast<BYTE>(Read(ea) & ~(1 << bit))); }
  void Smb(WORD ea, int bit) { Write(ea, static_cast<BYTE>(Read(ea) | (1 << bit))); }

  // Branches return their cycles: 2, 3 when taken, 4 across a page.
  int Branch(bool bTaken);
  // BBR (bSet false) and BBS: 5, 6 when taken, 7 across a page.
  int BranchOnBit(int bit, bool bSet);

  void Jsr();
  void Rts();
  void Rti();
  void Brk();
  void Php() { Push(m_byP | FLAG_B | FLAG_UNUSED); }
  void Plp();
  void Cli();
  // A request held over from a loaded state is raised once I is clear again.
  void RaisePendingIrq();
  void EnterInterrupt();
  // Stopped, waiting or an interrupt request: the cycles Step returns, or 0 to execute.
  [[gnu::noinline]] int ServeSignals();

  TBus* m_pBus;
};

// The processor on the abstract bus.
class C65c02 final : public C65c02T<CIou> {
 public:
  using C65c02T<CIou>::C65c02T;
};

extern template class C65c02T<CIou>;

// ---------------------------------------------------------------------------------------
// Implementation

template <class TBus>
void C65c02T<TBus>::Initialize() {
  m_dwSignals.store(0);
  m_dwReserved = 0;
  CCpu::Reset();
  m_byA = m_byX = m_byY = 0;
  m_byP = FLAG_I | FLAG_UNUSED;
  m_byS = 0xFF;
  m_wPC = 0;
  m_dwSignals.store(0);
  m_nPendingIrq = 0;
}

template <class TBus>
void C65c02T<TBus>::Reset() {
  CCpu::Reset();
  m_byY = 0;
  m_byA = 0;
  m_byP = FLAG_I | FLAG_UNUSED;
  m_byS = 0xFF;
  m_byX = 0;
  m_wPC = ReadWord(RESET_VECTOR);
  m_dwReserved = 0;
  (void)Read(LC_SWITCH);
  m_dwSignals.store(0);
}

// Saved-state order: CCpu's 16 bytes, X, Y, A, P, S, PC, reserved word (27 bytes).
template <class TBus>
void C65c02T<TBus>::Serialize(CArchive& ar) {
  CCpu::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_byX << m_byY << m_byA << m_byP << m_byS << m_wPC << m_dwReserved;
    return;
  }
  ar >> m_byX >> m_byY >> m_byA >> m_byP >> m_byS >> m_wPC >> m_dwReserved;
  m_byP = Live(m_byP);
}

template <class TBus>
int C65c02T<TBus>::ServeSignals() {
  const DWORD dwSignals = m_dwSignals.load(std::memory_order_relaxed);
  if (dwSignals & CPU_STOP) return 3;
  if (dwSignals & CPU_IRQ) {
    m_dwSignals.fetch_and(~DWORD{CPU_IRQ | CPU_WAIT});
    if (m_byP & FLAG_I) return 0;  // dropped: the source raises it again
    EnterInterrupt();
    return 7;
  }
  return (dwSignals & CPU_WAIT) ? 3 : 0;
}

template <class TBus>
void C65c02T<TBus>::EnterInterrupt() {
  Push(HIBYTE(m_wPC));
  Push(LOBYTE(m_wPC));
  Push(Live(m_byP));
  m_wPC = ReadWord(IRQ_VECTOR);
  m_byP = static_cast<BYTE>((m_byP | FLAG_I) & ~FLAG_D);
}

template <class TBus>
void C65c02T<TBus>::RaisePendingIrq() {
  if (m_nPendingIrq > 0 && !(m_byP & FLAG_I)) {
    --m_nPendingIrq;
    CCpu::Irq();
  }
}

template <class TBus>
void C65c02T<TBus>::Brk() {
  Skip(1);  // the signature byte
  Push(HIBYTE(m_wPC));
  Push(LOBYTE(m_wPC));
  Push(m_byP | FLAG_B | FLAG_UNUSED);
  m_byP = static_cast<BYTE>((m_byP | FLAG_I) & ~FLAG_D);
  m_wPC = ReadWord(IRQ_VECTOR);
}

template <class TBus>
void C65c02T<TBus>::Jsr() {
  const WORD target = FetchWord();
  const WORD last = static_cast<WORD>(m_wPC - 1);  // the JSR's last byte
  Push(HIBYTE(last));
  Push(LOBYTE(last));
  m_wPC = target;
}

template <class TBus>
void C65c02T<TBus>::Rts() {
  const BYTE lo = Pull();
  const BYTE hi = Pull();
  m_wPC = static_cast<WORD>((lo | (hi << 8)) + 1);
}

template <class TBus>
void C65c02T<TBus>::Rti() {
  m_byP = Live(Pull());
  const BYTE lo = Pull();
  const BYTE hi = Pull();
  m_wPC = static_cast<WORD>(lo | (hi << 8));
  RaisePendingIrq();
}

template <class TBus>
void C65c02T<TBus>::Plp() {
  m_byP = Live(Pull());
  RaisePendingIrq();
}

template <class TBus>
void C65c02T<TBus>::Cli() {
  m_byP &= static_cast<BYTE>(~FLAG_I);
  RaisePendingIrq();
}

template <class TBus>
int C65c02T<TBus>::Branch(bool bTaken) {
  const BYTE offset = FetchByte();
  if (!bTaken) return 2;
  const WORD next = m_wPC;
  m_wPC = static_cast<WORD>(next + static_cast<std::int8_t>(offset));
  return 3 + PageCross(next, m_wPC);
}

template <class TBus>
int C65c02T<TBus>::BranchOnBit(int bit, bool bSet) {
  const BYTE zp = FetchByte();
  const BYTE m = Read(zp);
  const BYTE offset = FetchByte();
  if (((m >> bit) & 1) != (bSet ? 1 : 0)) return 5;
  const WORD next = m_wPC;
  m_wPC = static_cast<WORD>(next + static_cast<std::int8_t>(offset));
  return 6 + PageCross(next, m_wPC);
}

template <class TBus>
void C65c02T<TBus>::AddBinary(BYTE m) {
  const unsigned sum = m_byA + m + (m_byP & FLAG_C);
  SetFlag(FLAG_V, ~(m_byA ^ m) & (m_byA ^ sum) & 0x80);
  SetFlag(FLAG_C, sum > 0xFF);
  SetNZ(m_byA = static_cast<BYTE>(sum));
}

// Decimal ADC as the W65C02S computes it, for any operands: the low digit is adjusted
// first, V comes from the signed sum of the high digits before the high adjustment, and
// N and Z from the final result.
template <class TBus>
void C65c02T<TBus>::AdcDecimal(BYTE m) {
  int lo = (m_byA & 0x0F) + (m & 0x0F) + (m_byP & FLAG_C);
  if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
  int sum = (m_byA & 0xF0) + (m & 0xF0) + lo;
  const int signedSum = static_cast<std::int8_t>(m_byA & 0xF0) + static_cast<std::int8_t>(m & 0xF0) + lo;
  if (sum >= 0xA0) sum += 0x60;
  SetFlag(FLAG_V, signedSum < -128 || signedSum > 127);
  SetFlag(FLAG_C, sum >= 0x100);
  SetNZ(m_byA = static_cast<BYTE>(sum));
}

// Decimal SBC as the W65C02S computes it: C and V as in binary, the result adjusted by
// $60 on a borrow out of the high digit and by 6 on one out of the low digit.
template <class TBus>
void C65c02T<TBus>::SbcDecimal(BYTE m) {
  const int borrow = (m_byP & FLAG_C) ? 0 : 1;
  const int lo = (m_byA & 0x0F) - (m & 0x0F) - borrow;
  int diff = m_byA - m - borrow;
  SetFlag(FLAG_V, (m_byA ^ m) & (m_byA ^ diff) & 0x80);
  SetFlag(FLAG_C, diff >= 0);
  if (diff < 0) diff -= 0x60;
  if (lo < 0) diff -= 0x06;
  SetNZ(m_byA = static_cast<BYTE>(diff));
}

template <class TBus>
void C65c02T<TBus>::Adc(BYTE m, int& cycles) {
  if (m_byP & FLAG_D) [[unlikely]] {
    AdcDecimal(m);
    ++cycles;
    return;
  }
  AddBinary(m);
}

template <class TBus>
void C65c02T<TBus>::Sbc(BYTE m, int& cycles) {
  if (m_byP & FLAG_D) [[unlikely]] {
    SbcDecimal(m);
    ++cycles;
    return;
  }
  AddBinary(static_cast<BYTE>(~m));
}

template <class TBus>
int C65c02T<TBus>::Step() {
  if (m_dwSignals.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    if (const int cycles = ServeSignals()) return cycles;
  }
  int c = 0;  // page-crossing and decimal-mode cycles
  const BYTE P = m_byP;
  switch (FetchOpcode()) {
    // clang-format off
    case 0x00: Brk(); return 7;
    case 0x01: Ora(Read(IndX())); return 6;
    case 0x02: Skip(1); return 2;
    case 0x03: return 1;
    case 0x04: Modify<&C65c02T::Tsb>(Zp()); return 5;
    case 0x05: Ora(Read(Zp())); return 3;
    case 0x06: Modify<&C65c02T::Asl>(Zp()); return 5;
    case 0x07: Rmb(Zp(), 0); return 5;
    case 0x08: Php(); return 3;
    case 0x09: Ora(Imm()); return 2;
    case 0x0A: m_byA = Asl(m_byA); return 2;
    case 0x0B: return 1;
    case 0x0C: Modify<&C65c02T::Tsb>(Abs()); return 6;
    case 0x0D: Ora(Read(Abs())); return 4;
    case 0x0E: Modify<&C65c02T::Asl>(Abs()); return 6;
    case 0x0F: return BranchOnBit(0, false);

    case 0x10: return Branch(!(P & FLAG_N));
    case 0x11: Ora(Read(IndY(c))); return c + 5;
    case 0x12: Ora(Read(IndZp())); return 5;
    case 0x13: return 1;
    case 0x14: Modify<&C65c02T::Trb>(Zp()); return 5;
    case 0x15: Ora(Read(ZpX())); return 4;
    case 0x16: Modify<&C65c02T::Asl>(ZpX()); return 6;
    case 0x17: Rmb(Zp(), 1); return 5;
    case 0x18: SetFlag(FLAG_C, false); return 2;
    case 0x19: Ora(Read(AbsY(c))); return c + 4;
    case 0x1A: m_byA = Inc(m_byA); return 2;
    case 0x1B: return 1;
    case 0x1C: Modify<&C65c02T::Trb>(Abs()); return 6;
    case 0x1D: Ora(Read(AbsX(c))); return c + 4;
    case 0x1E: Modify<&C65c02T::Asl>(AbsX(c)); return c + 6;
    case 0x1F: return BranchOnBit(1, false);

    case 0x20: Jsr(); return 6;
    case 0x21: And(Read(IndX())); return 6;
    case 0x22: Skip(1); return 2;
    case 0x23: return 1;
    case 0x24: Bit(Read(Zp())); return 3;
    case 0x25: And(Read(Zp())); return 3;
    case 0x26: Modify<&C65c02T::Rol>(Zp()); return 5;
    case 0x27: Rmb(Zp(), 2); return 5;
    case 0x28: Plp(); return 4;
    case 0x29: And(Imm()); return 2;
    case 0x2A: m_byA = Rol(m_byA); return 2;
    case 0x2B: return 1;
    case 0x2C: Bit(Read(Abs())); return 4;
    case 0x2D: And(Read(Abs())); return 4;
    case 0x2E: Modify<&C65c02T::Rol>(Abs()); return 6;
    case 0x2F: return BranchOnBit(2, false);

    case 0x30: return Branch(P & FLAG_N);
    case 0x31: And(Read(IndY(c))); return c + 5;
    case 0x32: And(Read(IndZp())); return 5;
    case 0x33: return 1;
    case 0x34: Bit(Read(ZpX())); return 4;
    case 0x35: And(Read(ZpX())); return 4;
    case 0x36: Modify<&C65c02T::Rol>(ZpX()); return 6;
    case 0x37: Rmb(Zp(), 3); return 5;
    case 0x38: SetFlag(FLAG_C, true); return 2;
    case 0x39: And(Read(AbsY(c))); return c + 4;
    case 0x3A: m_byA = Dec(m_byA); return 2;
    case 0x3B: return 1;
    case 0x3C: Bit(Read(AbsX(c))); return c + 4;
    case 0x3D: And(Read(AbsX(c))); return c + 4;
    case 0x3E: Modify<&C65c02T::Rol>(AbsX(c)); return c + 6;
    case 0x3F: return BranchOnBit(3, false);

    case 0x40: Rti(); return 6;
    case 0x41: Eor(Read(IndX())); return 6;
    case 0x42: Skip(1); return 2;
    case 0x43: return 1;
    case 0x44: Skip(1); return 3;
    case 0x45: Eor(Read(Zp())); return 3;
    case 0x46: Modify<&C65c02T::Lsr>(Zp()); return 5;
    case 0x47: Rmb(Zp(), 4); return 5;
    case 0x48: Push(m_byA); return 3;
    case 0x49: Eor(Imm()); return 2;
    case 0x4A: m_byA = Lsr(m_byA); return 2;
    case 0x4B: return 1;
    case 0x4C: m_wPC = Abs(); return 3;
    case 0x4D: Eor(Read(Abs())); return 4;
    case 0x4E: Modify<&C65c02T::Lsr>(Abs()); return 6;
    case 0x4F: return BranchOnBit(4, false);

    case 0x50: return Branch(!(P & FLAG_V));
    case 0x51: Eor(Read(IndY(c))); return c + 5;
    case 0x52: Eor(Read(IndZp())); return 5;
    case 0x53: return 1;
    case 0x54: Skip(1); return 4;
    case 0x55: Eor(Read(ZpX())); return 4;
    case 0x56: Modify<&C65c02T::Lsr>(ZpX()); return 6;
    case 0x57: Rmb(Zp(), 5); return 5;
    case 0x58: Cli(); return 2;
    case 0x59: Eor(Read(AbsY(c))); return c + 4;
    case 0x5A: Push(m_byY); return 3;
    case 0x5B: return 1;
    case 0x5C: Skip(2); return 8;
    case 0x5D: Eor(Read(AbsX(c))); return c + 4;
    case 0x5E: Modify<&C65c02T::Lsr>(AbsX(c)); return c + 6;
    case 0x5F: return BranchOnBit(5, false);

    case 0x60: Rts(); return 6;
    case 0x61: Adc(Read(IndX()), c); return c + 6;
    case 0x62: Skip(1); return 2;
    case 0x63: return 1;
    case 0x64: Write(Zp(), 0); return 3;
    case 0x65: Adc(Read(Zp()), c); return c + 3;
    case 0x66: Modify<&C65c02T::Ror>(Zp()); return 5;
    case 0x67: Rmb(Zp(), 6); return 5;
    case 0x68: Lda(Pull()); return 4;
    case 0x69: Adc(Imm(), c); return c + 2;
    case 0x6A: m_byA = Ror(m_byA); return 2;
    case 0x6B: return 1;
    case 0x6C: m_wPC = ReadWord(Abs()); return 6;
    case 0x6D: Adc(Read(Abs()), c); return c + 4;
    case 0x6E: Modify<&C65c02T::Ror>(Abs()); return 6;
    case 0x6F: return BranchOnBit(6, false);

    case 0x70: return Branch(P & FLAG_V);
    case 0x71: Adc(Read(IndY(c)), c); return c + 5;
    case 0x72: Adc(Read(IndZp()), c); return c + 5;
    case 0x73: return 1;
    case 0x74: Write(ZpX(), 0); return 4;
    case 0x75: Adc(Read(ZpX()), c); return c + 4;
    case 0x76: Modify<&C65c02T::Ror>(ZpX()); return 6;
    case 0x77: Rmb(Zp(), 7); return 5;
    case 0x78: SetFlag(FLAG_I, true); return 2;
    case 0x79: Adc(Read(AbsY(c)), c); return c + 4;
    case 0x7A: Ldy(Pull()); return 4;
    case 0x7B: return 1;
    case 0x7C: m_wPC = ReadWord(AbsX()); return 6;
    case 0x7D: Adc(Read(AbsX(c)), c); return c + 4;
    case 0x7E: Modify<&C65c02T::Ror>(AbsX(c)); return c + 6;
    case 0x7F: return BranchOnBit(7, false);

    case 0x80: return Branch(true);
    case 0x81: Write(IndX(), m_byA); return 6;
    case 0x82: Skip(1); return 2;
    case 0x83: return 1;
    case 0x84: Write(Zp(), m_byY); return 3;
    case 0x85: Write(Zp(), m_byA); return 3;
    case 0x86: Write(Zp(), m_byX); return 3;
    case 0x87: Smb(Zp(), 0); return 5;
    case 0x88: m_byY = Dec(m_byY); return 2;
    case 0x89: BitImm(Imm()); return 2;
    case 0x8A: Lda(m_byX); return 2;
    case 0x8B: return 1;
    case 0x8C: Write(Abs(), m_byY); return 4;
    case 0x8D: Write(Abs(), m_byA); return 4;
    case 0x8E: Write(Abs(), m_byX); return 4;
    case 0x8F: return BranchOnBit(0, true);

    case 0x90: return Branch(!(P & FLAG_C));
    case 0x91: Write(IndY(), m_byA); return 6;
    case 0x92: Write(IndZp(), m_byA); return 5;
    case 0x93: return 1;
    case 0x94: Write(ZpX(), m_byY); return 4;
    case 0x95: Write(ZpX(), m_byA); return 4;
    case 0x96: Write(ZpY(), m_byX); return 4;
    case 0x97: Smb(Zp(), 1); return 5;
    case 0x98: Lda(m_byY); return 2;
    case 0x99: Write(AbsY(), m_byA); return 5;
    case 0x9A: m_byS = m_byX; return 2;
    case 0x9B: return 1;
    case 0x9C: Write(Abs(), 0); return 4;
    case 0x9D: Write(AbsX(), m_byA); return 5;
    case 0x9E: Write(AbsX(), 0); return 5;
    case 0x9F: return BranchOnBit(1, true);

    case 0xA0: Ldy(Imm()); return 2;
    case 0xA1: Lda(Read(IndX())); return 6;
    case 0xA2: Ldx(Imm()); return 2;
    case 0xA3: return 1;
    case 0xA4: Ldy(Read(Zp())); return 3;
    case 0xA5: Lda(Read(Zp())); return 3;
    case 0xA6: Ldx(Read(Zp())); return 3;
    case 0xA7: Smb(Zp(), 2); return 5;
    case 0xA8: Ldy(m_byA); return 2;
    case 0xA9: Lda(Imm()); return 2;
    case 0xAA: Ldx(m_byA); return 2;
    case 0xAB: return 1;
    case 0xAC: Ldy(Read(Abs())); return 4;
    case 0xAD: Lda(Read(Abs())); return 4;
    case 0xAE: Ldx(Read(Abs())); return 4;
    case 0xAF: return BranchOnBit(2, true);

    case 0xB0: return Branch(P & FLAG_C);
    case 0xB1: Lda(Read(IndY(c))); return c + 5;
    case 0xB2: Lda(Read(IndZp())); return 5;
    case 0xB3: return 1;
    case 0xB4: Ldy(Read(ZpX())); return 4;
    case 0xB5: Lda(Read(ZpX())); return 4;
    case 0xB6: Ldx(Read(ZpY())); return 4;
    case 0xB7: Smb(Zp(), 3); return 5;
    case 0xB8: SetFlag(FLAG_V, false); return 2;
    case 0xB9: Lda(Read(AbsY(c))); return c + 4;
    case 0xBA: Ldx(m_byS); return 2;
    case 0xBB: return 1;
    case 0xBC: Ldy(Read(AbsX(c))); return c + 4;
    case 0xBD: Lda(Read(AbsX(c))); return c + 4;
    case 0xBE: Ldx(Read(AbsY(c))); return c + 4;
    case 0xBF: return BranchOnBit(3, true);

    case 0xC0: Compare(m_byY, Imm()); return 2;
    case 0xC1: Compare(m_byA, Read(IndX())); return 6;
    case 0xC2: Skip(1); return 2;
    case 0xC3: return 1;
    case 0xC4: Compare(m_byY, Read(Zp())); return 3;
    case 0xC5: Compare(m_byA, Read(Zp())); return 3;
    case 0xC6: Modify<&C65c02T::Dec>(Zp()); return 5;
    case 0xC7: Smb(Zp(), 4); return 5;
    case 0xC8: m_byY = Inc(m_byY); return 2;
    case 0xC9: Compare(m_byA, Imm()); return 2;
    case 0xCA: m_byX = Dec(m_byX); return 2;
    case 0xCB: CCpu::Wait(); return 3;
    case 0xCC: Compare(m_byY, Read(Abs())); return 4;
    case 0xCD: Compare(m_byA, Read(Abs())); return 4;
    case 0xCE: Modify<&C65c02T::Dec>(Abs()); return 6;
    case 0xCF: return BranchOnBit(4, true);

    case 0xD0: return Branch(!(P & FLAG_Z));
    case 0xD1: Compare(m_byA, Read(IndY(c))); return c + 5;
    case 0xD2: Compare(m_byA, Read(IndZp())); return 5;
    case 0xD3: return 1;
    case 0xD4: Skip(1); return 4;
    case 0xD5: Compare(m_byA, Read(ZpX())); return 4;
    case 0xD6: Modify<&C65c02T::Dec>(ZpX()); return 6;
    case 0xD7: Smb(Zp(), 5); return 5;
    case 0xD8: SetFlag(FLAG_D, false); return 2;
    case 0xD9: Compare(m_byA, Read(AbsY(c))); return c + 4;
    case 0xDA: Push(m_byX); return 3;
    case 0xDB: CCpu::Stop(); return 3;
    case 0xDC: Skip(2); return 4;
    case 0xDD: Compare(m_byA, Read(AbsX(c))); return c + 4;
    case 0xDE: Modify<&C65c02T::Dec>(AbsX()); return 7;
    case 0xDF: return BranchOnBit(5, true);

    case 0xE0: Compare(m_byX, Imm()); return 2;
    case 0xE1: Sbc(Read(IndX()), c); return c + 6;
    case 0xE2: Skip(1); return 2;
    case 0xE3: return 1;
    case 0xE4: Compare(m_byX, Read(Zp())); return 3;
    case 0xE5: Sbc(Read(Zp()), c); return c + 3;
    case 0xE6: Modify<&C65c02T::Inc>(Zp()); return 5;
    case 0xE7: Smb(Zp(), 6); return 5;
    case 0xE8: m_byX = Inc(m_byX); return 2;
    case 0xE9: Sbc(Imm(), c); return c + 2;
    case 0xEA: return 2;
    case 0xEB: return 1;
    case 0xEC: Compare(m_byX, Read(Abs())); return 4;
    case 0xED: Sbc(Read(Abs()), c); return c + 4;
    case 0xEE: Modify<&C65c02T::Inc>(Abs()); return 6;
    case 0xEF: return BranchOnBit(6, true);

    case 0xF0: return Branch(P & FLAG_Z);
    case 0xF1: Sbc(Read(IndY(c)), c); return c + 5;
    case 0xF2: Sbc(Read(IndZp()), c); return c + 5;
    case 0xF3: return 1;
    case 0xF4: Skip(1); return 4;
    case 0xF5: Sbc(Read(ZpX()), c); return c + 4;
    case 0xF6: Modify<&C65c02T::Inc>(ZpX()); return 6;
    case 0xF7: Smb(Zp(), 7); return 5;
    case 0xF8: SetFlag(FLAG_D, true); return 2;
    case 0xF9: Sbc(Read(AbsY(c)), c); return c + 4;
    case 0xFA: Ldx(Pull()); return 4;
    case 0xFB: return 1;
    case 0xFC: Skip(2); return 4;
    case 0xFD: Sbc(Read(AbsX(c)), c); return c + 4;
    case 0xFE: Modify<&C65c02T::Inc>(AbsX()); return 7;
    case 0xFF: return BranchOnBit(7, true);
      // clang-format on
  }
  return 2;  // not reached: every byte value has a case
}
