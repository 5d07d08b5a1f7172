#include "shell/DiskSyncWaitDlg.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/MessageQueue.h"
#include "platform/QuitRequest.h"
#include "shell/DiskWriteReporter.h"

const DialogTemplate CDiskSyncWaitDlg::s_template = {
    IDD,
    "Brimwick",
    236,
    52,
    "MS Sans Serif",
    8,
    {
        {ControlKind::Static, IDC_SYNCWAIT_TEXT, "Writing the disk images...", {10, 9, 216, 8}},
        {ControlKind::Static,
         IDC_SYNCWAIT_HINT,
         "Quit again to end as soon as the system lets it;",
         {10, 23, 216, 8}},
        {ControlKind::Static,
         IDC_SYNCWAIT_LOSS,
         "what is not written yet may then be lost.",
         {10, 35, 216, 8}},
    },
};

namespace {
std::mutex g_currentMutex;
std::weak_ptr<void> g_current;  // the Closing of the CloseDisks under way
}  // namespace

void CDiskSyncWaitDlg::WaitForClosing(std::vector<std::string>& notSaved) {
  std::shared_ptr<Closing> pClosing;
  {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    pClosing = std::static_pointer_cast<Closing>(g_current.lock());
  }
  if (!pClosing) return;
  {
    std::unique_lock<std::mutex> lock(pClosing->mutex);
    pClosing->done.wait(lock, [&] { return pClosing->bDone; });
  }
  for (std::string& strPath : pClosing->progress.NotSaved()) notSaved.push_back(std::move(strPath));
}

bool CDiskSyncWaitDlg::IsClosing() {
  std::shared_ptr<Closing> pClosing;
  {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    pClosing = std::static_pointer_cast<Closing>(g_current.lock());
  }
  if (!pClosing) return false;
  std::lock_guard<std::mutex> lock(pClosing->mutex);
  return !pClosing->bDone;
}

CDiskSyncWaitDlg::CDiskSyncWaitDlg(Closing& closing, unsigned nQuitRequests, CWnd* pParent)
    : CDialog(s_template, pParent), m_closing(closing), m_nQuitRequests(nQuitRequests) {}

BOOL CDiskSyncWaitDlg::CloseDisks(CSlots& slots, CWnd* pParent, std::vector<std::string>& notSaved) {
  // Shared with the thread, which may outlive a wait that a quit request ended.
  auto pClosing = std::make_shared<Closing>();
  CDiskWriteReporter::ListDisks(slots, pClosing->progress);
  {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    g_current = pClosing;
  }
  // Detached: the end is awaited through pClosing, so that a process ended during the wait
  // (a further quit, the display's loss) leaves no thread unjoined.
  try {
    std::thread([pClosing, &slots] {
      CDiskWriteReporter::CloseDisks(slots, &pClosing->progress);
      std::lock_guard<std::mutex> lock(pClosing->mutex);
      pClosing->bDone = true;
      if (pClosing->hNotify) ::PostMessage(pClosing->hNotify, UM_DISKSCLOSED);
      pClosing->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: closed here, unseen.
    CDiskWriteReporter::CloseDisks(slots, &pClosing->progress);
    notSaved = pClosing->progress.NotSaved();
    return TRUE;
  }
  {
    std::unique_lock<std::mutex> lock(pClosing->mutex);
    pClosing->done.wait_for(lock, std::chrono::milliseconds(SHOW_AFTER_MS), [&] { return pClosing->bDone; });
  }
  bool bDone;
  {
    std::lock_guard<std::mutex> lock(pClosing->mutex);
    bDone = pClosing->bDone;
  }
  // A quit asked for before the window shows is the one under way (a signal just after
  // File > Exit); one asked for once it shows, telling what a further quit does, ends now.
  const unsigned nRequests = QuitRequestCount();
  if (!bDone) {
    CDiskSyncWaitDlg dlg(*pClosing, nRequests, pParent);
    dlg.DoModal();
    std::lock_guard<std::mutex> lock(pClosing->mutex);
    pClosing->hNotify = nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(pClosing->mutex);
    if (!pClosing->bDone && QuitRequestCount() != nRequests) {
      // The process ends while the thread waits for the disk.
      notSaved = pClosing->progress.NotSaved();
      return FALSE;
    }
    pClosing->done.wait(lock, [&] { return pClosing->bDone; });
  }
  notSaved = pClosing->progress.NotSaved();
  return TRUE;
}

BOOL CDiskSyncWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  std::lock_guard<std::mutex> lock(m_closing.mutex);
  if (m_closing.bDone || QuitRequestCount() != m_nQuitRequests)
    EndDialog(IDOK);
  else
    m_closing.hNotify = GetSafeHwnd();
  return TRUE;
}

void CDiskSyncWaitDlg::OnCancel() {
  // Only a quit request ends the wait early; the window stays for Esc.
  if (QuitRequestCount() != m_nQuitRequests) EndDialog(IDCANCEL);
}

LRESULT CDiskSyncWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The close box quits again, as the window says.
    RequestQuit();
    OnCancel();
    return 0;
  }
  if (message != UM_DISKSCLOSED) return CDialog::OnMessage(message, wParam, lParam);
  EndDialog(IDOK);
  return 0;
}
