// The speaker and the mixer heard through the SDL backend as the program runs it: its write
// lead, its callback taking 1024 frames at a time, its play cursor on the host clock. The
// callback is driven by hand on virtual host time, with the emulation paced to it, stalled
// for a while and caught up as the run loop does after a lag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "SoundRig.h"
#include "base/Timing.h"
#include "platform/Clock.h"
#include "platform/HeadlessSound.h"
#include "platform/sdl/SdlSound.h"
#include "sound/SoundMixer.h"
#include "sound/Speaker.h"

namespace {

constexpr WORD kDc = 2000;  // a constant source: every frame the mixer wrote is non-zero

// Emulation and host on one time line, counted in CPU cycles of host time.
class SdlSoundTest : public ::testing::Test {
 protected:
  SdlSoundTest() {
    SetTimingGlobals(FALSE);
    HeadlessSound().Reset();
    HeadlessSound().SetCapture(false);
    m_speaker.SetCycleCounter(&m_cycles);
    m_speaker.ResetTiming();
    m_mixer.SetCycleCounter(&m_cycles);
    m_mixer.AddSource(&m_speaker, PAN_CENTER);
    m_mixer.AddSource(&m_dc, PAN_CENTER);
    EXPECT_TRUE(m_mixer.Create(nullptr, DSSCL_NORMAL));
    m_sdl.SetClock(&m_host);
    m_sdl.Attach(m_mixer.GetRing());
    m_mixer.Start();
  }
  ~SdlSoundTest() override {
    m_sdl.Detach(m_mixer.GetRing());
    m_mixer.RemoveSource(&m_dc);
    m_mixer.RemoveSource(&m_speaker);
    HeadlessSound().Reset();
  }

  static double Ms(ULONGLONG hostCycles) { return hostCycles * 1000.0 / g_nCpuClock; }

  // Host time moves on by nCycles: the callbacks due run, on the host clock.
  void HostAdvance(UINT nCycles) {
    m_hostCycles += nCycles;
    for (;;) {
      const ULONGLONG due =
          (m_nCallbacks + 1) * CSdlSound::SAMPLES * static_cast<ULONGLONG>(g_nCpuClock) / MIXER_SAMPLE_RATE;
      if (due > m_hostCycles) break;
      m_host.Set(static_cast<DWORD>(Ms(due)));
      std::vector<std::uint8_t> bytes(CSdlSound::SAMPLES * 4);
      m_sdl.Fill(bytes.data(), static_cast<int>(bytes.size()));
      for (int i = 0; i < CSdlSound::SAMPLES; ++i) {
        m_left.push_back(static_cast<std::int16_t>(bytes[4 * i] | bytes[4 * i + 1] << 8));
        m_leftAt.push_back(due);
      }
      ++m_nCallbacks;
    }
    m_host.Set(static_cast<DWORD>(Ms(m_hostCycles)));
  }
  // One instruction of nPer cycles, paced: host time moves with it.
  void Step(UINT nPer = 4) {
    m_cycles += nPer;
    m_mixer.Update();
    const UINT paid = std::min<UINT>(nPer, m_lag);
    m_lag -= paid;
    if (nPer > paid) HostAdvance(nPer - paid);
  }
  void Idle(UINT nCycles) {
    for (UINT done = 0; done < nCycles; done += 4) Step();
  }
  // The emulation thread stands still for ms while the host plays on; the instructions that
  // follow catch the lag up at once (the run loop runs without sleeping until it is level).
  void Stall(UINT ms) {
    const UINT lag = ms * g_nCpuClock / 1000;
    HostAdvance(lag);
    m_lag += lag;
  }
  void Toggle() {
    m_speaker.Toggle();
    m_toggleAt.push_back(m_hostCycles);
  }
  // n speaker accesses period cycles apart, as a program's loop makes them.
  void Clicks(int n, UINT period, int stallAfter = -1, UINT stallMs = 0) {
    for (int i = 0; i < n; ++i) {
      Toggle();
      if (i == stallAfter) Stall(stallMs);
      for (UINT done = 0; done < period; done += 4) Step();
    }
  }

  // Crossings, either way, of the level halfway between the speaker low and high over the
  // constant, from sample nFrom on, leaving out silence; the callback times of their samples
  // go to pAt.
  int Edges(std::size_t nFrom = 0, std::vector<ULONGLONG>* pAt = nullptr) const {
    const int dc = kDc * g_anMixerGain[31] / 49150;
    const int spk = CPSG::MAX_SAMPLE * g_anMixerGain[CSpeaker::DEFAULT_VOLUME] / 49150;
    const int mid = (dc * g_anMixerGain[29] / 32767 + (dc + spk) * g_anMixerGain[29] / 32767) / 2;
    int n = 0;
    for (std::size_t i = std::max<std::size_t>(nFrom, 1); i < m_left.size(); ++i) {
      if ((m_left[i - 1] < mid) != (m_left[i] < mid) && m_left[i - 1] != 0 && m_left[i] != 0) {
        ++n;
        if (pAt) pAt->push_back(m_leftAt[i]);
      }
    }
    return n;
  }
  // Samples the mixer never wrote (the callback played silence there).
  int Silent(std::size_t nFrom = 0) const {
    return static_cast<int>(std::count(m_left.begin() + static_cast<std::ptrdiff_t>(nFrom), m_left.end(), 0));
  }

