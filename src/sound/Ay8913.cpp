/*
 * Generates three channels of square-wave tone, one shared pseudo-random noise source and one
 * shared volume envelope into a sample block per channel. Time is counted in integer units: one
 * output sample is 32768 units, and m_nStep is eight chip clocks in those units. Register writes
 * come in through WriteData, steered by the bus lines given to SetControl. A write that changes a
 * register first generates samples up to the CPU cycle of the write, so the change takes effect at
 * its place in the block. Render completes the block and marks it consumed; Serialize stores the
 * registers and output state and, on load, rebuilds the timing.
 */
#include "sound/Ay8913.h"

#include <algorithm>
#include <cstring>

#include "base/Timing.h"
#include "platform/Archive.h"
#include "sound/SoundMixer.h"

namespace {
constexpr int kSampleTime = 32768;  // one output sample in time units
constexpr BYTE kEnableAfterReset = 0x38;
constexpr int kResetNoisePeriodSteps = 20;
constexpr int kZeroNoisePeriodSteps = 32;
}  // namespace

// The buffer holds CHANNELS zeroed blocks of BUFFER_SAMPLES words, and m_apChannels points at each
// one; Reset needs m_nStep, which the initialiser list has already set.
C8913::C8913(const UINT* pCycles)
    : m_nClock(static_cast<UINT>(g_nCpuClock)),
      m_bHolding(0),
      m_abEnvelopeOn{},
      m_anVol{},
      m_nVolE(0),
      m_nStep(StepFor(m_nClock)),
      m_bHold(0),
      m_bAlternate(0),
      m_byAttack(0),
      m_nGenerated(0),
      m_nConsumed(0),
      m_nCycleStep(StepFor(static_cast<UINT>(g_nCpuClock))),
      m_pBuffer(new WORD[CHANNELS * BUFFER_SAMPLES]()) {
  SetCycleCounter(pCycles);
  m_nChannels = CHANNELS;
  Reset();
  for (int ch = 0; ch < CHANNELS; ++ch) m_apChannels[ch] = m_pBuffer.get() + ch * BUFFER_SAMPLES;
  m_ppChannels = m_apChannels;
  m_nVolume = MAX_VOLUME;
  m_nStampCycle = Now();
}

// Gives the time units in eight chip clocks, rounded to nearest by adding half the clock: for
// example, at 44100 samples per second and a 1,000,000 Hz clock, (44100 * 262144 + 500000) /
// 1000000 gives 11561.
int C8913::StepFor(UINT nClock) {
  const double rate = MIXER_SAMPLE_RATE;
  return static_cast<int>((rate * 32768.0 * 8.0 + (nClock >> 1)) / nClock);
}

void C8913::Reset() {
  std::memset(m_abyReg, 0, sizeof(m_abyReg));
  m_abyReg[ENABLE] = kEnableAfterReset;
  m_byBusControl = m_byLatchedReg = m_byDataBus = 0;
  m_byReserved = 0xFF;
  std::memset(m_abToneOut, 0, sizeof(m_abToneOut));
  m_byNoiseOut = 0;
  m_nRng = 1;
  // After a reset each tone period is one step, and every counter is 1, so it runs out on the
  // first unit generated.
  for (int ch = 0; ch < CHANNELS; ++ch) {
    m_anPeriod[ch] = m_nStep;
    m_anCount[ch] = 1;
  }
  m_nPeriodN = kResetNoisePeriodSteps * m_nStep;
  m_nPeriodE = m_nStep / 2;
  m_nCountN = m_nCountE = 1;
  m_nEnvStep = 0;
}

int C8913::TonePeriod(int ch) const {
  // The fine and coarse bytes form one value, and the coarse byte is already masked on write and
  // on load. Fine 100 with coarse 1 gives 356 steps, and a value of 0 acts as 1 step.
  const int n = m_abyReg[2 * ch] + 256 * m_abyReg[2 * ch + 1];
  return n ? n * m_nStep : m_nStep;
}

int C8913::NoisePeriod() const {
  const int n = m_abyReg[NOISE_PERIOD];
  // A noise period of 0 counts as 32 steps, not as none.
  return (n ? n : kZeroNoisePeriodSteps) * m_nStep;
}

int C8913::EnvelopePeriod() const {
  const int n = m_abyReg[ENV_FINE] + 256 * m_abyReg[ENV_COARSE];
  return n ? n * m_nStep : m_nStep / 2;
}

