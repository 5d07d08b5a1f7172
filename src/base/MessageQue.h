// CMessageQue: the 256-entry command ring from the user-interface thread (one writer) to
// the emulation thread (one reader). No lock: each side publishes its index after the
// entry, with release stores and acquire loads. Holds at most 255 commands; a push to a
// full ring is dropped.
#pragma once

#include <atomic>

#include "platform/types.h"

enum MachineCommand {
  CMD_RESET = 1,
  CMD_REBOOT = 2,
};

class CMessageQue {
 public:
  CMessageQue() = default;
  virtual ~CMessageQue() = default;

  void Push(int nCommand);
  // The oldest command, or 0 when the ring is empty.
  int Pop();
  // Discards every pending command (reader side).
  void Clear();

 private:
  std::atomic<BYTE> m_byWrite{0};
  std::atomic<BYTE> m_byRead{0};
  int m_nItems[256] = {};
};
