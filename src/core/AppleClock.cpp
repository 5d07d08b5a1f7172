#include "core/AppleClock.h"

#include "base/Timing.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Thread.h"
#include "sound/SoundMixer.h"
#include "video/Screen.h"

template class C65c02T<CAppleIOU>;

CAppleClock* g_pAppleClock = nullptr;

namespace {
// Pacing thresholds in milliseconds.
constexpr DWORD kMaxElapsedMs = 500;
constexpr LONGLONG kMaxLeadMs = 1000;
constexpr DWORD kRateIntervalMs = 1000;
}  // namespace

CAppleClock::CAppleClock() : CCustomThread("AppleThread"), m_pClock(&CSteadyClock::Instance()) {
  WireDevices();
}

CAppleClock::~CAppleClock() {
  SetRunning(FALSE, TRUE);
  if (m_pScreen) m_pScreen->StopVideo();
  // The mixer outlives the machine: it keeps neither the speaker nor the cycle counter.
  g_SoundMixer.RemoveSource(&m_speaker);
  if (g_SoundMixer.GetCycleCounter() == &m_nCycles) g_SoundMixer.SetCycleCounter(nullptr);
}

void CAppleClock::WireDevices() {
  m_iou.SetScreen(m_pScreen);
  m_iou.SetKeyboard(&m_keyboard);
  m_iou.SetJoystick(&m_joystick);
  m_iou.SetSlots(&m_slots);
  m_iou.SetSpeaker(&m_speaker);
  m_speaker.SetCycleCounter(&m_nCycles);
  m_slots.SetIou(&m_iou);
  m_joystick.SetCycleCounter(&m_nCycles);
  m_joystick.SetIou(&m_iou);
  m_keyboard.SetSlots(&m_slots);
  m_keyboard.SetActions(&m_keyActions);
  SetKeyState(&m_headlessKeys);
}

void CAppleClock::SetScreen(CScreen* pScreen) {
  m_pScreen = pScreen;
  m_services.SetScreen(pScreen);
  m_iou.SetScreen(pScreen);
  if (!pScreen) return;
  pScreen->SetMemory(m_iou.GetRam());
  pScreen->SetMachine(this);
}

void CAppleClock::SetKeyState(const IKeyState* pKeys) {
  m_keyboard.SetKeyState(pKeys);
  m_joystick.SetKeyState(pKeys);
}

BOOL CAppleClock::Initialize(const char* pszRomPath) {
  m_nFullSpeedCycles = 0;
  m_slots.CreateCard(3, CARD_PHASOR);
  m_slots.SetCardMode(3, 2);
  m_slots.CreateCard(5, CARD_DISK2);
  m_slots.ScanCards();
  m_iou.PowerOn(pszRomPath);
  g_SoundMixer.SetCycleCounter(&m_nCycles);
  g_SoundMixer.AddSource(&m_speaker, PAN_CENTER);
  m_joystick.ApplyDeviceSettings();
  m_cpu.Reset();
  return TRUE;
}

BOOL CAppleClock::PowerOn() {
  if (!IsRunning()) {
    // Timing is fixed for the life of a run: a running machine keeps its globals.
    SetTimingGlobals(m_bPal);
    m_speaker.ResetTiming();
  }
  SetPriority(THREAD_PRIORITY_HIGHEST);
  SetRunning(TRUE, TRUE);
  if (!IsRunning()) {
    MessageBox(nullptr, "The emulation thread could not be started.", "Error - Brimwick",
               MB_OK | MB_ICONERROR);
    return FALSE;
  }
  if (m_pScreen) {
    m_pScreen->SetMouseCardPresent(m_slots.HasMouseCard());
    m_pScreen->StartVideo();
  }
  return TRUE;
}

void CAppleClock::PowerOff() {
  SetRunning(FALSE, TRUE);
  if (m_pScreen) m_pScreen->StopVideo();
}

BOOL CAppleClock::OnStart() {
  m_slots.OnStart();
  m_queue.Clear();
  g_SoundMixer.Start();
  // On from here: PowerOn returns once the thread runs, and callers read the state then.
  m_nState = MACHINE_POWER_ON;
  m_keyboard.SetMachineTime(m_nCycles);
  m_keyboard.SetMachineOn(true);
  return TRUE;
}

void CAppleClock::OnExit() {
  m_queue.Clear();
  g_SoundMixer.Stop();
  m_iou.ColdReset();
  m_cpu.Reset();
  m_slots.OnStop();
  m_nFullSpeedCycles = 0;
  m_nState = MACHINE_POWER_OFF;
  m_keyboard.SetMachineOn(false);
  if (m_pScreen) {
    m_pScreen->InvalidateAll();
    m_pScreen->WakeVideo();
  }
}

void CAppleClock::Suspend(BOOL bWait) {
  g_SoundMixer.Stop();
  CCustomThread::Suspend(bWait);
  if (m_pScreen) {
    m_pScreen->InvalidateAll();
    m_pScreen->WakeVideo();
  }
}

void CAppleClock::Resume() {
  // The ring is cleared and the write offset reset before the thread may write a block.
  g_SoundMixer.Start();
  CCustomThread::Resume();
}

void CAppleClock::Reset() {
  m_queue.Push(CMD_RESET);
  WakeUp();
}

void CAppleClock::Reboot() {
  m_queue.Push(CMD_REBOOT);
  WakeUp();
}

namespace {
CAppleClock::DIALOGPROC g_pfnControlPanel = nullptr;
CAppleClock::DIALOGPROC g_pfnDebugger = nullptr;
}  // namespace

