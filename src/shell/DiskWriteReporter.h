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

  std::vector<Report> m_reports;  // guarded by the file's lock
  HWND m_hFrame = nullptr;
  CScreen* m_pScreen = nullptr;
};
