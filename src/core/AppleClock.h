// CAppleClock: the emulated Apple //e. It owns the processor, the memory map, the keyboard
// latch, the paddles, the slots with their cards and the speaker, keeps the cycle counter
// that every device reads, and runs them on the emulation thread "AppleThread".
//
// The loop (Run) is built from the synchronous pieces below, which tests call directly
// while the thread is parked or not running:
//   ExecuteInstruction  one instruction, then the beam, every card and the mixer
//   ExecuteBatch        100 of them
//   ExecuteInstructions / ExecuteCycles
//   ProcessCommand      one queued command
//   BeginRun / RestartReferences / PaceBatch   the pacing to real time
// All time comes from an IClock (real by default, a CFakeClock in tests).
#pragma once

#include <atomic>

#include "base/CustomThread.h"
#include "base/MessageQue.h"
#include "core/AppleIOU.h"
#include "core/Cpu65c02.h"
#include "core/Joystick.h"
#include "core/Keyboard.h"
#include "core/MachineServices.h"
#include "core/Slots.h"
#include "platform/Clock.h"
#include "platform/KeyState.h"
#include "platform/Object.h"
#include "sound/SoundMixer.h"
#include "sound/Speaker.h"
#include "video/Screen.h"

class CMainFrame;

enum MachineState {
  MACHINE_POWER_ON = 4,
  MACHINE_POWER_OFF = 5,
};

// Cycles the machine runs unpaced after the last full-speed request: half the NTSC clock.
constexpr int FULL_SPEED_CYCLES = 510242;
constexpr int BATCH_INSTRUCTIONS = 100;

class CAppleClock : public CCustomThread, public CObject {
 public:
  CAppleClock();
  ~CAppleClock() override;

  // The default machine: sound card in slot 4, Disk II in slot 6, memory and ROM, reset.
  BOOL Initialize(const char* pszRomPath = CAppleIOU::ROM_FILE_NAME);
  // Starts the emulation thread; FALSE (machine left off) when it cannot be created.
  BOOL PowerOn();
  void PowerOff();
  void Suspend(BOOL bWait) override;
  void Resume() override;
  void Reset();
  void Reboot();
  void ShowControlPanel();
  void ShowDebugger();
  // The dialogs that ShowControlPanel and ShowDebugger run on the parked machine; set by
  // the program (the dialogs live above the machine). Without one nothing is shown.
  using DIALOGPROC = void (*)(CAppleClock& machine);
  static void SetControlPanelProc(DIALOGPROC pfn);
  static void SetDebuggerProc(DIALOGPROC pfn);

  int GetState() const { return m_nState.load(); }
  UINT GetCycles() const { return m_nCycles; }
  const UINT* GetCycleCounter() const { return &m_nCycles; }
  double GetMHz() const { return m_dMHz.load(std::memory_order_relaxed); }
  void ChangeMonitor();
  int GetMonitor();
  void BeginFullSpeed() { m_nFullSpeedCycles = FULL_SPEED_CYCLES; }
  void EndFullSpeed() { m_nFullSpeedCycles = 0; }
  int GetFullSpeedCycles() const { return m_nFullSpeedCycles; }

  void SetScreen(CScreen* pScreen);
  // What the cards reach through MachineServices() while this is the machine in g_pAppleClock.
  IMachineServices& Services() { return m_services; }
  void SetMainFrame(CMainFrame* pFrame) { m_pMainFrame = pFrame; }
  void SetClock(IClock* pClock) { m_pClock = pClock ? pClock : &CSteadyClock::Instance(); }
  // The host keyboard state that the latch and the paddles read (a headless one until set).
  void SetKeyState(const IKeyState* pKeys);
  void SetPal(BOOL bPal) { m_bPal = bPal; }
  BOOL IsPal() const { return m_bPal; }

  void Serialize(CArchive& ar) override;

