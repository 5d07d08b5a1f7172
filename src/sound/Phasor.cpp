#include "sound/Phasor.h"

#include "base/Cpu.h"
#include "base/Timing.h"
#include "core/MachineServices.h"
#include "platform/Archive.h"
#include "sound/SoundMixer.h"

IMPLEMENT_DYNAMIC(CPhasor, CCard)

namespace {
PhasorDialogProc s_pfnDialog = nullptr;

// Port B lines of each VIA into its generators.
constexpr BYTE PB_BC1_BDIR = 0x03;       // PB0 BC1, PB1 BDIR
constexpr BYTE PB_RESET = 0x04;          // PB2 low resets
constexpr BYTE PB_SELECT_FIRST = 0x08;   // native: PB3 low selects the first generator
constexpr BYTE PB_SELECT_SECOND = 0x10;  // native: PB4 low selects the second

// Address lines of $CnXX.
constexpr BYTE A_NATIVE_VIA0 = 0x10;
constexpr BYTE A_VIA1 = 0x80;
constexpr BYTE A_READ_ONLY = 0x40;
constexpr BYTE A_REGISTER = 0x0F;
// $C0nX lines that switch the mode.
constexpr BYTE A_MODE_BITS = PHASOR_NATIVE | PHASOR_DOUBLE_CLOCK;

constexpr BYTE kModeMask = PHASOR_NATIVE | PHASOR_LOCKED | PHASOR_DOUBLE_CLOCK;
const char* const kModeNames[4] = {"Phasor", "Phasor", "Phasor : MB", "Phasor : ECHO"};
}  // namespace

CPhasor::CPhasor() : CPhasor(&g_SoundMixer) {}

CPhasor::CPhasor(CSoundMixer* pMixer)
    : m_psg{C8913(MachineServices().GetCycleCounter()), C8913(MachineServices().GetCycleCounter()),
            C8913(MachineServices().GetCycleCounter()), C8913(MachineServices().GetCycleCounter())},
      m_pMixer(pMixer) {
  m_strName = kModeNames[0];
  m_nType = CARD_PHASOR;
  if (m_pMixer) {
    m_pMixer->AddSource(&m_psg[0], PAN_RIGHT);
    m_pMixer->AddSource(&m_psg[1], PAN_RIGHT);
    m_pMixer->AddSource(&m_psg[2], PAN_LEFT);
    m_pMixer->AddSource(&m_psg[3], PAN_LEFT);
  }
}

CPhasor::~CPhasor() {
  if (!m_pMixer) return;
  for (C8913& psg : m_psg) m_pMixer->RemoveSource(&psg);
}

void CPhasor::SetDialog(PhasorDialogProc pfnDialog) { s_pfnDialog = pfnDialog; }

void CPhasor::RaiseIrq() {
  if (CCpu* pCpu = MachineServices().GetCpu()) pCpu->Irq();
}

void CPhasor::SetMode(int nMode) {
  if (nMode == m_nMode) return;
  m_strName = kModeNames[nMode & 3];
  m_byPhasorMode = static_cast<BYTE>(nMode & 3);
  Reset();
  m_nMode = nMode;
}

void CPhasor::Reset() {
  for (C6522& via : m_via) via.Reset();
  for (C8913& psg : m_psg) psg.Reset();
  ReadIo(0);
}

void CPhasor::OnStart() { ApplyClock(); }

// Generators at the CPU clock, or twice it while unlocked in double-clock mode.
void CPhasor::ApplyClock() {
  const bool bDouble = (m_byPhasorMode & (PHASOR_DOUBLE_CLOCK | PHASOR_LOCKED)) == PHASOR_DOUBLE_CLOCK;
  const int nHz = bDouble ? 2 * g_nCpuClock : g_nCpuClock;
  for (C8913& psg : m_psg) psg.SetClock(nHz);
}

void CPhasor::SwitchMode(WORD addr) {
  if (!(m_byPhasorMode & PHASOR_LOCKED)) m_byPhasorMode = static_cast<BYTE>(addr & A_MODE_BITS);
  ApplyClock();
}

BYTE CPhasor::ReadIo(WORD addr) {
  SwitchMode(addr);
  return 0;
}

void CPhasor::WriteIo(WORD addr, BYTE) { SwitchMode(addr); }

int CPhasor::SelectVias(WORD addr) const {
  const BYTE a = LOBYTE(addr);
  if (!(m_byPhasorMode & PHASOR_NATIVE)) return (a & A_VIA1) ? 2 : 1;
  return ((a & A_NATIVE_VIA0) ? 1 : 0) | ((a & A_VIA1) ? 2 : 0);
}

int CPhasor::SelectPsgs(BYTE pinsB) const {
  if (!(m_byPhasorMode & PHASOR_NATIVE)) return 1;
  return ((pinsB & PB_SELECT_FIRST) ? 0 : 1) | ((pinsB & PB_SELECT_SECOND) ? 0 : 2);
}

BYTE CPhasor::ReadRom(WORD addr) {
  const int sel = SelectVias(addr);
  const BYTE reg = addr & A_REGISTER;
  BYTE value = 0;
  if (sel & 1) value |= m_via[0].Read(reg);
  if (sel & 2) value |= m_via[1].Read(reg);
  return value;
}

void CPhasor::WriteRom(WORD addr, BYTE value) {
  if (addr & A_READ_ONLY) return;
  const int sel = SelectVias(addr);
  for (int n = 0; n < NUM_VIAS; ++n) {
    if (!(sel & (1 << n))) continue;
    C6522& via = m_via[n];
    const BYTE before = via.GetPortB();
    via.Write(addr & A_REGISTER, value);
    const BYTE pins = via.GetPortB();
    const int psgs = SelectPsgs(pins);
    for (int j = 0; j < 2; ++j) {
      if (!(psgs & (1 << j))) continue;
      C8913& psg = m_psg[2 * n + j];
      if (pins != before) {
        if (!(pins & PB_RESET))
          psg.Reset();
        else
          psg.SetControl(pins & PB_BC1_BDIR);
      }
      psg.WriteData(via.GetPortA());  // any VIA write offers port A to the bus
    }
  }
}

void CPhasor::Configure() {
  if (!s_pfnDialog) return;  // no dialog hooked in: nothing to change
  PhasorSettings s{m_psg[0].m_bMute && m_psg[3].m_bMute, m_psg[0].m_nVolume, m_psg[2].m_nVolume,
                   m_byPhasorMode};
  if (!s_pfnDialog(s)) return;
  for (C8913& psg : m_psg) psg.m_bMute = s.bMute;
  m_psg[0].m_nVolume = m_psg[1].m_nVolume = s.nRightVolume;
  m_psg[2].m_nVolume = m_psg[3].m_nVolume = s.nLeftVolume;
  SetMode(s.nMode);
}

void CPhasor::Serialize(CArchive& ar) {
  CCard::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_byPhasorMode;
  } else {
    ar >> m_byPhasorMode;
    m_byPhasorMode &= kModeMask;
  }
  for (C6522& via : m_via) via.Serialize(ar);
  for (C8913& psg : m_psg) psg.Serialize(ar);
}
