// The speaker: every click a program makes is in the sound the program plays, in time.
#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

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

TEST_F(RigTest, EverySpeakerClickIsPlayedInTime) {
  // First run: all ten clicks made, the sound played all zeros.
  RIG_KNOWN_FAULT("issue 13: speaker clicks are lost");
  Start();
  PowerOnToBanner();
  Query("poke 380 00");
  Query(std::string("poke 300 ") + kClickProgram);
  const std::size_t start = Sound().size();
  Query("jump 300");
  ASSERT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) == 1; }, 10s)) << "the program did not end";
  // The sound device plays a little behind the machine.
  std::vector<std::size_t> clicks;
  WaitFor(
      [&] {
        const auto all = Sound();
        clicks = Clicks(std::vector<int16_t>(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())), all.end()));
        return clicks.size() >= 10;
      },
      5s);
  ASSERT_EQ(clicks.size(), 10u) << "clicks heard of the ten made";
  for (std::size_t i = 1; i < clicks.size(); ++i) {
    // 10,300 cycles at 1.0205 MHz: 445 samples at 44,100 Hz; a 15 % margin.
    const auto gap = static_cast<long>(clicks[i] - clicks[i - 1]);
    EXPECT_NEAR(gap, 445, 67) << "between clicks " << i << " and " << i + 1;
  }
}
