// What one 1 ms sleep of the real clock costs the sleeping thread in CPU time. The
// emulation thread at real speed paces itself with such sleeps (about one per emulated
// millisecond, and one per frame in the beam), which the machine benchmark, on a fake
// clock, does not count: the real program's emulation thread costs about
// core_percent (MachineBench) + sleeps per second x cpu_us_per_sleep / 10^4.
//
//   SleepOneMillisecond   cpu_us_per_sleep: CPU microseconds per sleep (thread time)
#include <benchmark/benchmark.h>
#include <time.h>

#include "platform/Clock.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SleepOneMillisecond(benchmark::State& state) {
  IClock& clock = CSteadyClock::Instance();
  double cpu = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    clock.Sleep(1);
    cpu += ThreadCpuSeconds() - start;
  }
  state.counters["cpu_us_per_sleep"] = benchmark::Counter(cpu * 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(SleepOneMillisecond)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
