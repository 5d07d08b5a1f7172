#include "platform/Canvas.h"

#include <algorithm>
#include <cstdlib>

CCanvas::CCanvas(int nWidth, int nHeight)
    : m_nWidth(std::max(nWidth, 0)),
      m_nHeight(std::max(nHeight, 0)),
      m_bits(static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) * 4, 0) {
  for (std::size_t i = 3; i < m_bits.size(); i += 4) m_bits[i] = 255;
}

void CCanvas::SetPixel(int x, int y, COLORREF cr) {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
  BYTE* p = &m_bits[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) +
                     static_cast<std::size_t>(x)) *
                    4];
  p[0] = static_cast<BYTE>(cr & 0xFF);
  p[1] = static_cast<BYTE>((cr >> 8) & 0xFF);
  p[2] = static_cast<BYTE>((cr >> 16) & 0xFF);
  p[3] = 255;
}

COLORREF CCanvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  const BYTE* p = &m_bits[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) +
                           static_cast<std::size_t>(x)) *
                          4];
  return RGB(p[0], p[1], p[2]);
}

void CCanvas::FillRect(const RECT& rc, COLORREF cr) {
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) SetPixel(x, y, cr);
}

void CCanvas::FrameRect(const RECT& rc, COLORREF cr) {
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  for (int x = rc.left; x < rc.right; ++x) {
    SetPixel(x, rc.top, cr);
    SetPixel(x, rc.bottom - 1, cr);
  }
  for (int y = rc.top; y < rc.bottom; ++y) {
    SetPixel(rc.left, y, cr);
    SetPixel(rc.right - 1, y, cr);
  }
}

void CCanvas::Line(int x0, int y0, int x1, int y1, COLORREF cr) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    SetPixel(x0, y0, cr);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

COLORREF GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
      return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
      return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
      return RGB(105, 105, 105);
    default:
      return RGB(0, 0, 0);
  }
}

void CCanvas::DrawEdge(const RECT& rc, UINT nEdge) {
  if (rc.right - rc.left < 2 || rc.bottom - rc.top < 2) return;
  const bool bRaised = nEdge == EDGE_RAISED;
  const COLORREF outerLight = bRaised ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_BTNSHADOW);
  const COLORREF outerDark = bRaised ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF innerLight = bRaised ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF innerDark = bRaised ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE);
  const int l = rc.left, t = rc.top, r = rc.right - 1, b = rc.bottom - 1;
  Line(l, b, l, t, outerLight);  // left and top of the outer ring
  Line(l, t, r, t, outerLight);
  Line(r, t, r, b, outerDark);  // right and bottom, corners included
  Line(l, b, r + 1, b, outerDark);
  Line(l + 1, b - 1, l + 1, t + 1, innerLight);
  Line(l + 1, t + 1, r - 1, t + 1, innerLight);
  Line(r - 1, t + 1, r - 1, b - 1, innerDark);
  Line(l + 1, b - 1, r, b - 1, innerDark);
}

void CCanvas::DrawFrameControl(const RECT& rc, UINT nType, UINT nState) {
  if (nType != DFC_SCROLL) return;
  FillRect(rc, GetSysColor(COLOR_BTNFACE));
  if (nState & DFCS_PUSHED) {
    FrameRect(rc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    DrawEdge(rc, EDGE_RAISED);
  }
  // The arrow: a small triangle pointing down, centred (one pixel lower when pushed).
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const int nHalf = std::max(1, std::min(w, h) / 4);
  const int shift = (nState & DFCS_PUSHED) ? 1 : 0;
  const int cx = rc.left + w / 2 + shift, top = rc.top + (h - nHalf) / 2 + shift;
  const COLORREF cr = (nState & DFCS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNTEXT);
  for (int i = 0; i < nHalf; ++i) Line(cx - (nHalf - 1 - i), top + i, cx + (nHalf - i), top + i, cr);
  if (nState & DFCS_INACTIVE)
    for (int i = 0; i < nHalf; ++i) SetPixel(cx + (nHalf - i), top + i + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
}
