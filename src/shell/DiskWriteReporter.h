// CDiskWriteReporter: tells the user when a disk image could not be written, and when it
// was written after all.
//
// The image objects report on an image's writer thread or on the thread that closes it,
// neither of which may wait for the user: the report is only queued here and
// UM_DISKWRITEERROR posted to the main frame. The frame calls ShowReports on the
// user-interface thread, which puts a line in the status bar and shows one message box per
// failure or loss. The images report each cause once per disk (not once per track or
// nibble), and a disk closed or ejected with changes that could not be written is reported
// as lost; a quit closes every disk while the window is still there, so the last losses are
// shown before the program ends. A disk whose writer got everything to the medium after a
// reported failure is told once, in the status bar's message line only.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageQueue.h"

class CSlots;
class CScreen;

// Posted to the main frame when reports are queued; wParam and lParam are 0.
constexpr UINT UM_DISKWRITEERROR = WM_USER + 40;

class CDiskWriteReporter {
 public:
  CDiskWriteReporter() = default;
  ~CDiskWriteReporter();
  CDiskWriteReporter(const CDiskWriteReporter&) = delete;
  CDiskWriteReporter& operator=(const CDiskWriteReporter&) = delete;

  // Becomes the disk images' error callback; reports are posted to hFrame and shown on
  // pScreen's message line.
  void Install(HWND hFrame, CScreen* pScreen);
  // The images report on stderr again; reports not shown yet go there too.
  void Uninstall();
  // User-interface thread: shows every queued report.
  void ShowReports();
  // Writes, syncs (waiting for it) and ejects the disks of every Disk II card in the slots
  // (the machine stopped or parked); failures are queued as reports, and so is every change
  // that still cannot be written and synced, as lost, even when its cause was reported
  // before.
  static void CloseDisks(CSlots& slots);

 private:
  struct Report {
    std::string strPath;
    int nKind;
    int nError;
  };
  static void OnImageError(const char* pszPath, int nKind, int nError);

  std::vector<Report> m_reports;  // guarded by the file's lock
  HWND m_hFrame = nullptr;
  CScreen* m_pScreen = nullptr;
};
