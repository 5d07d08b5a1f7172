#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SoundRig.h"
#include "base/Timing.h"
#include "sound/Speaker.h"

namespace {

class SpeakerTest : public ::testing::Test {
 protected:
  SpeakerTest() {
    SetTimingGlobals(FALSE);
    speaker.SetCycleCounter(&cycles);
    speaker.ResetTiming();
  }
  std::vector<WORD> Block(int n) const { return std::vector<WORD>(speaker.Samples(), speaker.Samples() + n); }

  UINT cycles = 0;
  CSpeaker speaker;
};

TEST_F(SpeakerTest, StepFromTheCpuClock) {
  EXPECT_EQ(speaker.m_nStep, 1416);
  SetTimingGlobals(TRUE);
  speaker.ResetTiming();
  EXPECT_EQ(speaker.m_nStep, 1423);
  SetTimingGlobals(FALSE);
  EXPECT_EQ(speaker.m_nVolume, 28);
  EXPECT_EQ(speaker.m_nChannels, 1);
}

TEST_F(SpeakerTest, QuietBlockIsZeroAndAHighLevelDecaysAsARamp) {
  speaker.Render(100);
  EXPECT_EQ(Block(100), std::vector<WORD>(100, 0));

  speaker.Toggle();  // high from the block's first cycle
  speaker.Render(100);
  EXPECT_EQ(Block(100), std::vector<WORD>(100, 32767));
  EXPECT_TRUE(speaker.GetLevel());

  speaker.Render(100);  // no edge while high: 32767 down to 0
  const std::vector<WORD> ramp = Block(100);
  EXPECT_EQ(ramp[0], 32767);
  EXPECT_EQ(ramp[50], 32767 - 50 * 32767 / 99);
  EXPECT_EQ(ramp[99], 0);
  EXPECT_FALSE(speaker.GetLevel());
  speaker.Toggle();  // so the next edge raises it
  EXPECT_TRUE(speaker.GetLevel());
}

TEST_F(SpeakerTest, EdgesTakeTheirShareOfASample) {
  speaker.m_nStep = 1;  // one cycle is 1/32768 sample
  cycles = 3 * 32768;   // on the boundary of sample 3: the whole sample is high
  speaker.Toggle();
  cycles = 4 * 32768;  // and sample 4 wholly low again
  speaker.Toggle();
  cycles = 5 * 32768 + 2768;  // rising 30000 units before the end of sample 5
  speaker.Toggle();
  cycles = 5 * 32768 + 22768;  // falling 10000 units before it: 29999 - 9999
  speaker.Toggle();
  speaker.Render(8);
  EXPECT_EQ(Block(8), (std::vector<WORD>{0, 0, 0, 32767, 0, 20000, 0, 0}));
}

TEST_F(SpeakerTest, EdgesBeyondTheBufferLandOnItsLastSample) {
  speaker.m_nStep = 32768;  // one cycle is one sample
  cycles = 88190;
  speaker.Toggle();  // high from sample 88190
  cycles = 88250;
  speaker.Toggle();  // falls at 88199 with no fraction: the sample keeps the high level
  cycles = 90000;
  speaker.Toggle();
  EXPECT_EQ(speaker.m_nLastSample, 88199);
  EXPECT_TRUE(speaker.GetLevel());
  speaker.Render(88200);
  EXPECT_EQ(speaker.Samples()[88189], 0);
  EXPECT_EQ(speaker.Samples()[88190], 32767);
  EXPECT_EQ(speaker.Samples()[88199], 32767);
}

// A block shorter than the time since the last one takes that time squeezed in: no edge
// falls off its end (two of them there would cancel, and a click would be lost).
TEST_F(SpeakerTest, EdgesPastTheRequestedBlockAreSqueezedIn) {
  speaker.m_nStep = 32768;  // one cycle is one sample
  cycles = 50;
  speaker.Toggle();    // sample 50 wholly high
  speaker.Render(20);  // 51 samples into 20: the last averages samples 48 to 50
  std::vector<WORD> expected(20, 0);
  expected[19] = 32767 / 3;
  EXPECT_EQ(Block(20), expected);
  EXPECT_EQ(speaker.m_nLastSample, -1);
  EXPECT_EQ(speaker.m_nBlockStartCycle, 50u);
  speaker.Render(20);  // high with no edge: the ramp
  EXPECT_EQ(speaker.Samples()[0], 32767);
  EXPECT_EQ(speaker.Samples()[19], 0);

  // A click wholly past the end of a block (up at sample 30, down at 40 of 50 elapsed) is
  // heard in it, at half the time scale.
  cycles = 80;
  speaker.Toggle();
  cycles = 90;
  speaker.Toggle();
  cycles = 100;
  speaker.Render(25);
  expected.assign(25, 0);
  std::fill(expected.begin() + 15, expected.begin() + 20, 32767);
  EXPECT_EQ(Block(25), expected);
}

TEST_F(SpeakerTest, ResetTimingRestartsTheBlockLow) {
  speaker.Toggle();
  cycles = 777;
  speaker.ResetTiming();
  EXPECT_FALSE(speaker.GetLevel());
  EXPECT_EQ(speaker.m_nBlockStartCycle, 777u);
  EXPECT_EQ(speaker.m_nLastSample, -1);
}

// A square wave toggled every 510 cycles (1000.5 Hz) comes out of the host ring.
class SpeakerSoundTest : public ::testing::Test {
 protected:
  SpeakerSoundTest() {
    speaker.SetCycleCounter(&rig.cycles);
    speaker.ResetTiming();
    rig.mixer.AddSource(&speaker, PAN_CENTER);
  }
  ~SpeakerSoundTest() override { rig.mixer.RemoveSource(&speaker); }
  void PlaySquareWave(UINT nCycles) {
    UINT next = rig.cycles;
    rig.Run(
        nCycles,
        [&] {
          if (static_cast<int>(rig.cycles - next) < 0) return;
          speaker.Toggle();
          next += 510;
        },
        2);
  }

  SoundRig rig;
  CSpeaker speaker;
};

TEST_F(SpeakerSoundTest, SquareWaveOfTheRightFrequencyAndLevel) {
  ASSERT_TRUE(rig.created);
  PlaySquareWave(1224581);  // 1.2 s
  const std::vector<int> left = SoundRig::Channel(0, 8820);
  ASSERT_GE(left.size(), 44100u);
  const std::vector<int> second(left.begin(), left.begin() + 44100);
  EXPECT_NEAR(SoundRig::RisingEdges(second), 1000, 2);
  // Full level through the speaker's volume 28 and the master volume 29.
  EXPECT_EQ(*std::max_element(second.begin(), second.end()), 32767 * 19518 / 49150 * 23197 / 32767);
  EXPECT_EQ(*std::min_element(second.begin(), second.end()), 0);
  EXPECT_EQ(SoundRig::Channel(1, 8820), left);  // centre: both sides alike
}

TEST_F(SpeakerSoundTest, MutedSpeakerStillRendersAndStaysCurrent) {
  speaker.m_bMute = TRUE;
  PlaySquareWave(102048);
  const std::vector<int> left = SoundRig::Channel(0);
  EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0);
  EXPECT_LT(rig.cycles - speaker.m_nBlockStartCycle, 2126u * 8);  // rendered with every block
}

}  // namespace