// Rebuilds every value that depends on the clock from the current registers, restarts each counter
// at 1 and drops any buffered samples. The next block is then measured from this cycle.
void C8913::ResetTiming() {
  m_nStep = StepFor(m_nClock);
  m_nCycleStep = StepFor(static_cast<UINT>(g_nCpuClock));
  for (int ch = 0; ch < CHANNELS; ++ch) {
    m_anPeriod[ch] = TonePeriod(ch);
    m_anCount[ch] = 1;
  }
  m_nPeriodN = NoisePeriod();
  m_nPeriodE = EnvelopePeriod();
  m_nCountN = m_nCountE = 1;
  m_nGenerated = m_nConsumed = 0;
  m_nStampCycle = Now();
}

void C8913::SetClock(int nHz) {
  // A clock outside MIN_CLOCK..MAX_CLOCK is ignored, and so is the current clock, which would only
  // lose the buffered samples.
  if (nHz < static_cast<int>(MIN_CLOCK) || nHz > static_cast<int>(MAX_CLOCK)) return;
  if (static_cast<UINT>(nHz) == m_nClock) return;
  m_nClock = static_cast<UINT>(nHz);
  ResetTiming();
}

void C8913::SetControl(BYTE byLines) { m_byBusControl = byLines & BUS_LATCH; }

void C8913::WriteData(BYTE byValue) {
  m_byDataBus = byValue;
  // With the latch lines, the value selects a register; with the write lines, it goes to the
  // register last latched. Any other line state only updates the data bus.
  if (m_byBusControl == BUS_LATCH)
    m_byLatchedReg = byValue;
  else if (m_byBusControl == BUS_WRITE)
    WriteRegister(m_byLatchedReg, byValue);
}

void C8913::Retime(int& count, int newPeriod, int oldPeriod) {
  // Keeps the time already spent in the current period. Example: 300 units left of an old period
  // of 1000, with a new period of 400, gives -300. That is clamped to 1, so the counter runs out
  // on the next unit.
  count += newPeriod - oldPeriod;
  if (count <= 0) count = 1;
}

void C8913::SetEnvelopeVolume(WORD nVol) {
  m_nVolE = nVol;
  for (int ch = 0; ch < CHANNELS; ++ch)
    if (m_abEnvelopeOn[ch]) m_anVol[ch] = nVol;
}

void C8913::WriteRegister(BYTE byReg, BYTE byValue) {
  if (byReg >= NUM_REGISTERS) return;
  // A shape write restarts the envelope even when the value is unchanged, so it must flush first
  // as well; any other write that changes nothing skips the catch-up.
  if (byReg == ENV_SHAPE || byValue != m_abyReg[byReg]) {
    // Catch up to this cycle's sample of the block, measured on the CPU clock.
    const UINT pos = ((Now() - m_nStampCycle) * static_cast<UINT>(m_nCycleStep)) >> 18;
    Generate(static_cast<int>(std::min<UINT>(pos, BUFFER_SAMPLES)));
  }
  m_abyReg[byReg] = byValue;
  switch (byReg) {
    case TONE_A_FINE:
    case TONE_A_COARSE:
    case TONE_B_FINE:
    case TONE_B_COARSE:
    case TONE_C_FINE:
    case TONE_C_COARSE: {
      const int ch = byReg / 2;
      m_abyReg[2 * ch + 1] &= TONE_COARSE_MASK;
      const int period = TonePeriod(ch);
      Retime(m_anCount[ch], period, m_anPeriod[ch]);
      m_anPeriod[ch] = period;
      break;
    }
    case NOISE_PERIOD: {
      m_abyReg[NOISE_PERIOD] &= NOISE_PERIOD_MASK;
      const int period = NoisePeriod();
      Retime(m_nCountN, period, m_nPeriodN);
      m_nPeriodN = period;
      break;
    }
    case AMPLITUDE_A:
    case AMPLITUDE_B:
    case AMPLITUDE_C: {
      const int ch = byReg - AMPLITUDE_A;
      const BYTE amp = m_abyReg[byReg] &= AMPLITUDE_MASK;
      m_abEnvelopeOn[ch] = (amp & AMPLITUDE_ENVELOPE) != 0;
      const int level = amp & 0x0F;
      // With the envelope bit set, the channel follows m_nVolE. Otherwise level n uses entry 2n+1
      // of m_anAmp (level 15 gives 31), and level 0 uses entry 0.
      m_anVol[ch] = m_abEnvelopeOn[ch] ? m_nVolE : m_anAmp[level ? 2 * level + 1 : 0];
      break;
    }
    case ENV_FINE:
    case ENV_COARSE: {
      const int period = EnvelopePeriod();
      Retime(m_nCountE, period, m_nPeriodE);
      m_nPeriodE = period;
      break;
    }
    case ENV_SHAPE: {
      const BYTE shape = m_abyReg[ENV_SHAPE] &= SHAPE_MASK;
      m_byAttack = (shape & SHAPE_ATTACK) ? ATTACK_UP : 0;
      // Without the continue bit, the envelope runs once and then holds. Setting alternate equal
      // to attack makes an upward ramp flip to attack 0 at the end, so both directions stop on
      // m_anAmp[0].
      if (!(shape & SHAPE_CONTINUE)) {
        m_bHold = 1;
        m_bAlternate = m_byAttack;
      } else {
        m_bHold = shape & SHAPE_HOLD;
        m_bAlternate = (shape & SHAPE_ALTERNATE) >> 1;
      }
      // The restart begins with a full period at the top position, not holding, and sets the
      // volume for that position at once.
      m_nCountE = m_nPeriodE;
      m_nEnvStep = AMP_STEPS - 1;
      m_bHolding = 0;
      SetEnvelopeVolume(m_anAmp[(AMP_STEPS - 1) ^ m_byAttack]);
      break;
    }
    default:  // ENABLE, PORT_A, PORT_B: stored only
      break;
  }
}

