// CSpeaker: the //e's one-bit speaker as a sound source with one channel.
//
// | address     | access     | effect      |
// |-------------|------------|-------------|
// | $C030-$C03F | read/write | level flips |
//
// Driven by the memory map (Toggle on every access) and the mixer (Render once per block).
// Each edge is placed in the block's samples from the cycles since the block began, at
// 1/32768-sample precision: a sample holding an edge takes the high part of its period as
// a share of 32767. A level left high for a whole block decays as a ramp to 0 (the cone
// does not hold a level). A block shorter than the time since the last one (the mixer is
// draining its queue) gets that time squeezed into it, so no edge is ever dropped. The machine calls
// ResetTiming at power-on; the saved state holds only the mute flag and the volume (CPSG::Serialize).
#pragma once

#include <memory>

#include "sound/Psg.h"

class CSpeaker : public CPSG {
 public:
  // Two seconds of samples: edges later than that in one block land on the last one.
  static constexpr int BUFFER_SAMPLES = 88200;
  static constexpr int DEFAULT_VOLUME = 28;

  CSpeaker();

  // One edge at the current cycle.
  void Toggle();
  void Render(int nSamples) override;
  // The step from g_nCpuClock, a new block from now, level low.
  void ResetTiming() override;

  BOOL GetLevel() const { return m_bLevel; }
  UINT GetToggleCount() const { return m_nToggles; }
  const WORD* Samples() const { return m_pBuffer.get(); }

  int m_bLevel = 0;             // 0 low (sample 0), 1 high (sample 32767)
  int m_nLastSample = -1;       // last sample written in this block, -1 none
  UINT m_nBlockStartCycle = 0;  // cycle counter at the start of the block
  int m_nStep = 0;              // samples per cycle in 1/32768 sample

 private:
  static int StepFor(int nCpuClock);
  void Squeeze(int nSamples);

  std::unique_ptr<WORD[]> m_pBuffer;
  WORD* m_apChannels[1];
  UINT m_nToggles = 0;  // edges since construction (diagnostics; wraps)
};
