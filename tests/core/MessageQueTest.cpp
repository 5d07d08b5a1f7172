#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/MessageQue.h"

TEST(MessageQueTest, FifoOrderAndEmptyReadsZero) {
  CMessageQue q;
  EXPECT_EQ(q.Pop(), 0);
  q.Push(CMD_RESET);
  q.Push(CMD_REBOOT);
  EXPECT_EQ(q.Pop(), CMD_RESET);
  EXPECT_EQ(q.Pop(), CMD_REBOOT);
  EXPECT_EQ(q.Pop(), 0);
}

TEST(MessageQueTest, HoldsAtMost255AndDropsTheNext) {
  CMessageQue q;
  for (int i = 1; i <= 256; ++i) q.Push(i);
  for (int i = 1; i <= 255; ++i) ASSERT_EQ(q.Pop(), i);
  EXPECT_EQ(q.Pop(), 0);  // the 256th was dropped
  // The indexes wrap at 256: the ring keeps working.
  q.Push(7);
  EXPECT_EQ(q.Pop(), 7);
}

TEST(MessageQueTest, ClearDiscardsPending) {
  CMessageQue q;
  q.Push(1);
  q.Push(2);
  q.Clear();
  EXPECT_EQ(q.Pop(), 0);
}

// The writer keeps at most 255 commands in flight (it waits for the reader's count), so
// none may be dropped: every command arrives once, in order. A command the writer has
// pushed that is neither in the ring nor received was dropped, and ends the test.
TEST(MessageQueThreadTest, ConcurrentWriterAndReaderDeliverEveryCommandInOrder) {
  CMessageQue q;
  constexpr int kCount = 200000;
  std::atomic<int> pushed{0}, received{0};
  std::thread writer([&] {
    for (int i = 1; i <= kCount; ++i) {
      while (i - received.load(std::memory_order_acquire) > 255) std::this_thread::yield();
      q.Push(i);
      pushed.store(i, std::memory_order_release);
    }
  });
  int next = 1;  // the command expected next
  bool lost = false;
  while (next <= kCount && !lost) {
    int n = q.Pop();
    if (n == 0) {
      const int nPushed = pushed.load(std::memory_order_acquire);
      n = q.Pop();
      if (n == 0) {
        lost = nPushed >= next;
        std::this_thread::yield();
        continue;
      }
    }
    if (n != next) break;
    received.store(next++, std::memory_order_release);
  }
  received.store(kCount, std::memory_order_release);  // a writer still waiting goes on
  writer.join();
  EXPECT_FALSE(lost) << "command " << next << " was dropped";
  EXPECT_EQ(next, kCount + 1) << "command " << next << " was not the next one received";
  EXPECT_EQ(q.Pop(), 0);
}
