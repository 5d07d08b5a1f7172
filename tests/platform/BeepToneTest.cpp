#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/BeepTone.h"

namespace {

// Frames whose left or right sample is not silent.
int Sounding(const std::vector<std::int16_t>& samples) {
  int n = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
    if (samples[i] || samples[i + 1]) ++n;
  return n;
}

TEST(BeepToneTest, SoundsOnceForItsLengthOverWhatIsPlayed) {
  CBeepTone beep;
  std::vector<std::int16_t> block(2 * 1024, 0);
  beep.Mix(block.data(), 1024);
  EXPECT_EQ(Sounding(block), 0) << "silent until started";

  beep.Start();
  int frames = 0;
  int peak = 0;
  for (int b = 0; b < 10; ++b) {
    std::vector<std::int16_t> out(2 * 1024, 100);  // the machine's sound under it
    beep.Mix(out.data(), 1024);
    for (std::size_t i = 0; i < out.size(); i += 2) {
      EXPECT_EQ(out[i], out[i + 1]) << "both channels";
      if (out[i] != 100) ++frames;
      peak = std::max(peak, std::abs(out[i] - 100));
    }
  }
  EXPECT_GE(frames, CBeepTone::LENGTH - 2);  // the wave's zero crossings aside, none here
  EXPECT_LE(frames, CBeepTone::LENGTH);
  EXPECT_GT(peak, CBeepTone::AMPLITUDE / 2);
  EXPECT_FALSE(beep.IsSounding());

  // A second start plays it again; the sum saturates instead of wrapping.
  beep.Start();
  std::vector<std::int16_t> loud(2 * 64, 32000);
  beep.Mix(loud.data(), 64);
  for (std::int16_t s : loud) EXPECT_GE(s, 32000 - CBeepTone::AMPLITUDE);
  EXPECT_EQ(loud[0], 32767);
}

}  // namespace
