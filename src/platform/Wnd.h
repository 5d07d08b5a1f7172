// CWnd: a window of the in-memory window model, standing in for the framework's window
// class. A window has a rectangle in its parent's client coordinates (the desktop's for a
// window without a parent), a client area (that rectangle less a one-pixel frame when it
// has WS_BORDER), timers, an invalid flag and a message handler, WindowProc, which a
// derived window overrides as its message map. Messages reach a window sent (SendMessage:
// a direct call on the calling thread) or posted to the user-interface queue and then
// dispatched (DispatchMessage), which drops messages to a window that is gone.
//
// Geometry, timers and the set of live windows are guarded by one lock, so any thread may
// ask where a window's client area lies on the desktop (the render thread presents into
// it). Timers run on the window clock (real unless set): PostDueTimers posts WM_TIMER for
// every timer whose period has passed, one per timer and call, as the window system merges
// late ticks. What a window shows is the display's business (platform/DisplayBackend.h).
#pragma once

#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/MessageQueue.h"
#include "platform/Object.h"
#include "platform/String.h"
#include "platform/types.h"

class IClock;

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;  // lParam: RECT* the window's rectangle in, the client's out
constexpr UINT WM_NCHITTEST = 0x0084;   // lParam: the point relative to the window's corner
constexpr UINT WM_NCPAINT = 0x0085;     // wParam: CCanvas* of the window's size
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_ACTIVATEAPP = 0x001C;     // wParam: TRUE when the application becomes active
constexpr UINT WM_PRINTCLIENT = 0x0318;     // wParam: CCanvas* of the client's size to draw into
constexpr UINT WM_CAPTURECHANGED = 0x0215;  // to the window that loses the mouse capture

// Mouse messages: lParam holds the point (client coordinates, or relative to the window's
// corner for the non-client ones), wParam the buttons held.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr LPARAM MAKELPARAM(int x, int y) {
  return static_cast<LPARAM>((static_cast<DWORD>(x) & 0xFFFF) | ((static_cast<DWORD>(y) & 0xFFFF) << 16));
}
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD>(l))); }

// Non-client hit-test answers.
constexpr UINT HTNOWHERE = 0;
constexpr UINT HTCLIENT = 1;
constexpr UINT HTBORDER = 18;

// Virtual keys of WM_KEYDOWN.
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;

// Notification codes (high word of WM_COMMAND's wParam).
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;

constexpr WPARAM MAKEWPARAM(UINT lo, UINT hi) { return (lo & 0xFFFF) | ((hi & 0xFFFF) << 16); }

