#include "platform/SliderCtrl.h"

#include <algorithm>

namespace {
bool PtInRect(const RECT& rc, POINT pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}
}  // namespace

void CSliderCtrl::SetRange(int nMin, int nMax) {
  m_nMin = nMin;
  m_nMax = std::max(nMin, nMax);
  SetPos(m_nPos);
}

void CSliderCtrl::SetPos(int nPos) {
  m_nPos = std::clamp(nPos, m_nMin, m_nMax);
  Invalidate();
}

void CSliderCtrl::DragTo(int nPos) {
  if (!IsWindow() || !IsWindowEnabled()) return;
  Move(nPos, TB_THUMBPOSITION);
}

void CSliderCtrl::Move(int nPos, UINT nCode) {
  SetPos(nPos);
  if (GetParent())
    GetParent()->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL,
                             MAKEWPARAM(nCode, static_cast<UINT>(static_cast<WORD>(m_nPos))),
                             reinterpret_cast<LPARAM>(this));
}

RECT CSliderCtrl::GetChannelRect() const {
  RECT rc;
  GetClientRect(&rc);
  const int half = THUMB_LENGTH / 2 + 2;
  if (IsVertical()) {
    const int x = rc.right / 2;
    return {x - 2, std::min(half, rc.bottom / 2), x + 2, std::max(rc.bottom - half, rc.bottom / 2)};
  }
  const int y = rc.bottom / 2;
  return {std::min(half, rc.right / 2), y - 2, std::max(rc.right - half, rc.right / 2), y + 2};
}

int CSliderCtrl::PixelOfPos(int nPos) const {
  const RECT ch = GetChannelRect();
  const int a = IsVertical() ? ch.top : ch.left, b = IsVertical() ? ch.bottom : ch.right;
  if (m_nMax <= m_nMin) return a;
  return a + static_cast<int>((static_cast<long long>(nPos - m_nMin) * (b - a) + (m_nMax - m_nMin) / 2) /
                              (m_nMax - m_nMin));
}

int CSliderCtrl::PosOfPixel(int nPixel) const {
  const RECT ch = GetChannelRect();
  const int a = IsVertical() ? ch.top : ch.left, b = IsVertical() ? ch.bottom : ch.right;
  if (b <= a) return m_nMin;
  const long long span = static_cast<long long>(m_nMax - m_nMin);
  const long long off = std::clamp(nPixel, a, b) - a;
  return m_nMin + static_cast<int>((off * span + (b - a) / 2) / (b - a));
}

RECT CSliderCtrl::GetThumbRect() const {
  RECT rc;
  GetClientRect(&rc);
  const int p = PixelOfPos(m_nPos), half = THUMB_LENGTH / 2;
  if (IsVertical()) return {2, p - half, std::max(2, rc.right - 2), p + half};
  return {p - half, 2, p + half, std::max(2, rc.bottom - 2)};
}

void CSliderCtrl::OnLButtonDown(POINT pt) {
  if (!IsWindowEnabled()) return;
  SetFocus();
  const RECT thumb = GetThumbRect();
  const int along = IsVertical() ? pt.y : pt.x;
  const int centre = PixelOfPos(m_nPos);
  if (PtInRect(thumb, pt)) {
    m_bDragging = TRUE;
    m_nGrab = along - centre;
    SetCapture();
    return;
  }
  // A page toward the pointer.
  if (along < centre)
    Move(m_nPos - m_nPageSize, TB_PAGEUP);
  else if (along > centre)
    Move(m_nPos + m_nPageSize, TB_PAGEDOWN);
}

void CSliderCtrl::OnMouseMove(POINT pt) {
  if (!m_bDragging) return;
  const int nPos = std::clamp(PosOfPixel((IsVertical() ? pt.y : pt.x) - m_nGrab), m_nMin, m_nMax);
  if (nPos != m_nPos) Move(nPos, TB_THUMBTRACK);
}

void CSliderCtrl::OnLButtonUp() {
  if (!m_bDragging) return;
  m_bDragging = FALSE;
  if (GetCapture() == this) ReleaseCapture();
  Move(m_nPos, TB_ENDTRACK);
}

LRESULT CSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(pt);
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON)
        OnMouseMove(pt);
      else
        OnLButtonUp();  // the release happened elsewhere
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp();
      return 0;
    case WM_CAPTURECHANGED:
      m_bDragging = FALSE;
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
