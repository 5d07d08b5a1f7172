// CDiskSyncWaitDlg: the small window of a quit whose disks take long to write.
//
// CloseDisks closes the disks of every Disk II card (CDiskWriteReporter::CloseDisks: their
// tracks written and synced) on a thread of its own. The user-interface thread waits for it
// half a second; a longer wait shows this window ("Writing the disk images...") until the
// disks are closed, while the program's loop goes on. A further quit request during the
// wait (a quit signal, whose handler only asks, the main window's close box, or this
// window's own close box, which asks) is the second quit: the wait ends and CloseDisks
// returns FALSE with the images whose close had not ended, and the caller ends the program
// saying so. What is in the host's cache then reaches the disk as the system flushes it, or
// not; a thread inside a sync that the system does not cut short keeps the process from
// ending until the sync returns, which the window says. The window ends by itself when the
// disks are closed; Esc does not end it. Should it end otherwise (the quit's grace over, the
// display gone), the wait goes on without it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/types.h"
#include "shell/DiskWriteReporter.h"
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
    IDC_SYNCWAIT_LOSS = 1002,
  };
  static const DialogTemplate s_template;
  // How long a close waits before the window shows.
  static constexpr int SHOW_AFTER_MS = 500;

  // User-interface thread, the machine stopped: closes the disks. notSaved gets the path of
  // every image whose data may not be on the medium: closed with changes lost, or, after a
  // further quit request ended the wait first (FALSE; the disks are still being closed), not
  // closed yet.
  static BOOL CloseDisks(CSlots& slots, CWnd* pParent, std::vector<std::string>& notSaved);
  // Any thread: returns once the disks a CloseDisks under way closes are closed (at once
  // when none is under way), adding to notSaved the images it closed whose data may not be
  // on the medium. The display's loss during the wait ends the process from there.
  static void WaitForClosing(std::vector<std::string>& notSaved);
  // Any thread: a CloseDisks's thread is closing the disks now (it takes the images out of
  // the drives and deletes them: no other thread may use them meanwhile).
  static bool IsClosing();

  BOOL OnInitDialog() override;
  void OnCancel() override;

 protected:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What the closing thread and the window share.
  struct Closing {
    CDiskWriteReporter::CloseProgress progress;
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    HWND hNotify = nullptr;  // the window to tell, while it shows
  };

  CDiskSyncWaitDlg(Closing& closing, unsigned nQuitRequests, CWnd* pParent);

  Closing& m_closing;
  unsigned m_nQuitRequests;  // the quit requests made before the window showed
};