// Parts that stay silent for this call skip their counters past it: a counter raised by
// span cannot expire before the call ends.
void C8913::SkipSilentParts(int span) {
  const BYTE enable = m_abyReg[ENABLE];
  for (int ch = 0; ch < CHANNELS; ++ch) {
    // A set enable bit turns the tone off; its flip-flop is then held at 1, so the channel follows
    // only the noise.
    const bool toneOff = enable & (1 << ch);
    if (toneOff) m_abToneOut[ch] = 1;
    // A channel that cannot sound still needs its counter moved forward; otherwise Generate's
    // inner loop would toggle it once per period across the whole span.
    if ((toneOff || m_abyReg[AMPLITUDE_A + ch] == 0) && m_anCount[ch] <= span) m_anCount[ch] += span;
  }
  // The noise counter is skipped only when every bit of ENABLE_NOISE_OFF is set.
  if ((enable & ENABLE_NOISE_OFF) == ENABLE_NOISE_OFF && m_nCountN <= span) m_nCountN += span;
}

// One sample's worth of envelope: steps down the position, then wraps, alternates or holds.
void C8913::StepEnvelope() {
  if (m_bHolding) return;
  m_nCountE -= kSampleTime;
  if (m_nCountE > 0) return;
  // A period shorter than a sample steps several positions at once, and the counter ends in the
  // range 1..period.
  do {
    m_nCountE += m_nPeriodE;
    --m_nEnvStep;
  } while (m_nCountE <= 0);
  // Going below position 0 ends the cycle. A holding envelope may flip its attack and then freezes
  // at position 0; otherwise the position wraps by masking with AMP_STEPS - 1.
  if (m_nEnvStep < 0) {
    if (m_bHold) {
      if (m_bAlternate) m_byAttack ^= ATTACK_UP;
      m_bHolding = 1;
      m_nEnvStep = 0;
    } else {
      if (m_bAlternate && (m_nEnvStep & 0x20)) m_byAttack ^= ATTACK_UP;
      m_nEnvStep = static_cast<signed char>(m_nEnvStep & (AMP_STEPS - 1));
    }
  }
  SetEnvelopeVolume(m_anAmp[m_nEnvStep ^ m_byAttack]);
}

void C8913::Generate(int upTo) {
  // The samples that Render handed out are dropped by moving the rest to the start of each
  // channel's block.
  if (m_nConsumed > 0) {
    const int keep = m_nGenerated - m_nConsumed;
    for (WORD* buf : m_apChannels) std::memmove(buf, buf + m_nConsumed, keep * sizeof(WORD));
    m_nGenerated = keep;
    m_nConsumed = 0;
  }
  if (m_nGenerated >= upTo) return;
  const int k = upTo - m_nGenerated;
  int at = m_nGenerated;
  m_nGenerated = upTo;
  SkipSilentParts(k * kSampleTime);

  // From bit 0x08 up, f has one bit per channel, set when noise is off for that channel or the
  // noise output is high. It is recomputed only when the noise flips.
  int f = m_abyReg[ENABLE] | m_byNoiseOut;
  for (int s = 0; s < k; ++s, ++at) {
    int acc[CHANNELS] = {};
    for (int left = kSampleTime; left > 0;) {
      // Each chunk ends where the noise counter runs out, so the noise stays constant within a
      // chunk.
      const int chunk = std::min(m_nCountN, left);
      for (int ch = 0; ch < CHANNELS; ++ch) {
        // The flip-flop toggles each time the counter runs out within the chunk; the
        // channel sounds while it is 1 and noise is off for it or high.
        const bool audible = f & (0x08 << ch);
        BYTE out = m_abToneOut[ch];
        int count = m_anCount[ch];
        int rem = chunk;
        while (count <= rem) {
          if (out && audible) acc[ch] += count;
          rem -= count;
          out ^= 1;
          count = m_anPeriod[ch];
        }
        if (out && audible) acc[ch] += rem;
        m_anCount[ch] = count - rem;
        m_abToneOut[ch] = out;
      }
      m_nCountN -= chunk;
      if (m_nCountN <= 0) {
        // The output flips when the two lowest bits differ; then RNG_TAPS is XORed in if bit 0 is
        // set, and the register shifts right.
        if ((m_nRng ^ (m_nRng >> 1)) & 1) {
          m_byNoiseOut ^= 0xFF;
          f = m_abyReg[ENABLE] | m_byNoiseOut;
        }
        if (m_nRng & 1) m_nRng ^= RNG_TAPS;
        m_nRng >>= 1;
        m_nCountN += m_nPeriodN;
      }
      left -= chunk;
    }
    StepEnvelope();
    for (int ch = 0; ch < CHANNELS; ++ch)
      m_apChannels[ch][at] = static_cast<WORD>(acc[ch] * m_anVol[ch] / kSampleTime);
  }
}

