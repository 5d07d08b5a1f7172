#include "sound/Speaker.h"

#include <algorithm>

#include "base/Timing.h"
#include "sound/SoundMixer.h"

namespace {
constexpr WORD kHigh = CPSG::MAX_SAMPLE;
constexpr int kFracOne = 32768;  // one sample in position units
}  // namespace

CSpeaker::CSpeaker() : m_nStep(StepFor(g_nCpuClock)), m_pBuffer(new WORD[BUFFER_SAMPLES]()) {
  m_apChannels[0] = m_pBuffer.get();
  m_ppChannels = m_apChannels;
  m_nChannels = 1;
  m_nVolume = DEFAULT_VOLUME;
}

int CSpeaker::StepFor(int nCpuClock) {
  const double rate = MIXER_SAMPLE_RATE;
  return static_cast<int>((rate * 32768.0 + (nCpuClock / 2)) / nCpuClock);
}

void CSpeaker::Toggle() {
  ++m_nToggles;
  WORD* buf = m_pBuffer.get();
  const UINT pos = (Now() - m_nBlockStartCycle) * static_cast<UINT>(m_nStep);
  UINT idx = pos >> 15;
  int frac = static_cast<int>((idx + 1) * static_cast<UINT>(kFracOne) - pos);  // 1..32768
  if (idx >= static_cast<UINT>(BUFFER_SAMPLES)) {
    idx = BUFFER_SAMPLES - 1;
    frac = 0;
  }
  const WORD level = m_bLevel ? kHigh : 0;
  for (int i = m_nLastSample + 1; i <= static_cast<int>(idx); ++i) buf[i] = level;
  m_nLastSample = static_cast<int>(idx);
  m_bLevel ^= 1;
  const int share = m_bLevel ? frac * kHigh / kFracOne : frac * -kHigh / kFracOne;
  buf[idx] = static_cast<WORD>(buf[idx] + share);
}

void CSpeaker::Render(int nSamples) {
  if (nSamples < 1) return;
  WORD* buf = m_pBuffer.get();
  const int last = std::min(nSamples - 1, BUFFER_SAMPLES - 1);
  if (m_nLastSample == -1 && m_bLevel) {
    // No edge in the whole block while high: fall from full level to 0.
    m_bLevel = 0;
    for (int j = 0; j <= last; ++j)
      buf[j] = static_cast<WORD>(last ? kHigh - static_cast<LONGLONG>(j) * kHigh / last : kHigh);
  } else if (m_nLastSample > last) {
    Squeeze(last + 1);
  } else {
    const WORD level = m_bLevel ? kHigh : 0;
    for (int i = m_nLastSample + 1; i <= last; ++i) buf[i] = level;
  }
  m_nLastSample = -1;
  m_nBlockStartCycle = Now();
}

// The block holds edges past the nSamples asked for (the mixer shortens its blocks to
// bring the queue back): the samples since the block began are averaged down to nSamples,
// so every edge stays in the block instead of falling off its end.
void CSpeaker::Squeeze(int nSamples) {
  WORD* buf = m_pBuffer.get();
  const UINT elapsed = ((Now() - m_nBlockStartCycle) * static_cast<UINT>(m_nStep)) >> 15;
  const int nFrom = static_cast<int>(
      std::min<UINT>(std::max<UINT>(elapsed, static_cast<UINT>(m_nLastSample) + 1), BUFFER_SAMPLES));
  const WORD level = m_bLevel ? kHigh : 0;
  for (int i = m_nLastSample + 1; i < nFrom; ++i) buf[i] = level;
  // Output sample j averages input samples [j * nFrom / n, (j + 1) * nFrom / n); each window
  // starts at or after j, so the buffer is rewritten in place.
  for (int j = 0; j < nSamples; ++j) {
    const int a = static_cast<int>(static_cast<LONGLONG>(j) * nFrom / nSamples);
    const int b = static_cast<int>(static_cast<LONGLONG>(j + 1) * nFrom / nSamples);
    LONGLONG sum = 0;
    for (int i = a; i < b; ++i) sum += buf[i];
    buf[j] = static_cast<WORD>(sum / (b - a));
  }
}

void CSpeaker::ResetTiming() {
  m_nStep = StepFor(g_nCpuClock);
  m_nBlockStartCycle = Now();
  m_nLastSample = -1;
  m_bLevel = 0;
}
