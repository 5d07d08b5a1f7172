// CDiskSyncWaitDlg: the small window of a quit whose disks take long to write.
//
// CloseDisks closes the disks of every Disk II card (CDiskWriteReporter::CloseDisks: their
// tracks written and synced) on a thread of its own. The user-interface thread waits for it
// half a second; a longer wait shows this window ("Writing the disk images...") until the
// disks are closed, while the program's loop goes on. A further quit ends the program at
// once (what was written is in the host's cache and reaches the disk as the system flushes
// it): SIGTERM or SIGINT during the whole wait (EndNow, from the signal handler), and a quit
// request while the window shows (the main window's close box), after which CloseDisks
// returns FALSE and the caller ends the program. The window ends by itself when the disks
// are closed; Esc and its close box do not end it. Should it end otherwise (the quit's
// grace over, the display gone), the wait goes on without it.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/Dialog.h"
#include "platform/types.h"
#include "shell/Resource.h"

class CSlots;

// Posted to the window when the disks are closed.
constexpr UINT UM_DISKSCLOSED = WM_USER + 42;

class CDiskSyncWaitDlg : public CDialog {
 public:
  enum : UINT {
    IDD = IDD_DISKSYNCWAIT,
    IDC_SYNCWAIT_TEXT = 1000,
    IDC_SYNCWAIT_HINT = 1001,
  };
  static const DialogTemplate s_template;
  // How long a close waits before the window shows.
  static constexpr int SHOW_AFTER_MS = 500;

  // User-interface thread, the machine stopped: closes the disks; FALSE when a quit request
  // made while the window showed ended the wait first (the disks are still being closed).
  static BOOL CloseDisks(CSlots& slots, CWnd* pParent);
  // Any thread: returns once the disks a CloseDisks under way closes are closed (at once
  // when none is under way). The display's loss during the wait ends the process from there.
  static void WaitForClosing();
  // Ends the process with status 0, saying why on stderr (async-signal-safe).
  [[noreturn]] static void EndNow();

  BOOL OnInitDialog() override;
  void OnCancel() override;

 protected:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What the closing thread and the window share.
  struct Closing {
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    HWND hNotify = nullptr;  // the window to tell, while it shows
  };

  CDiskSyncWaitDlg(Closing& closing, CWnd* pParent);

  Closing& m_closing;
  unsigned m_nQuitRequests = 0;  // the quit requests made before the window opened
};
