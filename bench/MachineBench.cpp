// The whole machine (processor, memory map, beam, slots) running the test ROM's CPU-bound
// BENCH loop ($F806) through the synchronous API: no pacing, and the beam's once-per-frame
// 1 ms sleep goes to a fake clock, so nothing waits.
//
//   MachineFullSpeed            emulated_MHz: emulated cycles per second of this thread's
//                               CPU time (goal: at least 100)
//   MachineCpuPerEmulatedSecond core_percent: this thread's CPU time for one emulated second
//                               (1,020,484 cycles, NTSC) as a percentage of one core, which
//                               is what the emulation thread spends per second at real speed
//                               less its pacing sleeps (goal: under 2)
#include <benchmark/benchmark.h>
#include <time.h>

#include "base/Timing.h"
#include "firmware/MachineRig.h"
#include "firmware/TestRom.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Boots the machine and sends it into the BENCH loop; false (with the benchmark skipped)
// when the ROM did not boot.
bool EnterBenchLoop(TestMachine& m, benchmark::State& state) {
  if (!m.Boot()) {
    state.SkipWithError("the test ROM did not reach its keyboard loop");
    return false;
  }
  m.machine.m_cpu.m_wPC = TESTROM_BENCH;
  return true;
}

// The BENCH loop's pass count, which shows that it ran.
unsigned BenchPasses(TestMachine& m) {
  return m.Main(TESTROM_ZP_BENCH_PASSES) | m.Main(TESTROM_ZP_BENCH_PASSES + 1) << 8;
}

void MachineFullSpeed(benchmark::State& state) {
  TestMachine m;
  if (!EnterBenchLoop(m, state)) return;
  double cycles = 0;
  for (auto _ : state) cycles += m.machine.ExecuteCycles(NTSC_FRAME_CYCLES);
  if (BenchPasses(m) == 0) state.SkipWithError("the BENCH loop did not run");
  state.counters["emulated_MHz"] = benchmark::Counter(cycles * 1e-6, benchmark::Counter::kIsRate);
  state.counters["frames_slept"] = m.clock.Sleeps();
}
BENCHMARK(MachineFullSpeed)->Unit(benchmark::kMillisecond);

void MachineCpuPerEmulatedSecond(benchmark::State& state) {
  TestMachine m;
  if (!EnterBenchLoop(m, state)) return;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    m.machine.ExecuteCycles(NTSC_CPU_CLOCK);
    cpuSeconds += ThreadCpuSeconds() - start;
  }
  if (BenchPasses(m) == 0) state.SkipWithError("the BENCH loop did not run");
  // One emulated second per iteration: CPU seconds per emulated second, as a percentage.
  state.counters["core_percent"] = benchmark::Counter(100.0 * cpuSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(MachineCpuPerEmulatedSecond)->Unit(benchmark::kMillisecond);

}  // namespace
