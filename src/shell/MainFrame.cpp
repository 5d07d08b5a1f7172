#include "shell/MainFrame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "core/AppleClock.h"
#include "input/DIJoystick.h"
#include "input/DIKeyboard.h"
#include "input/DIMouse.h"
#include "input/InputMessages.h"
#include "platform/Archive.h"
#include "platform/DisplayLoss.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/Resources.h"
#include "platform/SoundDevice.h"
#include "platform/WinApp.h"
#include "shell/DiskSyncWaitDlg.h"
#include "shell/ImageLoadReport.h"
#include "shell/Resource.h"
#include "sound/SoundMixer.h"

IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

namespace {

constexpr char kErrorCaption[] = "Error - Brimwick";

std::mutex g_pathMutex;
CString g_strStatusPath;  // empty: beside the executable

// The command table: each command's handler and update handler.
struct CommandEntry {
  UINT nID;
  void (CMainFrame::*pfnCommand)();
  void (CMainFrame::*pfnUpdate)(CCmdUI*);
};

const CommandEntry kCommands[] = {
    {ID_FILE_POWER, &CMainFrame::OnPower, &CMainFrame::OnUpdatePower},
    {ID_FILE_REBOOT, &CMainFrame::OnReboot, nullptr},
    {ID_FILE_RESET, &CMainFrame::OnReset, &CMainFrame::OnUpdateIfRunning},
    {ID_DEBUG_DEBUG, &CMainFrame::OnDebug, nullptr},
    {ID_SETTING_CONTROLPANEL, &CMainFrame::OnControlPanel, nullptr},
    {ID_SETTING_DISKETTE, &CMainFrame::OnDiskette, &CMainFrame::OnUpdateDiskette},
    {ID_SETTING_HARDDISK, &CMainFrame::OnHardDisk, &CMainFrame::OnUpdateHardDisk},
    {ID_SETTING_CHANGEMONITOR, &CMainFrame::OnChangeMonitor, &CMainFrame::OnUpdateChangeMonitor},
    {ID_SETTING_2XSCREENMODE, &CMainFrame::OnScreen2x, nullptr},
    {ID_SETTING_SCANLINE, &CMainFrame::OnScanLine, &CMainFrame::OnUpdateScanLine},
    {ID_SETTING_FULLSCREEN, &CMainFrame::OnFullScreen, nullptr},
    {ID_POWER_ON, &CMainFrame::OnPowerOn, &CMainFrame::OnUpdatePowerOn},
    {ID_POWER_OFF, &CMainFrame::OnPowerOff, &CMainFrame::OnUpdateIfRunning},
    {ID_SUSPEND, &CMainFrame::OnSuspend, &CMainFrame::OnUpdateSuspend},
    {ID_RESUME, &CMainFrame::OnResume, &CMainFrame::OnUpdateResume},
};

BOOL MachineRunning() { return g_pAppleClock && g_pAppleClock->IsRunning(); }
BOOL MachineParked() { return g_pAppleClock && g_pAppleClock->IsPaused(); }

}  // namespace

CMainFrame::CMainFrame() { g_pAppleClock = new (std::nothrow) CAppleClock; }

// The machine goes first (it stops its thread, which uses the video window); the pointer is
// cleared so that nothing reaches a deleted machine through it.
CMainFrame::~CMainFrame() {
  SetDisplayLossSave(nullptr, nullptr);
  DestroyWindow();
  m_diskWriteReporter.Uninstall();  // no window to show the machine's last reports in
  // The capture reads the machine's latch.
  g_DIKeyboard.SetRunning(FALSE, TRUE);
  g_DIKeyboard.SetLatch(nullptr);
  delete g_pAppleClock;
  g_pAppleClock = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  cs.style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
  return TRUE;
}

BOOL CMainFrame::LoadFrame() {
  m_bLoadFailed = FALSE;
  const RECT rc = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  return CreateFrame(AfxLoadString(IDR_MAINFRAME), WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, rc);
}

