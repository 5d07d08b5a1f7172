// The user-interface thread's posted-message queue. PostMessage never blocks and may be
// called from any thread; the UI loop (or a test) takes the messages out in order.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/MessageBox.h"
#include "platform/types.h"

constexpr UINT WM_NULL = 0x0000;  // does nothing; posted, it wakes the loop
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class CMessageQueue {
 public:
  void Post(const MSG& msg);
  std::optional<MSG> Get();
  std::size_t Size() const;
  void Clear();
  // Called after every post, on the posting thread: the host's loop sleeps until then.
  void SetWakeUp(std::function<void()> wake);
  // The queue of the user-interface thread.
  static CMessageQueue& Ui();

 private:
  mutable std::mutex m_mutex;
  std::deque<MSG> m_msgs;
  std::function<void()> m_wake;
};

// Posts to the user-interface queue; FALSE for a window that does not exist.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
