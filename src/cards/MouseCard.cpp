#include "cards/MouseCard.h"

#include "base/Cpu.h"
#include "base/LockMgr.h"
#include "core/MachineServices.h"
#include "input/DIMouse.h"
#include "platform/Archive.h"
#include "video/Screen.h"

IMPLEMENT_DYNAMIC(CMouseCard, CCard)

namespace {
using CMouseLock = CLockMgr<CCSWrapper>;

// Message length of each command, by the high nibble of the command byte; command 9
// takes its length from bits 3-2.
constexpr int kMsgLength[16] = {1, 6, 2, 1, 5, 3, 5, 1, 1, 0, 2, 1, 1, 1, 1, 1};
constexpr int kMsgLength9[4] = {1, 3, 2, 4};

int MessageLength(BYTE command) {
  const int nibble = command >> 4;
  return nibble == 9 ? kMsgLength9[(command >> 2) & 3] : kMsgLength[nibble];
}
}  // namespace

CMouseCard::CMouseCard() {
  m_strName = "Mouse Interface";
  m_nType = CARD_MOUSE;
  CMouseCard::LoadRom();
  // The PIA's port outputs reach the controller.
  m_pia.SetPortACallback(this, &OnPortAOutput);
  m_pia.SetPortBCallback(this, &OnPortBOutput);
  m_pia.SetPortBInput(m_byStatus);
  ResetController();
}

// A card leaving the machine stops receiving the host mouse; another card that receives
// it keeps it.
CMouseCard::~CMouseCard() { g_DIMouse.RemoveCallback(this); }

// Taken into a slot: this card receives the host mouse from now on, which starts at the
// reset ranges and position.
void CMouseCard::OnInsert() {
  CMouseLock lock(g_DIMouse.m_lock);
  g_DIMouse.SetCallback(this, &MouseProc);
  ResetHostMouse();
}

// ---------------------------------------------------------------------------------------
// CCard

BYTE CMouseCard::ReadRom(WORD addr) {
  if (!m_pRom) return 0;
  return m_pRom[(m_byStatus & STATUS_PAGE) * 128 + (addr & 0xFF)];
}

// The built-in firmware; an image short of eight pages is not used (the page reads 0).
void CMouseCard::LoadRom() {
  m_pRom = g_mouseRom_size >= static_cast<std::size_t>(ROM_SIZE) ? g_mouseRom : nullptr;
}

void CMouseCard::WriteIo(WORD addr, BYTE value) {
  CMouseLock lock(g_DIMouse.m_lock);
  m_pia.Write(addr & 3, value);
}

BYTE CMouseCard::ReadIo(WORD addr) { return m_pia.Read(addr & 3); }

// Per instruction: the lock is taken only when the beam enters or leaves vertical blanking.
void CMouseCard::Update(int) {
  CScreen* pScreen = Screen();
  if (!pScreen) return;
  const BOOL bVBlank = pScreen->IsVBlank();
  if (bVBlank == m_bInVBlank) return;
  CMouseLock lock(g_DIMouse.m_lock);
  m_bInVBlank = bVBlank;
  if (bVBlank) CheckInterrupt();
}

// The controller's reset; the PIA, the status byte, the host byte and the message bytes
// are kept.
void CMouseCard::Reset() {
  CMouseLock lock(g_DIMouse.m_lock);
  ResetController();
  ResetHostMouse();
}

void CMouseCard::ResetController() {
  m_nMsgCount = 0;
  m_nMsgLength = 1;
  m_byMode = 0;
  m_byIrqStatus = 0;
  m_nX = m_nY = 0;
  m_nButton0 = m_nButton1 = 0;
}

void CMouseCard::ResetHostMouse() {
  g_DIMouse.SetRangeX(0, HOST_MAX);
  g_DIMouse.SetRangeY(0, HOST_MAX);
  g_DIMouse.SetPosition(0, 0);
}

