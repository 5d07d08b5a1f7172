// IMachineServices: what a card asks of the machine it sits in: the cycle counter, the
// processor (its interrupt line and program counter), a look at the code, the full-speed
// budget and the video object.
//
// Every card reaches them the same way, through MachineServices(): the services of the
// machine in g_pAppleClock, or, while a CMachineServicesScope lives, the ones it was given
// (a fake in card tests, or a machine of the test's own). Without either the card sees a
// machine that does nothing: the cycle count reads 0, there is no processor, no code, no
// video object and no full-speed window.
//
// The cycle counter, the processor and the video object are read on per-instruction paths
// (every disk access, every sound sample, the mouse card's vertical-blank test), so they
// are plain pointers kept current by the implementation, not virtual calls.
#pragma once

#include "platform/types.h"

class CCpu;
class CScreen;

class IMachineServices {
 public:
  virtual ~IMachineServices() = default;

  // The machine's cycle counter (it wraps at 2^32); during a bus access, the count at the
  // start of the instruction.
  UINT GetCycles() const { return *m_pCycles; }
  const UINT* GetCycleCounter() const { return m_pCycles; }
  // The processor whose interrupt line the cards raise; null when there is none.
  CCpu* GetCpu() const { return m_pCpu; }
  // The video object (vertical blanking); null until the machine has one.
  CScreen* GetScreen() const { return m_pScreen; }

  // The processor's program counter during a bus access: the address after the operand of
  // the instruction that made it.
  virtual WORD GetPC() = 0;
  // A byte of code read without side effects on any switch.
  virtual BYTE PeekCode(WORD wAddr) = 0;
  // Refills the machine's full-speed budget (FULL_SPEED_CYCLES).
  virtual void BeginFullSpeed() = 0;
  // Clears the full-speed budget.
  virtual void EndFullSpeed() = 0;

 protected:
  IMachineServices();
  IMachineServices(const IMachineServices&) = delete;
  IMachineServices& operator=(const IMachineServices&) = delete;

  const UINT* m_pCycles;  // never null
  CCpu* m_pCpu = nullptr;
  CScreen* m_pScreen = nullptr;
};

// The services every card uses (see above). Emulation thread, and the mouse thread for the
// processor's interrupt line.
IMachineServices& MachineServices();

// Makes MachineServices() answer with other services while it lives (tests). Scopes nest;
// each restores what it found.
class CMachineServicesScope {
 public:
  explicit CMachineServicesScope(IMachineServices& services);
  ~CMachineServicesScope();
  CMachineServicesScope(const CMachineServicesScope&) = delete;
  CMachineServicesScope& operator=(const CMachineServicesScope&) = delete;

 private:
  IMachineServices* m_pPrevious;
};
