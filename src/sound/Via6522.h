// C6522: the part of a 6522 Versatile Interface Adapter that a sound card needs: two 8-bit
// ports with their direction registers, timer 1 and its interrupt, the interrupt flag and
// enable registers and the interrupt output.
//
// | reg | name  | read                             | write                               |
// |-----|-------|----------------------------------|-------------------------------------|
// |  0  | ORB   | port B; clears CB1/CB2 flags     | output B; clears CB1/CB2 flags      |
// |  1  | ORA   | port A; clears CA1/CA2 flags     | output A; clears CA1/CA2 flags      |
// |  2  | DDRB  | direction B (1 = output)         | direction B                         |
// |  3  | DDRA  | direction A                      | direction A                         |
// |  4  | T1C-L | counter low; clears T1 flag      | latch low                           |
// |  5  | T1C-H | counter high                     | latch high, load counter, clear T1  |
// |  6  | T1L-L | latch low                        | latch low                           |
// |  7  | T1L-H | latch high                       | latch high; clears T1 flag          |
// |  8  | T2C-L | stored; clears T2 flag           | stored                              |
// |  9  | T2C-H | stored                           | stored; clears T2 flag              |
// | 10  | SR    | stored; clears SR flag           | stored; clears SR flag              |
// | 11  | ACR   | bit 0/1 latch A/B, bit 6 T1 free-run, bit 7 T1 drives PB7           |
// | 12  | PCR   | stored                           | stored                              |
// | 13  | IFR   | flags (bit 7 = any)              | clears the flags written as 1       |
// | 14  | IER   | always $80                       | stored as written (bit 7 = enable)  |
// | 15  | ORA'  | port A, no flag change           | output A, no flag change            |
//
// Driven by its owner: Read / Write a register (low 4 bits of the number), Update with each
// instruction's cycles (timer 1 counts down continuously), PollIrq after it (the interrupt
// latch, taken once per raise), GetPortA / GetPortB for the pin levels.
// Not emulated: timer 2 counting, the shift register, the CA1/CA2/CB1/CB2 handshake lines
// and input latching (their flags are cleared as the table says, but never set), and the
// real timer's extra reload cycles (the period is the latch value). IER keeps the byte last
// written: bit 7 is not a set/clear selector.
#pragma once

#include "platform/Object.h"
#include "platform/types.h"

class C6522 : public CObject {
 public:
  // Register numbers.
  enum Register : BYTE {
    ORB = 0,
    ORA = 1,
    DDRB = 2,
    DDRA = 3,
    T1C_L = 4,
    T1C_H = 5,
    T1L_L = 6,
    T1L_H = 7,
    T2C_L = 8,
    T2C_H = 9,
    SR = 10,
    ACR = 11,
    PCR = 12,
    IFR = 13,
    IER = 14,
    ORA_NH = 15,
  };
  // IFR and IER bits.
  enum Interrupt : BYTE {
    IRQ_CA2 = 0x01,
    IRQ_CA1 = 0x02,
    IRQ_SR = 0x04,
    IRQ_CB2 = 0x08,
    IRQ_CB1 = 0x10,
    IRQ_T2 = 0x20,
    IRQ_T1 = 0x40,
    IRQ_ANY = 0x80,  // IFR: some flag is set; IER: the written bits enable
  };
  // ACR bits.
  enum AuxControl : BYTE {
    ACR_LATCH_A = 0x01,
    ACR_LATCH_B = 0x02,
    ACR_T1_FREE_RUN = 0x40,
    ACR_T1_PB7 = 0x80,
  };
  static constexpr BYTE PB7 = 0x80;

  C6522() { Reset(); }

  // Every register, pin, latch and the interrupt latch to 0.
  void Reset();
  BYTE Read(BYTE reg);
  void Write(BYTE reg, BYTE value);

  // Timer 1 after an instruction of nCycles.
  void Update(int nCycles) {
    WORD counter = static_cast<WORD>(m_abyReg[T1C_L] | m_abyReg[T1C_H] << 8);
    if (counter < static_cast<WORD>(nCycles)) Timer1Underflow(counter);
    counter = static_cast<WORD>(counter - nCycles);
    m_abyReg[T1C_L] = LOBYTE(counter);
    m_abyReg[T1C_H] = HIBYTE(counter);
  }
  // The interrupt latch; taking it clears it.
  BOOL PollIrq() {
    const BOOL b = m_bIrq;
    m_bIrq = FALSE;
    return b;
  }
  BYTE GetPortA() const { return m_byPinsA; }
  BYTE GetPortB() const { return m_byPinsB; }
  // Side-effect-free views, for tests.
  BYTE PeekRegister(BYTE reg) const { return m_abyReg[reg & 0x0F]; }
  BOOL IsIrqLatched() const { return m_bIrq; }

  // IFR bit 7 from bits 0-6, then the interrupt latch when an enabled flag is set.
  void UpdateIfr();

  // Saved order: latch A, latch B, interrupt latch, pins B, pins A, four reserved ints,
  // the sixteen registers.
  void Serialize(CArchive& ar) override;

  BYTE m_byLatchB;      // input latch of port B (nothing latches input: stays 0)
  BYTE m_byLatchA;      // input latch of port A
  int m_bIrq;           // interrupt latch, taken by PollIrq
  BYTE m_abyReg[16];    // the registers by number; T1 counter in 4/5, its latch in 6/7
  BYTE m_byPinsB;       // port B pin levels: outputs follow ORB, inputs keep their level
  BYTE m_byPinsA;       // port A pin levels
  int m_anReserved[4];  // always 0; saved and restored

 private:
  BYTE PortValue(BYTE orx, BYTE ddr, BYTE latch, BYTE pins, BYTE latchEnable) const;
  void ClearFlags(BYTE bits);
  static BYTE DrivePins(BYTE out, BYTE ddr, BYTE pins) {
    return static_cast<BYTE>((out & ddr) | (pins & ~ddr));
  }
  void Timer1Underflow(WORD& counter);
};
