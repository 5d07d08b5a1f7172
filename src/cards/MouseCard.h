// CMouseCard: the Mouse Interface card. The 65C02 talks through a 6821 PIA to the card's
// controller, which is emulated here at the level of its messages and fed by the host
// mouse (g_DIMouse). The card reports movement, button changes and the start of vertical
// blanking as processor interrupts, as the program's mouse mode asks.
//
//   $C0n0-$C0nF   the PIA's four registers, repeated four times (address AND 3):
//                 +0 ORA/DDRA   port A: message bytes, both ways
//                 +1 CRA
//                 +2 ORB/DDRB   port B: handshake (see below) and ROM page
//                 +3 CRB
//   $Cn00-$CnFF   one 256-byte page of the 2 KB firmware: page = port-B bits 1-3
//   (no $C800 expansion ROM)
//
// Port B, program side (outputs): bit 5 rising then falling clocks the byte on port A
// into the controller; bit 4 rising then falling asks for the next reply byte; bits 1-3
// select the ROM page. Controller side (inputs, the status byte): bit 7 set from bit 5's
// rise to its fall, bit 6 set while a reply byte waits on port A.
//
// A message is a command byte (high nibble: the command) and then either data bytes in
// or reply bytes out, up to its length. Positions: the host mouse counts three host
// units per card unit; after a reset both axes run 0 to 1023 card units.
//
// Driven by the slots: ReadIo / WriteIo / ReadRom, Update after every instruction (follows
// vertical blanking), Reset, OnInsert (from then on the card is the host mouse's receiver;
// a card that is only made receives nothing and changes nothing of the host mouse, and its
// deletion leaves another receiver in place). The host mouse calls MouseProc on its own
// thread. All protocol
// state is guarded by g_DIMouse.m_lock; ReadIo and ReadRom touch only the PIA and the
// status byte, which only the emulation thread writes, and take no lock.
//
// The video object (vertical blanking) and the processor (interrupt request) are the
// machine's, reached through MachineServices(); without them the card does without.
//
// Not emulated: the controller's timing (the handshake answers at once), the controller's
// own behaviour beyond the message table (commands 8-F are accepted and do nothing).
#pragma once

#include <cstddef>

#include "base/Card.h"
#include "cards/Pia6821.h"

class CCpu;
class CDIMouse;
class CScreen;

// The card's firmware: eight 256-byte pages, built from resources/mouse.
extern const unsigned char g_mouseRom[];
extern const std::size_t g_mouseRom_size;

// The controller's commands, by the high nibble of the command byte.
enum MouseCommand : BYTE {
  MOUSECMD_SETMODE = 0x00,  // low nibble = mode
  MOUSECMD_READ = 0x10,     // reply: X low, X high, Y low, Y high, status
  MOUSECMD_STATUS = 0x20,   // reply: interrupt status
  MOUSECMD_RESET = 0x30,
  MOUSECMD_SETPOS = 0x40,      // data: X low, X high, Y low, Y high
  MOUSECMD_CLEARCLAMP = 0x50,  // data: two bytes, ignored
  MOUSECMD_CLAMP = 0x60,       // bit 0: Y axis; data: min low, max low, min high, max high
  MOUSECMD_HOME = 0x70,
};

// Mouse mode bits.
enum MouseMode : BYTE {
  MOUSEMODE_ON = 0x01,
  MOUSEMODE_IRQ_MOVE = 0x02,
  MOUSEMODE_IRQ_BUTTON = 0x04,
  MOUSEMODE_IRQ_VBL = 0x08,
};

// Interrupt status bits.
enum MouseIrqStatus : BYTE {
  MOUSEIRQ_BUTTON1_LAST = 0x01,  // after a read: button 1 was down at the previous read
  MOUSEIRQ_MOVE = 0x02,
  MOUSEIRQ_BUTTON = 0x04,
  MOUSEIRQ_VBL = 0x08,
  MOUSEIRQ_BUTTON1 = 0x10,  // after a read: button 1 down
  MOUSEIRQ_MOVED = 0x20,
  MOUSEIRQ_BUTTON0_LAST = 0x40,
  MOUSEIRQ_BUTTON0 = 0x80,
};

