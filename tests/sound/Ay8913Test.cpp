#include <gtest/gtest.h>

#include <vector>

#include "base/Timing.h"
#include "platform/Archive.h"
#include "sound/Ay8913.h"
#include "support/ArchiveBytes.h"

namespace {

struct NtscTiming {
  NtscTiming() { SetTimingGlobals(FALSE); }
};

class Ay8913Test : public ::testing::Test {
 protected:
  // Writes through the chip's bus, as a card does: latch the number, then write the value.
  static void BusWrite(C8913& psg, BYTE reg, BYTE value) {
    psg.SetControl(C8913::BUS_LATCH);
    psg.WriteData(reg);
    psg.SetControl(C8913::BUS_WRITE);
    psg.WriteData(value);
    psg.SetControl(C8913::BUS_INACTIVE);
  }
  std::vector<WORD> Channel(int ch, int n) const {
    const WORD* p = psg.Samples(ch);
    return std::vector<WORD>(p, p + n);
  }

  NtscTiming m_timing;
  UINT cycles = 0;
  C8913 psg{&cycles};
};

TEST_F(Ay8913Test, StepFollowsTheChipClock) {
  struct Case {
    int clock;
    int step;
  };
  for (const Case& c :
       {Case{1020484, 11328}, Case{1015657, 11382}, Case{2040968, 5664}, Case{2031314, 5691}}) {
    psg.SetClock(c.clock);
    EXPECT_EQ(psg.m_nStep, c.step) << c.clock;
    EXPECT_EQ(psg.m_nClock, static_cast<UINT>(c.clock));
  }
  psg.SetClock(0);  // not a clock: ignored
  EXPECT_EQ(psg.m_nClock, 2031314u);
}

TEST_F(Ay8913Test, ResetState) {
  BusWrite(psg, C8913::TONE_A_FINE, 0x55);
  BusWrite(psg, C8913::AMPLITUDE_A, 0x0F);
  psg.Render(100);
  psg.Reset();
  for (int r = 0; r < 16; ++r) EXPECT_EQ(psg.GetRegister(r), r == C8913::ENABLE ? 0x38 : 0) << r;
  EXPECT_EQ(psg.m_byReserved, 0xFF);
  EXPECT_EQ(psg.m_nPeriodN, 20 * psg.m_nStep);
  EXPECT_EQ(psg.m_nPeriodE, psg.m_nStep / 2);
  EXPECT_EQ(psg.m_anPeriod[0], psg.m_nStep);
  EXPECT_EQ(psg.m_nRng, 1);
  EXPECT_EQ(psg.m_anVol[0], 32767);  // the amplitude is left as it was ...
  psg.Render(1000);
  for (int ch = 0; ch < 3; ++ch)  // ... but every channel is silent
    EXPECT_EQ(Channel(ch, 1000), std::vector<WORD>(1000, 0)) << ch;
  EXPECT_EQ(psg.m_nPeriodN, 20 * psg.m_nStep);  // still, until R6 or ResetTiming
}

TEST_F(Ay8913Test, RegistersKeepTheirRealWidths) {
  struct Case {
    BYTE reg;
    BYTE stored;
  };
  const Case cases[] = {{0, 0xFF},  {1, 0x0F},  {3, 0x0F},  {5, 0x0F},  {6, 0x1F},  {7, 0xFF}, {8, 0x1F},
                        {10, 0x1F}, {11, 0xFF}, {12, 0xFF}, {13, 0x0F}, {14, 0xFF}, {15, 0xFF}};
  for (const Case& c : cases) {
    BusWrite(psg, c.reg, 0xFF);
    EXPECT_EQ(psg.GetRegister(c.reg), c.stored) << int(c.reg);
  }
  EXPECT_EQ(psg.m_anPeriod[0], 0xFFF * psg.m_nStep);
  EXPECT_TRUE(psg.m_abEnvelopeOn[0]);  // R8 = $1F follows the envelope
  EXPECT_EQ(psg.m_anVol[0], psg.m_nVolE);
}

TEST_F(Ay8913Test, FixedLevels) {
  struct Case {
    BYTE level;
    WORD amp;
  };
  for (const Case& c : {Case{15, 32767}, Case{1, 685}, Case{0, 0}, Case{8, 4736}}) {
    BusWrite(psg, C8913::AMPLITUDE_B, c.level);
    EXPECT_EQ(psg.m_anVol[1], c.amp) << int(c.level);
    EXPECT_FALSE(psg.m_abEnvelopeOn[1]);
  }
}

TEST_F(Ay8913Test, BusControlLatchesAndWrites) {
  psg.SetControl(0xFF);  // only BDIR and BC1 count
  EXPECT_EQ(psg.m_byBusControl, C8913::BUS_LATCH);
  psg.WriteData(C8913::ENABLE);
  EXPECT_EQ(psg.m_byLatchedReg, C8913::ENABLE);
  for (BYTE idle : {C8913::BUS_INACTIVE, C8913::BUS_READ}) {
    psg.SetControl(idle);
    psg.WriteData(0x3F);
    EXPECT_EQ(psg.GetRegister(C8913::ENABLE), 0x38);
    EXPECT_EQ(psg.m_byDataBus, 0x3F);
  }
  psg.SetControl(C8913::BUS_WRITE);
  psg.WriteData(0x3F);
  EXPECT_EQ(psg.GetRegister(C8913::ENABLE), 0x3F);

  // Register number $10 selects nothing: data writes change no register.
  std::vector<BYTE> before;
  for (int r = 0; r < 16; ++r) before.push_back(psg.GetRegister(r));
  psg.SetControl(C8913::BUS_LATCH);
  psg.WriteData(0x10);
  psg.SetControl(C8913::BUS_WRITE);
  for (BYTE v : {0x00, 0x5A, 0xFF}) psg.WriteData(v);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(psg.GetRegister(r), before[r]) << r;
}

TEST_F(Ay8913Test, ToneEdgesLandAtTheirExactShareOfASample) {
  BusWrite(psg, C8913::TONE_A_FINE, 0x00);
  BusWrite(psg, C8913::TONE_A_COARSE, 0x01);  // period 256: half a cycle is 88.5 samples
  BusWrite(psg, C8913::ENABLE, 0x3E);         // tone A only
  BusWrite(psg, C8913::AMPLITUDE_A, 15);
  psg.ResetTiming();
  psg.Render(200);
  const std::vector<WORD> a = Channel(0, 200);
  EXPECT_EQ(a[0], 32766);  // rises one unit into the first sample
  for (int i = 1; i < 88; ++i) ASSERT_EQ(a[i], 32767) << i;
  EXPECT_EQ(a[88], 16384);  // falls 16385 units into sample 88
  EXPECT_EQ(a[89], 0);
  EXPECT_EQ(Channel(1, 200), std::vector<WORD>(200, 0));  // B and C: tone off, level 0
}

TEST_F(Ay8913Test, ToneFrequencyFollowsPeriodAndClock) {
  struct Case {
    int clock;
    WORD period;
    int hz;  // clock / (16 x period)
  };
  const Case cases[] = {{1020484, 256, 249}, {2040968, 256, 498}, {1020484, 100, 637}, {1015657, 1000, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    C8913 chip(&cycles);
    chip.SetClock(c.clock);
    BusWrite(chip, C8913::TONE_C_FINE, LOBYTE(c.period));
    BusWrite(chip, C8913::TONE_C_COARSE, HIBYTE(c.period));
    BusWrite(chip, C8913::ENABLE, 0x3B);
    BusWrite(chip, C8913::AMPLITUDE_C, 15);
    chip.Render(44100);
    int rises = 0;
    for (int i = 1; i < 44100; ++i) rises += chip.Samples(2)[i - 1] < 16384 && chip.Samples(2)[i] >= 16384;
    EXPECT_NEAR(rises, c.hz, 1);
  }
}

TEST_F(Ay8913Test, ZeroPeriodsActAsTheShortestOnes) {
  C8913 zero(&cycles), one(&cycles);
  for (C8913* p : {&zero, &one}) {
    BusWrite(*p, C8913::ENABLE, 0x3E);
    BusWrite(*p, C8913::AMPLITUDE_A, 15);
  }
  BusWrite(one, C8913::TONE_A_FINE, 1);
  zero.Render(500);
  one.Render(500);
  EXPECT_EQ(std::vector<WORD>(zero.Samples(0), zero.Samples(0) + 500),
            std::vector<WORD>(one.Samples(0), one.Samples(0) + 500));
  BusWrite(zero, C8913::ENV_FINE, 0);
  BusWrite(zero, C8913::ENV_COARSE, 0);
  EXPECT_EQ(zero.m_nPeriodE, zero.m_nStep / 2);
  BusWrite(zero, C8913::NOISE_PERIOD, 0);
  EXPECT_EQ(zero.m_nPeriodN, 32 * zero.m_nStep);
}

TEST_F(Ay8913Test, ToneOffAndNoiseOffIsADcLevel) {
  BusWrite(psg, C8913::ENABLE, 0x3F);
  BusWrite(psg, C8913::AMPLITUDE_B, 12);
  psg.Render(300);
  EXPECT_EQ(Channel(1, 300), std::vector<WORD>(300, psg.m_anAmp[25]));
}

TEST_F(Ay8913Test, NoiseFollowsTheShiftRegister) {
  BusWrite(psg, C8913::NOISE_PERIOD, 31);
  BusWrite(psg, C8913::ENABLE, 0x37);  // noise on A only, all tones off
  BusWrite(psg, C8913::AMPLITUDE_A, 15);
  psg.ResetTiming();
  const int n = 3000;
  psg.Render(n);

  // The noise output inverts when bits 0 and 1 of the 17-bit register differ; the
  // register shifts right, taking taps $28000 when bit 0 is set. Shifts come at time 1
  // and every period after (time in 1/32768 sample).
  const LONGLONG period = 31LL * psg.m_nStep;
  int rng = 1, out = 0, toggles = 0;
  LONGLONG next = 1;
  for (int i = 0; i < n; ++i) {
    const LONGLONG end = (i + 1) * 32768LL;
    LONGLONG cur = i * 32768LL, high = 0;
    while (next <= end) {
      if (out) high += next - cur;
      cur = next;
      if ((rng ^ (rng >> 1)) & 1) {
        out ^= 1;
        ++toggles;
      }
      if (rng & 1) rng ^= 0x28000;
      rng >>= 1;
      next += period;
    }
    if (out) high += end - cur;
    ASSERT_EQ(psg.Samples(0)[i], high * 32767 / 32768) << i;
  }
  EXPECT_GT(toggles, 50);
}

TEST_F(Ay8913Test, EnvelopeShapes) {
  std::vector<int> down, up;
  for (int k = 31; k >= 0; --k) down.push_back(k);
  for (int k = 0; k <= 31; ++k) up.push_back(k);
  auto cat = [](std::vector<std::vector<int>> parts) {
    std::vector<int> v;
    for (auto& p : parts)
      for (int k : p)
        if (v.empty() || v.back() != k) v.push_back(k);
    return v;
  };
  const auto fallHold0 = cat({down});
  const auto riseHold0 = cat({up, {0}});
  auto repeat = [&](std::vector<std::vector<int>> cycle) {
    std::vector<std::vector<int>> parts;
    for (int i = 0; i < 10; ++i) parts.insert(parts.end(), cycle.begin(), cycle.end());
    return cat(parts);
  };
  const auto saw = repeat({down});
  const auto triDown = repeat({down, up});
  const auto fallHold31 = cat({down, {31}});
  const auto sawUp = repeat({up});
  const auto riseHold31 = cat({up});
  const auto triUp = repeat({up, down});
  const std::vector<int>* shapes[16] = {
      &fallHold0, &fallHold0, &fallHold0, &fallHold0,  &riseHold0, &riseHold0,  &riseHold0, &riseHold0,
      &saw,       &fallHold0, &triDown,   &fallHold31, &sawUp,     &riseHold31, &triUp,     &riseHold0};
  for (int shape = 0; shape < 16; ++shape) {
    SCOPED_TRACE(shape);
    C8913 chip(&cycles);
    BusWrite(chip, C8913::ENABLE, 0x3F);  // A is a DC level at the envelope's amplitude
    BusWrite(chip, C8913::AMPLITUDE_A, 0x10);
    BusWrite(chip, C8913::ENV_FINE, 3);  // a step every 1.04 samples
    BusWrite(chip, C8913::ENV_SHAPE, static_cast<BYTE>(shape));
    chip.Render(260);
    std::vector<int> course;
    for (int i = 0; i < 260; ++i) {
      int k = 0;
      while (k < 32 && chip.m_anAmp[k] != chip.Samples(0)[i]) ++k;
      ASSERT_LT(k, 32);
      if (course.empty() || course.back() != k) course.push_back(k);
    }
    const std::vector<int>& expected = *shapes[shape];
    if (expected.size() <= 64) {
      EXPECT_EQ(course, expected);  // a holding shape
    } else {
      ASSERT_GE(course.size(), 200u);
      EXPECT_EQ(course, std::vector<int>(expected.begin(), expected.begin() + course.size()));
    }
  }
}

TEST_F(Ay8913Test, ShapeWriteAlwaysRestartsTheEnvelope) {
  BusWrite(psg, C8913::AMPLITUDE_A, 0x10);
  BusWrite(psg, C8913::ENV_FINE, 3);
  BusWrite(psg, C8913::ENV_SHAPE, 8);
  psg.Render(20);
  EXPECT_LT(psg.m_nEnvStep, 31);
  cycles += 100;
  BusWrite(psg, C8913::ENV_SHAPE, 8);  // same value: restarts, and catches up first
  EXPECT_EQ(psg.m_nEnvStep, 31);
  EXPECT_EQ(psg.m_anVol[0], 32767);
  EXPECT_EQ(psg.m_nConsumed, 0);
}

// Register writes between blocks land at the sample of their cycle.
class Ay8913CatchUpTest : public Ay8913Test {
 protected:
  void SetUp() override {
    cycles = 1000;
    psg.Render(735);  // a block ends at cycle 1000
  }
  // Samples in 10000 cycles at the CPU clock: 10000 x 11328 >> 18.
  static constexpr int kAt10000 = 432;
};

TEST_F(Ay8913CatchUpTest, AWriteCatchesUpToItsCycle) {
  cycles = 11000;
  BusWrite(psg, C8913::TONE_A_FINE, 0x10);
  EXPECT_EQ(psg.m_nGenerated, kAt10000);
  EXPECT_EQ(psg.m_nConsumed, 0);
}

TEST_F(Ay8913CatchUpTest, AnUnchangedValueCausesNoCatchUp) {
  cycles = 11000;
  BusWrite(psg, C8913::TONE_A_FINE, 0x00);
  EXPECT_EQ(psg.m_nGenerated, 735);
  EXPECT_EQ(psg.m_nConsumed, 735);
}

TEST_F(Ay8913CatchUpTest, LaterWritesInABlockAreMeasuredFromItsStart) {
  cycles = 11000;
  BusWrite(psg, C8913::TONE_A_FINE, 0x10);
  cycles = 21000;
  BusWrite(psg, C8913::TONE_A_FINE, 0x20);
  EXPECT_EQ(psg.m_nGenerated, (20000 * 11328) >> 18);
  cycles = 16000;  // earlier than what is already made: nothing more
  BusWrite(psg, C8913::TONE_A_FINE, 0x30);
  EXPECT_EQ(psg.m_nGenerated, (20000 * 11328) >> 18);
}

TEST_F(Ay8913CatchUpTest, DoubleClockPlacesWritesOnTheCpuClock) {
  psg.SetClock(2 * g_nCpuClock);
  psg.Render(735);
  cycles = 11000;
  BusWrite(psg, C8913::TONE_A_FINE, 0x10);
  EXPECT_EQ(psg.m_nGenerated, kAt10000);
}

TEST_F(Ay8913CatchUpTest, SurplusPastTheBlockStaysForTheNext) {
  BusWrite(psg, C8913::ENABLE, 0x3E);
  BusWrite(psg, C8913::AMPLITUDE_A, 15);
  BusWrite(psg, C8913::TONE_A_COARSE, 0x01);
  cycles = 11000;
  BusWrite(psg, C8913::TONE_A_FINE, 0x10);  // 432 samples made
  std::vector<WORD> made = Channel(0, kAt10000);
  psg.Render(300);  // takes 300 of them
  EXPECT_EQ(psg.m_nGenerated, kAt10000);
  cycles = 11001;
  BusWrite(psg, C8913::AMPLITUDE_A, 14);  // drops the 300 taken, keeps the rest at the front
  EXPECT_EQ(psg.m_nGenerated, kAt10000 - 300);
  EXPECT_EQ(Channel(0, kAt10000 - 300), std::vector<WORD>(made.begin() + 300, made.end()));
}

TEST_F(Ay8913CatchUpTest, PositionsAreLimitedToTheBuffer) {
  cycles += 3000000;  // three seconds without a block
  BusWrite(psg, C8913::TONE_A_FINE, 0x10);
  EXPECT_LE(psg.m_nGenerated, C8913::BUFFER_SAMPLES);
  psg.Render(100000);
  EXPECT_EQ(psg.m_nConsumed, C8913::BUFFER_SAMPLES);
}

TEST_F(Ay8913Test, SerializeRoundTrip) {
  psg.m_bMute = TRUE;
  psg.SetVolume(20);
  psg.SetClock(2 * g_nCpuClock);
  BusWrite(psg, C8913::TONE_A_FINE, 0x40);
  BusWrite(psg, C8913::TONE_B_COARSE, 0x02);
  BusWrite(psg, C8913::NOISE_PERIOD, 7);
  BusWrite(psg, C8913::ENABLE, 0x30);
  BusWrite(psg, C8913::AMPLITUDE_A, 0x10);
  BusWrite(psg, C8913::AMPLITUDE_B, 9);
  BusWrite(psg, C8913::AMPLITUDE_C, 4);
  BusWrite(psg, C8913::ENV_FINE, 40);
  BusWrite(psg, C8913::ENV_SHAPE, 14);
  psg.SetControl(C8913::BUS_LATCH);
  psg.WriteData(0x0E);
  psg.Render(1234);
  psg.ResetTiming();  // the timing a load restarts from

  const std::vector<BYTE> bytes = Save(psg);
  ASSERT_EQ(bytes.size(), 59u);
  C8913 copy(&cycles);
  Load(copy, bytes);
  EXPECT_EQ(Save(copy), bytes);
  EXPECT_EQ(copy.m_nStep, psg.m_nStep);
  EXPECT_EQ(copy.m_nVolume, 20);
  psg.Render(3000);
  copy.Render(3000);
  for (int ch = 0; ch < 3; ++ch)
    EXPECT_EQ(std::vector<WORD>(copy.Samples(ch), copy.Samples(ch) + 3000), Channel(ch, 3000)) << ch;
  EXPECT_EQ(Save(copy), Save(psg));
}

TEST_F(Ay8913Test, DamagedStateNeverIndexesOutsideTheTables) {
  std::vector<BYTE> bytes = Save(psg);
  bytes[4] = 77;     // volume
  bytes[55] = 0xF3;  // envelope position
  bytes[58] = 0x55;  // attack
  C8913 copy(&cycles);
  Load(copy, bytes);
  EXPECT_EQ(copy.m_nVolume, 31);
  EXPECT_GE(copy.m_nEnvStep, 0);
  EXPECT_LE(copy.m_nEnvStep, 31);
  EXPECT_EQ(copy.m_byAttack, C8913::ATTACK_UP);

  std::vector<BYTE> noClock = Save(psg);
  noClock[8] = noClock[9] = noClock[10] = noClock[11] = 0;
  C8913 other(&cycles);
  EXPECT_THROW(Load(other, noClock), CArchiveException);
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_THROW(Load(other, cut), CArchiveException);
}

}  // namespace
