// Brimwick: the program. The SDL host provides the window, the application object makes
// the main frame (which builds the machine and restores "status.dat"), and the host's loop
// runs until the main window is closed.
#include "dialogs/DialogHooks.h"
#include "platform/sdl/SdlDialogHost.h"
#include "platform/sdl/SdlHost.h"
#include "shell/Apple2App.h"
#include "shell/Resource.h"

int main() {
  // The program's resources first: the host's window takes its icon from them.
  RegisterShellResources();
  CSdlHost host;
  if (!host.Init(FALSE)) return 1;
  // Modal dialogs, each in a window of its own, and the file and colour pickers; the main
  // window goes on drawing while one is open.
  InstallSdlDialogs(
      host.GetWindow(), [&host] { host.DrawWithoutInput(); }, [&host] { host.ReleaseHeldKeys(); });
  CDialogHooks::Install();
  if (!theApp.InitInstance()) {
    const int code = theApp.ExitInstance();
    host.Shutdown();
    return code ? code : 1;
  }
  host.Run(theApp.m_pMainWnd);
  const int code = theApp.ExitInstance();
  host.Shutdown();
  return code;
}
