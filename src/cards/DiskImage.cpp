#include "cards/DiskImage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cards/DiskFileIo.h"
#include "cards/DiskImageDos.h"

namespace {

void ReportToStderr(const char* pszPath, int nKind, int nError) {
  if (nKind == IMAGE_WRITE_RECOVERED) {
    std::fprintf(stderr, "disk image %s: written again\n", pszPath);
    return;
  }
  std::fprintf(stderr, "disk image %s: %s: %s\n", pszPath,
               nKind == IMAGE_CHANGES_LOST ? "changes lost" : "write failed", std::strerror(nError));
}

// Set by the user interface while the emulation thread may report.
std::atomic<IMAGEERRORPROC> g_pfnImageError{ReportToStderr};

}  // namespace

int CDiskImage::OpenRegularFile(const char* pszPath, int nMode) {
  // Non-blocking, so that opening a named pipe returns at once; a regular file ignores it.
  int fd = ::open(pszPath, nMode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int nError = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    errno = nError;
    return -1;
  }
  if ((nMode & O_ACCMODE) != O_RDONLY && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  int nFlags = ::fcntl(fd, F_GETFL);
  if (nFlags != -1) ::fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
  return fd;
}

BOOL CDiskImage::LockFile(int fd, BOOL bExclusive) {
  int r;
  do {
    r = ::flock(fd, (bExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  // A file system without locks (ENOLCK, EINVAL) cannot tell; only a holder refuses.
  return r == 0 || errno != EWOULDBLOCK;
}

CString CDiskImage::CurrentPath(int fd, const char* pszPath) {
  struct stat stOpen;
  if (fd == -1 || ::fstat(fd, &stOpen) != 0 || stOpen.st_nlink == 0) return pszPath;
  auto names = [&](const char* p) {
    struct stat st;
    return p && ::stat(p, &st) == 0 && st.st_dev == stOpen.st_dev && st.st_ino == stOpen.st_ino;
  };
  if (names(pszPath)) return pszPath;
  char szLink[40];
  std::snprintf(szLink, sizeof(szLink), "/proc/self/fd/%d", fd);
  char szTarget[PATH_MAX];
  const ssize_t n = ::readlink(szLink, szTarget, sizeof(szTarget) - 1);
  if (n <= 0) return pszPath;
  szTarget[n] = '\0';
  // A name that is gone reads "<name> (deleted)"; only a name that opens the file counts.
  return names(szTarget) ? CString(szTarget) : CString(pszPath);
}

namespace {

long long FileSize(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// One byte at an offset, or -1 when the file has none there.
int ReadByteAt(int fd, long long nOffset) {
  BYTE b;
  return ::pread(fd, &b, 1, static_cast<off_t>(nOffset)) == 1 ? b : -1;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

CDiskImage::~CDiskImage() { CloseFile(); }

void CDiskImage::SetErrorProc(IMAGEERRORPROC pfn) { g_pfnImageError = pfn ? pfn : ReportToStderr; }

void CDiskImage::SetFileIo(IDiskFileIo* pIo) {
  m_pIo = pIo;
  m_writer.SetIo(Io());  // after the writer's work under way with the former io
}

IDiskFileIo& CDiskImage::Io() const { return m_pIo ? *m_pIo : IDiskFileIo::System(); }

BOOL CDiskImage::GetFileId(dev_t& nDev, ino_t& nIno) const {
  struct stat st;
  if (m_fd == -1 || ::fstat(m_fd, &st) != 0) return FALSE;
  nDev = st.st_dev;
  nIno = st.st_ino;
  return TRUE;
}

CString CDiskImage::GetCurrentPath() const {
  std::lock_guard<std::mutex> lock(m_nameMutex);
  struct stat st;
  if (m_fd != -1 && ::fstat(m_fd, &st) == 0 && st.st_nlink > 0) m_strLastName = CurrentPath(m_fd, m_strPath);
  return m_strLastName;
}

void CDiskImage::SetOpenedPath(const char* pszPath) {
  m_strPath = pszPath;
  std::lock_guard<std::mutex> lock(m_nameMutex);
  m_strLastName = m_strPath;
}

void CDiskImage::Report(int nKind, int nError) {
  if (nKind == IMAGE_WRITE_FAILED) {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    m_nReportedError = nError;
    if (std::find(m_reported.begin(), m_reported.end(), nError) != m_reported.end()) return;
    m_reported.push_back(nError);
  }
  // Named where the file is now: a renamed image is reported under its new name.
  g_pfnImageError.load()(GetCurrentPath(), nKind, nError);
}

void CDiskImage::ForgetReported() {
  std::lock_guard<std::mutex> lock(m_reportMutex);
  m_nReportedError = 0;
  m_reported.clear();
}

// The writer's thread: the path stays as it is while the writer runs (Close stops it).
void CDiskImage::OnWriteFailed(void* pContext, int nError) {
  auto* pImage = static_cast<CDiskImage*>(pContext);
  ++pImage->m_nWriteErrors;
  pImage->Report(IMAGE_WRITE_FAILED, nError);
}

// Called by the writer once after the failures since all was last synced (each of them
// told): the data they held back is on the medium now.
void CDiskImage::OnWritesClear(void* pContext) {
  auto* pImage = static_cast<CDiskImage*>(pContext);
  pImage->ForgetReported();
  g_pfnImageError.load()(pImage->GetCurrentPath(), IMAGE_WRITE_RECOVERED, 0);
}

int CDiskImage::Open(const char* pszPath) {
  Close();
  m_nFlags = 0;
  ForgetReported();
  if (!pszPath) {
    SetOpenedPath("");
    return OPEN_OK;
  }
  int fd = OpenRegularFile(pszPath, O_RDWR);
  if (fd >= 0) {
    if (!LockFile(fd, TRUE)) {
      ::close(fd);
      return OPEN_IN_USE;
    }
    SetOpenedPath(pszPath);
    m_fd = fd;
    m_nTrack = 0;
    m_writer.Start(fd, Io(), DISK_MAX_TRACKS, NIBBLES_PER_TRACK);
    if (LoadTrack() && !(m_nFlags & IMAGE_BADTRACK)) return OPEN_OK;
    // A first track that cannot be read leaves the object closed.
    CloseFile();
    m_nFlags = 0;
    return OPEN_BAD_TRACK;
  }
  fd = OpenRegularFile(pszPath, O_RDONLY);
  if (fd < 0) return OPEN_CANNOT_OPEN;
  if (!LockFile(fd, FALSE)) {
    ::close(fd);
    return OPEN_IN_USE;
  }
  SetOpenedPath(pszPath);
  m_fd = fd;
  m_nFlags |= IMAGE_READONLY;
  return OPEN_OK;
}

void CDiskImage::Close() {
  if (!IsOpen()) return;
  // The last try, after the work under way: a write or sync that failed (or fails while it
  // is awaited) is made once more.
  m_writer.Wait();
  Flush(TRUE);
  if (!WaitForSync()) {
    const int nReported = m_nReportedError.load();
    Report(IMAGE_CHANGES_LOST, nReported ? nReported : EIO);
  }
  CloseFile();
}

void CDiskImage::CloseFile() {
  m_writer.Stop();
  if (m_fd == -1) return;
  ::close(m_fd);
  m_fd = -1;
}

BOOL CDiskImage::Flush(BOOL bSync) {
  if (!IsOpen()) return TRUE;
  m_writer.Retry();
  if (m_nFlags & IMAGE_DIRTY) SaveTrack();
  // Asked for, not awaited: the writer holds no lock the caller takes across the disk.
  if (bSync) m_writer.RequestSync();
  return m_writer.GetHeldTracks() == 0;
}

BOOL CDiskImage::WriteOut() {
  Flush(FALSE);
  return WaitForWrites();
}

BOOL CDiskImage::WaitForWrites() {
  m_writer.WaitWritten();
  return m_writer.GetHeldTracks() == 0;
}

BOOL CDiskImage::WaitForSync() {
  m_writer.Wait();
  return m_writer.IsClear() && !(m_nFlags & IMAGE_DIRTY);
}

void CDiskImage::SeekTrack(int nTrack) {
  if (nTrack == m_nTrack || nTrack < 0 || nTrack >= DISK_MAX_TRACKS) return;
  // Held tracks first, so that the writes reach the file in the order they were made; the
  // writer holds a copy of the track, so the buffer is free for the next track either way.
  m_writer.Retry();
  if (m_nFlags & IMAGE_DIRTY) SaveTrack();
  m_nFlags &= ~(IMAGE_LOADED | IMAGE_BADTRACK | IMAGE_DIRTY);
  m_nTrack = nTrack;
}

BOOL CDiskImage::LoadTrack() {
  m_nFlags |= IMAGE_LOADED;
  return TRUE;
}

BOOL CDiskImage::SaveTrack() {
  m_nFlags &= ~IMAGE_DIRTY;
  return TRUE;
}

BYTE CDiskImage::GetNibble(UINT nPos) {
  if (!(m_nFlags & IMAGE_LOADED)) LoadTrack();
  if (m_nTrackLength <= 0) return 0xFF;
  return m_byNibbles[nPos % static_cast<UINT>(m_nTrackLength)];
}

void CDiskImage::SetNibble(UINT nPos, BYTE byValue) {
  if (m_nFlags & IMAGE_READONLY) return;
  if (!(m_nFlags & IMAGE_LOADED)) LoadTrack();
  if (m_nTrackLength <= 0 || (m_nFlags & IMAGE_BADTRACK)) return;
  m_byNibbles[nPos % static_cast<UINT>(m_nTrackLength)] = byValue;
  m_nFlags |= IMAGE_DIRTY;
}

void CDiskImage::SetBadTrack() {
  std::memset(m_byNibbles, 0xFF, sizeof(m_byNibbles));
  m_nFlags = (m_nFlags | IMAGE_LOADED | IMAGE_BADTRACK) & ~IMAGE_DIRTY;
}

long CDiskImage::ReadAt(long long nOffset, void* pBuf, long n) const {
  if (m_fd == -1 || nOffset < 0) return -1;
  BYTE* p = static_cast<BYTE*>(pBuf);
  IDiskFileIo& io = Io();
  for (;;) {
    // A track the writer lets go once this is taken is in the file (synced) before it is
    // let go, but perhaps not in what the read below gets: then the read is made again.
    const unsigned long long nStamp = m_writer.ReadStamp();
    long nDone = 0;
    while (nDone < n) {
      ssize_t r =
          io.ReadAt(m_fd, p + nDone, static_cast<size_t>(n - nDone), static_cast<off_t>(nOffset + nDone));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      nDone += static_cast<long>(r);
    }
    // The tracks the writer keeps (queued, held, not yet synced) are what the file would
    // hold had their writes and syncs been made and succeeded.
    if (m_writer.Overlay(nOffset, p, n, nDone, nStamp)) return nDone;
  }
}

BOOL CDiskImage::WriteAt(long long nOffset, const void* pBuf, long n) {
  if (m_fd == -1 || nOffset < 0 || n <= 0 || n > NIBBLES_PER_TRACK) return FALSE;
  m_writer.Queue(nOffset, static_cast<const BYTE*>(pBuf), n);
  return TRUE;
}

CString CDiskImage::GetExtension(const char* pszPath) {
  const char* pExt = nullptr;
  for (const char* p = pszPath; p && *p; ++p) {
    if (*p == '/')
      pExt = nullptr;
    else if (*p == '.')
      pExt = p + 1;
  }
  if (!pExt) return CString();
  std::size_t n = std::strlen(pExt);
  return CString(pExt, static_cast<int>(n < 3 ? n : 3));
}

BOOL CDiskImage::MatchExtension(const char* pszList, const char* pszExt) {
  if (!pszList || !pszExt || !*pszExt) return FALSE;
  const std::size_t nExt = std::strlen(pszExt);
  for (const char* p = pszList; *p;) {
    const char* pEnd = std::strchr(p, ';');
    std::size_t n = pEnd ? static_cast<std::size_t>(pEnd - p) : std::strlen(p);
    if (n == nExt) {
      std::size_t i = 0;
      while (i < n && LowerAscii(p[i]) == LowerAscii(pszExt[i])) ++i;
      if (i == n) return TRUE;
    }
    p += n;
    if (*p == ';') ++p;
  }
  return FALSE;
}

BOOL CDiskImage::CheckSectorOrder(int fd, const BYTE* pOrder) {
  // DOS 3.3: the catalog sectors of track 17 link 15 -> 14 -> ... -> 1 (byte 2 of each).
  bool bCatalog = true;
  for (int i = 0; i < 15 && bCatalog; ++i) bCatalog = ReadByteAt(fd, 69634 + pOrder[i + 1] * 256) == i;
  if (bCatalog) return TRUE;
  // ProDOS: the volume directory blocks 2-5 link to each other (previous, next).
  for (int j = 2; j <= 5; ++j) {
    BYTE b[4];
    if (::pread(fd, b, 4, static_cast<off_t>(pOrder[j] * 512 + 256)) != 4) return FALSE;
    int w0 = b[0] | (b[1] << 8);
    int w1 = b[2] | (b[3] << 8);
    if (w0 != (j == 5 ? 0 : 6 - j) || w1 != (j == 2 ? 0 : 8 - j)) return FALSE;
  }
  return TRUE;
}

BOOL CDiskImage::HasNibblePrologue(int fd) {
  BYTE b[512];
  if (::pread(fd, b, sizeof(b), 0) != static_cast<ssize_t>(sizeof(b))) return FALSE;
  for (int i = 0; i < 508; ++i) {
    // A zero is what the drive stores after a late write: part of a written track.
    if (b[i] == 0) continue;
    if (!(b[i] & 0x80)) return FALSE;
    if (b[i] == 0xD5 && b[i + 1] == 0xAA && (b[i + 2] == 0x96 || b[i + 2] == 0xB5 || b[i + 2] == 0xAD))
      return TRUE;
  }
  return FALSE;
}

BOOL CDiskImage::IsDosOrderImage(int fd, const char* pszExt) {
  if (MatchExtension("dsk;do", pszExt)) return TRUE;
  if (MatchExtension("po;nib;apl;iie;prg", pszExt)) return FALSE;
  return CheckSectorOrder(fd, g_byDosOrder);
}

BOOL CDiskImage::IsProDosOrderImage(int fd, const char* pszExt) {
  if (MatchExtension("po", pszExt)) return TRUE;
  if (MatchExtension("do;dsk;nib;apl;iie;prg", pszExt)) return FALSE;
  return CheckSectorOrder(fd, g_byProDosOrder);
}

BOOL CDiskImage::IsNibImageSize(long long nSize) {
  if (nSize <= 0) return FALSE;
  if (nSize % 35 == 0 && nSize / 35 >= 6384 && nSize / 35 <= NIBBLES_PER_TRACK) return TRUE;
  return nSize % NIBBLES_PER_TRACK == 0 && nSize / NIBBLES_PER_TRACK >= 35 &&
         nSize / NIBBLES_PER_TRACK <= DISK_MAX_TRACKS;
}

BOOL CDiskImage::IsNibImage(int fd, const char* pszExt) {
  if (MatchExtension("do;dsk;po;apl;iie;prg", pszExt)) return FALSE;
  long long nSize = FileSize(fd);
  if (nSize < 0) return FALSE;
  // A track the drive rewrote, or a blank image, has no prologue where the content test
  // looks: a ".nib" of a nibble image's size is one whatever it holds.
  if (MatchExtension("nib", pszExt) && IsNibImageSize(nSize)) return TRUE;
  bool bCandidate = true;
  if (nSize % 35 == 0 || nSize % NIBBLES_PER_TRACK == 0) bCandidate = IsNibImageSize(nSize);
  return bCandidate && HasNibblePrologue(fd);
}
