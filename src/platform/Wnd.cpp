#include "platform/Wnd.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/Clock.h"
#include "platform/DisplayBackend.h"
#include "platform/Event.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace {

// Guards the set of live windows and every window's geometry, timers and invalid flag.
std::mutex g_windowMutex;
std::vector<CWnd*> g_windows;
std::atomic<IClock*> g_pWindowClock{nullptr};

IClock& WindowClock() {
  IClock* p = g_pWindowClock.load();
  return p ? *p : CSteadyClock::Instance();
}

bool IsLiveLocked(const CWnd* pWnd) {
  return std::find(g_windows.begin(), g_windows.end(), pWnd) != g_windows.end();
}

void Offset(RECT& r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

}  // namespace

CWnd* CWnd::s_pFocus = nullptr;
CWnd* CWnd::s_pCapture = nullptr;

CWnd::~CWnd() { CWnd::DestroyWindow(); }

void CWnd::CreateFromTemplate(const DialogItem& item, CWnd* pParent) {
  std::lock_guard lock(g_windowMutex);
  if (!m_hWnd) g_windows.push_back(this);
  m_hWnd = this;
  m_nID = item.id;
  m_pParent = pParent;
  m_dwStyle = item.style;
  m_rcTemplate = item.rc;
  m_kind = item.kind;
  m_strText = item.text ? item.text : "";
  m_bEnabled = (item.style & WS_DISABLED) ? FALSE : TRUE;
  m_bVisible = TRUE;
  m_bInvalid = TRUE;
}

void CWnd::SetWindowText(const char* pszText) {
  m_strText = pszText ? pszText : "";
  Invalidate();
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  const BOOL bWasDisabled = !m_bEnabled;
  const BOOL bNew = bEnable ? TRUE : FALSE;
  if (m_bEnabled != bNew) {
    m_bEnabled = bNew;
    SendMessage(WM_ENABLE, static_cast<WPARAM>(bNew));
  }
  return bWasDisabled;
}

void CWnd::SetFocus() {
  if (s_pFocus == this) return;
  CWnd* pOld = s_pFocus;
  s_pFocus = this;
  if (pOld) pOld->SendMessage(WM_KILLFOCUS);
  SendMessage(WM_SETFOCUS);
}

CWnd* CWnd::SetCapture() {
  CWnd* pOld = s_pCapture;
  if (pOld == this) return pOld;
  s_pCapture = this;
  if (pOld) pOld->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return pOld;
}

BOOL ReleaseCapture() {
  CWnd* pOld = CWnd::GetCapture();
  if (!pOld) return TRUE;
  CWnd::s_pCapture = nullptr;
  pOld->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

void CWnd::NotifyParent(UINT nCode) {
  if (OnReflect(nCode)) return;
  CWnd* pParent = GetParent();
  if (pParent) pParent->SendMessage(WM_COMMAND, MAKEWPARAM(m_nID, nCode), reinterpret_cast<LPARAM>(this));
}

BOOL CWnd::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  {
    std::lock_guard lock(g_windowMutex);
    if (m_hWnd) return FALSE;
    if (pParentWnd && !IsLiveLocked(pParentWnd)) return FALSE;
    m_pParent = pParentWnd;
    m_dwStyle = dwStyle;
    m_nID = nID;
    m_rcWindow = rect;
    m_bInvalid = TRUE;  // a new window has everything to paint
    m_hWnd = this;
    g_windows.push_back(this);
  }
  if (SendMessage(WM_CREATE) == -1) {
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  std::vector<CWnd*> children;
  {
    std::lock_guard lock(g_windowMutex);
    if (!m_hWnd) return FALSE;
    for (CWnd* w : g_windows)
      if (w->m_pParent == this) children.push_back(w);
  }
  for (CWnd* child : children) child->DestroyWindow();
  if (s_pFocus == this) s_pFocus = nullptr;
  if (s_pCapture == this) s_pCapture = nullptr;
  SendMessage(WM_DESTROY);
  {
    std::lock_guard lock(g_windowMutex);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    m_hWnd = nullptr;
    m_pParent = nullptr;
    m_timers.clear();
  }
  // The last message: a window that owns itself may delete itself here.
  SendMessage(WM_NCDESTROY);
  return TRUE;
}

CWnd* CWnd::GetParent() const {
  std::lock_guard lock(g_windowMutex);
  return m_pParent;
}

CWnd* CWnd::GetTopLevelParent() {
  std::lock_guard lock(g_windowMutex);
  CWnd* w = this;
  while (w->m_pParent) w = w->m_pParent;
  return w;
}

UINT CWnd::GetDlgCtrlID() const {
  std::lock_guard lock(g_windowMutex);
  return m_nID;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  {
    std::lock_guard lock(g_windowMutex);
    if (!m_hWnd) return;
    m_rcWindow = {x, y, x + nWidth, y + nHeight};
    if (bRepaint) m_bInvalid = TRUE;
  }
  SendMessage(WM_MOVE);
}

// The client area on the desktop: the window's rectangle, less its border, placed at its
// parent's client origin. Called with the window lock held.
RECT CWnd::ClientOnScreenLocked() const {
  RECT r = m_rcWindow;
  if (m_pParent) {
    const RECT parent = m_pParent->ClientOnScreenLocked();
    Offset(r, parent.left, parent.top);
  }
  if (m_dwStyle & WS_BORDER)
    r = {r.left + 1, r.top + 1, std::max(r.left + 1, r.right - 1), std::max(r.top + 1, r.bottom - 1)};
  return r;
}

void CWnd::GetWindowRect(RECT* pRect) const {
  std::lock_guard lock(g_windowMutex);
  RECT r = m_rcWindow;
  if (m_pParent) {
    const RECT parent = m_pParent->ClientOnScreenLocked();
    Offset(r, parent.left, parent.top);
  }
  *pRect = r;
}

void CWnd::GetClientRect(RECT* pRect) const {
  std::lock_guard lock(g_windowMutex);
  const RECT r = ClientOnScreenLocked();
  *pRect = {0, 0, r.right - r.left, r.bottom - r.top};
}

void CWnd::ClientToScreen(POINT* pPoint) const {
  std::lock_guard lock(g_windowMutex);
  const RECT r = ClientOnScreenLocked();
  pPoint->x += r.left;
  pPoint->y += r.top;
}

void CWnd::ClientToScreen(RECT* pRect) const {
  std::lock_guard lock(g_windowMutex);
  const RECT r = ClientOnScreenLocked();
  Offset(*pRect, r.left, r.top);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
  const DWORD now = WindowClock().GetTickCount();
  std::lock_guard lock(g_windowMutex);
  if (!m_hWnd) return 0;
  nElapse = std::max<UINT>(nElapse, 1);
  const Timer t = {nIDEvent, nElapse, now + nElapse};
  auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& x) { return x.id == nIDEvent; });
  if (it != m_timers.end())
    *it = t;
  else
    m_timers.push_back(t);
  return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
  std::lock_guard lock(g_windowMutex);
  auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& x) { return x.id == nIDEvent; });
  if (it == m_timers.end()) return FALSE;
  m_timers.erase(it);
  return TRUE;
}

