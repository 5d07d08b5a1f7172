// CDIKeyboard: keyboard capture. While its thread "DIKeyboardThread" runs, the host
// keyboard is registered as raw input with the host's own key messages suppressed, so
// every key reaches the emulated keyboard and the frame's accelerators are inert. It keeps
// the up/down state of every host key (by host key index: the scan-code-set-1 make code,
// bit 7 for E0-prefixed keys) and turns the changes into messages for the main frame:
//
// | message         | wParam          | posted when                                      |
// |-----------------|-----------------|--------------------------------------------------|
// | UM_INPUTCAPTURE | TRUE            | the thread has started, raw input registered      |
// | UM_INPUTCAPTURE | FALSE           | the thread is ending                              |
// | UM_KEYDOWN      | key, modifiers  | a press is reported (InputMessages.h)             |
// | UM_KEYREPEAT    | host key index  | a held typing key repeats                         |
//
// Every press and release the host reports is queued as an edge, in order, with the Ctrl
// and Shift keys as they were at the press; so a key released before the thread looks is
// still reported, and a quick Ctrl+F8 keeps its Ctrl. Each wake-up (a key event, or the
// repeat interval passing) takes the queued edges in order and reports at most one press
// (a release is only recorded); a press of a key that types waits until the main window
// has taken the previous one (that press, not any other), then until the emulated program
// has read it from the latch or the //e has run the repeat interval of its own time since
// (without a latch or with the machine off, the repeat interval of host time after the
// taking): a slowed or parked machine loses no key typed at up to that rate, and a program
// that never clears the strobe sees the newest key within the interval, as a real latch
// that keeps no queue would show it.
// Auto-repeat has its own delay and interval: after delay / interval time-outs without a
// key edge, each time-out repeats the next held typing key (one whose g_byKeyTable entry
// has bit 7) in circular order after the last one reported; a key repeats only while the
// host holds it. The queue holds minutes of typing ahead; past its bound a keystroke is
// refused whole and never just its release. Left Ctrl with left Alt ends the thread and so
// the capture; held while a typed press has waited its turn for a second (a parked machine
// reads none), at once, the edges still queued unreported.
//
// Driven by: the main frame (SetHWnd, Init, the raw key records, thread start and stop),
// the video window (start and stop), the control panel and the saved state (delay and
// repeat); the keyboard latch and the game port read IsKeyDown. The key state is atomic
// bytes and the edges a single-producer, single-consumer ring, stored before the key event
// is signalled. One lock, never on the readers' side: a record the host routed before the
// capture ended may arrive after the thread cleared the state on its way out; the lock
// orders the two, and records arriving once the capture is over are dropped, so no key
// stays down while the capture is off.
//
// The loop (Run) is built from Step, which tests call directly while the thread is not
// running: Step(0) takes a pending key event, or else counts as one repeat interval passed.
#pragma once

#include <atomic>
#include <mutex>

#include "base/CustomThread.h"
#include "base/Timing.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/KeyState.h"
#include "platform/types.h"

class CKeyboard;
class CWnd;
using HWND = CWnd*;

class CDIKeyboard : public CCustomThread, public IKeyState {
 public:
  static constexpr int DEFAULT_REPEAT = 33;  // ms
  static constexpr int DEFAULT_DELAY = 490;  // ms
  static constexpr int MIN_REPEAT = 15, MAX_REPEAT = 100;
  static constexpr int MIN_DELAY = 250, MAX_DELAY = 1000;
  // The pair that ends capture.
  static constexpr BYTE KEY_CTRL_LEFT = 0x1D;
  static constexpr BYTE KEY_ALT_LEFT = 0x38;

  CDIKeyboard();
  ~CDIKeyboard() override;

  void SetHWnd(HWND hWnd) { m_hWnd = hWnd; }
  // FALSE without a window; until it succeeds no key reads as down.
  BOOL Init();

  // Raw key records (user-interface thread); indexes of 256 or more are ignored.
  void OnRawKeyDown(WORD nKey);
  void OnRawKeyUp(WORD nKey);
  // Every key down is released, as if its record had come (user-interface thread): the
  // releases another window took while the capture stayed on.
  void ReleaseHeldKeys();
  BOOL IsKeyDown(BYTE nKey) const override;

  // The repeat interval and the delay before the first repeat, in ms.
  void GetRepeat(int& nRepeat, int& nDelay) const;
  // Clamped to 15-100 and 250-1000 ms; the thread uses them from its next wait on.
  void SetRepeat(int nRepeat, int nDelay);

