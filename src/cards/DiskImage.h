// CDiskImage: a 5.25-inch disk held as a host file, with one track in memory as the
// nibbles that pass under the drive's head.
//
// Kinds (chosen by the drive from the extension and the content, see the Is*Image tests):
//   CDiskImageDos  ".dsk" ".do"  16 sectors x 256 bytes per track, DOS 3.3 order, at t x 4096
//   CDiskImagePo   ".po"         the same in ProDOS order
//   CDiskImageNib  ".nib"        each track's nibbles as they are, size / 35 per track (at
//                                most 6656; a shorter track's image takes no track past 35)
// A ".nib" of another size, and any other extension but "apl", "iie" and "prg" (refused),
// is judged by content.
//
// Driven by the owning CDiskDrive under its lock: Open, SeekTrack on whole-track head
// positions, GetNibble/SetNibble at the head, Flush when the motor stops. A track is
// loaded on first use after a track change (read from the file on the calling thread) and
// written back in place when the head leaves it, at Flush, or on Close, re-open and
// destruction.
//
// Writes and syncs run behind, on the image's writer (CDiskWriter): a track written back
// is handed to it as a copy, and Flush(TRUE) asks it for a sync, so the caller makes no
// write or sync of the file and never waits for the disk; Close waits for both. The writer
// keeps every track handed over until a sync that began after its write succeeded, and the
// reads of a track see what it keeps over the file's bytes: a program reads its own writes
// at once, whether they are queued, held or not yet synced. A track whose write fails is
// held; a failed sync may have dropped the writes it covered from the host's cache, so
// those tracks are written again: both are retried by the writer on its own (after about
// a second, then backing off), and at once at every later write-back, track change and
// Flush; Close gives them up only after a last try.
//
// One holder per file: an image open for writing holds the file's exclusive lock, a
// read-only one a shared lock, so no other drive, card or program opens it for writing
// meanwhile (OPEN_IN_USE). A file whose mode bits allow no write opens read-only, also
// for root.
//
// Only regular files are opened (non-blocking, checked before any read), so a named pipe
// or a device never hangs the caller. Every read and write is checked: the part of a
// track that a short read does not supply is filled with defined bytes (zeros for sector
// images, 0xFF for nibble images), and a track that cannot be read at all is served as a
// blank track that is never written back. Failures of writes and syncs go to the error
// callback once per cause until everything written is synced again (stderr by default);
// then IMAGE_WRITE_RECOVERED tells that the data reached the medium after all. A Close
// that had to give up held or unsynced tracks reports IMAGE_CHANGES_LOST. A file renamed
// (or moved with its folder) while open is still written; one whose last link is gone
// (deleted, or replaced under its name) is not: its tracks are held and reported the same
// way. Track reads, writes and syncs go through an IDiskFileIo, the host's unless one is set.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "cards/DiskWriter.h"
#include "platform/String.h"
#include "platform/types.h"

class IDiskFileIo;

// Length of a nibble track in the drive and in every image's track buffer.
constexpr int NIBBLES_PER_TRACK = 6656;
// Whole tracks the head can reach (quarter tracks 0-319).
constexpr int DISK_MAX_TRACKS = 80;
constexpr int SECTORS_PER_TRACK = 16;
constexpr int SECTOR_BYTES = 256;
constexpr int TRACK_BYTES = SECTORS_PER_TRACK * SECTOR_BYTES;

enum ImageType { IMAGE_NONE = 0, IMAGE_DOS = 1, IMAGE_PRODOS = 2, IMAGE_NIB = 3 };

// The result of inserting a disk image (3 is not used). OPEN_IN_OTHER_DRIVE: the other
// drive of the card holds the same file. OPEN_IN_USE: another drive, card or program holds
// it (its lock is taken).
enum OpenResult {
  OPEN_OK = 0,
  OPEN_CANNOT_OPEN = 1,
  OPEN_BAD_TRACK = 2,
  OPEN_UNKNOWN_FORMAT = 4,
  OPEN_IN_OTHER_DRIVE = 8,
  OPEN_IN_USE = 16,
};

// m_nFlags
constexpr DWORD IMAGE_LOADED = 0x1;    // the buffer holds m_nTrack
constexpr DWORD IMAGE_DIRTY = 0x2;     // the buffer was written since it was loaded or saved
constexpr DWORD IMAGE_READONLY = 0x4;  // the file was opened read-only
constexpr DWORD IMAGE_BADTRACK = 0x8;  // the track could not be read: blank, never written back

