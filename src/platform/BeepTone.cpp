#include "platform/BeepTone.h"

#include <algorithm>

void CBeepTone::Mix(std::int16_t* pSamples, int nFrames) {
  const unsigned nStart = m_nStart.load(std::memory_order_relaxed);
  if (nStart != m_nStarted) {
    m_nStarted = nStart;
    m_nPos = 0;
  }
  constexpr int kHalfPeriod = SAMPLE_RATE / FREQUENCY / 2;
  for (int i = 0; i < nFrames && m_nPos < LENGTH; ++i, ++m_nPos) {
    // A square wave whose level falls linearly to nothing at the end.
    const int level = AMPLITUDE * (LENGTH - m_nPos) / LENGTH;
    const int v = (m_nPos / kHalfPeriod) % 2 ? -level : level;
    for (int c = 0; c < 2; ++c) {
      std::int16_t& s = pSamples[2 * i + c];
      s = static_cast<std::int16_t>(std::clamp(s + v, -32768, 32767));
    }
  }
}