void CAppleClock::SetControlPanelProc(DIALOGPROC pfn) { g_pfnControlPanel = pfn; }
void CAppleClock::SetDebuggerProc(DIALOGPROC pfn) { g_pfnDebugger = pfn; }

void CAppleClock::ShowControlPanel() {
  if (IsRunning()) Suspend(TRUE);
  if (g_pfnControlPanel) g_pfnControlPanel(*this);
  if (IsRunning()) Resume();  // runs again even when the user had suspended it
}

void CAppleClock::ShowDebugger() {
  if (m_nState.load() == MACHINE_POWER_OFF) {
    Suspend(FALSE);
    PowerOn();
  }
  Suspend(TRUE);
  if (g_pfnDebugger) g_pfnDebugger(*this);
  Resume();
}

void CAppleClock::ChangeMonitor() {
  if (m_pScreen) m_pScreen->NextMonitorType();
}

int CAppleClock::GetMonitor() { return m_pScreen ? m_pScreen->GetMonitorType() : 0; }

UINT CAppleClock::ExecuteCycles(UINT nCycles) {
  UINT done = 0;
  while (done < nCycles) done += static_cast<UINT>(ExecuteInstruction());
  return done;
}

BOOL CAppleClock::ProcessCommand() {
  int nCommand = m_queue.Pop();
  if (!nCommand) return FALSE;
  switch (nCommand) {
    case CMD_RESET:
      m_iou.ResetMemoryMap();
      m_cpu.Reset();
      break;
    case CMD_REBOOT:
      m_iou.ColdReset();
      m_cpu.Reset();
      break;
    default:
      break;  // unknown commands are dropped
  }
  return TRUE;
}

void CAppleClock::BeginRun() {
  m_pace.baseCycles = m_pace.rateCycles = m_nCycles;
  m_pace.perMs = static_cast<UINT>(g_nCpuClock / 1000);
  if (m_pScreen) m_pScreen->ClearFrame();
  m_pace.baseTick = m_pace.rateTick = m_pClock->GetTickCount();
  m_nState = MACHINE_POWER_ON;
}

void CAppleClock::RestartReferences() {
  m_pace.baseTick = m_pace.rateTick = m_pClock->GetTickCount();
  m_pace.baseCycles = m_pace.rateCycles = m_nCycles;
}

void CAppleClock::PaceBatch() {
  PaceState& p = m_pace;
  const DWORD now = m_pClock->GetTickCount();

  if (m_nFullSpeedCycles > 0) {
    const LONGLONG rem =
        static_cast<LONGLONG>(m_nFullSpeedCycles) - static_cast<UINT>(m_nCycles - p.baseCycles);
    if (rem >= 0) {
      m_nFullSpeedCycles = static_cast<int>(rem);
      p.baseCycles = m_nCycles;
    } else {
      m_nFullSpeedCycles = 0;
      p.baseCycles = m_nCycles + static_cast<UINT>(rem);
    }
  }

  const DWORD rateMs = now - p.rateTick;
  if (rateMs > kRateIntervalMs) {
    m_dMHz.store(static_cast<double>(m_nCycles - p.rateCycles) / rateMs / 1000.0, std::memory_order_relaxed);
    p.rateTick = now;
    p.rateCycles = m_nCycles;
  }

  // Elapsed real time as an unsigned difference, so a wrap of the tick count reads as
  // time passed rather than as a lead.
  const DWORD elapsed = now - p.baseTick;
  const UINT emuMs = p.perMs ? (m_nCycles - p.baseCycles) / p.perMs : 0;
  const LONGLONG ahead = static_cast<LONGLONG>(emuMs) - static_cast<LONGLONG>(elapsed);

  if (ahead > 0 && elapsed <= kMaxElapsedMs && ahead <= kMaxLeadMs) {
    p.baseTick += emuMs;
    do {
      m_pClock->Sleep(1);
    } while (static_cast<LONG>(p.baseTick - m_pClock->GetTickCount()) > 0);
    p.baseCycles += emuMs * p.perMs;
  } else if (ahead <= 0 && elapsed <= kMaxElapsedMs) {
    // Behind by at most half a second: run on and catch up.
  } else {
    m_pClock->Sleep(1);
    p.baseTick = now;
    p.baseCycles += emuMs * p.perMs;
  }
}

void CAppleClock::RunPass() {
  if (ProcessCommand()) return;
  ExecuteBatch();
  PaceBatch();
}

void CAppleClock::Run() {
  BeginRun();
  for (;;) {
    bool waited = false;
    if (!Park(&waited)) return;
    if (waited) RestartReferences();
    RunPass();
  }
}

void CAppleClock::Serialize(CArchive& ar) {
  const BOOL bWasRunning = IsRunning();
  if (bWasRunning) Suspend(TRUE);
  bool bPowerOn = false;
  try {
    if (ar.IsStoring()) {
      ar << m_nCycles << static_cast<int>(m_nState.load()) << m_bPal;
    } else {
      int nState;
      ar >> m_nCycles >> nState;
      if (g_nStatusVersion >= 6) ar >> m_bPal;
      // Anything but a powered-on machine is taken as off; a powered-on one is powered
      // on at the end of the record, and its loop sets the state.
      bPowerOn = nState == MACHINE_POWER_ON;
    }
    m_cpu.Serialize(ar);
    m_iou.Serialize(ar);
    m_slots.Serialize(ar);
    m_speaker.Serialize(ar);
    m_joystick.Serialize(ar);
    if (m_pScreen) m_pScreen->Serialize(ar);
    if (bPowerOn) PowerOn();
  } catch (...) {
    if (bWasRunning) Resume();
    throw;
  }
  if (bWasRunning) Resume();
}
