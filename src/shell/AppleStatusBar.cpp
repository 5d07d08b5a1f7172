#include "shell/AppleStatusBar.h"

#include "base/LockMgr.h"
#include "core/AppleClock.h"
#include "platform/Resources.h"
#include "shell/MainFrame.h"
#include "shell/Resource.h"
#include "video/Screen.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_DISK, ID_INDICATOR_CLOCK, ID_INDICATOR_FRAME};
constexpr int kPaneWidths[] = {350, 70, 60, 60};
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kDriveWidth = 24;
constexpr int kLedWidth = 11, kLedHeight = 9;  // the drive picture's place, drawn or not

HBITMAP LoadPicture(UINT nID) {
  return LoadImageA(MAKEINTRESOURCEA(static_cast<WORD>(nID)), IMAGE_BITMAP, 0, 0, 0);
}

void Blit(HDC hDC, int x, int y, HBITMAP hbm) {
  if (hbm) hDC->BitBlt(x, y, hbm->Width(), hbm->Height(), hbm, 0, 0);
}

}  // namespace

CAppleStatusBar::CAppleStatusBar() {
  m_bmpDrive = LoadPicture(IDB_DRIVE);
  const UINT leds[] = {IDB_LED_OFF, IDB_LED_GREEN, IDB_LED_RED};
  const UINT dark[] = {IDB_LED_OFF_DARK, IDB_LED_GREEN_DARK, IDB_LED_RED_DARK};
  for (int i = 0; i < 3; ++i) {
    m_bmpLed[i] = LoadPicture(leds[i]);
    m_bmpLedDark[i] = LoadPicture(dark[i]);
  }
  for (auto& s : m_nLedState) s.store(LED_OFF, std::memory_order_relaxed);
}

CAppleStatusBar::~CAppleStatusBar() {
  DeleteObject(m_bmpDrive);
  for (int i = 0; i < 3; ++i) {
    DeleteObject(m_bmpLed[i]);
    DeleteObject(m_bmpLedDark[i]);
  }
}

BOOL CAppleStatusBar::CreateStatusBar(CWnd* pParent, DWORD dwStyle) {
  if (!Create(pParent, dwStyle, AFX_IDW_STATUS_BAR)) return FALSE;
  if (!SetIndicators(kIndicators, 4)) return FALSE;
  for (int i = 0; i < 4; ++i) {
    UINT nID, nStyle;
    int cx;
    GetPaneInfo(i, nID, nStyle, cx);
    SetPaneInfo(i, nID, i == DISK_PANE ? (nStyle | SBPS_OWNERDRAW) : nStyle, kPaneWidths[i]);
  }
  GetItemRect(DISK_PANE, &m_rcDiskPane);
  return TRUE;
}

LRESULT CAppleStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    const LRESULT r = CStatusBar::WindowProc(message, wParam, lParam);
    OnSize();
    return r;
  }
  return CStatusBar::WindowProc(message, wParam, lParam);
}

void CAppleStatusBar::OnSize() { GetItemRect(DISK_PANE, &m_rcDiskPane); }

void CAppleStatusBar::SetMessageText(LPCSTR lpszText) { SetPaneText(0, lpszText ? lpszText : ""); }

void CAppleStatusBar::SetClockRate(double dMHz) {
  CString s;
  s.Format("%3.2f MHz", dMHz);
  SetPaneText(2, s);
}

void CAppleStatusBar::SetFrameRate(double dFramesPerSecond) {
  CString s;
  s.Format("%3.2f f/s", dFramesPerSecond);
  SetPaneText(3, s);
}

void CAppleStatusBar::ShowStopped() {
  SetPaneText(2, AfxLoadString(ID_INDICATOR_CLOCK));
  SetPaneText(3, AfxLoadString(ID_INDICATOR_FRAME));
}

void CAppleStatusBar::DiskLedCallback(CCard*, int nGroup, int nState) {
  if (!g_pAppleClock || !g_pAppleClock->m_pMainFrame) return;
  g_pAppleClock->m_pMainFrame->m_wndStatusBar.SetDiskLed(nGroup, nState);
}

void CAppleStatusBar::SetDiskLed(int nGroup, int nState) {
  if (nGroup < -1 || nGroup > 1) return;
  if (nGroup >= 0) {
    std::atomic<int>& first = m_nLedState[2 * nGroup];
    std::atomic<int>& second = m_nLedState[2 * nGroup + 1];
    const int old1 = first.load(std::memory_order_relaxed);
    const int old2 = second.load(std::memory_order_relaxed);
    int new1 = nState & DISKLED_DRIVE1 ? 1 : 0;
    int new2 = nState & DISKLED_DRIVE2 ? 1 : 0;
    if (new1)
      new1 = 1 + (nState >> 2);
    else if (new2)
      new2 = 1 + (nState >> 2);
    first.store(new1, std::memory_order_relaxed);
    second.store(new2, std::memory_order_relaxed);
    if (new1 == old1 && new2 == old2) return;
  }
  Redraw();
}

void CAppleStatusBar::Redraw() {
  CScreen* pScreen = g_pAppleClock ? g_pAppleClock->m_pScreen : nullptr;
  if (pScreen && !pScreen->IsWindowed()) {
    CLockMgr<CCSWrapper> lock(pScreen->m_csScreen);
    CDisplaySurface* pSurface = pScreen->GetLedSurface();
    if (!pSurface) return;
    BOOL bAllOff = TRUE;
    for (const auto& s : m_nLedState)
      if (s.load(std::memory_order_relaxed) != LED_OFF) bAllOff = FALSE;
    if (bAllOff) {
      pSurface->Fill(kBlack);
      return;
    }
    if (!pSurface->m_pSurface) return;
    HDC hDC = nullptr;
    if (FAILED(pSurface->m_pSurface->GetDC(&hDC)) || !hDC) return;
    DrawDiskLedOverlay(hDC, {1, 1, 70, 14});
    pSurface->m_pSurface->ReleaseDC(hDC);
    return;
  }
  // The pane is repainted on the user-interface thread, whose loop may be asleep.
  Invalidate(FALSE);
  PostMessage(WM_NULL);
}

void CAppleStatusBar::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (lpDrawItemStruct->itemID == DISK_PANE) DrawDiskPane(lpDrawItemStruct->hDC, lpDrawItemStruct->rcItem);
}

void CAppleStatusBar::DrawLeds(HDC hDC, RECT rect, HBITMAP const* pLeds) {
  const int cxLed = pLeds[0] ? pLeds[0]->Width() : kLedWidth;
  const int cyLed = pLeds[0] ? pLeds[0]->Height() : kLedHeight;
  const int top = rect.top + (rect.bottom - rect.top - cyLed) / 2;
  for (int i = 0; i < NUM_LEDS; ++i) {
    const int state = m_nLedState[i].load(std::memory_order_relaxed);
    Blit(hDC, rect.left, top, pLeds[state == LED_GREEN ? 1 : state == LED_RED ? 2 : 0]);
    rect.left += cxLed;
  }
}

void CAppleStatusBar::DrawDiskPane(HDC hDC, const RECT& rect) {
  RECT r = rect;
  if (m_bmpDrive) Blit(hDC, r.left, r.top + (r.bottom - r.top - m_bmpDrive->Height()) / 2, m_bmpDrive);
  r.left += (m_bmpDrive ? m_bmpDrive->Width() : kDriveWidth) + 2;
  DrawLeds(hDC, r, m_bmpLed);
}

void CAppleStatusBar::DrawDiskLedOverlay(HDC hDC, const RECT& rect) { DrawLeds(hDC, rect, m_bmpLedDark); }
