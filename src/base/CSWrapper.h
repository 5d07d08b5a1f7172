// CCSWrapper: a re-entrant critical section; CLockMgr: the guard that holds one for a block.
#pragma once

#include <mutex>

class CCSWrapper {
 public:
  CCSWrapper() = default;
  virtual ~CCSWrapper() = default;
  CCSWrapper(const CCSWrapper&) = delete;
  CCSWrapper& operator=(const CCSWrapper&) = delete;

  void Enter() { m_cs.lock(); }
  void Leave() { m_cs.unlock(); }
  bool TryEnter() { return m_cs.try_lock(); }

 private:
  std::recursive_mutex m_cs;
};