// ---- Messages ---------------------------------------------------------------------------

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_INPUT:
      OnRawInput(reinterpret_cast<HRAWINPUT>(lParam));
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus();
      return 0;
    case WM_SETFOCUS:
      OnSetFocus();
      return 0;
    case UM_INPUTCAPTURE:
      return OnInputCapture(wParam, lParam);
    case UM_KEYDOWN:
      return OnKeyDownMsg(wParam, lParam);
    case UM_KEYREPEAT:
      return OnKeyRepeatMsg(wParam, lParam);
    case UM_DISKWRITEERROR:
      m_diskWriteReporter.ShowReports();
      return 0;
    case UM_IMAGELOADREPORT:
      OnImageLoadReport();
      return 0;
    default:
      return CFrameWnd::WindowProc(message, wParam, lParam);
  }
}

// The video window is offered every command first; it handles none, so the frame's table
// follows, then the application.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  for (const CommandEntry& e : kCommands) {
    if (e.nID != nID) continue;
    if (nCode == CN_COMMAND) {
      (this->*e.pfnCommand)();
      return TRUE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI && e.pfnUpdate && pCmdUI) {
      (this->*e.pfnUpdate)(pCmdUI);
      return TRUE;
    }
    return FALSE;
  }
  return CFrameWnd::OnCmdMsg(nID, nCode, pCmdUI);
}

int CMainFrame::OnCreate() {
  CAppleClock* pMachine = g_pAppleClock;
  if (!pMachine) return -1;
  pMachine->SetMainFrame(this);
  pMachine->SetScreen(&m_wndScreen);
  pMachine->SetKeyState(&g_DIKeyboard);
  pMachine->m_keyboard.SetMainWindow(this);
  pMachine->m_slots.SetDiskLedCallback(&CAppleStatusBar::DiskLedCallback);
  m_diskWriteReporter.Install(this, &m_wndScreen);

  if (!m_wndToolBar.CreateEx(
          this, TBSTYLE_FLAT,
          WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  if (!m_wndStatusBar.CreateStatusBar(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM)) return -1;
  m_wndToolBar.SetHeight(TOOLBAR_HEIGHT);
  AddControlBar(&m_wndToolBar);
  AddControlBar(&m_wndStatusBar);
  SetMessageBar(&m_wndStatusBar);

  m_wndScreen.SetMachine(pMachine);
  m_wndScreen.SetStatusBar(&m_wndStatusBar);
  m_wndScreen.SetInputCapture(&g_DIKeyboard, &g_DIMouse);
  if (!m_wndScreen.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{}, this,
                          AFX_IDW_PANE_FIRST))
    return -1;
  SetMainPane(&m_wndScreen, 1);

  // A missing sound device leaves the program silent. (The mixer is made once per process.)
  if (!g_SoundMixer.GetDevice()) g_SoundMixer.Create(this, DSSCL_NORMAL);
  g_DIJoystick.SetHWnd(this);
  if (g_DIJoystick.InitJoystick()) pMachine->m_joystick.SetPcJoystick(TRUE);
  // The game port polls it and takes its dead zone and saturation, from the machine's
  // defaults and from "status.dat" below.
  pMachine->m_joystick.SetDevice(&g_DIJoystick);
  g_DIKeyboard.SetHWnd(this);
  g_DIKeyboard.SetLatch(&pMachine->m_keyboard);
  g_DIKeyboard.Init();
  g_DIMouse.SetHWnd(this);
  g_DIMouse.Init();

  if (!m_menu.LoadMenu(IDR_MAINFRAME)) return -1;
  SetMenu(&m_menu);

  pMachine->Initialize();
  if (!LoadStatus()) {
    m_bLoadFailed = TRUE;
    return -1;
  }
  // From here a close stores the state, and a display that goes away leaves the state and
  // the disks stored.
  m_bStateLoaded = TRUE;
  SetDisplayLossSave(&CMainFrame::SaveWithoutDisplay, this);
  // Saved images that did not open are named once the window is there.
  m_strImageLoadReport = CImageLoadReport::Text(pMachine->m_slots);
  if (!m_strImageLoadReport.IsEmpty()) PostMessage(UM_IMAGELOADREPORT);
  RECT rc;
  GetWindowRect(&rc);
  m_ptWindow = {rc.left, rc.top};
  RecalcWindowLayout();
  pMachine->Resume();
  return 0;
}

void CMainFrame::OnClose() {
  // The host may ask twice (window close, then quit): only the first close stores.
  if (!IsWindow()) return;
  // The disks' reports wait for the end of their close, which may make them untrue.
  m_diskWriteReporter.HoldForClose();
  // Before the state is loaded there is nothing to store: "status.dat" stays as it was.
  const BOOL bStored = m_bStateLoaded && StoreStatus();
  m_bStatusStored = bStored;
  m_bStoreTried = true;
  if (g_pAppleClock) g_pAppleClock->PowerOff();
  // The capture threads end before the window and the host's input registration go.
  g_DIMouse.SetRunning(FALSE, TRUE);
  g_DIKeyboard.SetRunning(FALSE, TRUE);
  // The disks' written tracks are in their files (the power-off wrote them): close them,
  // which retries what could not be written, and tell the user what is lost while the
  // window is still there. (After a quit request the boxes do not wait for anyone.) A long
  // wait shows a small window, and a further quit request during it ends the program now,
  // naming the images whose close had not ended.
  std::vector<std::string> disksNotSaved;
  if (g_pAppleClock && !CDiskSyncWaitDlg::CloseDisks(g_pAppleClock->m_slots, this, disksNotSaved)) {
    m_diskWriteReporter.Uninstall();  // what was not shown goes to stderr
    std::fprintf(stderr, "Brimwick: quit while the disk images were being written; ended without waiting.\n");
    ReportNotSaved(bStored, disksNotSaved);
    EndProcessNow(EXIT_SECOND_QUIT);
  }
  // A loss found between window-system calls (its line said "saving") asked for this close,
  // or met it, while the save was set: the close's end is that loss's result.
  const bool bLossResult = m_bStateLoaded && IsDisplayLost();
  SetDisplayLossSave(nullptr, nullptr);  // the close has ended
  m_diskWriteReporter.ShowCloseReports();
  if (bLossResult) {
    SayLossResult(disksNotSaved.empty(), bStored, disksNotSaved.empty(), disksNotSaved);
  } else {
    ReportNotSaved(bStored, disksNotSaved);
  }
  const int nStatus = ExitStatusFor(bStored, disksNotSaved);
  ShowWindow(SW_HIDE);
  DestroyWindow();
  if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd == this) {
    pApp->m_nExitCode = nStatus;
    PostQuitMessage(nStatus);
  }
}

