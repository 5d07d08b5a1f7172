#include "cards/HDDImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/LockMgr.h"
#include "cards/DiskImage.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CHDDImage, CObject, 1)

namespace {
using CLock = CLockMgr<CCSWrapper>;
}

CHDDImage::~CHDDImage() { Close(); }

int CHDDImage::Open(const char* pszPath) {
  int nError;
  return Open(pszPath, nError);
}

int CHDDImage::Open(const char* pszPath, int& nError) {
  CLock lock(m_lock);
  nError = 0;
  if (!pszPath) return 1;
  // Only a regular file, opened without blocking (a named pipe would hang the caller).
  int fd = CDiskImage::OpenRegularFile(pszPath, O_RDWR);
  if (fd < 0) {
    nError = errno;
    return 1;
  }
  // The file this unit holds already keeps its descriptor (and lock), under the new name.
  struct stat stNew, stOld;
  if (m_fd != -1 && ::fstat(fd, &stNew) == 0 && ::fstat(m_fd, &stOld) == 0 && stNew.st_dev == stOld.st_dev &&
      stNew.st_ino == stOld.st_ino) {
    ::close(fd);
    m_strPath = pszPath;
    m_strLoadPath.Empty();
    return 0;
  }
  // One holder per image, across cards and programs. A refused image leaves the unit's
  // former one in place.
  if (!CDiskImage::LockFile(fd, TRUE)) {
    ::close(fd);
    return 2;
  }
  Close();
  m_fd = fd;
  m_strPath = pszPath;
  return 0;
}

int CHDDImage::Check(const char* pszPath, int& nError, CHDDImage* pOther) {
  nError = 0;
  if (!pszPath) return 1;
  const int fd = CDiskImage::OpenRegularFile(pszPath, O_RDWR);
  if (fd < 0) {
    nError = errno;
    return 1;
  }
  // The probe's lock goes with its descriptor; a holder's stays.
  const bool bHeld = HoldsPath(pszPath) || (pOther && pOther->HoldsPath(pszPath));
  const bool bFree = bHeld || CDiskImage::LockFile(fd, TRUE);
  ::close(fd);
  return bFree ? 0 : 2;
}

void CHDDImage::Close() {
  CLock lock(m_lock);
  if (m_fd != -1) {
    ::close(m_fd);
    m_fd = -1;
  }
  m_strPath.Empty();
  m_strLoadPath.Empty();
}

CString CHDDImage::GetPath() {
  CLock lock(m_lock);
  // An image renamed while open goes by its new name, here and in "status.dat".
  if (m_fd != -1) m_strPath = CDiskImage::CurrentPath(m_fd, m_strPath);
  return m_strPath;
}

BOOL CHDDImage::IsOpen() {
  CLock lock(m_lock);
  return m_fd != -1;
}

int CHDDImage::GetLoadResult(CString& strPath, int& nError) {
  CLock lock(m_lock);
  strPath = m_strLoadPath;
  nError = m_nLoadError;
  return m_strLoadPath.IsEmpty() ? 0 : m_nLoadResult;
}

BOOL CHDDImage::HoldsPath(const char* pszPath) {
  CLock lock(m_lock);
  struct stat stPath, stOpen;
  return pszPath && m_fd != -1 && ::stat(pszPath, &stPath) == 0 && ::fstat(m_fd, &stOpen) == 0 &&
         stPath.st_dev == stOpen.st_dev && stPath.st_ino == stOpen.st_ino;
}

void CHDDImage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CLock lock(m_lock);
    // A loaded image that did not open is kept for the next start.
    ar << (m_fd != -1 ? GetPath() : m_strLoadPath);
    return;
  }
  CString strPath;
  ar >> strPath;
  Close();
  if (strPath.IsEmpty()) return;
  int nError;
  const int nResult = Open(strPath, nError);
  if (nResult == 0) return;
  CLock lock(m_lock);
  m_strLoadPath = strPath;
  m_nLoadResult = nResult;
  m_nLoadError = nError;
}
