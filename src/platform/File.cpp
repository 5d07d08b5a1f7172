#include "platform/File.h"

#include <cerrno>
#include <cstring>

CFile::~CFile() {
  if (m_fp) std::fclose(m_fp);
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* pError) {
  Close();
  const bool write = flags & (modeWrite | modeReadWrite);
  const char* mode = "rb";
  if (flags & modeCreate)
    mode = (flags & modeReadWrite) ? "w+b" : "wb";
  else if (write)
    mode = "r+b";
  m_fp = std::fopen(path, mode);
  if (!m_fp) {
    if (pError) {
      pError->m_cause = errno == ENOENT   ? CFileException::fileNotFound
                        : errno == EACCES ? CFileException::accessDenied
                                          : CFileException::genericException;
      pError->m_strFileName = path;
    }
    return FALSE;
  }
  m_strPath = path;
  return TRUE;
}

UINT CFile::Read(void* buf, UINT n) {
  if (!m_fp) throw CFileException(CFileException::genericException, m_strPath);
  std::size_t got = std::fread(buf, 1, n, m_fp);
  if (got < n && std::ferror(m_fp)) throw CFileException(CFileException::genericException, m_strPath);
  return static_cast<UINT>(got);
}

void CFile::Write(const void* buf, UINT n) {
  if (!m_fp || std::fwrite(buf, 1, n, m_fp) != n) throw CFileException(CFileException::diskFull, m_strPath);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
  if (!m_fp || std::fseek(m_fp, offset, whence) != 0)
    throw CFileException(CFileException::badSeek, m_strPath);
  return static_cast<ULONGLONG>(std::ftell(m_fp));
}

ULONGLONG CFile::GetLength() const {
  if (!m_fp) return 0;
  long here = std::ftell(m_fp);
  std::fseek(m_fp, 0, SEEK_END);
  long len = std::ftell(m_fp);
  std::fseek(m_fp, here, SEEK_SET);
  return len < 0 ? 0 : static_cast<ULONGLONG>(len);
}

void CFile::Flush() {
  if (m_fp && std::fflush(m_fp) != 0) throw CFileException(CFileException::diskFull, m_strPath);
}

void CFile::Close() {
  if (!m_fp) return;
  std::FILE* fp = m_fp;
  m_fp = nullptr;
  if (std::fclose(fp) != 0) throw CFileException(CFileException::diskFull, m_strPath);
}

UINT CMemFile::Read(void* buf, UINT n) {
  std::size_t avail = m_pos < m_data.size() ? m_data.size() - m_pos : 0;
  std::size_t got = n < avail ? n : avail;
  if (got) std::memcpy(buf, m_data.data() + m_pos, got);
  m_pos += got;
  return static_cast<UINT>(got);
}

void CMemFile::Write(const void* buf, UINT n) {
  if (m_pos + n > m_data.size()) m_data.resize(m_pos + n);
  if (n) std::memcpy(m_data.data() + m_pos, buf, n);
  m_pos += n;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == end       ? static_cast<LONGLONG>(m_data.size())
                  : from == current ? static_cast<LONGLONG>(m_pos)
                                    : 0;
  LONGLONG pos = base + offset;
  if (pos < 0) throw CFileException(CFileException::badSeek);
  m_pos = static_cast<std::size_t>(pos);
  return m_pos;
}