UINT CWnd::GetTimerElapse(UINT_PTR nIDEvent) const {
  std::lock_guard lock(g_windowMutex);
  for (const Timer& t : m_timers)
    if (t.id == nIDEvent) return t.elapse;
  return 0;
}

void CWnd::Invalidate(BOOL) {
  std::lock_guard lock(g_windowMutex);
  if (m_hWnd) m_bInvalid = TRUE;
}

BOOL CWnd::IsInvalid() const {
  std::lock_guard lock(g_windowMutex);
  return m_bInvalid;
}

void CWnd::UpdateWindow() {
  if (IsInvalid()) SendMessage(WM_PAINT);
}

void CWnd::BeginPaint() {
  std::lock_guard lock(g_windowMutex);
  m_bInvalid = FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
  if (message == WM_PAINT) BeginPaint();
  return 0;
}

BOOL IsWindow(HWND hWnd) {
  std::lock_guard lock(g_windowMutex);
  return hWnd && IsLiveLocked(hWnd);
}

std::vector<CWnd*> GetPopupWindows() {
  std::lock_guard lock(g_windowMutex);
  std::vector<CWnd*> popups;
  for (CWnd* w : g_windows)
    if (w->GetStyle() & WS_POPUP) popups.push_back(w);
  return popups;
}

BOOL GetClientRectOnScreen(HWND hWnd, RECT* pRect) {
  std::lock_guard lock(g_windowMutex);
  if (!hWnd || !IsLiveLocked(hWnd)) return FALSE;
  *pRect = hWnd->ClientOnScreenLocked();
  return TRUE;
}

LRESULT DispatchMessage(const MSG* pMsg) {
  if (!pMsg || !IsWindow(pMsg->hwnd)) return 0;
  return pMsg->hwnd->WindowProc(pMsg->message, pMsg->wParam, pMsg->lParam);
}

void SetWindowClock(IClock* pClock) { g_pWindowClock.store(pClock); }

void PostDueTimers() {
  const DWORD now = WindowClock().GetTickCount();
  std::vector<std::pair<HWND, UINT_PTR>> due;
  {
    std::lock_guard lock(g_windowMutex);
    for (CWnd* w : g_windows)
      for (CWnd::Timer& t : w->m_timers) {
        if (static_cast<LONG>(now - t.due) < 0) continue;
        due.emplace_back(w, t.id);
        do t.due += t.elapse;
        while (static_cast<LONG>(now - t.due) >= 0);
      }
  }
  for (const auto& [hWnd, id] : due) ::PostMessage(hWnd, WM_TIMER, id, 0);
}

DWORD GetTimerWait() {
  const DWORD now = WindowClock().GetTickCount();
  DWORD wait = INFINITE;  // no timer
  std::lock_guard lock(g_windowMutex);
  for (CWnd* w : g_windows)
    for (const CWnd::Timer& t : w->m_timers) {
      const auto left = static_cast<LONG>(t.due - now);
      wait = std::min(wait, left <= 0 ? DWORD{0} : static_cast<DWORD>(left));
    }
  return wait;
}

int GetSystemMetrics(int nIndex) {
  const SIZE desktop = GetDisplayBackend().GetScreenSize();
  switch (nIndex) {
    case SM_CXSCREEN:
      return desktop.cx;
    case SM_CYSCREEN:
      return desktop.cy;
    default:
      return 0;
  }
}
