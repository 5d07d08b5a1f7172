#include "input/DIMouse.h"

#include "base/LockMgr.h"
#include "input/InputMessages.h"
#include "platform/RawInput.h"

CDIMouse::CDIMouse()
    : CCustomThread("DIMouse Thread"),
      m_hMouseEvent(false, false, EventGroup()),
      m_pClock(&CSteadyClock::Instance()) {
  // The services the thread uses on its way out are made first, so that they outlive a
  // global mouse object.
  CMessageQueue::Ui();
  GetRawInputBackend();
}

CDIMouse::~CDIMouse() { SetRunning(FALSE, TRUE); }

void CDIMouse::OnRawMouse(LONG dx, LONG dy, WORD wButtonFlags) {
  {
    CLockMgr<CCSWrapper> guard(m_lock);
    // Motion beyond a bound is lost: the sum stops at the bound.
    m_nX = Clamp(static_cast<LONGLONG>(m_nX) + dx, m_nMinX, m_nMaxX);
    m_nY = Clamp(static_cast<LONGLONG>(m_nY) + dy, m_nMinY, m_nMaxY);
    if (wButtonFlags & RI_MOUSE_LEFT_BUTTON_DOWN) m_bLeftButton = 1;
    if (wButtonFlags & RI_MOUSE_LEFT_BUTTON_UP) m_bLeftButton = 0;
    if (wButtonFlags & RI_MOUSE_RIGHT_BUTTON_DOWN) m_bRightButton = 1;
    if (wButtonFlags & RI_MOUSE_RIGHT_BUTTON_UP) m_bRightButton = 0;
    m_hMouseEvent.Set();
  }
  // Outside the lock: the thread takes it to finish an event in progress.
  if (wButtonFlags & RI_MOUSE_MIDDLE_BUTTON_UP) SetRunning(FALSE, TRUE);
}

void CDIMouse::ServeEvent() {
  CLockMgr<CCSWrapper> guard(m_lock);
  if (m_pfnCallback) m_pfnCallback(this, m_pCallbackData, 0);
}

BOOL CDIMouse::Step(DWORD dwTimeout) {
  switch (WaitForEvents({&m_hStopEvent, &m_hMouseEvent}, dwTimeout)) {
    case WAIT_OBJECT_0 + 1:
      ServeEvent();
      // Records of the pause collapse into one further event.
      m_pClock->Sleep(EVENT_PAUSE);
      return TRUE;
    case WAIT_TIMEOUT:
      return TRUE;
    default:  // the stop event (which wins over a pending event), or a failed wait
      return FALSE;
  }
}

BOOL CDIMouse::OnStart() {
  if (!RegisterCapture(HID_USAGE_GENERIC_MOUSE, RIDEV_NOLEGACY | RIDEV_CAPTUREMOUSE, m_hWnd)) return FALSE;
  PostCapture(m_hWnd, UM_INPUTCAPTURE, TRUE, this);
  return TRUE;
}

void CDIMouse::Run() {
  while (Step(INFINITE)) {
  }
}

void CDIMouse::OnExit() {
  PostCapture(m_hWnd, UM_INPUTCAPTURE, FALSE, this);
  RegisterCapture(HID_USAGE_GENERIC_MOUSE, RIDEV_REMOVE, nullptr);
  // The position and the ranges stay.
  CLockMgr<CCSWrapper> guard(m_lock);
  m_bLeftButton = 0;
  m_bRightButton = 0;
}

void CDIMouse::SetRangeX(int nMin, int nMax) {
  if (nMin < 0 || nMin > nMax) return;
  CLockMgr<CCSWrapper> guard(m_lock);
  m_nMinX = nMin;
  m_nMaxX = nMax;
  m_nX = Clamp(m_nX, m_nMinX, m_nMaxX);
}

void CDIMouse::SetRangeY(int nMin, int nMax) {
  if (nMin < 0 || nMin > nMax) return;
  CLockMgr<CCSWrapper> guard(m_lock);
  m_nMinY = nMin;
  m_nMaxY = nMax;
  m_nY = Clamp(m_nY, m_nMinY, m_nMaxY);
}

void CDIMouse::SetPosition(int x, int y) {
  CLockMgr<CCSWrapper> guard(m_lock);
  m_nX = Clamp(x, m_nMinX, m_nMaxX);
  m_nY = Clamp(y, m_nMinY, m_nMaxY);
}

int CDIMouse::GetX() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_nX;
}

int CDIMouse::GetY() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_nY;
}

BYTE CDIMouse::GetLeftButton() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_bLeftButton;
}

BYTE CDIMouse::GetRightButton() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_bRightButton;
}

int CDIMouse::GetMinX() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_nMinX;
}

int CDIMouse::GetMaxX() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_nMaxX;
}

int CDIMouse::GetMinY() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_nMinY;
}

int CDIMouse::GetMaxY() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_nMaxY;
}

void CDIMouse::SetCallback(void* pData, DIMOUSEPROC pfn) {
  CLockMgr<CCSWrapper> guard(m_lock);
  m_pCallbackData = pData;
  m_pfnCallback = pfn;
}

BOOL CDIMouse::RemoveCallback(void* pData) {
  CLockMgr<CCSWrapper> guard(m_lock);
  if (!pData || m_pCallbackData != pData) return FALSE;
  m_pCallbackData = nullptr;
  m_pfnCallback = nullptr;
  return TRUE;
}

void* CDIMouse::GetCallbackData() {
  CLockMgr<CCSWrapper> guard(m_lock);
  return m_pCallbackData;
}
