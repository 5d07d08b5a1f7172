// Brimwick: the program. The SDL host provides the window, the application object makes
// the main frame (which builds the machine and restores "status.dat"), and the host's loop
// runs until the main window is closed.
//
// BRIMWICK_SMOKE_SECONDS=n (for the smoke test only): message boxes are written to the
// standard error stream, "status.dat" goes to a temporary file, the machine is powered on,
// and after n seconds the main window is closed; the exit status is 0 when the machine ran
// and pictures were presented, and the A key typed half-way reached the keyboard latch
// through keyboard capture. BRIMWICK_SMOKE_SCREENSHOT=file.bmp keeps what the window
// showed just before the end; BRIMWICK_SMOKE_COMMAND=id sends that menu command after
// 0.3 s.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/AppleClock.h"
#include "dialogs/DialogHooks.h"
#include "platform/FrameWnd.h"
#include "platform/sdl/SdlDialogHost.h"
#include "platform/sdl/SdlHost.h"
#include "shell/Apple2App.h"
#include "shell/MainFrame.h"
#include "shell/Resource.h"

int main() {
  const char* pszSmoke = std::getenv("BRIMWICK_SMOKE_SECONDS");
  const int nSmokeSeconds = pszSmoke ? std::atoi(pszSmoke) : 0;
  std::string smokeStatus;
  if (nSmokeSeconds > 0) {
    const char* tmp = std::getenv("TMPDIR");
    smokeStatus = std::string(tmp ? tmp : "/tmp") + "/brimwick-smoke-" + std::to_string(::getpid()) + ".dat";
    CMainFrame::SetStatusFilePath(smokeStatus.c_str());
  }

  CSdlHost host;
  if (!host.Init(nSmokeSeconds > 0)) return 1;
  // Modal dialogs, each in a window of its own, and the file and colour pickers; the main
  // window goes on drawing while one is open.
  InstallSdlDialogs(host.GetWindow(), [&host] { host.DrawWithoutInput(); });
  CDialogHooks::Install();
  if (!theApp.InitInstance()) {
    const int code = theApp.ExitInstance();
    host.Shutdown();
    return code ? code : 1;
  }

  UINT nCycles = 0;
  BOOL bPoweredOn = FALSE;
  BOOL bShot = FALSE;
  BOOL bTyped = FALSE;
  int nKeyStep = 0;
  constexpr int kUsageA = 4;
  const char* pszShot = std::getenv("BRIMWICK_SMOKE_SCREENSHOT");
  const char* pszCommand = std::getenv("BRIMWICK_SMOKE_COMMAND");
  UINT nSmokeCommand = pszCommand ? static_cast<UINT>(std::strtoul(pszCommand, nullptr, 10)) : 0;
  host.Run(theApp.m_pMainWnd, [&](CFrameWnd* pFrame, DWORD dwElapsed) {
    if (nSmokeSeconds <= 0) return;
    if (!bPoweredOn) {
      pFrame->SendMessage(WM_COMMAND, ID_POWER_ON, 0);
      bPoweredOn = TRUE;
    }
    if (nSmokeCommand && dwElapsed >= 300) {
      pFrame->SendMessage(WM_COMMAND, static_cast<WPARAM>(nSmokeCommand), 0);  // as from the menu
      nSmokeCommand = 0;
    }
    if (g_pAppleClock) nCycles = g_pAppleClock->GetCycles();
    // Half-way, the A key typed on the captured keyboard.
    if (nKeyStep == 0 && dwElapsed >= static_cast<DWORD>(nSmokeSeconds) * 500) {
      host.InjectKey(kUsageA, TRUE);
      ++nKeyStep;
    } else if (nKeyStep == 1 && dwElapsed >= static_cast<DWORD>(nSmokeSeconds) * 500 + 100) {
      host.InjectKey(kUsageA, FALSE);
      ++nKeyStep;
    }
    if (g_pAppleClock && nKeyStep > 0) {
      const BYTE latch = g_pAppleClock->m_keyboard.GetLatch();
      if ((latch & 0x80) && (latch & 0x5F) == 'A') bTyped = TRUE;
    }
    const DWORD dwEnd = static_cast<DWORD>(nSmokeSeconds) * 1000;
    if (pszShot && !bShot && dwElapsed + 200 >= dwEnd) {
      host.RequestScreenshot(pszShot);
      bShot = TRUE;
    }
    if (dwElapsed >= dwEnd) pFrame->SendMessage(WM_CLOSE);
  });

  int code = theApp.ExitInstance();
  const unsigned nFrames = host.PresentCount();
  host.Shutdown();
  if (nSmokeSeconds > 0) {
    std::remove(smokeStatus.c_str());
    std::printf("Brimwick smoke run: %u cycles, %u pictures presented, key %s\n", nCycles, nFrames,
                bTyped ? "typed" : "not typed");
    if (code == 0 && (nCycles == 0 || nFrames == 0)) code = 2;
    if (code == 0 && !bTyped && !pszCommand) code = 3;  // a dialog takes the focus, and the capture
  }
  return code;
}
