// Sound: a program's speaker clicks are played in time; the demo disk, inserted through the disk dialog (F9)
// and booted, clicks the speaker 200 times about 1 ms apart; every click is in the sound the program plays,
// once.
#include <algorithm>
#include <cstdio>

#include "base/Commands.h"
#include "rig/Rig.h"
#include "shell/Resource.h"

using namespace std::chrono_literals;

namespace {

// The speaker's toggles in the sound, as sample positions. A toggle moves the level by a
// whole speaker step (the sample it falls in takes its share, so one of the two neighbours
// moves by at least half of it): a step of more than threshold between neighbours, counted
// once when it spreads over two samples. A level a program leaves high for a whole block
// decays over that block in steps of a block's share, far under the threshold, so a slowed
// machine's decays between its toggles count nothing.
std::vector<std::size_t> Toggles(const std::vector<int16_t>& s, int threshold = 2000) {
  std::vector<std::size_t> at;
  std::size_t lastAt = 0;
  int lastSign = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const int d = static_cast<int>(s[i]) - static_cast<int>(s[i - 1]);
    const int sign = d > threshold ? 1 : d < -threshold ? -1 : 0;
    if (!sign) continue;
    if (sign != lastSign || i != lastAt + 1) at.push_back(i);
    lastSign = sign;
    lastAt = i;
  }
  return at;
}

// At $0300: ten clicks of $C030 about 10 ms (10,300 cycles) apart, then a spin; $0380 is
// set to 1 at the end.
constexpr const char* kClickProgram =
    "a20a"    // 0300 LDX #10
    "ad30c0"  // 0302 LDA $C030     click
    "a008"    // 0305 LDY #8
    "a900"    // 0307 LDA #0
    "1a"      // 0309 INC A
    "d0fd"    // 030A BNE $0309     256 x 5 cycles
    "88"      // 030C DEY
    "d0f8"    // 030D BNE $0307
    "ca"      // 030F DEX
    "d0f0"    // 0310 BNE $0302
    "a901"    // 0312 LDA #1
    "8d8003"  // 0314 STA $0380
    "80fe";   // 0317 BRA $0317

}  // namespace

class RigSoundTest : public RigTest {};

TEST_F(RigSoundTest, DemoDiskEveryClickHeard) {
  Start();
  Focus();
  InsertDemoDisk();

  // Nothing parks the machine from here until the clicks are over: a park stops the sound
  // and starts it again on an empty ring, which drops what was queued.
  Command(ID_POWER_ON);
  EXPECT_TRUE(WaitFor([&] { return Toggles(Sound()).size() >= 200; }, 30s))
      << Toggles(Sound()).size() << " clicks heard";
  // A second and a half more (longer than the ring's lap): nothing is heard twice.
  const std::size_t heard = Sound().size();
  ASSERT_TRUE(WaitFor([&] { return Sound().size() >= heard + 66150; }, 10s));
  EXPECT_EQ(Toggles(Sound()).size(), 200u);
  EXPECT_NE(TextRow(21).find("BRIMWICK DEMO DISK"), std::string::npos)
      << "the demo disk did not boot: row 21 \"" << TextRow(21) << "\"";
}

TEST_F(RigTest, EverySpeakerClickIsPlayedInTime) {
  // First run: all ten clicks made, the sound played all zeros.
  Start();
  PowerOnToBanner();
  Query("poke 380 00");
  Query(std::string("poke 300 ") + kClickProgram);
  const std::size_t start = Sound().size();
  // The clicks reach the device through two threads: the machine's, whose mixer writes the
  // ring 42 to 83 ms ahead of play, and SDL's audio thread. A host that keeps either of them
  // waiting to run for longer than that loses sound by design (the ring plays on; nothing
  // makes the machine wait). Each one's time on a run queue from the jump until the clicks
  // were played (300 ms) says whether the host let them keep pace: less than the shortest
  // lead in all, and no click can be lost.
  const char* const threads[] = {"AppleThread", "SDLAudioP"};
  long long before[2], waitedNs[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    before[i] = ThreadWaitNs(threads[i]);
    ASSERT_GE(before[i], 0) << threads[i] << ": its scheduler statistics are unreadable";
  }
  const auto measure = [&] {
    for (int i = 0; i < 2; ++i) waitedNs[i] = ThreadWaitNs(threads[i]) - before[i];
  };
  const Clock::time_point jumped = Clock::now();
  Query("jump 300");
  // Memory is read only after the clicks: each read parks the machine, and a park stops
  // and restarts the sound output. The sound device plays a little behind the machine.
  std::vector<std::size_t> clicks;
  WaitFor(
      [&] {
        if (waitedNs[0] < 0 && Clock::now() - jumped >= 300ms) measure();
        const auto all = Sound();
        clicks = Toggles(std::vector<int16_t>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())), all.end()));
        return clicks.size() >= 10;
      },
      5s);
  if (waitedNs[0] < 0) measure();
  EXPECT_EQ(Peek(0x380, 1).at(0), 1) << "the program did not end";
  ASSERT_LE(clicks.size(), 10u) << "clicks heard of the ten made: one twice";
  const long long waitedMost = std::max(waitedNs[0], waitedNs[1]);
  if (waitedMost >= 40'000'000) {
    std::printf("rig: a sound thread waited %lld ms to run: the count of clicks is not judged\n",
                waitedMost / 1'000'000);
    return;
  }
  ASSERT_EQ(clicks.size(), 10u) << "clicks heard of the ten made (the sound threads waited "
                                << waitedNs[0] / 1000 << " and " << waitedNs[1] / 1000 << " us to run)";
  // In time: 10,300 cycles at 1.0205 MHz are 445 samples at 44,100 Hz. The median gap from
  // the second click on, within 15 % (the first click comes as the output restarts after the
  // jump's park; a single late block on a busy host moves one gap). A sanitizer build runs
  // the machine too slowly to keep pace, so there the count alone is checked.
  if (BRIMWICK_RIG_SLOWDOWN == 1) {
    std::vector<long> gaps;
    for (std::size_t i = 2; i < clicks.size(); ++i)
      gaps.push_back(static_cast<long>(clicks[i] - clicks[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], 445, 67) << "median gap between clicks";
  }
}
