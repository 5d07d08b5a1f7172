// Per-cycle costs of the sound subsystem on the emulation thread: the sound card's update
// after every instruction (two VIA timers and their interrupts), the mixer's update with
// everything it renders and mixes, and the speaker's toggle.
//
//   MixerCpuPerEmulatedSecond  core_percent: this thread's CPU time for mixing one emulated
//                              second (1,020,484 cycles, NTSC) of the speaker clicking at
//                              1 kHz and the card's two sound chips playing, the host
//                              taking the ring in 1024-frame chunks, as a percentage of one
//                              core
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>

#include "base/Cpu.h"
#include "base/Timing.h"
#include "platform/HeadlessSound.h"
#include "sound/Phasor.h"
#include "sound/SoundMixer.h"
#include "sound/Speaker.h"
#include "support/FakeMachine.h"

namespace {

constexpr int kInstructionCycles = 4;
constexpr int kInstructions = 4096;

class CIdleCpu : public CCpu {
 public:
  int Step() override { return 2; }
  void Irq() override { ++m_nIrqs; }
  int m_nIrqs = 0;
};

// The card with both VIA timers interrupting every 1000 cycles and, in Mocking Board
// addressing, generators 0 and 2 playing a tone, noise and an envelope.
struct Card {
  CIdleCpu cpu;
  CFakeMachine machine{&cpu};
  UINT& cycles = machine.m_nCycles;
  std::unique_ptr<CPhasor> card;

  explicit Card(CSoundMixer* pMixer) : card(std::make_unique<CPhasor>(pMixer)) {
    card->SetMode(2);
    for (WORD base : {0xC400, 0xC480}) {
      card->WriteRom(base + C6522::DDRA, 0xFF);
      card->WriteRom(base + C6522::DDRB, 0xFF);
      card->WriteRom(base + C6522::ACR, C6522::ACR_T1_FREE_RUN);
      card->WriteRom(base + C6522::IER, 0xC0);
      card->WriteRom(base + C6522::T1C_L, 0xE8);
      card->WriteRom(base + C6522::T1C_H, 0x03);
      const BYTE regs[][2] = {
          {C8913::TONE_A_FINE, 0x80}, {C8913::TONE_B_COARSE, 0x01}, {C8913::NOISE_PERIOD, 9},
          {C8913::ENABLE, 0x30},      {C8913::AMPLITUDE_A, 15},     {C8913::AMPLITUDE_B, 0x10},
          {C8913::AMPLITUDE_C, 9},    {C8913::ENV_FINE, 40},        {C8913::ENV_SHAPE, 14}};
      for (const auto& r : regs) {
        card->WriteRom(base + C6522::ORA, r[0]);
        card->WriteRom(base + C6522::ORB, 0x07);
        card->WriteRom(base + C6522::ORB, 0x04);
        card->WriteRom(base + C6522::ORA, r[1]);
        card->WriteRom(base + C6522::ORB, 0x06);
        card->WriteRom(base + C6522::ORB, 0x04);
      }
    }
  }
};

void BM_PhasorUpdate(benchmark::State& state) {
  SetTimingGlobals(FALSE);
  Card rig(nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kInstructions; ++i) {
      rig.cycles += kInstructionCycles;
      rig.card->Update(kInstructionCycles);
    }
    benchmark::DoNotOptimize(rig.cpu.m_nIrqs);
  }
  state.SetItemsProcessed(state.iterations() * kInstructions * kInstructionCycles);
  state.SetLabel("items = emulated cycles");
}
BENCHMARK(BM_PhasorUpdate);

