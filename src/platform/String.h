// CString: the framework's byte string, held as a std::string.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

class CString {
 public:
  CString() = default;
  CString(const char* s) : m_str(s ? s : "") {}    // NOLINT: implicit like the framework's
  CString(std::string s) : m_str(std::move(s)) {}  // NOLINT
  CString(const char* s, int n) : m_str(s, static_cast<std::size_t>(n)) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  const char* GetString() const { return m_str.c_str(); }
  operator const char*() const { return m_str.c_str(); }  // NOLINT
  const std::string& str() const { return m_str; }
  std::string& str() { return m_str; }

  char operator[](int i) const { return m_str[static_cast<std::size_t>(i)]; }
  CString& operator+=(const CString& o) {
    m_str += o.m_str;
    return *this;
  }
  CString& operator+=(const char* s) {
    m_str += s;
    return *this;
  }
  CString& operator+=(char c) {
    m_str += c;
    return *this;
  }
  friend CString operator+(CString a, const CString& b) {
    a += b;
    return a;
  }
  friend CString operator+(CString a, const char* b) {
    a += b;
    return a;
  }
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }

  int Find(char c, int start = 0) const;
  int ReverseFind(char c) const;
  CString Left(int n) const;
  CString Mid(int first, int n = -1) const;
  CString Right(int n) const;
  void MakeLower();

  // printf-style formatting into this string.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::string m_str;
};
