// CAppleStatusBar: the main window's status bar: pane 0 the messages, pane 1 the drive
// picture with four disk lights (owner-drawn), pane 2 the clock rate, pane 3 the frame
// rate. Every storage card reports its drives through DiskLedCallback (the slots hand it
// out with a light group, 0 or 1); group g drives lights 2g and 2g+1, green while reading,
// red while writing. In full screen the lights are drawn on the video object's light
// surface instead, under the screen lock.
//
// SetDiskLed is called from any thread (as a rule the emulation thread); the light states
// are atomic, a windowed redraw invalidates the bar and posts it a message (which wakes the
// user-interface loop), and painting happens on the user-interface thread. Everything else runs on the
// user-interface thread.
#pragma once

#include <atomic>

#include "base/Card.h"
#include "platform/Bitmap.h"
#include "platform/StatusBar.h"
#include "video/ScreenStatusBar.h"

class CAppleStatusBar : public CStatusBar, public IScreenStatusBar {
 public:
  enum LedState { LED_OFF = 0, LED_GREEN = 1, LED_RED = 2 };
  static constexpr int NUM_LEDS = 4;
  static constexpr int DISK_PANE = 1;

  CAppleStatusBar();
  ~CAppleStatusBar() override;

  BOOL CreateStatusBar(CWnd* pParent, DWORD dwStyle);

  // IScreenStatusBar.
  void SetMessageText(LPCSTR lpszText) override;
  void SetClockRate(double dMHz) override;
  void SetFrameRate(double dFramesPerSecond) override;
  // Panes 2 and 3 back to their indicator texts, "clock" and "frame".
  void ShowStopped() override;
  // nGroup 0 or 1: a light group from a DiskLedState; -1: redraw only; others ignored.
  void SetDiskLed(int nGroup, int nState) override;

  // The DISKLEDPROC of every storage card: the status bar of the machine's main frame.
  static void DiskLedCallback(CCard* pCard, int nGroup, int nState);

  void DrawDiskPane(HDC hDC, const RECT& rect);
  void DrawDiskLedOverlay(HDC hDC, const RECT& rect);

  int GetLedState(int nLed) const { return m_nLedState[nLed & 3].load(std::memory_order_relaxed); }
  const RECT& GetDiskPaneRect() const { return m_rcDiskPane; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 private:
  void OnSize();
  // The lights from the rectangle's left edge, vertically centred, pictures of one set.
  void DrawLeds(HDC hDC, RECT rect, HBITMAP const* pLeds);
  void Redraw();

  HBITMAP m_bmpDrive = nullptr;
  HBITMAP m_bmpLed[3] = {};
  HBITMAP m_bmpLedDark[3] = {};
  std::atomic<int> m_nLedState[NUM_LEDS];
  RECT m_rcDiskPane = {};
};
