// The beam's cost per emulated cycle in each kind of display, driven as the machine does:
// a few cycles per call (one instruction), a whole frame per iteration.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Timing.h"
#include "platform/Clock.h"
#include "video/VideoBeam.h"

namespace {

void BeamFrames(benchmark::State& state, DWORD flags) {
  SetTimingGlobals(FALSE);
  std::vector<BYTE> ram(0x20000);
  for (std::size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<BYTE>(i * 37 + (i >> 8));
  CFakeClock clock;
  CVideoBeam beam;
  beam.SetMemory(ram.data());
  beam.SetClock(&clock);
  const int cyclesPerCall = 4;
  const int calls = NTSC_FRAME_CYCLES / cyclesPerCall;
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) beam.AdvanceCycles(cyclesPerCall, flags);
    benchmark::DoNotOptimize(beam.GetVideoLatch());
  }
  const double cycles = static_cast<double>(calls) * cyclesPerCall;
  state.counters["ns_per_cycle"] = benchmark::Counter(
      cycles * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["emulated_MHz"] =
      benchmark::Counter(cycles * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BeamFrames, Text40, DWORD{VF_TEXT});
BENCHMARK_CAPTURE(BeamFrames, Text80, DWORD{VF_TEXT | VF_80COL});
BENCHMARK_CAPTURE(BeamFrames, Lores, DWORD{0});
BENCHMARK_CAPTURE(BeamFrames, Hires, DWORD{VF_HIRES});
BENCHMARK_CAPTURE(BeamFrames, HiresMixed, DWORD{VF_HIRES | VF_MIXED});
BENCHMARK_CAPTURE(BeamFrames, DoubleHires, DWORD{VF_HIRES | VF_80COL | VF_DHIRES});

}  // namespace
