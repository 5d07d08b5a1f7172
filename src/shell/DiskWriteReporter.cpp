#include "shell/DiskWriteReporter.h"

#include <cstdio>
#include <cstring>

#include "cards/DiskDrive.h"
#include "cards/DiskImage.h"
#include "cards/DiskInterface.h"
#include "core/Slots.h"
#include "platform/MessageBox.h"
#include "platform/String.h"
#include "video/Screen.h"

namespace {

// Guards the installed reporter and its queue: the images report from any thread.
std::mutex g_reportMutex;
CDiskWriteReporter* g_pReporter = nullptr;
// The image a CloseDisks with a progress closes now, and that progress (guarded by
// g_reportMutex): a loss reported meanwhile is that image's.
const void* g_pClosingDrive = nullptr;
CDiskWriteReporter::CloseProgress* g_pClosingProgress = nullptr;

// What a failure's box adds while the program runs.
constexpr char kKeptText[] = "The changes are kept and tried again.";

const char* FileName(const std::string& strPath) {
  const std::size_t n = strPath.rfind('/');
  return strPath.c_str() + (n == std::string::npos ? 0 : n + 1);
}

}  // namespace

CDiskWriteReporter::~CDiskWriteReporter() { Uninstall(); }

void CDiskWriteReporter::Install(HWND hFrame, CScreen* pScreen) {
  {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_pReporter = this;
    m_hFrame = hFrame;
    m_pScreen = pScreen;
  }
  CDiskImage::SetErrorProc(&CDiskWriteReporter::OnImageError);
}

void CDiskWriteReporter::Uninstall() {
  std::vector<Report> reports;
  {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    if (g_pReporter != this) return;
    CDiskImage::SetErrorProc(nullptr);
    g_pReporter = nullptr;
    reports.swap(m_reports);
  }
  for (const Report& r : reports) {
    if (r.nKind == IMAGE_WRITE_RECOVERED)
      std::fprintf(stderr, "disk image %s: written again\n", r.strPath.c_str());
    else
      std::fprintf(stderr, "disk image %s: %s: %s\n", r.strPath.c_str(),
                   r.nKind == IMAGE_CHANGES_LOST ? "changes lost" : "write failed", std::strerror(r.nError));
  }
}

void CDiskWriteReporter::OnImageError(const char* pszPath, int nKind, int nError) {
  std::lock_guard<std::mutex> lock(g_reportMutex);
  if (nKind == IMAGE_CHANGES_LOST && g_pClosingProgress) {
    std::lock_guard<std::mutex> progressLock(g_pClosingProgress->m_mutex);
    for (CloseProgress::Item& item : g_pClosingProgress->m_items) {
      if (item.pDrive != g_pClosingDrive) continue;
      item.bLost = true;
      // Named in the quit's line as in this loss's box (the image's name last found).
      if (pszPath) item.strPath = pszPath;
    }
  }
  CDiskWriteReporter* p = g_pReporter;
  if (!p) return;
  const bool bFirst = p->m_reports.empty();
  p->m_reports.push_back({pszPath ? pszPath : "", nKind, nError});
  if (bFirst) PostMessage(p->m_hFrame, UM_DISKWRITEERROR, 0, 0);
}

std::vector<CDiskWriteReporter::Report> CDiskWriteReporter::TakeReports() {
  std::vector<Report> reports;
  std::lock_guard<std::mutex> lock(g_reportMutex);
  reports.swap(m_reports);
  return reports;
}

void CDiskWriteReporter::ShowReports() {
  if (!m_bHeld) Show(TakeReports(), true);
}

