#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "base/CustomThread.h"
#include "support/WaitUntil.h"

namespace {

struct Log {
  std::atomic<int> starts{0};
  std::atomic<int> exits{0};
  std::atomic<int> passes{0};
};

class TestThread : public CCustomThread {
 public:
  explicit TestThread(Log& log) : CCustomThread("TestThread"), m_log(log) {}
  ~TestThread() override { SetRunning(FALSE, TRUE); }

  std::atomic<bool> m_bRefuseStart{false};
  std::atomic<int> m_nStopSelfAt{-1};  // pass number at which the loop stops its own thread
  std::atomic<bool> m_bSelfStopReturned{false};

 protected:
  BOOL OnStart() override {
    ++m_log.starts;
    return m_bRefuseStart ? FALSE : TRUE;
  }
  void OnExit() override { ++m_log.exits; }
  void Run() override {
    while (Park()) {
      int n = ++m_log.passes;
      if (n == m_nStopSelfAt) {
        SetRunning(FALSE, TRUE);
        m_bSelfStopReturned = true;
      }
      std::this_thread::yield();
    }
  }

 private:
  Log& m_log;
};

TEST(CustomThreadTest, StartTwiceMakesOneThreadAndStopWaitsForExit) {
  Log log;
  TestThread t(log);
  t.SetRunning(TRUE, TRUE);
  EXPECT_TRUE(t.IsRunning());
  unsigned id = t.GetThreadId();
  t.SetRunning(TRUE, TRUE);
  EXPECT_EQ(t.GetThreadId(), id);
  EXPECT_EQ(log.starts, 1);
  t.SetRunning(FALSE, TRUE);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(log.exits, 1);
  t.SetRunning(FALSE, TRUE);  // already stopped: returns at once
  EXPECT_EQ(log.exits, 1);
}

TEST(CustomThreadTest, RestartAfterStopIsANewThread) {
  Log log;
  TestThread t(log);
  t.SetRunning(TRUE, TRUE);
  unsigned first = t.GetThreadId();
  t.SetRunning(FALSE, TRUE);
  t.SetRunning(TRUE, TRUE);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_NE(t.GetThreadId(), first);
  EXPECT_EQ(log.starts, 2);
}

TEST(CustomThreadTest, SuspendWithWaitParksAndResumeContinues) {
  Log log;
  TestThread t(log);
  t.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(WaitUntil([&] { return log.passes > 10; }));
  t.Suspend(TRUE);
  EXPECT_TRUE(t.IsPaused());
  int parkedAt = log.passes;
  // Parked for real: no pass runs until something is signalled.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(log.passes, parkedAt);
  t.Resume();
  ASSERT_TRUE(WaitUntil([&] { return log.passes > parkedAt + 10; }));
  EXPECT_FALSE(t.IsPaused());
}

TEST(CustomThreadTest, EachWakeUpLetsExactlyOnePassRun) {
  Log log;
  TestThread t(log);
  t.SetRunning(TRUE, TRUE);
  t.Suspend(TRUE);
  int base = log.passes;
  t.WakeUp();
  ASSERT_TRUE(WaitUntil([&] { return log.passes == base + 1 && t.IsPaused(); }));
  t.WakeUp();
  ASSERT_TRUE(WaitUntil([&] { return log.passes == base + 2 && t.IsPaused(); }));
  EXPECT_EQ(log.passes, base + 2);
}

TEST(CustomThreadTest, TwoWakeUpsBeforeTheParkCountAsOne) {
  Log log;
  TestThread t(log);
  t.Suspend(FALSE);
  t.WakeUp();  // the wake-up event is signalled since construction; this adds nothing
  t.SetRunning(TRUE, TRUE);
  // Starts suspended: one pass for the pending wake-up, then it parks.
  ASSERT_TRUE(WaitUntil([&] { return t.IsPaused(); }));
  EXPECT_EQ(log.passes, 1);
}

TEST(CustomThreadTest, StopWhileSuspendedEndsFromThePark) {
  Log log;
  TestThread t(log);
  t.SetRunning(TRUE, TRUE);
  t.Suspend(TRUE);
  t.SetRunning(FALSE, TRUE);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(log.exits, 1);
  // A thread stopped while suspended starts suspended again.
  int passes = log.passes;
  t.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(WaitUntil([&] { return t.IsPaused(); }));
  EXPECT_LE(log.passes, passes + 1);
}

TEST(CustomThreadTest, StopFromInsideTheLoopDoesNotBlock) {
  Log log;
  TestThread t(log);
  t.m_nStopSelfAt = 5;
  t.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(WaitUntil([&] { return log.exits == 1; }));
  EXPECT_TRUE(t.m_bSelfStopReturned);
  EXPECT_EQ(log.passes, 5);
  EXPECT_FALSE(t.IsRunning());
}

TEST(CustomThreadTest, RefusedStartLeavesItStoppedAndCanStartLater) {
  Log log;
  TestThread t(log);
  t.m_bRefuseStart = true;
  t.SetRunning(TRUE, TRUE);
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(log.exits, 0);
  t.SetRunning(FALSE, TRUE);  // returns at once
  t.m_bRefuseStart = false;
  t.SetRunning(TRUE, TRUE);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(log.starts, 2);
}

TEST(CustomThreadTest, StopRightAfterStartIsNeverLost) {
  for (int i = 0; i < 50; ++i) {
    Log log;
    TestThread t(log);
    t.SetRunning(TRUE, FALSE);
    t.SetRunning(TRUE, FALSE);  // a second start during start-up makes no second thread
    t.SetRunning(FALSE, TRUE);
    EXPECT_FALSE(t.IsRunning()) << "round " << i;
    EXPECT_LE(log.starts, 1) << "round " << i;
    EXPECT_EQ(log.exits, log.starts) << "round " << i;
  }
}

TEST(CustomThreadTest, DestroyingARunningThreadRunsOnExitFirst) {
  Log log;
  {
    TestThread t(log);
    t.SetRunning(TRUE, TRUE);
    ASSERT_TRUE(WaitUntil([&] { return log.passes > 0; }));
  }
  EXPECT_EQ(log.exits, 1);
}

TEST(CustomThreadTest, NameCarriesTheTickSuffix) {
  Log log;
  TestThread t(log);
  std::string name = t.GetName();
  EXPECT_EQ(name.rfind("TestThread_", 0), 0u);
  EXPECT_GT(name.size(), std::string("TestThread_").size());
}

}  // namespace