  // One pass of the loop: waits up to dwTimeout ms for the stop event, a key event or the
  // taking of a press that queued edges wait for, and handles what ended the wait. FALSE when the loop must
  // end (stop, failed wait, Ctrl + Alt).
  BOOL Step(DWORD dwTimeout);
  // The main window has handed the reported press wParam (UM_KEYDOWN's) to the machine
  // (user-interface thread). The next typing press waits for the taking of the last one,
  // so that two never reach the machine together when that thread falls behind; the
  // taking of any other press does not count. The thread is woken.
  void OnPressTaken(WPARAM wParam);
  // The time the spacing of presses is measured on; tests give a fake one.
  void SetClock(IClock* pClock) { m_pClock = pClock; }
  // The latch the main window hands presses to: the next typing press waits until the
  // emulated program has read the last from it (strobe clear), or for the repeat interval
  // of the machine's time. Null: the repeat interval of host time.
  void SetLatch(const CKeyboard* pLatch) { m_pLatch = pLatch; }

 protected:
  BOOL OnStart() override;
  void Run() override;
  void OnExit() override;

  // A key edge as the host reported it.
  struct KeyEdge {
    BYTE nKey;
    BYTE byFlags;  // EDGE_*
  };
  static constexpr BYTE EDGE_DOWN = 1, EDGE_CTRL = 2, EDGE_SHIFT = 4;
  // Presses are queued while fewer than PRESS_BOUND edges wait (about a minute of the
  // fastest typing ahead of the machine); beyond it a keystroke is refused whole, its press
  // and its release. Every key down has at most one release to come, so the 256 places
  // above the bound always take a release: none is ever lost.
  static constexpr unsigned EDGE_RING = 8192;
  static constexpr unsigned PRESS_BOUND = EDGE_RING - 256;
  static constexpr DWORD kInFlightPollMs = 5;  // the wait while a press is on its way or unread
  // The //e's cycles in nMs of its time: an unread press holds the next this long.
  static constexpr UINT CyclesIn(DWORD nMs) { return static_cast<UINT>(nMs * UINT{NTSC_CPU_CLOCK} / 1000); }
  // A typing press held back this long no longer holds back the pair that ends capture.
  static constexpr DWORD kReleaseAfterMs = 1000;

  void PushEdge(BYTE nKey, BYTE byFlags);
  BOOL HasEdges() const;
  unsigned QueuedEdges() const;
  // After a refused keystroke, once the queue is empty: the reported state becomes the
  // host's, so that nothing repeats that the host does not hold.
  void ResyncAfterRefusal();
  // Takes the queued edges in order up to and including one reported press; stops early at
  // a typing press that comes too soon after the last. FALSE when left Ctrl and left Alt
  // are down together.
  BOOL TakeEdges();
  // The wait's time-out: the repeat interval, or less while a press waits for its turn.
  DWORD NextTimeout();
  BOOL TooSoon(DWORD dwNow, DWORD dwRepeat) const;
  BOOL LastPressRead() const;
  // The circular pass from the key after m_nScanPos: repeats the first typing key held (as
  // last reported, and by the host now) and stops there.
  void RepeatKey();

  BOOL IsDown(BYTE nKey) const { return (m_byKeyState[nKey].load(std::memory_order_relaxed) & 0x80) != 0; }

  std::atomic<BYTE> m_byKeyState[256] = {};  // bit 7 = down; all 0 while capture is off
  BYTE m_byReported[256] = {};               // state as last reported; keyboard thread only
  KeyEdge m_edges[EDGE_RING] = {};           // written by the user-interface thread only
  std::atomic<unsigned> m_nEdgeHead{0};      // next edge to write
  std::atomic<unsigned> m_nEdgeTail{0};      // next edge to take; keyboard thread
  bool m_bRefused[256] = {};                 // the press held now was refused; under m_stateLock
  std::atomic<bool> m_bResync{false};        // a keystroke was refused since the last resync
  IClock* m_pClock = &CSteadyClock::Instance();
  std::atomic<const CKeyboard*> m_pLatch{nullptr};
  std::atomic<DWORD> m_dwLastPress{0};        // when the last typing press was reported or taken
  std::atomic<UINT> m_nTakenAt{0};            // the latch's machine time at its taking
  std::atomic<bool> m_bPressInFlight{false};  // reported, not yet taken by the main window
  std::atomic<WPARAM> m_wInFlight{0};         // that press's UM_KEYDOWN wParam
  BOOL m_bPressReported = FALSE;              // since the capture started
  CEvent m_hKeyEvent;                         // auto-reset; signalled by every state change
  CEvent m_hTakenEvent;                       // auto-reset; a press was taken while edges wait
  BYTE m_nScanPos = 0;                        // the key last reported or repeated
  int m_nCountdown = 0;                       // time-outs left before repeating
  std::atomic<int> m_nDelay{DEFAULT_DELAY};
  std::atomic<int> m_nRepeat{DEFAULT_REPEAT};  // also the wait's time-out
  std::atomic<BOOL> m_bInitialized{FALSE};
  std::mutex m_stateLock;       // the raw records' state changes against the end's clearing
  bool m_bCaptureOver = false;  // from a capture's end to the next start; under m_stateLock
  HWND m_hWnd = nullptr;        // the main frame: raw input target, message receiver
};

extern CDIKeyboard g_DIKeyboard;