int CMainFrame::ExitStatusFor(BOOL bStateStored, const std::vector<std::string>& disksNotSaved) {
  if (!disksNotSaved.empty()) return bStateStored ? EXIT_DISKS_NOT_SAVED : EXIT_NOTHING_SAVED;
  return bStateStored ? EXIT_ALL_SAVED : EXIT_STATE_NOT_STORED;
}

void CMainFrame::ReportNotSaved(BOOL bStateStored, const std::vector<std::string>& disksNotSaved) {
  if (!bStateStored)
    std::fprintf(stderr, "Brimwick: not saved: the state (%s %s).\n", GetStatusFilePath().GetString(),
                 m_bStateLoaded ? "is the last one stored" : "is left as it was");
  for (const std::string& strPath : disksNotSaved)
    std::fprintf(stderr, "Brimwick: not saved: disk image %s (its changes may not be on the disk).\n",
                 strPath.c_str());
  std::fflush(stderr);
}

// The user-interface thread may be stopped inside the window system holding the screen lock
// (recursive: taken again here when this runs on it); nothing here waits for the render
// thread or shows a window. The machine is parked, not powered off: its thread's end would
// wait for the render thread. The disks' tracks go first, into the files (the system's
// cache), then the state, then the syncs, which may take long on a slow medium. A close
// under way (the quit's wait for the disks) has its own thread take the images out, write,
// sync and delete them: the save leaves them to it and waits for its end, never touching an
// image that thread may be deleting. The capture threads are stopped and joined first: the
// process ends without the usual way out, and one that ended unjoined (its message to the
// window not handled yet) would be a leak.
void CMainFrame::SaveWithoutDisplay(void* pFrame) {
  auto* p = static_cast<CMainFrame*>(pFrame);
  g_DIMouse.SetRunning(FALSE, TRUE);
  g_DIKeyboard.SetRunning(FALSE, TRUE);
  CAppleClock* pMachine = g_pAppleClock;
  std::vector<std::string> disksNotSaved;
  const bool bClosing = CDiskSyncWaitDlg::IsClosing();
  if (pMachine && !bClosing) {
    if (pMachine->IsRunning()) pMachine->Suspend(TRUE);
    disksNotSaved = CDiskWriteReporter::WriteOutDisks(pMachine->m_slots);
    if (disksNotSaved.empty()) NoteDisplayLossStep(LOSS_DISKS_WRITTEN);
  }
  const bool bStored = p->m_bStoreTried ? p->m_bStatusStored.load() : p->m_bStateLoaded && p->StoreStatus();
  if (bStored) NoteDisplayLossStep(LOSS_STATE_STORED);
  BOOL bSynced = TRUE;
  if (pMachine) {
    // The close's own, when the loss met its window; then what it left.
    std::vector<std::string> closed;
    CDiskSyncWaitDlg::WaitForClosing(closed);
    CDiskWriteReporter::CloseProgress progress;
    CDiskWriteReporter::ListDisks(pMachine->m_slots, progress);
    CDiskWriteReporter::CloseDisks(pMachine->m_slots, &progress);
    for (std::string& strPath : progress.NotSaved()) closed.push_back(std::move(strPath));
    // The close wrote and synced each image it ended without a loss.
    if (bClosing && closed.empty()) NoteDisplayLossStep(LOSS_DISKS_WRITTEN);
    bSynced = closed.empty() && disksNotSaved.empty();
    for (std::string& strPath : closed)
      if (std::find(disksNotSaved.begin(), disksNotSaved.end(), strPath) == disksNotSaved.end())
        disksNotSaved.push_back(std::move(strPath));
    if (bSynced) NoteDisplayLossStep(LOSS_DISKS_SYNCED);
  }
  p->m_diskWriteReporter.Uninstall();
  p->SayLossResult((DisplayLossSteps() & LOSS_DISKS_WRITTEN) != 0, bStored, bSynced, disksNotSaved);
}

