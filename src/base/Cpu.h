// CCpu: the processor interface of the machine.
//
// Step() runs the interrupt entry or one instruction and returns its cycles; the machine's
// run loop adds them to its cycle counter. Irq(), Nmi(), Stop() and Wait() set request bits
// (CpuSignal) that the next Step() acts on; Reset() reloads the registers and clears them.
//
// The request bits are the one piece of processor state two threads change at once: the
// mouse thread raises Irq() while the emulation thread's Step() clears bits. Every change is
// therefore an atomic read-modify-write, so a request raised during a Step() is never lost.
// Everything else belongs to the emulation thread (or to the UI thread while it is parked).
//
// C65c02T (core/Cpu65c02.h) implements it.
#pragma once

#include <atomic>

#include "platform/Object.h"
#include "platform/types.h"

class CArchive;

// Request bits of CCpu::m_dwSignals.
enum CpuSignal : DWORD {
  CPU_STOP = 0x01,   // STP executed: Step() idles until Reset()
  CPU_RESET = 0x02,  // set only while Reset() runs
  CPU_NMI = 0x04,    // recorded, never served: nothing on the //e drives the NMI line
  CPU_IRQ = 0x08,    // interrupt request; cleared by the next Step()
  CPU_WAIT = 0x10,   // WAI executed: Step() idles until the next request
};

// The largest pending interrupt count a saved state may hold: one per interrupt source, and
// the most a machine holds is two 6522s on a sound card in each of the seven slots.
constexpr DWORD MAX_PENDING_IRQ = 14;

constexpr DWORD CPU_SIGNAL_MASK = CPU_STOP | CPU_RESET | CPU_NMI | CPU_IRQ | CPU_WAIT;

class CCpu : public CObject {
 public:
  ~CCpu() override = default;
  CCpu(const CCpu&) = delete;
  CCpu& operator=(const CCpu&) = delete;

  // Request bits, then the pending interrupt count (16 bytes of the saved state).
  void Serialize(CArchive& ar) override;

  virtual void Nmi() { m_dwSignals.fetch_or(CPU_NMI); }
  // Any thread.
  virtual void Irq() { m_dwSignals.fetch_or(CPU_IRQ); }
  virtual void Stop() { m_dwSignals.fetch_or(CPU_STOP); }
  virtual void Reset() { m_dwSignals.fetch_or(CPU_RESET); }
  virtual void Wait() { m_dwSignals.fetch_or(CPU_WAIT); }
  virtual int Step() = 0;

  DWORD GetSignals() const { return m_dwSignals.load(std::memory_order_relaxed); }
  int GetPendingIrq() const { return m_nPendingIrq; }

 protected:
  CCpu() = default;

  std::atomic<DWORD> m_dwSignals{0};  // CpuSignal bits
  // Interrupt requests still to be raised when CLI, PLP or RTI leaves I clear; only a loaded
  // saved state makes it non-zero.
  int m_nPendingIrq = 0;
};