class CMouseCard : public CCard {
  DECLARE_DYNAMIC(CMouseCard)

 public:
  static constexpr int ROM_SIZE = 2048;
  static constexpr int HOST_UNITS = 3;   // host units per card unit
  static constexpr int HOST_MAX = 3069;  // 1023 card units
  static constexpr int MAX_MESSAGE = 8;

  // Status byte bits (port B's input pins).
  static constexpr BYTE STATUS_STROBE = 0x80;   // a byte is being clocked in
  static constexpr BYTE STATUS_REPLY = 0x40;    // a reply byte waits on port A
  static constexpr BYTE STATUS_OUTPUTS = 0x3E;  // copy of the program's port-B bits 1-5
  static constexpr BYTE STATUS_PAGE = 0x0E;     // ROM page, bits 1-3
  // The program's port-B outputs.
  static constexpr BYTE PORTB_STROBE = 0x20;  // clocks a byte in
  static constexpr BYTE PORTB_ACK = 0x10;     // asks for the next reply byte

  CMouseCard();
  ~CMouseCard() override;

  // Name, type and mode; the PIA; status, host byte, count, interrupt status; position
  // and buttons; vertical blank; from version 6 the mode and the host mouse; the message.
  // The message length is not saved: a loaded message in progress takes it from its
  // command byte.
  void Serialize(CArchive& ar) override;
  BYTE ReadRom(WORD addr) override;
  void LoadRom() override;
  void WriteIo(WORD addr, BYTE value) override;
  BYTE ReadIo(WORD addr) override;
  void Update(int nCycles) override;
  void Reset() override;
  // Registers the card as the host mouse's receiver and resets the host mouse's ranges
  // and position; only the slots call it, so a card made and never inserted (the control
  // panel's pending card) leaves the installed card receiving and its clamp as it is.
  void OnInsert() override;

  // The DIMOUSEPROC given to g_DIMouse: the card in pData checks for an interrupt.
  static void MouseProc(CDIMouse* pMouse, void* pData, int nReserved);

  // State for the debugger and tests.
  const C6821& GetPia() const { return m_pia; }
  BYTE GetMouseMode() const { return m_byMode; }
  BYTE GetStatus() const { return m_byStatus; }
  BYTE GetIrqStatus() const { return m_byIrqStatus; }
  int GetMsgCount() const { return m_nMsgCount; }
  int GetMsgLength() const { return m_nMsgLength; }
  int GetX() const { return m_nX; }
  int GetY() const { return m_nY; }

 private:
  static void OnPortAOutput(C6821* pPia, void* pContext, int nReserved, int nValue);
  static void OnPortBOutput(C6821* pPia, void* pContext, int nReserved, int nValue);
  void OnPortBWrite(BYTE value);
  void OnStrobe(BYTE value);
  void OnAck(BYTE value);
  void BeginCommand();
  void EndCommand();
  void ReadMouse();
  void CheckInterrupt();
  void ResetController();  // the message and protocol state of Reset, without the host
  void ResetHostMouse();
  static CScreen* Screen();
  static CCpu* Cpu();

  C6821 m_pia;                         // port A: message bytes; port B: handshake and ROM page
  int m_nMsgLength = 1;                // bytes of the current message, the command byte included
  BYTE m_byMode = 0;                   // MouseMode bits
  BYTE m_byStatus = STATUS_REPLY;      // the controller's status byte, on port B's input pins
  BYTE m_byHostByte = 0;               // the program's last byte on port A's output pins
  BYTE m_byMsg[MAX_MESSAGE] = {};      // 0: command byte; then data or reply bytes
  int m_nMsgCount = 0;                 // bytes of the current message handled so far, 0-7
  BYTE m_byIrqStatus = 0;              // MouseIrqStatus bits
  int m_nX = 0, m_nY = 0;              // position last read or set by the program, card units
  int m_nButton0 = 0, m_nButton1 = 0;  // buttons at the last read: host left, right
  BOOL m_bInVBlank = FALSE;            // the beam was in vertical blanking at the last Update
};