  UINT m_cycles = 0;
  UINT m_lag = 0;  // host cycles the emulation is behind
  ULONGLONG m_hostCycles = 0;
  ULONGLONG m_nCallbacks = 0;
  CFakeClock m_host;
  CSpeaker m_speaker;
  CConstSource m_dc{kDc};
  CSoundMixer m_mixer;
  CSdlSound m_sdl;
  std::vector<std::int16_t> m_left;   // what the callbacks gave the device, left channel
  std::vector<ULONGLONG> m_leftAt;    // host time of the callback that gave each sample
  std::vector<ULONGLONG> m_toggleAt;  // host time of each speaker access
};

constexpr UINT kClickPeriod = 1010;  // the demo disk's loop: about 1 ms

// The delay from a speaker access to the callback that hands its sample to the device. The
// mixer keeps 11025 to 14700 bytes (62.5 to 83.3 ms) queued ahead of the byte being heard
// and writes a block of 735 frames (16.7 ms) every eighth attempt; the callback hands a
// sample over up to one chunk (23.2 ms) before it is heard. An idle machine never runs the
// callback dry.
TEST_F(SdlSoundTest, ClickLatencyIsTheMixersQueueAndOneBlock) {
  Idle(g_nCpuClock / 2);
  const std::size_t from = m_left.size();
  Clicks(200, kClickPeriod);
  Idle(g_nCpuClock / 4);
  EXPECT_EQ(Silent(from), 0);
  std::vector<ULONGLONG> at;
  ASSERT_EQ(Edges(from, &at), 200);
  double lo = 1e9, hi = 0, sum = 0;
  for (std::size_t i = 0; i < at.size(); ++i) {  // the i-th edge heard is the i-th access
    const double ms = Ms(at[i] - m_toggleAt[i]);
    lo = std::min(lo, ms);
    hi = std::max(hi, ms);
    sum += ms;
  }
  std::printf("latency from a speaker access to the callback: min %.1f ms, mean %.1f ms, max %.1f ms\n", lo,
              sum / static_cast<double>(at.size()), hi);
  const double chunkMs = CSdlSound::SAMPLES * 1000.0 / MIXER_SAMPLE_RATE;
  EXPECT_GE(lo, 11025 / 176.4 - chunkMs);
  EXPECT_LE(hi, 14700 / 176.4 + 735 * 1000.0 / MIXER_SAMPLE_RATE + Ms(2126));
}

// A stall of the emulation thread while the host plays on. The callback plays silence where
// the mixer has not written, never the ring's earlier lap (which holds a tone here); up to
// 60 ms the queue covers the stall, and every click is heard exactly once. After 300 ms the
// mixer resynchronises, which drops what it made while catching up (the clicks of the block
// in hand when the stall began, and those after it); still no click is heard twice, and
// every click after the catch-up is heard.
TEST_F(SdlSoundTest, StallsPlaySilenceNeverTheEarlierLap) {
  for (const UINT ms : {30u, 60u, 300u}) {
    SCOPED_TRACE(ms);
    // A second and a half of a 1 kHz tone fills every byte of the ring.
    for (int i = 0; i < 2 * 1500; ++i) {
      Toggle();
      Idle(510);
    }
    Idle(g_nCpuClock / 4);
    // Stalled while quiet: silence or the constant afterwards, nothing of the tone.
    std::size_t from = m_left.size();
    Stall(ms);
    Idle(g_nCpuClock);
    EXPECT_EQ(Edges(from), 0);
    EXPECT_EQ(Silent(from) > 0, ms > 100);
    // Stalled in the middle of the clicks.
    from = m_left.size();
    Clicks(200, kClickPeriod, 99, ms);
    Idle(g_nCpuClock / 2);
    const int heard = Edges(from);
    if (ms <= 60) {
      EXPECT_EQ(heard, 200);
      EXPECT_EQ(Silent(from), 0);
    } else {
      // Those before the stall, less the block not yet written when it began (735 frames).
      EXPECT_GE(heard, 100 - 17);
      EXPECT_LE(heard, 200);
    }
    // After the catch-up, clicks again.
    from = m_left.size();
    Clicks(200, kClickPeriod);
    Idle(g_nCpuClock / 4);
    EXPECT_EQ(Edges(from), 200);
    EXPECT_EQ(Silent(from), 0);
  }
}

}  // namespace