// The mixer with the speaker (toggled every 510 cycles) and the card's four generators as
// sources, on the headless sound device; Step is one instruction.
struct MixerWithSources {
  MixerWithSources() {
    SetTimingGlobals(FALSE);
    HeadlessSound().Reset();
    HeadlessSound().SetCapture(false);
    mixer = std::make_unique<CSoundMixer>();
    rig = std::make_unique<Card>(mixer.get());
    speaker.SetCycleCounter(&rig->cycles);
    mixer->AddSource(&speaker, PAN_CENTER);
    mixer->SetCycleCounter(&rig->cycles);
    bCreated = mixer->Create(nullptr, DSSCL_NORMAL);
    if (bCreated) mixer->Start();
  }
  ~MixerWithSources() {
    mixer->RemoveSource(&speaker);
    rig->card.reset();  // leaves the mixer before it goes
    mixer.reset();
    HeadlessSound().Reset();
  }
  MixerWithSources(const MixerWithSources&) = delete;
  MixerWithSources& operator=(const MixerWithSources&) = delete;
  void Step() {
    rig->cycles += kInstructionCycles;
    if (static_cast<int>(rig->cycles - nextToggle) >= 0) {
      speaker.Toggle();
      nextToggle += 510;
    }
    mixer->Update();
  }

  std::unique_ptr<CSoundMixer> mixer;
  std::unique_ptr<Card> rig;
  CSpeaker speaker;
  UINT nextToggle = 0;
  BOOL bCreated = FALSE;
};

// The mixer after every instruction, the host playing the ring at the emulated pace: the
// cycle comparison, and every 2126 cycles an attempt that renders the speaker and the card's
// four generators, mixes and writes a block when one is due.
void BM_MixerUpdate(benchmark::State& state) {
  MixerWithSources m;
  if (!m.bCreated) {
    state.SkipWithError("no sound device");
    return;
  }
  ULONGLONG played = 0;
  for (auto _ : state) {
    for (int i = 0; i < kInstructions; ++i) m.Step();
    const ULONGLONG due = static_cast<ULONGLONG>(m.rig->cycles) * MIXER_SAMPLE_RATE / g_nCpuClock;
    HeadlessSound().Play(static_cast<DWORD>(due - played));
    played = due;
  }
  state.SetItemsProcessed(state.iterations() * kInstructions * kInstructionCycles);
  state.SetLabel("items = emulated cycles");
}
BENCHMARK(BM_MixerUpdate);

double ThreadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The mixer's whole path for one emulated second per iteration: the per-instruction check,
// and every attempt's rendering of the speaker and the four generators, mixing and writing.
void MixerCpuPerEmulatedSecond(benchmark::State& state) {
  MixerWithSources m;
  if (!m.bCreated) {
    state.SkipWithError("no sound device");
    return;
  }
  constexpr UINT kChunkFrames = 1024;
  const UINT chunkCycles = kChunkFrames * static_cast<UINT>(g_nCpuClock) / MIXER_SAMPLE_RATE;
  UINT nextChunk = chunkCycles;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (UINT done = 0; done < static_cast<UINT>(g_nCpuClock); done += kInstructionCycles) {
      m.Step();
      if (static_cast<int>(m.rig->cycles - nextChunk) >= 0) {
        HeadlessSound().Play(kChunkFrames);
        nextChunk += chunkCycles;
      }
    }
    cpuSeconds += ThreadCpuSeconds() - start;
  }
  state.counters["core_percent"] = benchmark::Counter(100.0 * cpuSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(MixerCpuPerEmulatedSecond)->Unit(benchmark::kMillisecond);

// The common path alone: no attempt due.
void BM_MixerUpdateNoAttempt(benchmark::State& state) {
  SetTimingGlobals(FALSE);
  HeadlessSound().Reset();
  CSoundMixer mixer;
  UINT cycles = 0;
  mixer.SetCycleCounter(&cycles);
  mixer.Create(nullptr, DSSCL_NORMAL);
  for (auto _ : state) {
    for (int i = 0; i < kInstructions; ++i) mixer.Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
  state.SetLabel("items = calls");
}
BENCHMARK(BM_MixerUpdateNoAttempt);

void BM_SpeakerToggle(benchmark::State& state) {
  SetTimingGlobals(FALSE);
  CSpeaker speaker;
  UINT cycles = 0;
  speaker.SetCycleCounter(&cycles);
  int n = 0;
  for (auto _ : state) {
    cycles += 255;  // a 2 kHz tone
    speaker.Toggle();
    if (++n == 64) {  // a block of about 735 samples
      speaker.Render(735);
      n = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = edges");
}
BENCHMARK(BM_SpeakerToggle);

}  // namespace
