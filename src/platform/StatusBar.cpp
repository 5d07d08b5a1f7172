#include "platform/StatusBar.h"

#include <algorithm>

#include "platform/Font.h"
#include "platform/PixelFormat.h"
#include "platform/Resources.h"

namespace {
constexpr int kCharWidth = CFont::CELL_WIDTH;  // a text pane's width per character of its indicator
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kLight = RGB(255, 255, 255);
}  // namespace

BOOL CStatusBar::Create(CWnd* pParent, DWORD dwStyle, UINT nID) {
  return CreateBar(pParent, dwStyle, nID, DEFAULT_HEIGHT);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  if (!lpIDArray || nIDCount <= 0) return FALSE;
  std::vector<Pane> panes;
  for (int i = 0; i < nIDCount; ++i) {
    Pane p{lpIDArray[i], SBPS_NORMAL, 0, CString()};
    if (p.nID != ID_SEPARATOR) {
      if (!AfxLoadString(p.nID, p.strText)) return FALSE;
      p.cxWidth = p.strText.GetLength() * kCharWidth;
    } else if (i == 0) {
      p.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
    }
    panes.push_back(p);
  }
  m_panes = std::move(panes);
  Invalidate();
  return TRUE;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (!IsIndex(nIndex)) return;
  Pane& p = m_panes[static_cast<std::size_t>(nIndex)];
  p.nID = nID;
  p.nStyle = nStyle;
  p.cxWidth = std::max(cxWidth, 0);
  Invalidate();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  if (!IsIndex(nIndex)) {
    nID = nStyle = 0;
    cxWidth = 0;
    return;
  }
  const Pane& p = m_panes[static_cast<std::size_t>(nIndex)];
  nID = p.nID;
  nStyle = p.nStyle;
  cxWidth = p.cxWidth;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return IsIndex(nIndex) ? m_panes[static_cast<std::size_t>(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (IsIndex(nIndex)) m_panes[static_cast<std::size_t>(nIndex)].nStyle = nStyle;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  if (!IsIndex(nIndex)) return FALSE;
  CString& strText = m_panes[static_cast<std::size_t>(nIndex)].strText;
  if (strText == lpszNewText) return TRUE;  // nothing to repaint
  strText = lpszNewText;
  if (bUpdate) Invalidate();
  return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
  return IsIndex(nIndex) ? m_panes[static_cast<std::size_t>(nIndex)].strText : CString();
}

// Panes from the left, PANE_GAP apart; the stretching pane takes the width the others
// leave in the bar (never less than its own).
void CStatusBar::GetItemRect(int nIndex, RECT* pRect) const {
  *pRect = {};
  if (!IsIndex(nIndex)) return;
  RECT client;
  GetClientRect(&client);
  int fixed = PANE_GAP;
  for (const Pane& p : m_panes) fixed += ((p.nStyle & SBPS_STRETCH) ? 0 : p.cxWidth) + PANE_GAP;
  int x = PANE_GAP;
  for (int i = 0; i < GetCount(); ++i) {
    const Pane& p = m_panes[static_cast<std::size_t>(i)];
    const int width = (p.nStyle & SBPS_STRETCH) ? std::max<int>(p.cxWidth, client.right - fixed) : p.cxWidth;
    if (i == nIndex) {
      *pRect = {x, 2, x + width, std::max<LONG>(2, client.bottom - 1)};
      return;
    }
    x += width + PANE_GAP;
  }
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnBarSize();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return CControlBar::WindowProc(message, wParam, lParam);
  }
}

void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::OnBarSize() { Invalidate(); }

void CStatusBar::OnPaint() {
  BeginPaint();
  RECT client;
  GetClientRect(&client);
  m_sizePicture = {std::max<LONG>(client.right, 0), std::max<LONG>(client.bottom, 0)};
  m_pixels.assign(static_cast<std::size_t>(m_sizePicture.cx) * static_cast<std::size_t>(m_sizePicture.cy), 0);
  if (m_pixels.empty()) return;
  CDeviceContext dc(m_pixels.data(), m_sizePicture.cx, m_sizePicture.cy, m_sizePicture.cx * 4,
                    PixelFormat::Xrgb8888());
  dc.FillRect({0, 0, m_sizePicture.cx, m_sizePicture.cy}, kFace);
  dc.FillRect({0, 0, m_sizePicture.cx, 1}, kShadow);
  dc.SetBkColor(kFace);
  dc.SetTextColor(RGB(0, 0, 0));
  for (int i = 0; i < GetCount(); ++i) {
    const Pane& p = m_panes[static_cast<std::size_t>(i)];
    RECT rc;
    GetItemRect(i, &rc);
    if (p.nStyle & SBPS_OWNERDRAW) {
      DRAWITEMSTRUCT dis{.rcItem = rc, .itemID = static_cast<UINT>(i), .hDC = &dc};
      DrawItem(&dis);
      continue;
    }
    if (!(p.nStyle & SBPS_NOBORDERS)) {
      dc.FillRect({rc.left, rc.top, rc.right, rc.top + 1}, kShadow);
      dc.FillRect({rc.left, rc.top, rc.left + 1, rc.bottom}, kShadow);
      dc.FillRect({rc.left, rc.bottom - 1, rc.right, rc.bottom}, kLight);
      dc.FillRect({rc.right - 1, rc.top, rc.right, rc.bottom}, kLight);
    }
    // The text, clipped to the pane: as many whole characters as fit.
    const int nFit = std::max(0, static_cast<int>(rc.right - rc.left - 4) / CFont::CELL_WIDTH);
    const int nLen = std::min(p.strText.GetLength(), nFit);
    const int y = rc.top + (rc.bottom - rc.top - CFont::CELL_HEIGHT) / 2;
    if (nLen > 0) dc.TextOutA(rc.left + 3, y, p.strText, nLen);
  }
}
