#include "shell/DiskSyncWaitDlg.h"

#include <signal.h>
#include <unistd.h>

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
    186,
    40,
    "MS Sans Serif",
    8,
    {
        {ControlKind::Static, IDC_SYNCWAIT_TEXT, "Writing the disk images...", {10, 9, 166, 8}},
        {ControlKind::Static, IDC_SYNCWAIT_HINT, "Quit again to end at once.", {10, 23, 166, 8}},
    },
};

namespace {

// While the disks are closed, SIGTERM and SIGINT end the program at once: the quit they
// would ask for is under way already.
class CEndOnSignal {
 public:
  CEndOnSignal() {
    struct sigaction sa {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &sa, &m_old[i]);
  }
  ~CEndOnSignal() {
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &m_old[i], nullptr);
  }
  CEndOnSignal(const CEndOnSignal&) = delete;
  CEndOnSignal& operator=(const CEndOnSignal&) = delete;

 private:
  static void OnSignal(int) { CDiskSyncWaitDlg::EndNow(); }
  static constexpr int kSignals[2] = {SIGTERM, SIGINT};
  struct sigaction m_old[2]{};
};

}  // namespace

namespace {
std::mutex g_currentMutex;
std::weak_ptr<void> g_current;  // the Closing of the CloseDisks under way
}  // namespace

void CDiskSyncWaitDlg::WaitForClosing() {
  std::shared_ptr<Closing> pClosing;
  {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    pClosing = std::static_pointer_cast<Closing>(g_current.lock());
  }
  if (!pClosing) return;
  std::unique_lock<std::mutex> lock(pClosing->mutex);
  pClosing->done.wait(lock, [&] { return pClosing->bDone; });
}

void CDiskSyncWaitDlg::EndNow() {
  static const char kLine[] =
      "Brimwick: quit while the disk images were being written; what was written reaches the disk as the "
      "system flushes it\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
  ::_exit(0);
}

CDiskSyncWaitDlg::CDiskSyncWaitDlg(Closing& closing, CWnd* pParent)
    : CDialog(s_template, pParent), m_closing(closing) {}

BOOL CDiskSyncWaitDlg::CloseDisks(CSlots& slots, CWnd* pParent) {
  // Shared with the thread, which may outlive a wait that a quit request ended.
  auto pClosing = std::make_shared<Closing>();
  {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    g_current = pClosing;
  }
  const CEndOnSignal endOnSignal;
  // Detached: the end is awaited through pClosing, so that a process ended during the wait
  // (a further quit, the display's loss) leaves no thread unjoined.
  try {
    std::thread([pClosing, &slots] {
      CDiskWriteReporter::CloseDisks(slots);
      std::lock_guard<std::mutex> lock(pClosing->mutex);
      pClosing->bDone = true;
      if (pClosing->hNotify) ::PostMessage(pClosing->hNotify, UM_DISKSCLOSED);
      pClosing->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    CDiskWriteReporter::CloseDisks(slots);  // no thread to be had: closed here, unseen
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
  if (!bDone) {
    CDiskSyncWaitDlg dlg(*pClosing, pParent);
    const unsigned nRequests = QuitRequestCount();
    dlg.DoModal();
    std::lock_guard<std::mutex> lock(pClosing->mutex);
    pClosing->hNotify = nullptr;
    if (!pClosing->bDone && QuitRequestCount() != nRequests) {
      return FALSE;  // the process ends while the thread waits for the disk
    }
  }
  std::unique_lock<std::mutex> lock(pClosing->mutex);
  pClosing->done.wait(lock, [&] { return pClosing->bDone; });
  return TRUE;
}

BOOL CDiskSyncWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_nQuitRequests = QuitRequestCount();
  std::lock_guard<std::mutex> lock(m_closing.mutex);
  if (m_closing.bDone)
    EndDialog(IDOK);
  else
    m_closing.hNotify = GetSafeHwnd();
  return TRUE;
}

void CDiskSyncWaitDlg::OnCancel() {
  // Only a quit request ends the wait early; the window stays for Esc and its close box.
  if (QuitRequestCount() != m_nQuitRequests) EndDialog(IDCANCEL);
}

LRESULT CDiskSyncWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != UM_DISKSCLOSED) return CDialog::OnMessage(message, wParam, lParam);
  EndDialog(IDOK);
  return 0;
}
