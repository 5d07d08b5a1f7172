// CSliderCtrl: a trackbar. The position is kept within the range; a vertical trackbar has
// its minimum at the top. The user's mouse works on the window's pixels (its size as the
// host laid it out): a press on the thumb drags it (the thumb follows the pointer while
// the control holds the mouse capture, until the release), a press elsewhere on the
// channel moves the thumb a page toward the pointer. Every move scrolls the parent
// (WM_HSCROLL or WM_VSCROLL, the trackbar in lParam). DragTo is a drag to a position.
#pragma once

#include "platform/Wnd.h"

// Trackbar notification codes (low word of WM_HSCROLL's and WM_VSCROLL's wParam).
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_ENDTRACK = 8;

class CSliderCtrl : public CWnd {
 public:
  static constexpr int THUMB_LENGTH = 10;  // pixels along the channel

  void SetRange(int nMin, int nMax);
  int GetRangeMin() const { return m_nMin; }
  int GetRangeMax() const { return m_nMax; }
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetTicFreq(int nFreq) { m_nTicFreq = nFreq; }
  int GetTicFreq() const { return m_nTicFreq; }
  void SetPageSize(int nSize) { m_nPageSize = nSize; }
  int GetPageSize() const { return m_nPageSize; }
  BOOL IsVertical() const { return (GetStyle() & TBS_VERT) != 0; }
  // The user drags the thumb to nPos.
  void DragTo(int nPos);

  // Geometry in client pixels: the channel the thumb's centre runs along, and the thumb.
  RECT GetChannelRect() const;
  RECT GetThumbRect() const;
  // The pixel along the channel of a position, and the position nearest a pixel.
  int PixelOfPos(int nPos) const;
  int PosOfPixel(int nPixel) const;
  BOOL IsDragging() const { return m_bDragging; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnLButtonDown(POINT pt);
  void OnMouseMove(POINT pt);
  void OnLButtonUp();
  void Move(int nPos, UINT nCode);

  int m_nMin = 0;
  int m_nMax = 100;
  int m_nPos = 0;
  int m_nTicFreq = 1;
  int m_nPageSize = 20;
  BOOL m_bDragging = FALSE;
  int m_nGrab = 0;  // pointer's offset from the thumb's centre when the drag began
};
