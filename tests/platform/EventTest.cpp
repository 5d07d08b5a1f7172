#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/Event.h"

namespace {

TEST(EventTest, ManualAndAutoResetSemantics) {
  auto g = std::make_shared<CEventGroup>();
  CEvent manual(true, false, g);
  CEvent autoEv(false, true, g);
  EXPECT_FALSE(manual.IsSet());
  EXPECT_TRUE(autoEv.IsSet());
  EXPECT_EQ(autoEv.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(autoEv.Wait(0), WAIT_TIMEOUT);  // consumed by the wait it ended
  manual.Set();
  EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);  // stays signalled
  manual.Reset();
  EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
}

TEST(EventTest, WaitOnSeveralReturnsLowestAndConsumesOnlyTheWinner) {
  auto g = std::make_shared<CEventGroup>();
  CEvent a(false, false, g), b(false, true, g), c(false, true, g);
  EXPECT_EQ(WaitForEvents({&a, &b, &c}, 0), WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(b.IsSet());
  EXPECT_TRUE(c.IsSet());  // not the one that ended the wait
  EXPECT_EQ(WaitForEvents({&a, &b, &c}, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForEvents({&a, &b, &c}, 1), WAIT_TIMEOUT);
}

TEST(EventTest, ThreadEventWakesABlockedWaiter) {
  auto g = std::make_shared<CEventGroup>();
  CEvent stop(true, false, g), go(false, false, g);
  std::atomic<BOOL> blocked{FALSE};
  DWORD result = 99;
  std::thread waiter([&] { result = WaitForEvents({&stop, &go}, INFINITE, &blocked); });
  while (!blocked.load()) std::this_thread::yield();
  go.Set();
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(blocked.load());
  EXPECT_FALSE(go.IsSet());
}

}  // namespace