void CDiskWriteReporter::ShowCloseReports() {
  const std::vector<Report> reports = TakeReports();
  // A failure is still true unless a later report of the same image tells its end: written
  // after all (neither is shown: the user learns nothing that is not so) or lost (the loss
  // tells it).
  std::vector<bool> shown(reports.size(), true);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (reports[i].nKind != IMAGE_WRITE_FAILED) continue;
    for (std::size_t j = i + 1; j < reports.size(); ++j) {
      if (reports[j].strPath != reports[i].strPath || reports[j].nKind == IMAGE_WRITE_FAILED) continue;
      shown[i] = false;
      // One news of the written image for all the failures it ends.
      if (reports[j].nKind == IMAGE_WRITE_RECOVERED) shown[j] = false;
      break;
    }
  }
  std::vector<Report> still;
  for (std::size_t i = 0; i < reports.size(); ++i)
    if (shown[i]) still.push_back(reports[i]);
  m_bHeld = false;
  Show(still, false);
}

void CDiskWriteReporter::Show(const std::vector<Report>& reports, bool bRunning) {
  for (const Report& r : reports) {
    CString strLine;
    if (r.nKind == IMAGE_WRITE_RECOVERED) {
      // Good news needs no box: the line, kept until another message, says the disk is whole
      // again.
      strLine.Format("Disk written again: %s", FileName(r.strPath));
      if (m_pScreen) m_pScreen->ShowMessage(strLine, TRUE);
      continue;
    }
    strLine.Format("Disk write failed: %s", FileName(r.strPath));
    if (m_pScreen) m_pScreen->ShowMessage(strLine);
    CString strText;
    if (r.nKind == IMAGE_CHANGES_LOST)
      strText.Format("Changes to the disk image could not be written and are lost.\n%s\n%s",
                     r.strPath.c_str(), std::strerror(r.nError));
    else if (bRunning)
      strText.Format("Could not write to the disk image.\n%s\n%s\n%s", r.strPath.c_str(),
                     std::strerror(r.nError), kKeptText);
    else
      strText.Format("Could not write to the disk image.\n%s\n%s", r.strPath.c_str(),
                     std::strerror(r.nError));
    AfxMessageBox(strText, MB_OK | MB_ICONERROR);
  }
}

namespace {

// Calls f(drive) for both drives of every Disk II card in the slots.
template <typename F>
void ForEachDrive(CSlots& slots, F f) {
  for (int i = 0; i < CSlots::NUM_SLOTS; ++i) {
    CCard* pCard = slots.GetCard(i);
    if (!pCard || pCard->GetType() != CARD_DISK2) continue;
    auto* pDisk = static_cast<CDiskInterface*>(pCard);
    f(*pDisk->GetDrive(0));
    f(*pDisk->GetDrive(1));
  }
}

}  // namespace

std::vector<std::string> CDiskWriteReporter::CloseProgress::NotSaved() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> paths;
  for (const Item& item : m_items)
    if (!item.bEnded || item.bLost) paths.push_back(item.strPath);
  return paths;
}

void CDiskWriteReporter::ListDisks(CSlots& slots, CloseProgress& progress) {
  std::vector<CloseProgress::Item> items;
  ForEachDrive(slots, [&](CDiskDrive& drive) {
    const CString strPath = drive.GetFileName();
    if (!strPath.IsEmpty()) items.push_back({&drive, strPath.GetString()});
  });
  std::lock_guard<std::mutex> lock(progress.m_mutex);
  progress.m_items = std::move(items);
}

void CDiskWriteReporter::CloseDisks(CSlots& slots, CloseProgress* pProgress) {
  ForEachDrive(slots, [&](CDiskDrive& drive) {
    if (pProgress) {
      std::lock_guard<std::mutex> lock(g_reportMutex);
      g_pClosingProgress = pProgress;
      g_pClosingDrive = &drive;
    }
    drive.Eject();
    if (!pProgress) return;
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_pClosingProgress = nullptr;
    g_pClosingDrive = nullptr;
    std::lock_guard<std::mutex> progressLock(pProgress->m_mutex);
    for (CloseProgress::Item& item : pProgress->m_items)
      if (item.pDrive == &drive) item.bEnded = true;
  });
}

std::vector<std::string> CDiskWriteReporter::WriteOutDisks(CSlots& slots) {
  std::vector<std::string> held;
  ForEachDrive(slots, [&](CDiskDrive& drive) {
    if (!drive.WriteOut()) held.push_back(drive.GetFileName().GetString());
  });
  return held;
}