// Saved order: the card header, the PIA's sixteen bytes, status, host byte, message count,
// interrupt status, X, Y, buttons 0 and 1, vertical blank; from version 6 the mode and the
// host mouse's X range, Y range and position; the eight message bytes.
void CMouseCard::Serialize(CArchive& ar) {
  CMouseLock lock(g_DIMouse.m_lock);
  CCard::Serialize(ar);
  m_pia.Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_byStatus << m_byHostByte << m_nMsgCount << m_byIrqStatus;
    ar << m_nX << m_nY << m_nButton0 << m_nButton1 << m_bInVBlank;
    ar << m_byMode << g_DIMouse.GetMinX() << g_DIMouse.GetMaxX() << g_DIMouse.GetMinY() << g_DIMouse.GetMaxY()
       << g_DIMouse.GetX() << g_DIMouse.GetY();
    ar.Write(m_byMsg, sizeof m_byMsg);
    return;
  }
  ar >> m_byStatus >> m_byHostByte >> m_nMsgCount >> m_byIrqStatus;
  if (m_nMsgCount < 0 || m_nMsgCount >= MAX_MESSAGE) m_nMsgCount = 0;
  ar >> m_nX >> m_nY >> m_nButton0 >> m_nButton1 >> m_bInVBlank;
  if (g_nStatusVersion >= 6) {
    int nMinX, nMaxX, nMinY, nMaxY, x, y;
    ar >> m_byMode >> nMinX >> nMaxX >> nMinY >> nMaxY >> x >> y;
    g_DIMouse.SetRangeX(nMinX, nMaxX);
    g_DIMouse.SetRangeY(nMinY, nMaxY);
    g_DIMouse.SetPosition(x, y);
  }
  ar.Read(m_byMsg, sizeof m_byMsg);
  // The length is not saved; a message in progress takes it from its command byte again,
  // so that it ends where it would have.
  m_nMsgLength = m_nMsgCount ? MessageLength(m_byMsg[0]) : 1;
}

// ---------------------------------------------------------------------------------------
// The controller: port A carries the program's bytes in and the replies out; port B's
// bits 5 (strobe) and 4 (acknowledge) are the handshake, bits 1-3 the ROM page.

void CMouseCard::OnPortAOutput(C6821*, void* pContext, int, int nValue) {
  static_cast<CMouseCard*>(pContext)->m_byHostByte = static_cast<BYTE>(nValue);
}

void CMouseCard::OnPortBOutput(C6821*, void* pContext, int, int nValue) {
  static_cast<CMouseCard*>(pContext)->OnPortBWrite(static_cast<BYTE>(nValue));
}

// A strobe edge is handled before an acknowledge edge of the same write.
void CMouseCard::OnPortBWrite(BYTE value) {
  const BYTE changed = (value ^ m_byStatus) & STATUS_OUTPUTS;
  if (!changed) return;
  m_byStatus = static_cast<BYTE>((m_byStatus & ~STATUS_OUTPUTS) | (value & STATUS_OUTPUTS));
  if (changed & PORTB_STROBE) OnStrobe(value);
  if (changed & PORTB_ACK) {
    if (value & PORTB_ACK) {
      m_byStatus &= static_cast<BYTE>(~STATUS_REPLY);
      m_pia.SetPortBInput(m_byStatus);
      return;
    }
    OnAck(value);
  }
  m_pia.SetPortBInput(m_byStatus);
}

// Strobe rising: busy. Falling: the byte on port A joins the message.
void CMouseCard::OnStrobe(BYTE value) {
  if (value & PORTB_STROBE) {
    m_byStatus |= STATUS_STROBE;
    return;
  }
  m_byMsg[m_nMsgCount++] = m_byHostByte;
  if (m_nMsgCount == 1) BeginCommand();
  if (m_nMsgCount == m_nMsgLength || m_nMsgCount >= MAX_MESSAGE) {
    EndCommand();
    m_nMsgCount = 0;
  }
  m_byStatus &= static_cast<BYTE>(~STATUS_STROBE);
  m_pia.SetPortBInput(m_byStatus);
}

// Acknowledge falling: the next reply byte, or the end of the reply.
void CMouseCard::OnAck(BYTE) {
  if (m_nMsgCount != 0) ++m_nMsgCount;
  if (m_nMsgCount == m_nMsgLength || m_nMsgCount >= MAX_MESSAGE)
    m_nMsgCount = 0;
  else
    m_pia.SetPortAInput(m_byMsg[m_nMsgCount]);
  m_byStatus |= STATUS_REPLY;
}

// At the command byte: the message length, the command's immediate work, and the first
// reply byte on port A.
void CMouseCard::BeginCommand() {
  const BYTE command = m_byMsg[0];
  m_nMsgLength = MessageLength(command);
  switch (command & 0xF0) {
    case MOUSECMD_SETMODE:
      m_byMode = command & 0x0F;
      break;
    case MOUSECMD_READ:
      ReadMouse();
      break;
    case MOUSECMD_STATUS:
      m_byMsg[1] = m_byIrqStatus & static_cast<BYTE>(~MOUSEIRQ_MOVED);
      break;
    case MOUSECMD_RESET:
      Reset();  // ends the message
      break;
    case MOUSECMD_CLEARCLAMP:
      m_byMsg[1] = 0xFF;
      break;
    case MOUSECMD_HOME:
      g_DIMouse.SetPosition(0, 0);  // the range minimums
      break;
    default:
      break;
  }
  m_pia.SetPortAInput(m_byMsg[1]);
}

