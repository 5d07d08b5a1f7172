// CLockMgr: enters the lock on construction and leaves it on destruction.
#pragma once

#include "platform/types.h"

template <class T>
class CLockMgr {
 public:
  explicit CLockMgr(T& lock) : m_pLock(&lock), m_bLocked(TRUE) { m_pLock->Enter(); }
  virtual ~CLockMgr() {
    if (m_bLocked) m_pLock->Leave();
  }
  CLockMgr(const CLockMgr&) = delete;
  CLockMgr& operator=(const CLockMgr&) = delete;

 private:
  T* m_pLock;
  BOOL m_bLocked;
};
