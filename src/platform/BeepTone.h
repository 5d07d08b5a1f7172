// CBeepTone: the program's own short warning tone (the rejection beep), mixed by the
// host's audio callback on top of whatever it plays: 16-bit stereo at 44100 Hz. Start may
// come from any thread; Mix runs on the audio thread. A beep started while one sounds
// starts it again from the beginning.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/types.h"

class CBeepTone {
 public:
  static constexpr int SAMPLE_RATE = 44100;
  static constexpr int FREQUENCY = 880;                  // Hz
  static constexpr int LENGTH = SAMPLE_RATE * 12 / 100;  // frames: 120 ms
  static constexpr int AMPLITUDE = 6000;                 // of 32767, fading out over the tone

  void Start() { m_nStart.fetch_add(1, std::memory_order_relaxed); }
  BOOL IsSounding() const { return m_nPos < LENGTH; }
  // Adds the tone's next nFrames frames to the interleaved stereo samples in pSamples,
  // saturating; nothing while no beep sounds.
  void Mix(std::int16_t* pSamples, int nFrames);

 private:
  std::atomic<unsigned> m_nStart{0};
  unsigned m_nStarted = 0;  // audio thread: the starts already served
  int m_nPos = LENGTH;      // audio thread: frames of the tone played
};
