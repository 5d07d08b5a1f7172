// wcSliderButton: a single-line edit box for an integer within m_nMin..m_nMax, with a
// drop button in a non-client strip (right edge for side 0, left edge otherwise) that
// opens a wcSliderPopup under the box.
//
// Typing: a space is swallowed; any other key is kept only when the text stays a number
// within the range (CheckValue 0) or a lone sign (3); otherwise the old value's text
// returns, all selected, and keys typed ahead are dropped. Every text update that parses
// (as atoi does) to a value within the range becomes m_nValue and is sent to the parent as
// UM_SLIDERCHANGED (value, control id); one outside it beeps.
//
// The popup's messages: UM_SLIDERCHANGED is passed to the parent and then shown with
// SetValue (so the parent hears it twice, then the text change); UM_SLIDERCLOSED redraws
// the drop button normal and is passed on. The owning dialog sets m_nMin and m_nMax, then
// SetValue, and reads m_nValue.
//
// The drop button lives in the window's non-client area: the box answers WM_NCCALCSIZE
// with its client rectangle, WM_NCHITTEST with HTBORDER over the button, opens the popup on
// WM_NCLBUTTONDOWN there and paints its frame and the button on WM_NCPAINT; moving or
// resizing the window (WM_MOVE) lays the strip out again.
#pragma once

#include "platform/Canvas.h"
#include "platform/DataExchange.h"
#include "platform/Edit.h"

class wcSliderPopup;

constexpr UINT UM_SLIDERCHANGED = WM_USER + 1201;
constexpr UINT UM_SLIDERCLOSED = WM_USER + 1202;

class wcSliderButton : public CEdit {
 public:
  enum ButtonState { BUTTON_NORMAL = 0, BUTTON_PUSHED = 1, BUTTON_DISABLED = 2 };
  enum CheckResult { CHECK_OK = 0, CHECK_OUT_OF_RANGE = 1, CHECK_NOT_A_NUMBER = 2, CHECK_SIGN = 3 };

  wcSliderButton() = default;
  ~wcSliderButton() override;

  void CreateFromTemplate(const DialogItem& item, CWnd* pParent) override;
  BOOL DestroyWindow() override;
  // Creates the box as an edit window of the given size (pixels) under pParent.
  virtual BOOL Create(int nSide, const char* pszText, const RECT& rc, CWnd* pParent, UINT nID);
  // Judges the text: CheckResult.
  virtual int CheckValue();
  // A value within the range becomes m_nValue and the text ("%d"); others are ignored.
  void SetValue(int nValue);
  void OpenPopup(int x, int y);
  void DrawButton(int nState);

  // The frame: the window's size in pixels; the edit's client area is inset by its border
  // and the drop button takes 8/10 of the client height as a strip (m_rcButton, relative
  // to the window's top-left corner).
  void SetWindowSize(int cx, int cy);
  void RecalcFrame();
  RECT GetClientRect() const { return m_rcClient; }

  // Mouse input of the box (points relative to the window's top-left corner).
  UINT OnNcHitTest(POINT pt) const;
  void OnNcLButtonDown(POINT pt);
  void OnMouseMove(POINT pt);
  void OnLButtonUp();
  // The frame and the drop button in its present state, into a canvas of the window's size.
  void OnNcPaint(CCanvas& canvas);

  // The popup while it is open (it deletes itself when it closes).
  wcSliderPopup* GetPopup() const { return m_pPopup; }

  int m_nSide = 0;
  BOOL m_bTracking = FALSE;
  int m_nState = BUTTON_NORMAL;
  RECT m_rcButton = {};
  int m_nValue = 0;
  int m_nMin = 0;
  int m_nMax = 100;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnReflect(UINT nCode) override;

 private:
  friend class wcSliderPopup;
  void OnChar(char c);
  void OnUpdate();
  void OnPopupGone(wcSliderPopup* pPopup) {
    if (m_pPopup == pPopup) m_pPopup = nullptr;
  }
  void SendToParent(UINT message, int nValue);

  wcSliderPopup* m_pPopup = nullptr;
  int m_cx = 0, m_cy = 0;
  RECT m_rcClient = {};
};

// Binds a box to the template's edit control nID (only while the box has no window).
void DDX_SliderButton(CDataExchange* pDX, UINT nID, wcSliderButton& box, int nSide);