// Once per loss: a watchdog that claimed the line first says it instead.
void CMainFrame::SayLossResult(bool bWritten, BOOL bStored, BOOL bSynced,
                               const std::vector<std::string>& disksNotSaved) {
  if (!ClaimDisplayLossResult()) return;
  std::fprintf(stderr, "Brimwick: saved without the display: %s, %s, %s.\n",
               bWritten ? "the disk images' tracks written" : "the disk images' tracks not all written",
               bStored ? "the state stored" : "the state not stored",
               bSynced ? "the disk images synced" : "the disk images not all synced");
  ReportNotSaved(bStored, disksNotSaved);
  DisplayLossResultSaid();
}

// ---- Commands ---------------------------------------------------------------------------

void CMainFrame::OnPower() {
  if (!g_pAppleClock) return;
  if (g_pAppleClock->IsRunning())
    g_pAppleClock->PowerOff();
  else
    g_pAppleClock->PowerOn();
}

void CMainFrame::OnUpdatePower(CCmdUI* pCmdUI) {
  pCmdUI->SetText(MachineRunning() ? "&Power Off\tctrl-F11" : "&Power On\tctrl-F11");
  pCmdUI->Enable(TRUE);
}

void CMainFrame::OnReboot() {
  if (g_pAppleClock) g_pAppleClock->Reboot();
}

void CMainFrame::OnReset() {
  if (g_pAppleClock) g_pAppleClock->Reset();
}

void CMainFrame::OnUpdateIfRunning(CCmdUI* pCmdUI) { pCmdUI->Enable(MachineRunning()); }

void CMainFrame::OnDebug() {
  if (g_pAppleClock) g_pAppleClock->ShowDebugger();
}

void CMainFrame::OnControlPanel() {
  if (g_pAppleClock) g_pAppleClock->ShowControlPanel();
}

void CMainFrame::OnDiskette() {
  if (g_pAppleClock) g_pAppleClock->m_slots.ConfigureDiskCard();
}

void CMainFrame::OnUpdateDiskette(CCmdUI* pCmdUI) {
  pCmdUI->Enable(g_pAppleClock && g_pAppleClock->m_slots.HasDiskCard());
}

void CMainFrame::OnHardDisk() {
  if (g_pAppleClock) g_pAppleClock->m_slots.ConfigureHddCard();
}

