#include "core/CustomThread.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/LockMgr.h"
#include "platform/Clock.h"

namespace {
// Polling step of the waits for a thread to run, to park or to end.
void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
}  // namespace

CCustomThread::CCustomThread(LPCSTR pszName)
    : m_group(std::make_shared<CEventGroup>()),
      m_hStopEvent(true, false, m_group),
      m_hResumeEvent(true, true, m_group),
      m_hWakeupEvent(false, true, m_group) {
  std::snprintf(m_szName, sizeof m_szName, "%s_%ld", pszName ? pszName : "",
                static_cast<long>(CSteadyClock::Instance().GetTickCount()));
}

CCustomThread::~CCustomThread() {
  SetRunning(FALSE, TRUE);
  m_thread.Join();
}

BOOL CCustomThread::IsRunning() {
  CLockMgr<CCSWrapper> lock(m_csState);
  return m_bRunning;
}

void CCustomThread::WaitWhile(State s) {
  for (;;) {
    {
      CLockMgr<CCSWrapper> lock(m_csState);
      if (m_state != s) return;
    }
    PollPause();
  }
}

void CCustomThread::SetRunning(BOOL bRun, BOOL bWait) {
  if (bRun) {
    {
      CLockMgr<CCSWrapper> lock(m_csState);
      if (m_state == State::Running) return;
      if (m_state == State::Starting) {
        // A second start while the first is still starting: no second thread.
        if (!bWait) return;
      }
    }
    // A thread on its way out is let finish before the new one starts.
    if (!m_thread.IsCurrent()) WaitWhile(State::Stopping);
    {
      CLockMgr<CCSWrapper> lock(m_csState);
      if (m_state == State::Idle) {
        if (m_thread.IsCurrent()) return;  // a stopping thread cannot restart itself
        m_thread.Join();
        m_hStopEvent.Reset();  // before the thread exists, so no later stop is lost
        m_state = State::Starting;
        m_bActive = true;
        if (!m_thread.Start([this] { ThreadProc(); }, m_szName)) {
          m_state = State::Idle;
          m_bActive = false;
          return;
        }
        m_nThreadId = m_thread.Id();
        m_thread.SetPriority(m_nPriority);
      }
    }
    if (bWait) WaitWhile(State::Starting);
    return;
  }

  {
    CLockMgr<CCSWrapper> lock(m_csState);
    if (m_state == State::Idle) return;
    if (m_state != State::Stopping) m_state = State::Stopping;
    m_hStopEvent.Set();
  }
  if (!bWait) return;
  if (m_thread.IsCurrent()) return;  // the loop ends at its next stop check
  // The thread holds m_csRun for its whole life: entering it waits for its end.
  m_csRun.Enter();
  m_csRun.Leave();
  WaitWhile(State::Stopping);
  m_thread.Join();
}

void CCustomThread::SetPriority(int nPriority) {
  CLockMgr<CCSWrapper> lock(m_csState);
  m_nPriority = nPriority;
  if (m_bRunning) m_thread.SetPriority(nPriority);
}

void CCustomThread::WakeUp() { m_hWakeupEvent.Set(); }

void CCustomThread::Resume() { m_hResumeEvent.Set(); }

void CCustomThread::Suspend(BOOL bWait) {
  m_hResumeEvent.Reset();
  if (!bWait) return;
  if (m_thread.IsCurrent()) return;  // the loop parks at its next pass
  // Parked means blocked in the park step with no wake-up left to take: a wake-up given just
  // before (a queued command) would otherwise run its pass while the caller changes what
  // that pass uses. The park step notifies the group when it blocks.
  while (IsRunning()) {
    std::unique_lock lock(m_group->m_mutex);
    if (m_group->m_cv.wait_for(lock, std::chrono::milliseconds(1), [this] { return IsParkedHeld(); })) return;
  }
}

bool CCustomThread::IsParkedHeld() const { return m_bPaused.load() && !m_hWakeupEvent.IsSetHeld(); }

BOOL CCustomThread::Park(bool* pbWaited) {
  const bool wait = !m_hResumeEvent.IsSet();
  if (wait) WaitForEvents({&m_hStopEvent, &m_hResumeEvent, &m_hWakeupEvent}, INFINITE, &m_bPaused);
  if (pbWaited) *pbWaited = wait;
  return !m_hStopEvent.IsSet();
}

void CCustomThread::ThreadProc() {
  CLockMgr<CCSWrapper> runLock(m_csRun);
  if (!OnStart()) {
    CLockMgr<CCSWrapper> lock(m_csState);
    m_state = State::Idle;
    m_bActive = false;
    return;
  }
  {
    CLockMgr<CCSWrapper> lock(m_csState);
    m_bRunning = TRUE;
    if (m_state == State::Starting) m_state = State::Running;
  }
  try {
    Run();
  } catch (...) {
    // An exception that leaves the loop ends the thread through its normal exit.
  }
  {
    CLockMgr<CCSWrapper> lock(m_csState);
    m_bRunning = FALSE;
    m_state = State::Stopping;
  }
  OnExit();
  {
    CLockMgr<CCSWrapper> lock(m_csState);
    m_state = State::Idle;
    m_bActive = false;
  }
}
