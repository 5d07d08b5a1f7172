// wcSliderPopup: the borderless popup slider of a wcSliderButton, a top-level popup window
// of 124 x 20 pixels with a track from x = 12 to 112 and an upward thumb whose tip stands
// over pixel 12 + thumb. It takes the mouse capture and the focus when it opens: a drag
// sets the value from the pointer, the arrow keys step it, and a button release, Enter,
// Esc, Space or the application's deactivation close it (Esc keeps the value reached).
// Each change goes to the box as UM_SLIDERCHANGED, the close as UM_SLIDERCLOSED. It draws
// into an off-screen canvas and hands it over whole (WM_PRINTCLIENT); it deletes itself
// when its window is destroyed.
#pragma once

#include "platform/Canvas.h"
#include "platform/Wnd.h"

class wcSliderButton;

class wcSliderPopup : public CWnd {
 public:
  static constexpr int WIDTH = 124;
  static constexpr int HEIGHT = 20;
  static constexpr int TRACK_LEFT = 12;

  wcSliderPopup(int x, int y, int nValue, int nMin, int nMax, wcSliderButton* pOwner);

  BOOL Create(int x, int y, int nValue, int nMin, int nMax, wcSliderButton* pOwner);
  void DrawSlider(int nThumb);
  // The popup's input (x relative to its client area).
  void OnMouseMove(int x, BOOL bLeftDown);
  void OnLButtonUp() { Close(); }
  void OnKeyDown(UINT nKey);
  void OnKillFocus();
  void OnActivateApp(BOOL bActive) {
    if (!bActive) Close();
  }
  void OnPaint();
  // Closes from outside (the box's window is going away): no message to the box.
  void Destroy();

  POINT GetPosition() const;
  const CCanvas& GetCanvas() const { return m_canvas; }
  BOOL HasCapture() const { return GetCapture() == this; }

  wcSliderButton* m_pOwner = nullptr;
  int m_nValue = 0;
  int m_nThumb = 0;
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nStep = 1;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  ~wcSliderPopup() override;
  int ThumbOf(int nValue) const;
  void Close();
  void Changed();

  CCanvas m_canvas{WIDTH, HEIGHT};
};
