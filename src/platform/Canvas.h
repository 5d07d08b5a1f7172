// CCanvas: a small RGBA drawing surface for owner-drawn controls (colour swatches, the
// popup slider). Pixels are 4 bytes R, G, B, A (A always 255); colours come in as the
// platform's colour value (red in the low byte). Drawing is clipped to the canvas.
#pragma once

#include <vector>

#include "platform/types.h"

// System colours (GetSysColor).
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
COLORREF GetSysColor(int nIndex);

// DrawEdge kinds and DrawFrameControl types and states.
constexpr UINT EDGE_RAISED = 0x0005;
constexpr UINT EDGE_SUNKEN = 0x000A;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;

class CCanvas {
 public:
  CCanvas(int nWidth, int nHeight);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  void SetPixel(int x, int y, COLORREF cr);
  // The pixel's colour as a platform colour value; 0 outside the canvas.
  COLORREF GetPixel(int x, int y) const;
  void FillRect(const RECT& rc, COLORREF cr);
  // A one-pixel frame just inside rc.
  void FrameRect(const RECT& rc, COLORREF cr);
  // A line from (x0, y0) to (x1, y1); the end point is not drawn.
  void Line(int x0, int y0, int x1, int y1, COLORREF cr);
  // A two-pixel 3-D edge just inside rc, raised or sunken.
  void DrawEdge(const RECT& rc, UINT nEdge);
  // A frame control: DFC_SCROLL with DFCS_SCROLLDOWN is a scroll bar's down-arrow button,
  // plain, pushed (DFCS_PUSHED) or inactive (DFCS_INACTIVE).
  void DrawFrameControl(const RECT& rc, UINT nType, UINT nState);
  // The pixels for upload: GetWidth() * GetHeight() * 4 bytes, row after row.
  const BYTE* GetBits() const { return m_bits.data(); }

 private:
  int m_nWidth;
  int m_nHeight;
  std::vector<BYTE> m_bits;
};
