// Events with the Win32 semantics the threads rely on: manual-reset events stay signalled
// until reset; an auto-reset event is consumed by the one wait it ends. Events that are
// waited on together belong to one CEventGroup (a mutex and a condition variable).
#pragma once

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "platform/types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;

class CEventGroup {
 public:
  std::mutex m_mutex;
  std::condition_variable m_cv;
};

class CEvent {
 public:
  CEvent(bool bManualReset, bool bInitialState, std::shared_ptr<CEventGroup> group = nullptr);
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void Reset();
  // Tests the state without waiting and without consuming an auto-reset event.
  bool IsSet() const;
  // The state, for a caller that holds the group's mutex (several events, or an event and a
  // flag the waiter sets under that mutex, read as one snapshot).
  bool IsSetHeld() const { return m_bSignalled; }
  // Waits for this event alone: WAIT_OBJECT_0 or WAIT_TIMEOUT.
  DWORD Wait(DWORD ms = INFINITE);
  const std::shared_ptr<CEventGroup>& Group() const { return m_group; }

 private:
  friend DWORD WaitForEvents(std::initializer_list<CEvent*> events, DWORD ms, std::atomic<BOOL>* pBlocked);
  std::shared_ptr<CEventGroup> m_group;
  bool m_bManual;
  bool m_bSignalled;  // guarded by the group's mutex
};

// Waits until one of the events (all of one group) is signalled. Returns WAIT_OBJECT_0 + the
// index of the lowest signalled one, consuming it if it is auto-reset, or WAIT_TIMEOUT.
// pBlocked, when given, is set while (and only while) the caller really blocks.
DWORD WaitForEvents(std::initializer_list<CEvent*> events, DWORD ms = INFINITE,
                    std::atomic<BOOL>* pBlocked = nullptr);
