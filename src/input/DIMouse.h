// CDIMouse: mouse capture and the host mouse. While its thread "DIMouse Thread" runs, the
// host mouse is registered as raw input with the host's own mouse messages suppressed and
// the pointer captured to the main window. Relative motion is summed into a position kept
// within inclusive ranges, with the left and right buttons; every mouse event wakes the
// thread, which hands it to one registered callback, the Mouse Interface card. The card
// also reads the position and sets the ranges and the position here, also while capture
// is off. Releasing the middle host button ends capture.
//
// | message         | wParam | posted when                                          |
// |-----------------|--------|------------------------------------------------------|
// | UM_INPUTCAPTURE | TRUE   | the thread has started, raw mouse input registered   |
// | UM_INPUTCAPTURE | FALSE  | the thread is ending (buttons then read as up)       |
//
// m_lock (re-entrant) guards the position, the ranges, the buttons and the callback, and
// also the Mouse Interface card's protocol state; the callback is called with it held, so
// the callback may use the getters and setters freely. Nothing waits for the thread while
// holding m_lock, since the thread needs it to finish an event.
//
// Driven by: the main frame (SetHWnd, Init, the raw mouse records on the user-interface
// thread, thread start and stop), the video window (start and stop), the card (getters
// and setters, emulation thread). After each callback the thread sleeps 20 ms, so the
// records of that time collapse into one further callback: at most about 50 a second,
// each seeing the latest summed position.
//
// The loop (Run) is built from Step, which tests call directly while the thread is not
// running; ServeEvent is one event's callback alone. The 20 ms sleep is on the clock given
// to SetClock (the real one by default).
#pragma once

#include "base/CSWrapper.h"
#include "base/CustomThread.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/types.h"

class CWnd;
using HWND = CWnd*;

class CDIMouse;
// Called for every host mouse event with (mouse, data given to SetCallback, 0), with
// CDIMouse::m_lock held.
using DIMOUSEPROC = void (*)(CDIMouse* pMouse, void* pData, int nReserved);

// Button flags of a raw mouse record; others are ignored.
constexpr WORD RI_MOUSE_LEFT_BUTTON_DOWN = 0x0001;
constexpr WORD RI_MOUSE_LEFT_BUTTON_UP = 0x0002;
constexpr WORD RI_MOUSE_RIGHT_BUTTON_DOWN = 0x0004;
constexpr WORD RI_MOUSE_RIGHT_BUTTON_UP = 0x0008;
constexpr WORD RI_MOUSE_MIDDLE_BUTTON_UP = 0x0020;

class CDIMouse : public CCustomThread {
 public:
  // The pause after each callback, in ms.
  static constexpr DWORD EVENT_PAUSE = 20;

  CDIMouse();
  ~CDIMouse() override;

  void SetHWnd(HWND hWnd) { m_hWnd = hWnd; }
  // Whether a window is set; nothing else.
  BOOL Init() const { return m_hWnd != nullptr; }
  // The clock of the pause after each callback; nullptr gives the real one. Set it while
  // the thread is not running.
  void SetClock(IClock* pClock) { m_pClock = pClock ? pClock : &CSteadyClock::Instance(); }

  // A raw mouse record: relative motion and button flags (user-interface thread). The
  // middle button's release ends capture and waits for the thread's end; call it without
  // holding m_lock.
  void OnRawMouse(LONG dx, LONG dy, WORD wButtonFlags);
  // One mouse event as the capture thread serves it: the callback, under the lock.
  void ServeEvent();
  // One pass of the loop: waits up to dwTimeout ms for the stop or mouse event; a mouse
  // event is served and followed by the pause. FALSE when the loop must end (stop, failed
  // wait), TRUE after an event or a time-out.
  BOOL Step(DWORD dwTimeout);

  // Bounds are inclusive; a range with a negative minimum or a minimum above the maximum
  // is ignored. Setting a range or the position clamps the position.
  void SetRangeX(int nMin, int nMax);
  void SetRangeY(int nMin, int nMax);
  void SetPosition(int x, int y);

  int GetX();
  int GetY();
  BYTE GetLeftButton();
  BYTE GetRightButton();
  int GetMinX();
  int GetMaxX();
  int GetMinY();
  int GetMaxY();

  // Replaces the callback and its data; (nullptr, nullptr) removes it. When it returns,
  // no call of the previous callback is running or will start.
  void SetCallback(void* pData, DIMOUSEPROC pfn);
  // Removes the callback only when pData is its data (a receiver that leaves); TRUE then.
  BOOL RemoveCallback(void* pData);
  void* GetCallbackData();

  CCSWrapper m_lock;

 protected:
  BOOL OnStart() override;
  void Run() override;
  void OnExit() override;

  CEvent m_hMouseEvent;  // auto-reset; signalled by every raw record

 private:
  // Above the upper bound gives the upper bound, else below the lower bound the lower.
  static int Clamp(LONGLONG v, int nMin, int nMax) {
    return static_cast<int>(v > nMax ? nMax : (v < nMin ? nMin : v));
  }

  HWND m_hWnd = nullptr;               // the main frame: raw input target, message receiver
  int m_nX = 0, m_nY = 0;              // position: summed motion within the ranges
  int m_nMaxX = 1000, m_nMaxY = 1000;  // upper bounds, inclusive
  int m_nMinX = 0, m_nMinY = 0;        // lower bounds, inclusive, never negative
  BYTE m_bLeftButton = 0;              // 1 while down
  BYTE m_bRightButton = 0;
  void* m_pCallbackData = nullptr;
  DIMOUSEPROC m_pfnCallback = nullptr;
  IClock* m_pClock;  // the pause after each callback; set before the thread starts
};

// The host mouse.
extern CDIMouse g_DIMouse;
