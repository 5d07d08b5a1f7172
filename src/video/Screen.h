// CScreen: the video object. It is the machine's video circuit, the window that shows its
// picture (the main frame's pane) and the render thread "AppleVideoThread".
//
//   address       read / write                     address  read (bit 7)
//   $C00C/$C00D   80COL off / on (write only)       $C018    80STORE
//   $C00E/$C00F   ALTCHAR off / on (write only)     $C019    not in vertical blanking
//   $C050/$C051   TEXT off / on                     $C01A    TEXT
//   $C052/$C053   MIXED off / on                    $C01B    MIXED
//   $C054/$C055   PAGE2 off / on                    $C01C    PAGE2
//   $C056/$C057   HIRES off / on                    $C01D    HIRES
//   $C05E/$C05F   DHIRES on / off (note the sense)  $C01E    ALTCHAR
//   $C000/$C001   80STORE off / on (write only)     $C01F    80COL
//
// The memory map decodes the addresses and calls SetSoftSwitch / Set80Store /
// Clear80Store / ReadStatusSwitch; reads of $C050-$C05F give the floating-bus byte, which
// comes from the beam's video latch. The machine calls AdvanceCycles after every
// instruction; at the start of each vertical blank the beam wakes the render thread and
// sleeps 1 ms on the clock.
//
// The render thread parks between frames; each wake-up (vertical blank, colour change,
// machine suspended or stopped) lets it convert one frame (CMonitor) into the frame
// surface and present it. Presenting goes through the display (CDisplay): in a window the
// frame surface is stretched onto the primary surface over the window's client area, in
// full screen it is composed with the message line and the disk lights on the back buffer
// and flipped. Either way the display backend copies what is shown into its presentation
// slot, which the host (or a test) reads on its own thread.
//
// The screen lock m_csScreen (re-entrant) is held for every conversion and presentation,
// display creation and full-screen switch, palette rebuild, move and message-line change;
// the status bar holds it while it draws into the disk-light surface. The beam takes no
// lock: the frame is relaxed atomics.
//
// Wiring, set by the owner before use (each may stay unset, and is then skipped): the
// machine (power state, clock rate, parking for a full-screen switch), the status bar
// (IScreenStatusBar), and the keyboard and mouse capture threads.
//
// Gaps: none in the video object itself; the host window, the status bar and the capture
// threads belong to the shell and the input subsystem and reach it only through the wiring.
#pragma once

#include <atomic>
#include <functional>

#include "base/CSWrapper.h"
#include "base/CustomThread.h"
#include "platform/Font.h"
#include "platform/String.h"
#include "platform/Wnd.h"
#include "platform/types.h"
#include "video/Display.h"
#include "video/DisplaySurface.h"
#include "video/Monitor.h"
#include "video/ScreenStatusBar.h"
#include "video/VideoBeam.h"

class CAppleClock;
class CArchive;
class IClock;

// Posted by the video window to itself after a change of the desktop's display mode.
constexpr UINT UM_DISPLAYCHANGED = WM_USER + 6;
// The picture of the four disk lights, 72 x 16, among the program's bitmap resources.
constexpr WORD IDB_DISK_LIGHTS = 140;

class CScreen : public CWnd, public CCustomThread {
  DECLARE_SERIAL(CScreen)

 public:
  static constexpr int MESSAGE_SECONDS = 5;  // timer ticks a message stays
  static constexpr int MESSAGE_KEPT = -1;    // the ticks of a message kept until the next one
  static constexpr UINT_PTR TIMER_ID = 1;
  static constexpr UINT TIMER_MS = 1000;
  static constexpr int FRAME_RING = 10;  // frame-rate ring: ten stamps of 30 frames
  static constexpr int FRAMES_PER_STAMP = 30;
  static constexpr DWORD RENDER_SLEEP_MS = 5;

  CScreen();
  ~CScreen() override;
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

  // Wiring.
  void SetMachine(CAppleClock* pMachine) { m_pMachine = pMachine; }
  void SetStatusBar(IScreenStatusBar* pStatusBar) { m_pStatusBar = pStatusBar; }
  void SetInputCapture(CCustomThread* pKeyboard, CCustomThread* pMouse) {
    m_pKeyboardCapture = pKeyboard;
    m_pMouseCapture = pMouse;
  }