// What the error callback is told.
enum ImageError {
  IMAGE_WRITE_FAILED = 0,     // a track (or the sync of the file) could not be written; it is held
  IMAGE_CHANGES_LOST = 1,     // the image was closed with changes that could not be written
  IMAGE_WRITE_RECOVERED = 2,  // after a failure told, everything is written and synced (errno 0)
};

// Called on the image's writer thread, or on the thread that closes the image (path,
// ImageError, errno). It must not block.
using IMAGEERRORPROC = void (*)(const char* pszPath, int nKind, int nError);

class CDiskImage {
 public:
  CDiskImage() = default;
  CDiskImage(const CDiskImage&) = delete;
  CDiskImage& operator=(const CDiskImage&) = delete;

  virtual int GetImageType() const { return IMAGE_NONE; }
  virtual ~CDiskImage();
  // Opens the file read-write, else read-only; returns an OpenResult. A null path leaves
  // the object closed with an empty path (OPEN_OK).
  virtual int Open(const char* pszPath);
  // Writes a dirty track and the held tracks back, syncs (waiting for the writer) and
  // closes the file; the path and the flags stay. Held or unsynced tracks that still cannot
  // be written and synced are reported lost.
  virtual void Close();
  // Makes nTrack (0-79) the current track, saving a dirty buffer first (and retrying the
  // held tracks).
  virtual void SeekTrack(int nTrack);
  virtual BOOL LoadTrack();
  // Hands the buffer to the writer and clears IMAGE_DIRTY; FALSE when there is no file to
  // write it to or the track cannot be written back.
  virtual BOOL SaveTrack();
  // Hands a dirty buffer to the writer (it stays loaded) and has the held tracks and those
  // a failed sync dropped written again; with bSync also asks for a sync of the file. Never
  // waits for the disk. TRUE when no track is held after a failed write (the writes just
  // handed over are not tried yet, maybe).
  BOOL Flush(BOOL bSync);
  // Flush(FALSE), then waits until the writer has tried every write (not for a sync). TRUE
  // when no track is held.
  BOOL WriteOut();
  // Waits until the writer has tried every write handed over (not for a sync). TRUE when no
  // track is held.
  BOOL WaitForWrites();
  // Waits for the writes handed over and the syncs asked for (their failures reported).
  // TRUE when nothing is held and every track written is synced.
  BOOL WaitForSync();
  // Has the writer look at the file I/O's clock now, retrying the held tracks when their
  // time has come (it watches the host's clock itself; a test that moves its own clock
  // calls this, and the Wait functions wait for the look).
  void RetryIfDue() { m_writer.RetryIfDue(); }

  // The nibble at nPos modulo the track length, loading the track first when needed.
  BYTE GetNibble(UINT nPos);
  // Stores a nibble the same way and marks the buffer dirty; ignored when read-only.
  void SetNibble(UINT nPos, BYTE byValue);

  const char* GetPath() const { return m_strPath; }
  // The name the open file goes by now (see CurrentPath). Each name found is kept: once the
  // file has no name left (its last link gone), or is closed, it goes by the last one found,
  // the one the user was last shown.
  CString GetCurrentPath() const;
  BOOL IsOpen() const { return m_fd != -1; }
  BOOL IsReadOnly() const { return IsOpen() && (m_nFlags & IMAGE_READONLY); }
  int GetTrack() const { return m_nTrack; }
  DWORD GetFlags() const { return m_nFlags; }
  int GetTrackLength() const { return m_nTrackLength; }
  // Writes that failed since construction.
  int GetWriteErrors() const { return m_nWriteErrors.load(); }
  // Tracks whose write failed and that are kept until they can be written.
  int GetHeldTracks() const { return m_writer.GetHeldTracks(); }
  // Tracks written since the last sync that covered them.
  int GetUnsyncedTracks() const { return m_writer.GetUnsyncedTracks(); }
  // A dirty buffer, or tracks queued or held: changes that are not in the file yet.
  BOOL HasUnwrittenChanges() const { return (m_nFlags & IMAGE_DIRTY) || m_writer.HasUnwritten(); }
  const BYTE* GetTrackBuffer() const { return m_byNibbles; }
  // The open file's device and inode; FALSE when no file is open.
  BOOL GetFileId(dev_t& nDev, ino_t& nIno) const;

  // The file I/O for track reads, writes and syncs; nullptr: the host's.
  void SetFileIo(IDiskFileIo* pIo);

