#include "base/CustomThread.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/LockMgr.h"
#include "platform/Clock.h"

namespace {
// The waits for a thread to run, to park or to end are woken by every change of its state;
// they also test it again at least this often.
constexpr std::chrono::milliseconds WAIT_RETEST{100};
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
  std::unique_lock lock(m_group->m_mutex);
  while (m_state.load() == s) m_group->m_cv.wait_for(lock, WAIT_RETEST);
}

void CCustomThread::NotifyStateChange() {
  // Taking the mutex orders the change before a waiter's test: no wake-up is lost.
  { std::lock_guard lock(m_group->m_mutex); }
  m_group->m_cv.notify_all();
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
        if (!m_thread.Start([this] { ThreadProc(); }, m_szName)) {
          m_state = State::Idle;
          NotifyStateChange();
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
    if (m_state == State::Idle) {
      // A thread that ended by itself (a stop without a wait) is gone once this returns too.
      if (bWait && !m_thread.IsCurrent()) m_thread.Join();
      return;
    }
    m_state = State::Stopping;
    m_hStopEvent.Set();
  }
  NotifyStateChange();
  if (!bWait) return;
  if (m_thread.IsCurrent()) return;  // the loop ends at its next stop check
  // The thread holds m_csRun for its whole life: entering it waits for its end.
  m_csRun.Enter();
  m_csRun.Leave();
  WaitWhile(State::Stopping);
  m_thread.Join();
}

void CCustomThread::JoinEnded() {
  if (m_thread.IsCurrent()) return;
  WaitWhile(State::Stopping);
  CLockMgr<CCSWrapper> lock(m_csState);
  if (m_state == State::Idle) m_thread.Join();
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
  // that pass uses. The park step notifies the group when it blocks, the thread's end when
  // it stops running.
  std::unique_lock lock(m_group->m_mutex);
  while (m_bRunning.load() && !IsParkedHeld()) m_group->m_cv.wait_for(lock, WAIT_RETEST);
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
    {
      CLockMgr<CCSWrapper> lock(m_csState);
      m_state = State::Idle;
    }
    NotifyStateChange();
    return;
  }
  {
    CLockMgr<CCSWrapper> lock(m_csState);
    m_bRunning = TRUE;
    if (m_state == State::Starting) m_state = State::Running;
  }
  NotifyStateChange();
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
  NotifyStateChange();
  OnExit();
  {
    CLockMgr<CCSWrapper> lock(m_csState);
    m_state = State::Idle;
  }
  NotifyStateChange();
}
