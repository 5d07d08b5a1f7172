// CMainFrame: the main window. It owns the machine object (made by the constructor and
// published in g_pAppleClock), the toolbar, the status bar, the video window (the frame's
// only pane) and the menu. Its creation brings up the host devices, builds the default
// machine and restores "status.dat"; closing it stores "status.dat" and powers the
// machine off.
//
// Everything here runs on the user-interface thread. The capture threads reach the frame
// by posted messages (UM_INPUTCAPTURE, UM_KEYDOWN, UM_KEYREPEAT); the keyboard latch posts
// the commands it does not carry out itself.
//
// Layout: windowed, the space between the toolbar and the status bar is exactly the
// picture (576 x 392, or 1152 x 784 in 2x mode) and the size is pinned; full screen, the
// window covers the primary screen without caption, menu or bars.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/FrameWnd.h"
#include "platform/Menu.h"
#include "platform/RawInputData.h"
#include "platform/ToolBar.h"
#include "shell/AppleStatusBar.h"
#include "shell/DiskWriteReporter.h"
#include "video/Screen.h"

class CFile;

// Posted to the main frame by its creation when saved disk images did not open.
constexpr UINT UM_IMAGELOADREPORT = WM_USER + 48;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  static constexpr DWORD STATUS_MAGIC = 0x89617391;
  static constexpr int STATUS_VERSION = 6;
  static constexpr int STATUS_MIN_VERSION = 3;
  static constexpr LONG PICTURE_WIDTH = 576;
  static constexpr LONG PICTURE_HEIGHT = 392;
  static constexpr int TOOLBAR_HEIGHT = 32;

  // The program's exit status: 0 only when everything was saved (the README lists them).
  enum ExitStatus : int {
    EXIT_ALL_SAVED = 0,
    EXIT_DISPLAY_LOST = 1,      // the display went away (the lines say what was saved); also an
                                // unreadable "status.dat" at the start
    EXIT_STATE_NOT_STORED = 2,  // "status.dat" not stored (the one before is kept)
    EXIT_DISKS_NOT_SAVED = 3,   // a disk image's data may not be on the medium (named on stderr)
    EXIT_NOTHING_SAVED = 4,     // both
    EXIT_SECOND_QUIT = 5,       // a further quit ended the wait for the disks (named on stderr)
  };
  // The status for a close that stored the state or not and left these images unsaved.
  static int ExitStatusFor(BOOL bStateStored, const std::vector<std::string>& disksNotSaved);

  CMainFrame();
  ~CMainFrame() override;

  // Makes the window (hidden) with the frame's styles; FALSE when the creation failed,
  // IsLoadFailed then tells whether "status.dat" was the cause.
  BOOL LoadFrame();
  BOOL IsLoadFailed() const { return m_bLoadFailed; }

  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // "status.dat" beside the executable (or where SetStatusFilePath put it).
  static CString GetStatusFilePath();
  // Tests place the file elsewhere; nullptr returns to the default.
  static void SetStatusFilePath(LPCSTR lpszPath);
  // The store at close: the previous file is replaced only by a complete new one, synced
  // to the disk; a store that cannot happen is reported and keeps the previous file; a
  // read-only file is left alone, silently. TRUE when stored.
  BOOL StoreStatus();
  // The load during creation: TRUE when there was no file or it was read; FALSE (after the
  // two messages) when it exists but was refused.
  BOOL LoadStatus();

  void RecalcWindowLayout();

  CAppleStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CScreen m_wndScreen;
  CMenu m_menu;
  RECT m_rcWindow = {};
  POINT m_ptWindow = {};
  BOOL m_b2xMode = FALSE;
  BOOL m_bFullScreen = FALSE;
  BOOL m_bCaptureOnFocusLoss = FALSE;
  // Between WM_SETFOCUS and WM_KILLFOCUS. The host may report a loss late, after the focus
  // came back (a dialog's window hands the main window's events on when it closes).
  BOOL m_bHasFocus = FALSE;
  HCURSOR m_hSavedCursor = nullptr;
  POINT m_ptSavedCursor = {};
  // Disk image writes that failed, shown to the user (UM_DISKWRITEERROR).
  CDiskWriteReporter m_diskWriteReporter;
  // The saved images that did not open at the load, shown once the window is up
  // (UM_IMAGELOADREPORT); empty when all opened or once shown.
  CString m_strImageLoadReport;
  void OnImageLoadReport();

  // Command handlers.
  void OnPower();
  void OnReboot();
  void OnReset();
  void OnDebug();
  void OnControlPanel();
  void OnDiskette();
  void OnHardDisk();
  void OnChangeMonitor();
  void OnScreen2x();
  void OnScanLine();
  void OnFullScreen();
  void OnPowerOn();
  void OnPowerOff();
  void OnSuspend();
  void OnResume();
  // Update handlers.
  void OnUpdatePower(CCmdUI* pCmdUI);
  void OnUpdateIfRunning(CCmdUI* pCmdUI);
  void OnUpdateDiskette(CCmdUI* pCmdUI);
  void OnUpdateHardDisk(CCmdUI* pCmdUI);
  void OnUpdateChangeMonitor(CCmdUI* pCmdUI);
  void OnUpdateScanLine(CCmdUI* pCmdUI);
  void OnUpdatePowerOn(CCmdUI* pCmdUI);
  void OnUpdateSuspend(CCmdUI* pCmdUI);
  void OnUpdateResume(CCmdUI* pCmdUI);

 protected:
  int OnCreate();
  void OnClose();
  void OnGetMinMaxInfo(MINMAXINFO* pMMI) override;
  void OnRawInput(HRAWINPUT hRawInput);
  void OnKillFocus();
  void OnSetFocus();
  LRESULT OnInputCapture(WPARAM bStarted, LPARAM pSender);
  LRESULT OnKeyDownMsg(WPARAM nKey, LPARAM);
  LRESULT OnKeyRepeatMsg(WPARAM nKey, LPARAM);

  // The file the store writes through; tests give one that fails.
  virtual std::unique_ptr<CFile> NewStatusFile();

 private:
  void WriteStatus(CArchive& ar);
  void ReadStatus(CArchive& ar);
  // The display gone inside a window-system call (the user-interface thread, the window
  // untouched): the machine parked, the disks' tracks written into their files, the state
  // stored unless the close already tried, the disks synced and closed, each step noted for
  // the watchdog's line, what was saved and what was not said on the standard error stream
  // with the reports left.
  static void SaveWithoutDisplay(void* pFrame);
  // Lines on the standard error stream for what the end leaves unsaved.
  void ReportNotSaved(BOOL bStateStored, const std::vector<std::string>& disksNotSaved);
  // The display loss's result line ("saved without the display: ..."), then ReportNotSaved's
  // lines; said once per loss, by the save, a watchdog or the close (platform/DisplayLoss.h).
  void SayLossResult(bool bWritten, BOOL bStored, BOOL bSynced,
                     const std::vector<std::string>& disksNotSaved);
  BOOL m_bLoadFailed = FALSE;
  BOOL m_bStateLoaded = FALSE;               // "status.dat" read (or absent): from then on a close stores
  std::atomic<bool> m_bStoreTried{false};    // by the close
  std::atomic<bool> m_bStatusStored{false};  // by the close, with success
};
