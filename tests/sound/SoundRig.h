// Helpers for the sound tests: a mixer on the headless sound backend that plays the host
// ring at the emulated pace and captures it, and a sound source of constant samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Timing.h"
#include "platform/HeadlessSound.h"
#include "sound/Psg.h"
#include "sound/SoundMixer.h"

// A source whose channels hold one value; counts and records its renders.
class CConstSource : public CPSG {
 public:
  explicit CConstSource(WORD value, int nChannels = 1, int nVolume = 31)
      : m_buffer(static_cast<std::size_t>(nChannels) * kSize, value) {
    for (int ch = 0; ch < nChannels; ++ch) m_apChannels[ch] = m_buffer.data() + ch * kSize;
    m_ppChannels = m_apChannels;
    m_nChannels = nChannels;
    m_nVolume = nVolume;
  }
  void Render(int nSamples) override {
    ++m_nRenders;
    m_nLastRender = nSamples;
    if (m_pLog) m_pLog->push_back(this);
  }

  static constexpr int kSize = 11025;
  std::vector<WORD> m_buffer;
  WORD* m_apChannels[4] = {};
  int m_nRenders = 0;
  int m_nLastRender = 0;
  std::vector<CPSG*>* m_pLog = nullptr;
};

// A mixer on the headless backend, started, timed by `cycles` at the NTSC clock.
class SoundRig {
 public:
  SoundRig() {
    SetTimingGlobals(FALSE);
    HeadlessSound().Reset();
    mixer.SetCycleCounter(&cycles);
    created = mixer.Create(nullptr, DSSCL_NORMAL);
    mixer.Start();
  }
  ~SoundRig() { HeadlessSound().Reset(); }

  CSoundRing& Ring() { return *mixer.GetRing(); }

  // Runs nCycles in instructions of nPer cycles: before each, onInstruction (the
  // instruction's accesses); after it the mixer's update, and the host plays the frames
  // due by then.
  template <class F>
  void Run(UINT nCycles, F onInstruction, UINT nPer = 4) {
    for (UINT done = 0; done < nCycles; done += nPer) {
      onInstruction();
      cycles += nPer;
      mixer.Update();
      PlayDue();
    }
  }
  void Run(UINT nCycles) {
    Run(nCycles, [] {});
  }
  void PlayDue() {
    const ULONGLONG due = static_cast<ULONGLONG>(cycles - startCycle) * MIXER_SAMPLE_RATE / g_nCpuClock;
    if (due > played) HeadlessSound().Play(static_cast<DWORD>(due - played));
    played = due;
  }
  // One channel of the capture (0 left, 1 right) from frame nFrom on.
  static std::vector<int> Channel(int nChannel, std::size_t nFrom = 0) {
    const std::vector<std::int16_t> all = HeadlessSound().Captured();
    std::vector<int> v;
    for (std::size_t i = 2 * nFrom + nChannel; i < all.size(); i += 2) v.push_back(all[i]);
    return v;
  }
  // Rising crossings of the level halfway between the lowest and highest sample.
  static int RisingEdges(const std::vector<int>& v) {
    if (v.empty()) return 0;
    int lo = v[0], hi = v[0];
    for (int s : v) lo = std::min(lo, s), hi = std::max(hi, s);
    const int mid = (lo + hi) / 2;
    int n = 0;
    for (std::size_t i = 1; i < v.size(); ++i) n += v[i - 1] < mid && v[i] >= mid;
    return n;
  }

  UINT cycles = 0;
  UINT startCycle = 0;
  ULONGLONG played = 0;
  CSoundMixer mixer;
  BOOL created = FALSE;
};