void C8913::Render(int nSamples) {
  // The samples stay at the start of each block until the next Generate drops them. The stamp
  // moves to now, so later write positions are counted from here.
  nSamples = std::clamp(nSamples, 0, static_cast<int>(BUFFER_SAMPLES));
  Generate(nSamples);
  m_nConsumed = nSamples;
  m_nStampCycle = Now();
}

void C8913::Serialize(CArchive& ar) {
  CPSG::Serialize(ar);
  if (ar.IsStoring()) {
    // This field order is the file format, and the load reads the same order. Counters and periods
    // are not stored.
    ar << m_nClock << m_bHolding << m_byBusControl << m_byLatchedReg << m_byDataBus;
    ar.Write(m_abyReg, sizeof(m_abyReg));
    ar << m_byReserved;
    for (BYTE b : m_abToneOut) ar << b;
    ar << m_byNoiseOut;
    for (BYTE b : m_abEnvelopeOn) ar << b;
    for (WORD w : m_anVol) ar << w;
    ar << m_nVolE << m_nRng;
    ar << static_cast<BYTE>(m_nEnvStep) << m_bHold << m_bAlternate << m_byAttack;
    return;
  }
  UINT nClock;
  ar >> nClock;
  // The periods derive from the clock: one a real card cannot have is a damaged file.
  if (nClock < MIN_CLOCK || nClock > MAX_CLOCK) throw CArchiveException(CArchiveException::badIndex);
  m_nClock = nClock;
  ar >> m_bHolding >> m_byBusControl >> m_byLatchedReg >> m_byDataBus;
  // Each loaded value is masked to the bits a write would leave, so the generator only ever sees
  // values it could have produced itself.
  m_byBusControl &= BUS_LATCH;
  ar.Read(m_abyReg, sizeof(m_abyReg));
  // Registers hold only the bits a write keeps.
  for (int ch = 0; ch < CHANNELS; ++ch) {
    m_abyReg[2 * ch + 1] &= TONE_COARSE_MASK;
    m_abyReg[AMPLITUDE_A + ch] &= AMPLITUDE_MASK;
  }
  m_abyReg[NOISE_PERIOD] &= NOISE_PERIOD_MASK;
  m_abyReg[ENV_SHAPE] &= SHAPE_MASK;
  ar >> m_byReserved;
  for (BYTE& b : m_abToneOut) {
    ar >> b;
    b &= 1;
  }
  ar >> m_byNoiseOut;
  // The noise output is normalised to 0 or 0xFF because Generate flips it with an XOR of 0xFF.
  m_byNoiseOut = m_byNoiseOut ? 0xFF : 0;
  for (BYTE& b : m_abEnvelopeOn) ar >> b;
  // Amplitudes and the envelope's table indexes stay in range, so samples stay 0..32767.
  for (WORD& w : m_anVol) {
    ar >> w;
    w = std::min<WORD>(w, MAX_SAMPLE);
  }
  ar >> m_nVolE >> m_nRng;
  m_nVolE = std::min<WORD>(m_nVolE, MAX_SAMPLE);
  m_nRng &= RNG_MASK;
  BYTE byEnvStep;
  ar >> byEnvStep >> m_bHold >> m_bAlternate >> m_byAttack;
  m_nEnvStep = static_cast<signed char>(byEnvStep & (AMP_STEPS - 1));
  m_byAttack = m_byAttack ? ATTACK_UP : 0;
  // With no stored counters, the periods come from the loaded registers and every counter restarts
  // at 1.
  ResetTiming();
}