  // Memory map.
  void SetMemory(BYTE* pRam) { m_beam.SetMemory(pRam); }
  BYTE SetSoftSwitch(WORD addr);
  void Clear80Store() { m_nVideoFlags &= ~VF_80STORE; }
  void Set80Store() { m_nVideoFlags |= VF_80STORE; }
  BYTE ReadStatusSwitch(WORD addr);
  DWORD GetFloatingBus() { return m_beam.GetFloatingBus(); }
  // The beam reads video memory afresh on every cycle, so a write needs no notice.
  void NotifyWrite(WORD, BYTE, BOOL) {}
  void ResetVideoMode() { m_nVideoFlags = VF_TEXT; }
  BOOL IsVBlank() { return m_beam.IsVBlank(); }
  void SetMouseCardPresent(BOOL b) { m_bMouseCardPresent.store(b, std::memory_order_relaxed); }
  BOOL IsMouseCardPresent() const { return m_bMouseCardPresent.load(std::memory_order_relaxed); }
  int GetVideoFlags() const { return static_cast<int>(m_nVideoFlags); }

  // Machine: the beam.
  void AdvanceCycles(int cycles) { m_beam.AdvanceCycles(cycles, m_nVideoFlags); }
  void ClearFrame() { m_beam.ClearFrame(); }
  // What the beam calls at the start of each vertical blank: the render thread's wake-up
  // unless replaced; an empty function wakes nobody.
  void SetRenderWakeUp(std::function<void()> wake) { m_beam.SetVBlankHook(std::move(wake)); }
  // The clock of the beam's vertical-blank sleep and of the render thread (tick counts for
  // the frame rate, its sleeps); null means the real clock.
  void SetClock(IClock* pClock) { m_beam.SetClock(pClock); }
  const CVideoBeam& GetBeam() const { return m_beam; }

  // Monitor type, palettes and the conversion of the beam's frame into host pixels.
  void NextMonitorType() { m_monitor.NextMonitorType(); }
  int GetMonitorType() const { return m_monitor.GetMonitorType(); }
  void SetMonitorType(int nType) { m_monitor.SetMonitorType(nType); }
  CMonitor& GetMonitor() { return m_monitor; }
  // Colour settings (colour dialog, menu): they only store; UpdatePalette shows them.
  void SetHSB(DWORD dwHSB) { m_monitor.SetHSB(dwHSB); }
  DWORD GetHSB() const { return m_monitor.GetHSB(); }
  DWORD* GetColorPalette() { return m_monitor.GetColorPalette(); }
  DWORD* GetCustomPalette() { return m_monitor.GetCustomPalette(); }
  void SetCustomPalette(const DWORD crCustom[CMonitor::PALETTE_SIZE]) {
    m_monitor.SetCustomPalette(crCustom);
  }
  DWORD GetMonoColor() const { return m_monitor.GetMonoColor(); }
  void SetMonoColor(DWORD cr) { m_monitor.SetMonoColor(cr); }
  DWORD GetGreenColor() const { return m_monitor.GetGreenColor(); }
  void SetGreenColor(DWORD cr) { m_monitor.SetGreenColor(cr); }
  BOOL GetScanLine() const { return m_monitor.GetScanLine(); }
  void SetScanLine(BOOL bScanLine) { m_monitor.SetScanLine(bScanLine); }
  void SetDefaultColors() { m_monitor.SetDefaultColors(); }
  // Rebuilds the pixel tables for the display's pixel format (none: they stay), then wakes
  // the render thread and sleeps 1 ms, all under the screen lock.
  void UpdatePalette();
  // The colour dialog's Preview check box, kept for the saved state.
  BOOL GetColorPreview() const { return m_bColorPreview; }
  void SetColorPreview(BOOL b) { m_bColorPreview = b ? TRUE : FALSE; }

  // Render thread (machine).
  void StartVideo();       // starts it and waits until it runs; keyboard capture; the capture message
  void StopVideo();        // stops it and waits until it has ended
  void WakeVideo();        // one frame, then a 1 ms sleep for the caller
  void InvalidateAll() {}  // every conversion converts the whole frame
  // Converts one frame into the frame surface (black while the machine is off or the loop
  // is not rendering) and presents it.
  void RenderFrame();
  double GetFrameRate() const { return m_dFrameRate.load(std::memory_order_relaxed); }
  BOOL IsRenderEnabled() const { return m_bRenderEnabled.load(); }

  // The pieces the render loop is made of; tests call them while the thread is not running.
  void BeginRendering();  // frame-rate reset, rendering enabled
  void RenderPass();      // one frame, its count for the frame rate, the 5 ms sleep
  void EndRendering();    // rendering disabled and one black frame
  void CountFrame();      // the frame-rate measurement's step

