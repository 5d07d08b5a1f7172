// CArchive: the saved-state stream. Values are little-endian with no tags or padding:
// BYTE 1 byte, WORD 2, int/BOOL/LONG/UINT/DWORD 4, blocks as they are, strings with the
// framework's length prefix. Every read is checked: a short or malformed input raises
// CArchiveException and never allocates more than the bytes that remain.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/File.h"
#include "platform/String.h"
#include "platform/types.h"

class CArchiveException : public CException {
 public:
  enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = genericException) : m_cause(cause) {}
  const char* what() const noexcept override { return "archive error"; }
  int m_cause;
};

// Version of the saved state being written or read; devices gate newer fields on it.
extern int g_nStatusVersion;

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* pFile, UINT nMode);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_bLoading; }
  bool IsStoring() const { return !m_bLoading; }
  CFile* GetFile() const { return m_pFile; }

  // Writes the buffered bytes to the file (storing archives); after Close the archive is idle.
  void Flush();
  void Close();

  // Raw blocks. Read raises endOfFile unless all n bytes are there.
  void Read(void* buf, UINT n);
  void Write(const void* buf, UINT n);

  CArchive& operator<<(BYTE v) { return Put(v); }
  CArchive& operator<<(char v) { return Put(static_cast<BYTE>(v)); }
  CArchive& operator<<(WORD v) { return Put(v); }
  CArchive& operator<<(std::int16_t v) { return Put(static_cast<WORD>(v)); }
  CArchive& operator<<(std::int32_t v) { return Put(static_cast<DWORD>(v)); }
  CArchive& operator<<(std::uint32_t v) { return Put(v); }
  CArchive& operator<<(std::int64_t v) { return Put(static_cast<std::uint64_t>(v)); }
  CArchive& operator<<(std::uint64_t v) { return Put(v); }
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& s);

  CArchive& operator>>(BYTE& v) { return Get(v); }
  CArchive& operator>>(char& v) { return GetAs<BYTE>(v); }
  CArchive& operator>>(WORD& v) { return Get(v); }
  CArchive& operator>>(std::int16_t& v) { return GetAs<WORD>(v); }
  CArchive& operator>>(std::int32_t& v) { return GetAs<DWORD>(v); }
  CArchive& operator>>(std::uint32_t& v) { return Get(v); }
  CArchive& operator>>(std::int64_t& v) { return GetAs<std::uint64_t>(v); }
  CArchive& operator>>(std::uint64_t& v) { return Get(v); }
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& s);

  // The string length prefix on its own; ReadStringLength returns the character count and
  // sets bWide for the 16-bit-character form.
  void WriteStringLength(std::uint64_t nLength);
  std::uint64_t ReadStringLength(bool& bWide);

 private:
  template <typename T>
  CArchive& Put(T v) {
    BYTE b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
      b[i] = static_cast<BYTE>(static_cast<std::uint64_t>(v) >> (8 * i));
    Write(b, sizeof(T));
    return *this;
  }
  template <typename T>
  CArchive& Get(T& v) {
    BYTE b[sizeof(T)];
    Read(b, sizeof(T));
    std::uint64_t x = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) x |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    v = static_cast<T>(x);
    return *this;
  }
  template <typename U, typename T>
  CArchive& GetAs(T& v) {
    U u;
    Get(u);
    v = static_cast<T>(u);
    return *this;
  }
  void FillBuffer();
  std::uint64_t BytesLeft();

  CFile* m_pFile;
  bool m_bLoading;
  std::vector<BYTE> m_buf;  // storing: bytes not yet written; loading: bytes read ahead
  std::size_t m_pos = 0;    // loading: next byte in m_buf
  bool m_bEof = false;
};