void CMainFrame::OnUpdateHardDisk(CCmdUI* pCmdUI) {
  pCmdUI->Enable(g_pAppleClock && g_pAppleClock->m_slots.HasHddCard());
}

void CMainFrame::OnChangeMonitor() {
  if (g_pAppleClock) g_pAppleClock->ChangeMonitor();
}

void CMainFrame::OnUpdateChangeMonitor(CCmdUI* pCmdUI) {
  switch (g_pAppleClock ? g_pAppleClock->GetMonitor() : 0) {
    case 0:
      pCmdUI->SetText("Change &Monitor to Color 2\tF8");
      break;
    case 1:
      pCmdUI->SetText("Change &Monitor to White\tF8");
      break;
    case 2:
      pCmdUI->SetText("Change &Monitor to Green\tF8");
      break;
    default:
      pCmdUI->SetText("Change &Monitor to Color\tF8");
      break;
  }
  pCmdUI->Enable(TRUE);
}

void CMainFrame::OnScreen2x() {
  m_b2xMode = !m_b2xMode;
  RECT rc;
  GetWindowRect(&rc);
  m_ptWindow = {rc.left, rc.top};
  RecalcWindowLayout();
}

void CMainFrame::OnScanLine() { m_wndScreen.SetScanLine(m_wndScreen.GetScanLine() == 1 ? FALSE : TRUE); }

void CMainFrame::OnUpdateScanLine(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_wndScreen.GetScanLine() == 1); }

void CMainFrame::OnFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  if (m_bFullScreen) {
    RECT rc;
    GetWindowRect(&rc);
    m_ptWindow = {rc.left, rc.top};
  }
  m_wndScreen.SetFullScreen(m_bFullScreen);
  RecalcWindowLayout();
}

void CMainFrame::OnPowerOn() {
  if (!g_pAppleClock) return;
  g_pAppleClock->PowerOn();
  g_pAppleClock->Resume();
}

void CMainFrame::OnUpdatePowerOn(CCmdUI* pCmdUI) { pCmdUI->Enable(!MachineRunning()); }

void CMainFrame::OnPowerOff() {
  if (g_pAppleClock) g_pAppleClock->PowerOff();
}

void CMainFrame::OnSuspend() {
  if (g_pAppleClock) g_pAppleClock->Suspend(FALSE);
}

void CMainFrame::OnUpdateSuspend(CCmdUI* pCmdUI) {
  const BOOL bParked = MachineParked();
  pCmdUI->Enable(MachineRunning() && !bParked);
  if (m_wndToolBar.CommandToIndex(ID_SUSPEND) >= 0 && m_wndToolBar.CommandToIndex(ID_RESUME) >= 0)
    m_wndToolBar.HideButton(ID_SUSPEND, bParked);
}

void CMainFrame::OnResume() {
  if (g_pAppleClock) g_pAppleClock->Resume();
}

void CMainFrame::OnUpdateResume(CCmdUI* pCmdUI) {
  const BOOL bParked = MachineParked();
  pCmdUI->Enable(MachineRunning() && bParked);
  m_wndToolBar.HideButton(ID_RESUME, !bParked);
}

// ---- Layout -----------------------------------------------------------------------------

