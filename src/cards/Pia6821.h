// C6821: a Motorola MC6821 Peripheral Interface Adapter. Two 8-bit ports, each with an
// output register, a data direction register (bit set = pin is an output) and a control
// register; the C2 line of each port as an output; the two interrupt lines.
//
//   RS1 RS0  CRx bit 2   register
//    0   0       0       DDRA   port A data direction
//    0   0       1       ORA    port A pins on read, output register on write
//    0   1       -       CRA    port A control
//    1   0       0       DDRB   port B data direction
//    1   0       1       ORB    port B pins on read, output register on write
//    1   1       -       CRB    port B control
//
// Control register bits: 0 enables IRQ from flag 7; 2 selects ORx / DDRx; 3-5 control C2
// (bit 5 set: output; bit 4 clear: strobe, set: plain level = bit 3; bit 3 is the strobe's
// restore mode); 6 and 7 are the interrupt flags (read only; bit 6 reads 0 while C2 is an
// output).
//
// Driven by the owner: Read / Write with the register select (the low two address bits),
// SetPortAInput / SetPortBInput to drive the input pins. The owner hears port output
// changes through the port callbacks, which see only the output pins (input pins as 0).
// A read of the port A pins pulses CA2 in read-strobe mode, a write of ORB pulses CB2 in
// write-strobe mode.
//
// Not emulated: the C1 lines and C2 as an input, so nothing ever sets the interrupt flags
// and the interrupt lines stay inactive. The C2 and IRQ notifications exist but have no
// setter, so they are never delivered.
#pragma once

#include "platform/Object.h"
#include "platform/types.h"

class C6821;
// A notification to the owner: (chip, context, 0, value).
using PIAPROC = void (*)(C6821* pPia, void* pContext, int nReserved, int nValue);

class C6821 : public CObject {
  DECLARE_DYNAMIC(C6821)

 public:
  // Register select.
  enum Register { PORTA = 0, CTRLA = 1, PORTB = 2, CTRLB = 3 };
  // Control register bits.
  static constexpr BYTE CR_IRQ1_ENABLE = 0x01;  // IRQ from flag 7
  static constexpr BYTE CR_DATA_SELECT = 0x04;  // ORx (set) or DDRx (clear) at RS0 = 0
  static constexpr BYTE CR_C2_LEVEL = 0x08;     // C2 level / strobe restore; flag-6 enable for an input
  static constexpr BYTE CR_C2_MANUAL = 0x10;    // C2 output: plain level (set) or strobe (clear)
  static constexpr BYTE CR_C2_OUTPUT = 0x20;    // C2 is an output
  static constexpr BYTE CR_IRQ2_FLAG = 0x40;
  static constexpr BYTE CR_IRQ1_FLAG = 0x80;
  static constexpr BYTE CR_WRITABLE = 0x3F;
  static constexpr BYTE CR_C2_MODE = CR_C2_OUTPUT | CR_C2_MANUAL;  // strobe when = CR_C2_OUTPUT

  C6821() = default;
  ~C6821() override = default;

  BYTE Read(int nReg);
  void Write(int nReg, BYTE value);

  // The owner drives the input pins.
  void SetPortAInput(BYTE value) { m_a.in = value; }
  void SetPortBInput(BYTE value) { m_b.in = value; }
  // Output-pin changes of a port.
  void SetPortACallback(void* pContext, PIAPROC pfn) { m_notify[NOTIFY_PORTA] = {pContext, pfn}; }
  void SetPortBCallback(void* pContext, PIAPROC pfn) { m_notify[NOTIFY_PORTB] = {pContext, pfn}; }

  // Recomputes both interrupt lines from the control registers.
  void UpdateIrq();

  // The sixteen register bytes, in their saved order: per port the input pins, two zero
  // bytes, output register, C2 level, direction register, control register, IRQ line.
  void Serialize(CArchive& ar) override;

  // State for the debugger and tests.
  BYTE GetORA() const { return m_a.out; }
  BYTE GetDDRA() const { return m_a.ddr; }
  BYTE GetCRA() const { return m_a.ctrl; }
  BYTE GetCA2() const { return m_a.c2; }
  BYTE GetIRQA() const { return m_a.irq; }
  BYTE GetORB() const { return m_b.out; }
  BYTE GetDDRB() const { return m_b.ddr; }
  BYTE GetCRB() const { return m_b.ctrl; }
  BYTE GetCB2() const { return m_b.c2; }
  BYTE GetIRQB() const { return m_b.irq; }
  BYTE GetPortAInput() const { return m_a.in; }
  BYTE GetPortBInput() const { return m_b.in; }

 private:
  struct Port {
    BYTE in = 0;    // input pins, driven by the owner
    BYTE out = 0;   // output register
    BYTE c2 = 0;    // C2 output level, 0 or 1
    BYTE ddr = 0;   // data direction: bit set = output
    BYTE ctrl = 0;  // control register
    BYTE irq = 0;   // IRQ line, 1 = active
  };
  // Notifications to the owner, one per output line and IRQ line.
  enum Notify { NOTIFY_PORTA, NOTIFY_PORTB, NOTIFY_CA2, NOTIFY_CB2, NOTIFY_IRQA, NOTIFY_IRQB, NOTIFY_COUNT };
  struct Callback {
    void* pContext = nullptr;
    PIAPROC pfn = nullptr;
  };

  BYTE ReadPins(Port& port);
  void WriteData(Port& port, Notify out, Notify c2, BYTE value);
  void WriteDirection(Port& port, Notify out, BYTE value);
  void WriteControl(Port& port, Notify c2, BYTE value);
  void SetC2(Port& port, Notify c2, BYTE level);
  void PulseC2(Port& port, Notify c2);
  void Signal(Notify which, int nValue) {
    const Callback& cb = m_notify[which];
    if (cb.pfn) cb.pfn(this, cb.pContext, 0, nValue);
  }
  static BYTE IrqLine(const Port& port);
  void SerializePort(CArchive& ar, Port& port);

  Port m_a;
  Port m_b;
  Callback m_notify[NOTIFY_COUNT];
};
