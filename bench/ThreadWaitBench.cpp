// How long the waiting calls of a worker thread take: a start that waits until the loop
// runs plus a stop that waits for its end, and a suspend that waits until the loop has
// parked plus a resume. The waits are woken by the thread's state changes, so each takes
// microseconds; a wait left to its periodic re-test would take up to 100 ms.
//
//   StartAndStopWithWait     time per start (wait) + stop (wait)
//   ResumeAndSuspendWithWait time per resume, one pass of the loop, and a suspend that
//                            waits until the loop has parked
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "base/CustomThread.h"

namespace {

class LoopThread : public CCustomThread {
 public:
  LoopThread() : CCustomThread("BenchThread") {}
  ~LoopThread() override { SetRunning(FALSE, TRUE); }
  std::atomic<unsigned> m_nPasses{0};

 protected:
  void Run() override {
    while (Park()) {
      ++m_nPasses;
      std::this_thread::yield();
    }
  }
};

void StartAndStopWithWait(benchmark::State& state) {
  LoopThread thread;
  for (auto _ : state) {
    thread.SetRunning(TRUE, TRUE);
    thread.SetRunning(FALSE, TRUE);
  }
}
BENCHMARK(StartAndStopWithWait)->Unit(benchmark::kMicrosecond)->Iterations(200);

void ResumeAndSuspendWithWait(benchmark::State& state) {
  LoopThread thread;
  thread.SetRunning(TRUE, TRUE);
  thread.Suspend(TRUE);
  for (auto _ : state) {
    const unsigned passes = thread.m_nPasses.load();
    thread.Resume();
    while (thread.m_nPasses.load() == passes) std::this_thread::yield();
    thread.Suspend(TRUE);
  }
}
BENCHMARK(ResumeAndSuspendWithWait)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