void CMainFrame::RecalcWindowLayout() {
  if (IsIconic()) ShowWindow(SW_RESTORE);
  m_rcWindow = {};

  if (m_bFullScreen == TRUE) {
    ShowControlBar(&m_wndStatusBar, FALSE);
    ShowControlBar(&m_wndToolBar, FALSE);
    SetMenu(nullptr);
    ModifyStyle(WS_CAPTION, 0);
    SetWindowPos(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER);
    RecalcLayout();
    return;
  }

  ModifyStyle(0, WS_CAPTION);
  SetMenu(&m_menu);
  ShowControlBar(&m_wndStatusBar, TRUE);
  ShowControlBar(&m_wndToolBar, TRUE);

  const BOOL b2x = m_b2xMode == TRUE;
  RECT rc = {0, 0, b2x ? 2 * PICTURE_WIDTH : PICTURE_WIDTH, b2x ? 2 * PICTURE_HEIGHT : PICTURE_HEIGHT};
  CalcWindowRect(&rc);
  SetWindowPos(0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ModifyStyleEx(WS_EX_TOPMOST, 0);

  RECT work;
  GetWorkArea(&work);
  SetWindowPos(m_ptWindow.x, m_ptWindow.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // What the bars take from the client area; the window grows by it below.
  RECT client, left;
  GetClientRect(&client);
  RepositionBars(TRUE, &left);
  const LONG growX = (client.right - client.left) - (left.right - left.left);
  const LONG growY = (client.bottom - client.top) - (left.bottom - left.top);

  // The clamp counts the bars, so the grown window stays inside the work area.
  GetWindowRect(&rc);
  LONG x = rc.left, y = rc.top;
  if (rc.right + growX > work.right) x -= rc.right + growX - work.right;
  if (rc.bottom + growY > work.bottom) y -= rc.bottom + growY - work.bottom;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_ptWindow = {x, y};

  GetWindowRect(&rc);
  SetWindowPos(0, 0, rc.right - rc.left + growX, rc.bottom - rc.top + growY,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  RecalcLayout();

  GetWindowRect(&m_rcWindow);
  m_menu.CheckMenuItem(ID_SETTING_2XSCREENMODE,
                       MF_BYCOMMAND | (m_b2xMode == TRUE ? MF_CHECKED : MF_UNCHECKED));
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* pMMI) {
  CFrameWnd::OnGetMinMaxInfo(pMMI);
  if (!pMMI) return;
  const RECT& r = m_rcWindow;
  if (r.right <= r.left || r.bottom <= r.top || !m_wndScreen.IsWindowed()) return;
  const POINT size = {r.right - r.left, r.bottom - r.top};
  pMMI->ptMaxSize = size;
  pMMI->ptMinTrackSize = size;
  pMMI->ptMaxTrackSize = size;
}

// ---- Input and focus --------------------------------------------------------------------

void CMainFrame::OnRawInput(HRAWINPUT hRawInput) {
  UINT nSize = 0;
  if (GetRawInputData(hRawInput, RID_INPUT, nullptr, &nSize, sizeof(RAWINPUTHEADER)) != 0 || !nSize) return;
  std::vector<BYTE> data;
  try {
    data.resize(nSize);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (GetRawInputData(hRawInput, RID_INPUT, data.data(), &nSize, sizeof(RAWINPUTHEADER)) != nSize) return;
  RAWINPUT raw{};
  std::copy(data.begin(), data.end(), reinterpret_cast<BYTE*>(&raw));
  if (raw.header.dwType == RIM_TYPEKEYBOARD) {
    const RAWKEYBOARD& k = raw.data.keyboard;
    const WORD nKey = static_cast<WORD>(k.MakeCode | ((k.Flags & RI_KEY_E0) ? 0x80 : 0));
    if (k.Flags & RI_KEY_BREAK)
      g_DIKeyboard.OnRawKeyUp(nKey);
    else
      g_DIKeyboard.OnRawKeyDown(nKey);
  } else if (raw.header.dwType == RIM_TYPEMOUSE) {
    const RAWMOUSE& m = raw.data.mouse;
    g_DIMouse.OnRawMouse(m.lLastX, m.lLastY, m.usButtonFlags);
  }
}

void CMainFrame::OnKillFocus() {
  m_bHasFocus = FALSE;
  m_bCaptureOnFocusLoss = g_DIKeyboard.IsRunning();
  // The keys held now have their releases go to the window taking the focus. Released here,
  // in the order of the host's events: the loss may be handled after the focus came back,
  // and a key pressed since (the Ctrl of a Ctrl+F9) is the user's and stays down.
  g_DIKeyboard.ReleaseHeldKeys();
  PostMessage(UM_INPUTCAPTURE, 0, 0);
}

void CMainFrame::OnSetFocus() {
  m_bHasFocus = TRUE;
  if (m_bCaptureOnFocusLoss == TRUE) g_DIKeyboard.SetRunning(TRUE, FALSE);
}

LRESULT CMainFrame::OnInputCapture(WPARAM bStarted, LPARAM pSender) {
  if (bStarted) {
    if (pSender == reinterpret_cast<LPARAM>(&g_DIMouse) && !m_hSavedCursor) {
      m_hSavedCursor = SetCursor(nullptr);
      GetCursorPos(&m_ptSavedCursor);
    }
    return 0;
  }
  g_DIMouse.SetRunning(FALSE, FALSE);
  // A capture thread that ended (left Ctrl + left Alt, or stopped here) is joined now: the
  // process may end at any moment without the usual way out (the display's loss), and a
  // thread left unjoined then is a leak.
  if (pSender == reinterpret_cast<LPARAM>(&g_DIKeyboard)) g_DIKeyboard.JoinEnded();
  if (pSender == 0) {
    // The focus came back before this loss was handled: the capture goes on, never
    // stopping (a key typed meanwhile is kept; those held at the loss were released then).
    if (!m_bHasFocus || m_bCaptureOnFocusLoss != TRUE || !g_DIKeyboard.IsRunning()) {
      g_DIKeyboard.SetRunning(FALSE, FALSE);
      if (m_bHasFocus && m_bCaptureOnFocusLoss == TRUE) g_DIKeyboard.SetRunning(TRUE, FALSE);
    }
  }
  g_DIMouse.JoinEnded();
  if (m_bFullScreen == TRUE) {
    m_bFullScreen = FALSE;
    m_wndScreen.SetFullScreen(FALSE);
    RecalcWindowLayout();
  }
  if (m_hSavedCursor) {
    SetCursorPos(m_ptSavedCursor.x, m_ptSavedCursor.y);
    SetCursor(m_hSavedCursor);
    m_hSavedCursor = nullptr;
  }
  return 0;
}

LRESULT CMainFrame::OnKeyDownMsg(WPARAM nKey, LPARAM) {
  if (g_pAppleClock)
    g_pAppleClock->m_keyboard.OnKeyPress(static_cast<int>(nKey & 0xFF), (nKey & KEYDOWN_CTRL) != 0,
                                         (nKey & KEYDOWN_SHIFT) != 0);
  g_DIKeyboard.OnPressTaken(nKey);
  return 0;
}

// A repeat sent before its key's release (one another window took, handed on when it
// opened) types nothing: the key is up.
LRESULT CMainFrame::OnKeyRepeatMsg(WPARAM nKey, LPARAM) {
  if (g_pAppleClock && g_DIKeyboard.IsKeyDown(static_cast<BYTE>(nKey)))
    g_pAppleClock->m_keyboard.OnKeyDown(static_cast<int>(nKey), TRUE);
  return 0;
}

// ---- "status.dat" -----------------------------------------------------------------------

void CMainFrame::OnImageLoadReport() {
  const CString strText = m_strImageLoadReport;
  m_strImageLoadReport.Empty();
  if (!strText.IsEmpty()) MessageBox(this, strText, "zelt information", MB_OK);
}

void CMainFrame::SetStatusFilePath(LPCSTR lpszPath) {
  std::lock_guard lock(g_pathMutex);
  g_strStatusPath = lpszPath ? lpszPath : "";
}

CString CMainFrame::GetStatusFilePath() {
  {
    std::lock_guard lock(g_pathMutex);
    if (!g_strStatusPath.IsEmpty()) return g_strStatusPath;
  }
  char exe[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
  CString path = n > 0 ? CString(exe, static_cast<int>(n)) : CString();
  const int slash = path.ReverseFind('/');
  return (slash > 0 ? path.Left(slash) : CString()) + "/status.dat";
}

std::unique_ptr<CFile> CMainFrame::NewStatusFile() { return std::make_unique<CFile>(); }

void CMainFrame::WriteStatus(CArchive& ar) {
  ar << STATUS_MAGIC << static_cast<DWORD>(STATUS_VERSION) << m_b2xMode;
  if (g_pAppleClock) g_pAppleClock->Serialize(ar);
  int nRepeat = 0, nDelay = 0;
  g_DIKeyboard.GetRepeat(nRepeat, nDelay);
  ar << g_SoundMixer.GetBalance() << g_SoundMixer.GetMasterVolume() << g_SoundMixer.m_bMute << nRepeat
     << nDelay;
}

namespace {

// A "status.dat" that the user has made read-only (every write bit of its mode clear, which
// root's access() would not tell), or that is no regular file, is left as it is. A folder
// or a file system that refuses the store is no such choice: the store fails and says so.
bool IsLeftAlone(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Writes what the system holds of a file or a folder out to the medium.
bool SyncToDisk(const char* path, bool bFolder) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | (bFolder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  const bool bSynced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && bSynced;
}

CString FolderOf(const CString& path) {
  const int slash = path.ReverseFind('/');
  if (slash < 0) return ".";
  return slash == 0 ? CString("/") : path.Left(slash);
}

}  // namespace

// Written to "status.dat.tmp" beside it, synced to the disk and renamed over it only when
// complete, so a store that fails (folder not writable, read-only file system, disk full,
// rename refused) never costs the previous file; it is reported. A "status.dat" whose mode
// bits forbid writing, or that is no regular file, is left as it is, silently. A leftover
// "status.dat.tmp" is removed first.
BOOL CMainFrame::StoreStatus() {
  const CString path = GetStatusFilePath();
  const CString temp = path + ".tmp";
  // What a store cut short (the program killed) left behind.
  std::remove(temp);
  if (IsLeftAlone(path)) return FALSE;
  BOOL bStored = FALSE;
  std::unique_ptr<CFile> pFile = NewStatusFile();
  if (pFile && pFile->Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
    try {
      CArchive ar(pFile.get(), CArchive::store);
      g_nStatusVersion = STATUS_VERSION;
      WriteStatus(ar);
      ar.Close();
      pFile->Close();
      bStored = SyncToDisk(temp, false) && std::rename(temp, path) == 0;
    } catch (const CException&) {
    }
    if (!bStored) {
      try {
        pFile->Close();
      } catch (const CException&) {
      }
      std::remove(temp);
    }
  }
  // The rename is made durable with the folder; a failure there is reported too, though the
  // new file is in place.
  if (bStored && !SyncToDisk(FolderOf(path), true)) bStored = FALSE;
  if (!bStored) MessageBox(this, "Fail to store current state", kErrorCaption, MB_OK);
  return bStored;
}

void CMainFrame::ReadStatus(CArchive& ar) {
  DWORD dwMagic = 0, dwVersion = 0;
  ar >> dwMagic >> dwVersion;
  if (dwMagic != STATUS_MAGIC || static_cast<int>(dwVersion) < STATUS_MIN_VERSION)
    throw CArchiveException(CArchiveException::badSchema);
  g_nStatusVersion = static_cast<int>(dwVersion);
  BOOL b2xMode = FALSE;
  ar >> b2xMode;
  m_b2xMode = b2xMode == TRUE;  // any other value lays out as 1x, so it is taken as 1x
  if (g_pAppleClock) g_pAppleClock->Serialize(ar);
  // The settings after the machine record are read whole, then given to the mixer and the
  // keyboard with a machine that the record started parked, as the emulation thread reads
  // the mixer's settings while it mixes.
  int nBalance = 0, nVolume = 0, nRepeat = 0, nDelay = 0;
  BOOL bMute = FALSE;
  ar >> nBalance >> nVolume >> bMute >> nRepeat >> nDelay;
  CAppleClock* pMachine = g_pAppleClock;
  const BOOL bPark = pMachine && pMachine->IsRunning();
  if (bPark) pMachine->Suspend(TRUE);
  g_SoundMixer.SetBalance(nBalance);
  g_SoundMixer.SetMasterVolume(nVolume);
  g_SoundMixer.m_bMute = bMute ? TRUE : FALSE;
  g_DIKeyboard.SetRepeat(nRepeat, nDelay);
  if (bPark) pMachine->Resume();
}

BOOL CMainFrame::LoadStatus() {
  const CString path = GetStatusFilePath();
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return TRUE;
  try {
    CArchive ar(&file, CArchive::load);
    ReadStatus(ar);
    ar.Close();
    file.Close();
    return TRUE;
  } catch (const CException&) {
  }
  try {
    file.Close();
  } catch (const CException&) {
  }
  // A machine record that was complete may have powered the machine on: stop its threads
  // before the program ends.
  if (g_pAppleClock && g_pAppleClock->IsRunning()) g_pAppleClock->PowerOff();
  MessageBox(this, "Fail to load last state", kErrorCaption, MB_OK);
  CString text;
  text.Format("Remove status file to fix this error:\n%s", path.GetString());
  MessageBox(this, text, kErrorCaption, MB_OK);
  return FALSE;
}