  // The message line: in a window the status bar's first pane, in full screen a line under
  // the picture. Shown for MESSAGE_SECONDS timer ticks; with bKeep, until another message
  // (or Shift+F8) takes it away.
  void ShowMessage(const char* text, BOOL bKeep = FALSE);  // nullptr: the last message again
  void HideMessage();
  void ToggleMessage();
  const char* GetMessage() const { return m_pszMessage; }  // the last message
  int GetMessageTicks() const { return m_nMessageTicks.load(); }

  // Display creation, presentation and full screen.
  HRESULT Present();
  HRESULT CreateDisplay();  // the failing code, or 1 when everything was created
  void SetFullScreen(BOOL bFull);
  void OnDisplayModeChanged();
  BOOL IsWindowed() const { return m_bWindowed.load(); }
  CDisplaySurface* GetLedSurface() { return m_pLedSurface; }
  CDisplaySurface* GetFrameSurface() { return m_pFrameSurface; }
  CDisplaySurface* GetMessageSurface() { return m_pMessageSurface; }
  CDisplay* GetDisplay() { return m_pDisplay; }
  RECT GetPictureRect() const { return m_rcPicture; }
  static const char* GetDDErrorName(HRESULT hr);

  // The video section of the saved state, in file order: flags, colour preview, the
  // monitor's fields (colours, HSB, type, scan line from version 4), the beam's frame cycle
  // and latch (version 5). Loading rebuilds the palette.
  void Serialize(CArchive& ar) override;
  // Pieces of it: the flags are its first field, the beam its last two.
  void SerializeVideoFlags(CArchive& ar);
  void SerializeBeam(CArchive& ar) { m_beam.Serialize(ar); }

  // The window's message map.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CCSWrapper m_csScreen;  // the screen lock

 protected:
  void Run() override;

 private:
  // Message handlers.
  int OnCreate();
  void OnTimer(UINT_PTR nIDEvent);
  BOOL OnEraseBkgnd() { return FALSE; }
  void OnPaint();
  void OnLButtonUp();
  void OnMove();
  LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
  LRESULT OnDeferredDisplayChange(WPARAM wParam, LPARAM lParam);

  IClock& Clock() const { return *m_beam.GetClock(); }
  void ReleaseSurfaces();
  void CreateFrameSurface();  // 576 x 392, black; absent when it cannot be made
  HRESULT ReportDisplayError(HRESULT hr);
  void SetPictureRect(LONG cx, LONG cy);
  static void StartThread(CCustomThread* pThread, BOOL bWait);
  static void StopThread(CCustomThread* pThread, BOOL bWait);

  // The video circuit.
  DWORD m_nVideoFlags = VF_TEXT;  // VideoFlags
  std::atomic<BOOL> m_bMouseCardPresent{FALSE};
  CVideoBeam m_beam;
  CMonitor m_monitor;

  // Render thread and frame rate. The ring is the render thread's own; the rate is read by
  // the timer on the user-interface thread.
  std::atomic<BOOL> m_bRenderEnabled{FALSE};
  DWORD m_dwFrameTicks[FRAME_RING] = {};  // tick count at every 30th frame
  int m_nFrameCount = 0;                  // frames since the last stamp
  int m_nFrameIndex = 0;                  // the oldest stamp
  BOOL m_bWarmUp = TRUE;                  // the ring is not full yet
  std::atomic<double> m_dFrameRate{0.0};

  // Message line.
  std::atomic<int> m_nMessageTicks{0};  // timer ticks left; 0: hidden; MESSAGE_KEPT: no end
  CString m_pszMessage;                 // the last message (own copy)
  HFONT m_hMessageFont = nullptr;
  BOOL m_bColorPreview = FALSE;

  // Display. The pointers and the picture rectangle change only under the screen lock.
  CDisplay* m_pDisplay = nullptr;
  CDisplaySurface* m_pFrameSurface = nullptr;    // 576 x 392 picture
  CDisplaySurface* m_pMessageSurface = nullptr;  // 600 x 16 message line, full screen only
  CDisplaySurface* m_pLedSurface = nullptr;      // 72 x 16 disk lights, full screen only
  std::atomic<BOOL> m_bWindowed{TRUE};
  RECT m_rcPicture = {};  // the picture on the full-screen display

  // Wiring.
  CAppleClock* m_pMachine = nullptr;
  IScreenStatusBar* m_pStatusBar = nullptr;
  CCustomThread* m_pKeyboardCapture = nullptr;
  CCustomThread* m_pMouseCapture = nullptr;
};
