#include "cards/DiskImageNib.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

CDiskImageNib::~CDiskImageNib() { Close(); }

int CDiskImageNib::TrackLengthFromSize() const {
  struct stat st;
  if (!IsOpen() || ::fstat(m_fd, &st) != 0) return 0;
  long long n = static_cast<long long>(st.st_size) / NIB_TRACKS;
  return static_cast<int>(n < NIBBLES_PER_TRACK ? n : NIBBLES_PER_TRACK);
}

int CDiskImageNib::Open(const char* pszPath) {
  int nResult = CDiskImage::Open(pszPath);
  m_nTrackLength = nResult == OPEN_OK ? TrackLengthFromSize() : 0;
  return nResult;
}

void CDiskImageNib::Close() {
  CDiskImage::Close();
  m_nTrackLength = 0;
}

BOOL CDiskImageNib::LoadTrack() {
  if (!IsOpen()) return FALSE;
  if (m_nTrackLength == 0) m_nTrackLength = TrackLengthFromSize();
  // A file shorter than 35 bytes has no track at all.
  if (m_nTrackLength == 0) {
    SetBadTrack();
    return FALSE;
  }
  long n = ReadAt(static_cast<long long>(m_nTrack) * m_nTrackLength, m_byNibbles, m_nTrackLength);
  if (n < 0) {
    SetBadTrack();
    return FALSE;
  }
  // The part of the buffer that the file does not supply reads as sync nibbles.
  std::memset(m_byNibbles + n, 0xFF, static_cast<std::size_t>(NIBBLES_PER_TRACK - n));
  m_nFlags = (m_nFlags | IMAGE_LOADED) & ~(IMAGE_DIRTY | IMAGE_BADTRACK);
  return TRUE;
}

BOOL CDiskImageNib::SaveTrack() {
  if (!IsOpen() || (m_nFlags & IMAGE_BADTRACK) || m_nTrackLength == 0) return FALSE;
  // Tracks shorter than 6656 are known by the size of a 35-track file: a track written past
  // the 35th would lengthen the file, and so every track at the next insert. Refused, and
  // told: the change is lost.
  if (m_nTrackLength < NIBBLES_PER_TRACK && m_nTrack >= NIB_TRACKS) {
    m_nFlags &= ~IMAGE_DIRTY;
    Report(IMAGE_CHANGES_LOST, EFBIG);
    return FALSE;
  }
  // A failed write holds the nibbles, so the buffer is clean either way.
  const BOOL bWritten =
      WriteAt(static_cast<long long>(m_nTrack) * m_nTrackLength, m_byNibbles, m_nTrackLength);
  m_nFlags &= ~IMAGE_DIRTY;
  return bWritten;
}
