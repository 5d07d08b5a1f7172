#include "base/MessageQue.h"

void CMessageQue::Push(int nCommand) {
  BYTE w = m_byWrite.load(std::memory_order_relaxed);
  BYTE next = static_cast<BYTE>(w + 1);
  if (next == m_byRead.load(std::memory_order_acquire)) return;  // full
  m_nItems[w] = nCommand;
  m_byWrite.store(next, std::memory_order_release);
}

int CMessageQue::Pop() {
  BYTE r = m_byRead.load(std::memory_order_relaxed);
  if (r == m_byWrite.load(std::memory_order_acquire)) return 0;
  int n = m_nItems[r];
  m_byRead.store(static_cast<BYTE>(r + 1), std::memory_order_release);
  return n;
}

void CMessageQue::Clear() {
  m_byRead.store(m_byWrite.load(std::memory_order_acquire), std::memory_order_release);
}