  // Synchronous API: the pieces the loop is made of.
  int ExecuteInstruction() {
    int n = m_cpu.Step();
    m_nCycles += static_cast<UINT>(n);
    AdvanceDevices(n);
    return n;
  }
  void ExecuteBatch() {
    for (int i = 0; i < BATCH_INSTRUCTIONS; ++i) ExecuteInstruction();
    m_keyboard.SetMachineTime(m_nCycles);
  }
  void ExecuteInstructions(int nCount) {
    for (int i = 0; i < nCount; ++i) ExecuteInstruction();
  }
  // Runs whole instructions until at least nCycles have passed; returns the cycles run.
  UINT ExecuteCycles(UINT nCycles);
  // Carries out one queued command; FALSE when the queue was empty.
  BOOL ProcessCommand();
  // The start of a run: references, frame cleared, powered-on state.
  void BeginRun();
  // Both references restart from now (after a park).
  void RestartReferences();
  // Full-speed budget, speed measurement and pacing after a batch.
  void PaceBatch();
  // One pass of the loop after its park step: a command, or a batch and its pacing.
  void RunPass();

  // What the pacing keeps between batches (read by tests).
  struct PaceState {
    UINT perMs = 0;
    UINT baseCycles = 0;
    DWORD baseTick = 0;
    UINT rateCycles = 0;
    DWORD rateTick = 0;
  };
  const PaceState& GetPaceState() const { return m_pace; }

  C65c02T<CAppleIOU> m_cpu{&m_iou};
  CAppleIOU m_iou;
  CKeyboard m_keyboard;
  CJoystick m_joystick;
  CScreen* m_pScreen = nullptr;
  CMainFrame* m_pMainFrame = nullptr;
  CSlots m_slots;
  CSpeaker m_speaker;
  BOOL m_bPal = FALSE;
  CMessageQue m_queue;

 protected:
  void Run() override;
  BOOL OnStart() override;
  void OnExit() override;

 private:
  // The special keys' calls into the machine and the video object.
  class CKeyActions final : public IKeyboardActions {
   public:
    explicit CKeyActions(CAppleClock& machine) : m_machine(machine) {}
    void NextMonitorType() override { m_machine.ChangeMonitor(); }
    void ToggleMessage() override {
      if (m_machine.m_pScreen) m_machine.m_pScreen->ToggleMessage();
    }
    BOOL IsRunning() override { return m_machine.IsRunning(); }
    void PowerOn() override { m_machine.PowerOn(); }
    void PowerOff() override { m_machine.PowerOff(); }
    void Reset() override { m_machine.Reset(); }

   private:
    CAppleClock& m_machine;
  };

  // What the cards ask of the machine (MachineServices() hands it out for g_pAppleClock).
  class CServices final : public IMachineServices {
   public:
    explicit CServices(CAppleClock& machine) : m_machine(machine) {
      m_pCycles = &machine.m_nCycles;
      m_pCpu = &machine.m_cpu;
    }
    void SetScreen(CScreen* pScreen) { m_pScreen = pScreen; }
    WORD GetPC() override { return m_machine.m_cpu.GetPC(); }
    BYTE PeekCode(WORD wAddr) override { return m_machine.m_iou.PeekCode(wAddr); }
    void BeginFullSpeed() override { m_machine.BeginFullSpeed(); }
    void EndFullSpeed() override { m_machine.EndFullSpeed(); }

   private:
    CAppleClock& m_machine;
  };

  void WireDevices();
  void AdvanceDevices(int n) {
    if (m_pScreen) m_pScreen->AdvanceCycles(n);
    m_slots.Update(n);
    g_SoundMixer.Update();
  }

  std::atomic<double> m_dMHz{0.0};
  UINT m_nCycles = 0;
  int m_nFullSpeedCycles = 0;
  std::atomic<int> m_nState{MACHINE_POWER_OFF};
  IClock* m_pClock;
  PaceState m_pace;
  CHeadlessKeyState m_headlessKeys;
  CKeyActions m_keyActions{*this};
  CServices m_services{*this};
};

extern template class C65c02T<CAppleIOU>;

extern CAppleClock* g_pAppleClock;
