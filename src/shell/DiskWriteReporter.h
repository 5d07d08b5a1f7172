// CDiskWriteReporter: tells the user when a disk image could not be written, and when it
// was written after all.
//
// The image objects report on an image's writer thread or on the thread that closes it,
// neither of which may wait for the user: the report is only queued here and
// UM_DISKWRITEERROR posted to the main frame. The frame calls ShowReports on the
// user-interface thread, which puts a line in the status bar and shows one message box per
// failure or loss; a failure's box says that the changes are kept and tried again. The
// images report each cause once per disk (not once per track or nibble), and a disk closed
// or ejected with changes that could not be written is reported as lost. A disk whose
// writer got everything to the medium after a reported failure is told once, in the status
// bar's message line only, where the line stays until another message takes its place.
//
// A quit holds the reports from the start of its close (HoldForClose) and shows only what
// is still true once every disk is closed (ShowCloseReports), while the window is still
// there: a failure that a later write of the same image got to the medium is not shown,
// and one whose changes were then lost is told by the loss alone, once per image.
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
  // User-interface thread: shows every queued report, unless a close holds them.
  void ShowReports();
  // User-interface thread, at the start of a quit's close: reports wait for ShowCloseReports.
  void HoldForClose() { m_bHeld = true; }
  // User-interface thread, every disk closed: shows what is still true of the reports queued
  // (see above).
  void ShowCloseReports();
  // The disks a close deals with and how each fared: filled by ListDisks, updated by the
  // thread that closes them, read by a thread that may stop waiting for it.
  class CloseProgress {
   public:
    // Every image whose close has not ended, or that was closed with changes that could
    // not be written and synced: its data may not be on the medium.
    std::vector<std::string> NotSaved() const;

   private:
    friend class CDiskWriteReporter;
    struct Item {
      const void* pDrive;
      std::string strPath;
      bool bEnded = false;
      bool bLost = false;
    };
    mutable std::mutex m_mutex;
    std::vector<Item> m_items;
  };
  // The images inserted in the drives of every Disk II card, for a close to come.
  static void ListDisks(CSlots& slots, CloseProgress& progress);
  // Writes, syncs (waiting for it) and ejects the disks of every Disk II card in the slots
  // (the machine stopped or parked); failures are queued as reports, and so is every change
  // that still cannot be written and synced, as lost, even when its cause was reported
  // before. With pProgress (from ListDisks), each image's end and loss are noted there.
  static void CloseDisks(CSlots& slots, CloseProgress* pProgress = nullptr);
  // Writes every changed track of every Disk II drive into its file, waiting for the writes
  // (not for a sync); the paths of the images with tracks that could not be written.
  static std::vector<std::string> WriteOutDisks(CSlots& slots);

 private:
  struct Report {
    std::string strPath;
    int nKind;
    int nError;
  };
  static void OnImageError(const char* pszPath, int nKind, int nError);
  // The reports queued so far, taken from the queue.
  std::vector<Report> TakeReports();
  // bRunning: the program goes on (a failure's changes are kept and tried again).
  void Show(const std::vector<Report>& reports, bool bRunning);

  std::vector<Report> m_reports;  // guarded by the file's lock
  bool m_bHeld = false;           // a close holds the reports (user-interface thread)
  HWND m_hFrame = nullptr;
  CScreen* m_pScreen = nullptr;
};
