// CFlatBus: 64 KB of plain RAM as the processor's bus, for tests and benchmarks. Every
// address reads and writes memory; nothing is mapped. It can record each access in order.
// The class is final, so a processor bound to CFlatBus itself gets direct, inlinable calls.
#pragma once

#include <array>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "base/Iou.h"

class CFlatBus final : public CIou {
 public:
  enum class Kind : BYTE { Read, Write };
  struct Access {
    Kind kind;
    WORD addr;
    BYTE value;
    bool operator==(const Access&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Access& a) {
      char text[16];
      std::snprintf(text, sizeof text, "%c $%04X=$%02X", a.kind == Kind::Read ? 'R' : 'W', a.addr, a.value);
      return os << text;
    }
  };
  static Access R(WORD addr, BYTE value) { return {Kind::Read, addr, value}; }
  static Access W(WORD addr, BYTE value) { return {Kind::Write, addr, value}; }

  BYTE ReadByte(WORD addr) override {
    const BYTE value = m_mem[addr];
    if (m_bRecording) [[unlikely]]
      Note(R(addr, value));
    return value;
  }
  void WriteByte(WORD addr, BYTE value) override {
    if (m_bRecording) [[unlikely]]
      Note(W(addr, value));
    m_mem[addr] = value;
  }
  BYTE PeekCode(WORD addr) override { return m_mem[addr]; }

  void Poke(WORD addr, std::initializer_list<BYTE> bytes) {
    for (BYTE b : bytes) m_mem[addr++] = b;
  }
  // A whole 64 KB image, file offset = address. False when the file is missing or short.
  bool LoadImage(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    const std::size_t n = std::fread(m_mem.data(), 1, m_mem.size(), f);
    std::fclose(f);
    return n == m_mem.size();
  }

  // Starts a fresh record of accesses.
  void Record() {
    m_accesses.clear();
    m_bRecording = true;
  }
  const std::vector<Access>& Accesses() const { return m_accesses; }

  std::array<BYTE, 0x10000> m_mem{};

 private:
  // Kept out of line so that the access paths stay small enough to inline.
  [[gnu::noinline]] void Note(const Access& access) { m_accesses.push_back(access); }

  bool m_bRecording = false;
  std::vector<Access> m_accesses;
};
