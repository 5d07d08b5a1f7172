#include "cards/HDDImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cards/DiskImage.h"
#include "base/LockMgr.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CHDDImage, CObject, 1)

namespace {
using CLock = CLockMgr<CCSWrapper>;
}

CHDDImage::~CHDDImage() { Close(); }

int CHDDImage::Open(const char* pszPath) {
  CLock lock(m_lock);
  Close();
  if (!pszPath) return 1;
  // Only a regular file, opened without blocking (a named pipe would hang the caller).
  int fd = CDiskImage::OpenRegularFile(pszPath, O_RDWR);
  if (fd < 0) return 1;
  // One holder per image, across cards and programs.
  if (!CDiskImage::LockFile(fd, TRUE)) {
    ::close(fd);
    return 2;
  }
  m_fd = fd;
  m_strPath = pszPath;
  return 0;
}

void CHDDImage::Close() {
  CLock lock(m_lock);
  if (m_fd != -1) {
    ::close(m_fd);
    m_fd = -1;
  }
  m_strPath.Empty();
}

CString CHDDImage::GetPath() {
  CLock lock(m_lock);
  return m_strPath;
}

BOOL CHDDImage::IsOpen() {
  CLock lock(m_lock);
  return m_fd != -1;
}

void CHDDImage::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << GetPath();
    return;
  }
  CString strPath;
  ar >> strPath;
  if (!strPath.IsEmpty()) Open(strPath);
}