  // nullptr restores the default (a line on stderr).
  static void SetErrorProc(IMAGEERRORPROC pfn);
  // Opens a path that names a regular file (nMode O_RDONLY or O_RDWR) without blocking on
  // a pipe or a device; the descriptor, or -1 with errno (EISDIR for a folder, ENODEV for
  // another file that is not regular). O_RDWR also fails (EACCES) on a file whose mode bits
  // allow no write, which root could open for writing all the same.
  static int OpenRegularFile(const char* pszPath, int nMode);
  // Takes the file's advisory lock without waiting: shared for a reader, exclusive for a
  // writer. FALSE when another descriptor (in this process or another) holds it in the
  // other way. The lock goes with the descriptor's close.
  static BOOL LockFile(int fd, BOOL bExclusive);
  // The path that names the file open as fd now: pszPath while it still names it, else
  // (the file renamed, or moved with its folder) one of the file's present names, as the
  // host reads it from the descriptor. A file whose last link is gone, or that the host
  // cannot name, keeps pszPath.
  static CString CurrentPath(int fd, const char* pszPath);

  // Choosing the kind of a file. The extension is at most the three characters after the
  // last '.' that follows the last '/'.
  static CString GetExtension(const char* pszPath);
  // TRUE when pszExt equals one ';'-separated entry of pszList, ASCII case ignored.
  static BOOL MatchExtension(const char* pszList, const char* pszExt);
  static BOOL IsDosOrderImage(int fd, const char* pszExt);
  static BOOL IsProDosOrderImage(int fd, const char* pszExt);
  // ".nib" of a nibble image's size, or otherwise a size that may be one and a prologue.
  static BOOL IsNibImage(int fd, const char* pszExt);
  // 35 tracks of 6384-6656 nibbles, or 35-80 tracks of 6656 (the head reaches track 79, and
  // a track written past the file's end lengthens it).
  static BOOL IsNibImageSize(long long nSize);
  // A DOS 3.3 catalog chain on track 17 or a ProDOS volume directory chain in track 0,
  // read through the sector order pOrder.
  static BOOL CheckSectorOrder(int fd, const BYTE* pOrder);
  // One of D5 AA 96, D5 AA B5, D5 AA AD in the first 512 bytes before any byte below 0x80
  // other than 0 (the drive's own mark of a late write).
  static BOOL HasNibblePrologue(int fd);

 protected:
  // Reads up to n bytes at offset, the tracks the writer keeps over the file's bytes (the
  // file read again when the writer let a track go meanwhile); the count read (short only
  // at the end of the file) or -1.
  long ReadAt(long long nOffset, void* pBuf, long n) const;
  // Hands n bytes (at most a track's) to the writer for offset; FALSE when it cannot.
  BOOL WriteAt(long long nOffset, const void* pBuf, long n);
  // Marks the current track unreadable: a blank buffer that is never written back.
  void SetBadTrack();
  // Closes the descriptor without saving anything.
  void CloseFile();
  // Tells the error callback, naming the image (IMAGE_WRITE_FAILED once per cause until
  // all is synced again).
  void Report(int nKind, int nError);

  int m_nTrack = 0;
  DWORD m_nFlags = 0;
  int m_fd = -1;
  BYTE m_byNibbles[NIBBLES_PER_TRACK] = {};
  CString m_strPath;  // the whole path (not cut at 260 characters)
  int m_nTrackLength = NIBBLES_PER_TRACK;
  std::atomic<int> m_nWriteErrors{0};  // counted on the writer's thread

 private:
  IDiskFileIo& Io() const;
  // The path opened (m_strPath), also as the name last found.
  void SetOpenedPath(const char* pszPath);
  void ForgetReported();
  // The writer's callbacks: a write or sync failed; all is synced again after a failure.
  static void OnWriteFailed(void* pContext, int nError);
  static void OnWritesClear(void* pContext);

  IDiskFileIo* m_pIo = nullptr;          // nullptr: the host's
  mutable std::mutex m_nameMutex;        // guards m_strLastName (the writer reports names too)
  mutable CString m_strLastName;         // the name last found for the file (see GetCurrentPath)
  std::atomic<int> m_nReportedError{0};  // the last failure's errno; 0 once all is synced again
  std::mutex m_reportMutex;              // guards m_reported (the writer reports too)
  std::vector<int> m_reported;           // the causes told since all was last synced
  CDiskWriter m_writer{&CDiskImage::OnWriteFailed, &CDiskImage::OnWritesClear, this};
};
