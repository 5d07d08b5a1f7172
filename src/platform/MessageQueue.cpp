#include "platform/MessageQueue.h"

void CMessageQueue::Post(const MSG& msg) {
  std::function<void()> wake;
  {
    std::lock_guard lock(m_mutex);
    m_msgs.push_back(msg);
    wake = m_wake;
  }
  if (wake) wake();
}

void CMessageQueue::SetWakeUp(std::function<void()> wake) {
  std::lock_guard lock(m_mutex);
  m_wake = std::move(wake);
}

std::optional<MSG> CMessageQueue::Get() {
  std::lock_guard lock(m_mutex);
  if (m_msgs.empty()) return std::nullopt;
  MSG m = m_msgs.front();
  m_msgs.pop_front();
  return m;
}

std::size_t CMessageQueue::Size() const {
  std::lock_guard lock(m_mutex);
  return m_msgs.size();
}

void CMessageQueue::Clear() {
  std::lock_guard lock(m_mutex);
  m_msgs.clear();
}

CMessageQueue& CMessageQueue::Ui() {
  static CMessageQueue queue;
  return queue;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return FALSE;
  CMessageQueue::Ui().Post({hWnd, message, wParam, lParam});
  return TRUE;
}