// The message is complete.
void CMouseCard::EndCommand() {
  const BYTE command = m_byMsg[0];
  switch (command & 0xF0) {
    case MOUSECMD_SETPOS:
      m_nX = m_byMsg[1] | m_byMsg[2] << 8;
      m_nY = m_byMsg[3] | m_byMsg[4] << 8;
      g_DIMouse.SetPosition(m_nX * HOST_UNITS, m_nY * HOST_UNITS);
      break;
    case MOUSECMD_CLEARCLAMP:
      m_nX = m_nY = 0;
      ResetHostMouse();
      break;
    case MOUSECMD_CLAMP: {
      const int nMin = (m_byMsg[1] | m_byMsg[3] << 8) * HOST_UNITS;
      const int nMax = (m_byMsg[2] | m_byMsg[4] << 8) * HOST_UNITS;
      if (command & 1)
        g_DIMouse.SetRangeY(nMin, nMax);
      else
        g_DIMouse.SetRangeX(nMin, nMax);
      break;
    }
    default:
      break;
  }
}

// MOUSECMD_READ: the position and buttons now, the buttons at the previous read.
void CMouseCard::ReadMouse() {
  m_byIrqStatus &= MOUSEIRQ_MOVED;
  m_nX = g_DIMouse.GetX() / HOST_UNITS;
  m_nY = g_DIMouse.GetY() / HOST_UNITS;
  if (m_nButton0) m_byIrqStatus |= MOUSEIRQ_BUTTON0_LAST;
  if (m_nButton1) m_byIrqStatus |= MOUSEIRQ_BUTTON1_LAST;
  m_nButton0 = g_DIMouse.GetLeftButton();
  m_nButton1 = g_DIMouse.GetRightButton();
  if (m_nButton0) m_byIrqStatus |= MOUSEIRQ_BUTTON0;
  if (m_nButton1) m_byIrqStatus |= MOUSEIRQ_BUTTON1;
  m_byMsg[1] = LOBYTE(static_cast<WORD>(m_nX));
  m_byMsg[2] = HIBYTE(static_cast<WORD>(m_nX));
  m_byMsg[3] = LOBYTE(static_cast<WORD>(m_nY));
  m_byMsg[4] = HIBYTE(static_cast<WORD>(m_nY));
  m_byMsg[5] = m_byIrqStatus;
  m_byIrqStatus &= static_cast<BYTE>(~MOUSEIRQ_MOVED);
}

// ---------------------------------------------------------------------------------------
// Interrupts. Movement and button changes are measured against the last read, so they
// keep raising the interrupt at every check until the program reads the mouse.

void CMouseCard::MouseProc(CDIMouse*, void* pData, int) { static_cast<CMouseCard*>(pData)->CheckInterrupt(); }

void CMouseCard::CheckInterrupt() {
  if (!(m_byMode & MOUSEMODE_ON)) return;
  BYTE sources = 0;
  if (g_DIMouse.GetX() / HOST_UNITS != m_nX || g_DIMouse.GetY() / HOST_UNITS != m_nY)
    sources |= MOUSEIRQ_MOVED | MOUSEIRQ_MOVE;
  if (g_DIMouse.GetLeftButton() != m_nButton0 || g_DIMouse.GetRightButton() != m_nButton1)
    sources |= MOUSEIRQ_BUTTON;
  if (m_bInVBlank) sources |= MOUSEIRQ_VBL;
  sources &= m_byMode & (MOUSEIRQ_MOVED | MOUSEIRQ_MOVE | MOUSEIRQ_BUTTON | MOUSEIRQ_VBL);
  if (!(sources & (MOUSEIRQ_MOVE | MOUSEIRQ_BUTTON | MOUSEIRQ_VBL))) return;
  m_byIrqStatus |= sources;
  if (CCpu* pCpu = Cpu()) pCpu->Irq();
}

CScreen* CMouseCard::Screen() { return MachineServices().GetScreen(); }

CCpu* CMouseCard::Cpu() { return MachineServices().GetCpu(); }
