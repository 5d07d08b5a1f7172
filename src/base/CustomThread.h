// CCustomThread: the base of every worker thread (emulation, render, keyboard, mouse).
// It owns the thread, the stop / resume / wake-up events and the start-stop protocol.
//
// Start and stop requests are tracked as Idle / Starting / Running / Stopping under
// m_csState, so a start during start-up makes no second thread and a stop during start-up
// is honoured (the stop event is reset before the thread is created, never by the thread).
// m_bPaused is set only while the park step really blocks, so Suspend(TRUE) returns only
// once the loop can no longer run a pass: parked, and no wake-up left that would start one.
#pragma once

#include <atomic>
#include <memory>

#include "base/CSWrapper.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/types.h"

class CCustomThread {
 public:
  explicit CCustomThread(LPCSTR pszName);
  virtual void Resume();
  virtual void Suspend(BOOL bWait);
  virtual ~CCustomThread();
  CCustomThread(const CCustomThread&) = delete;
  CCustomThread& operator=(const CCustomThread&) = delete;

  BOOL IsRunning();
  // Starts (bRun) or stops the thread; bWait waits until it runs, or until it has ended.
  void SetRunning(BOOL bRun, BOOL bWait);
  // A thread that ended by itself (or is ending) is joined, waiting for its end; one started
  // anew since, or running, is left alone. Not from the thread itself.
  void JoinEnded();
  void SetPriority(int nPriority);
  void WakeUp();
  BOOL IsPaused() const { return m_bPaused.load(); }
  // The resume event is reset: the loop parks at its next pass (or is parked).
  BOOL IsSuspended() const { return !m_hResumeEvent.IsSet(); }
  // A wake-up that no pass has taken yet.
  BOOL IsWakeUpPending() const { return m_hWakeupEvent.IsSet(); }
  const char* GetName() const { return m_szName; }
  unsigned GetThreadId() const { return m_nThreadId; }

 protected:
  virtual void Run() = 0;
  virtual BOOL OnStart() { return TRUE; }
  virtual void OnExit() {}

  // The first step of every loop pass: parks while suspended (until stop, resume or
  // wake-up). Returns FALSE when the loop must return because a stop was requested.
  // pbWaited, when given, tells whether the step waited.
  BOOL Park(bool* pbWaited = nullptr);
  bool IsStopSignalled() const { return m_hStopEvent.IsSet(); }
  // The group that derived classes create their own events in, so they can be waited on
  // together with the stop event.
  const std::shared_ptr<CEventGroup>& EventGroup() const { return m_group; }

  std::shared_ptr<CEventGroup> m_group;
  CEvent m_hStopEvent;    // manual-reset, not signalled
  CEvent m_hResumeEvent;  // manual-reset, signalled: the thread is not suspended
  CEvent m_hWakeupEvent;  // auto-reset, signalled: releases one parked pass

 private:
  enum class State { Idle, Starting, Running, Stopping };
  void ThreadProc();
  // Blocks while the state is s; woken by NotifyStateChange.
  void WaitWhile(State s);
  // Wakes the waits after a change of m_state or m_bRunning.
  void NotifyStateChange();
  // Blocked in the park step with no wake-up pending; the caller holds the group's mutex.
  bool IsParkedHeld() const;

  // Between a successful OnStart and the start of OnExit. Written under m_csState; atomic so
  // that the waits can test it under the event group's mutex.
  std::atomic<BOOL> m_bRunning{FALSE};
  unsigned m_nThreadId = 0;
  CCSWrapper m_csState;  // guards m_bRunning and m_state
  CCSWrapper m_csRun;    // held by the thread from before OnStart to after OnExit
  std::atomic<BOOL> m_bPaused{FALSE};
  int m_nPriority = 0;
  std::atomic<State> m_state{State::Idle};  // written under m_csState, like m_bRunning
  CPlatformThread m_thread;
  char m_szName[256];
};