constexpr DWORD WS_POPUP = 0x80000000;  // a top-level window drawn by its owner (WM_PRINTCLIENT)
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_BORDER = 0x00800000;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd() = default;
  ~CWnd() override;  // destroys the window if it still exists
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Makes the window (rect in the parent's client coordinates) and sends it WM_CREATE; a
  // handler that answers -1 refuses, and the window is destroyed again (FALSE).
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID);
  // Destroys the window's children, then the window (WM_DESTROY); its timers end.
  virtual BOOL DestroyWindow();
  // Makes the window part of a dialog control (or of a dialog) from its template entry, as
  // a child of pParent; no WM_CREATE is sent.
  virtual void CreateFromTemplate(const DialogItem& item, CWnd* pParent);
  BOOL IsWindow() const { return m_hWnd != nullptr; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  CWnd* GetParent() const;
  // The outermost window this one belongs to (itself without a parent).
  CWnd* GetTopLevelParent();
  UINT GetDlgCtrlID() const;

  // Moves the window (parent's client coordinates) and sends WM_MOVE.
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void GetWindowRect(RECT* pRect) const;  // desktop coordinates
  void GetClientRect(RECT* pRect) const;  // (0, 0, client width, client height)
  void ClientToScreen(POINT* pPoint) const;
  void ClientToScreen(RECT* pRect) const;

  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
  BOOL KillTimer(UINT_PTR nIDEvent);
  UINT GetTimerElapse(UINT_PTR nIDEvent) const;  // 0 for no such timer

  // Marks the whole client area for painting; UpdateWindow then sends WM_PAINT.
  void Invalidate(BOOL bErase = TRUE);
  BOOL IsInvalid() const;
  virtual void UpdateWindow();
  // Painting's begin and end (CPaintDC): the client area becomes valid.
  void BeginPaint();
  void EndPaint() {}

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // The window's message map; the base gives every message the default handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;  // this window while it exists

  // Dialog controls: style, template place and kind, text, enabled and visible state, focus.
  DWORD GetStyle() const { return m_dwStyle; }
  const RECT& GetTemplateRect() const { return m_rcTemplate; }
  ControlKind GetKind() const { return m_kind; }
  // Text set from code; an edit box reports it to its parent (EN_UPDATE, EN_CHANGE).
  virtual void SetWindowText(const char* pszText);
  CString GetWindowText() const { return m_strText; }
  void GetWindowText(CString& str) const { str = m_strText; }
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const { return m_bEnabled; }
  void ShowWindow(BOOL bShow) { m_bVisible = bShow; }
  BOOL IsWindowVisible() const { return m_bVisible; }
  void SetFocus();
  static CWnd* GetFocus() { return s_pFocus; }
  // Mouse capture: the host sends every mouse message to the capturing window, wherever
  // the pointer is. Taking it from another window sends that one WM_CAPTURECHANGED.
  CWnd* SetCapture();
  static CWnd* GetCapture() { return s_pCapture; }

 protected:
  // A notification of this control that it handles itself; TRUE keeps it from the parent.
  virtual BOOL OnReflect(UINT /*nCode*/) { return FALSE; }
  // Reports a notification to the parent as WM_COMMAND (control id, code).
  void NotifyParent(UINT nCode);

  CString m_strText;

  // Default handling: WM_PAINT validates the client area; every other message answers 0.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Timer {
    UINT_PTR id;
    UINT elapse;  // ms
    DWORD due;    // window clock tick of the next WM_TIMER
  };
  friend void PostDueTimers();
  friend BOOL ReleaseCapture();
  friend DWORD GetTimerWait();
  friend BOOL GetClientRectOnScreen(HWND hWnd, RECT* pRect);
  RECT ClientOnScreenLocked() const;

  CWnd* m_pParent = nullptr;
  DWORD m_dwStyle = 0;
  UINT m_nID = 0;
  RECT m_rcWindow = {};  // in the parent's client coordinates
  BOOL m_bInvalid = FALSE;
  std::vector<Timer> m_timers;
  RECT m_rcTemplate = {};
  ControlKind m_kind = ControlKind::Static;
  BOOL m_bEnabled = TRUE;
  BOOL m_bVisible = TRUE;
  static CWnd* s_pFocus;
  static CWnd* s_pCapture;
};

BOOL IsWindow(HWND hWnd);
// Releases the mouse capture, whichever window holds it.
BOOL ReleaseCapture();
// The live top-level popup windows (WS_POPUP), oldest first, for the host to show.
std::vector<CWnd*> GetPopupWindows();
// The client area of a live window in desktop coordinates; FALSE for no such window.
BOOL GetClientRectOnScreen(HWND hWnd, RECT* pRect);
// Hands a posted message to its window; messages to windows that are gone are dropped (0).
LRESULT DispatchMessage(const MSG* pMsg);
// The clock timers run on; nullptr restores the real one.
void SetWindowClock(IClock* pClock);
// Posts WM_TIMER (wParam = the timer's id) for each timer whose time has come.
void PostDueTimers();
// Milliseconds until the next timer is due (0: one is due; 0xFFFFFFFF: no timer).
DWORD GetTimerWait();
// SM_CXSCREEN / SM_CYSCREEN: the screen's size, from the display backend.
int GetSystemMetrics(int nIndex);
