// Typing through the keyboard capture: every key, held 10 ms, reaches the //e in order (the
// test ROM echoes keys on the text screen from row 3 on, under its banner and the two lines
// about the empty drive in slot 6; the //e's caps lock is down, so letters arrive in capitals).
#include <cctype>

#include "rig/Rig.h"

using namespace std::chrono_literals;

TEST_F(RigTest, TypingWithShortHoldsReachesTheMachineInOrder) {
  Start();
  PowerOnToBanner();
  Focus();
  const std::string typed = "the quick brown fox jumps 0123456789";
  std::string text = typed;
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Each key held 10 ms, the next typed once the program has taken this one (the latch holds
  // it with the strobe cleared), as a user watching a slow machine would: the //e's latch
  // holds one key, and one typed before the program took the last overwrites it. Watched on
  // requests that leave the machine running (a memory read parks it).
  for (std::size_t i = 0; i < typed.size(); ++i) {
    Type(typed.substr(i, 1), 10, 10);
    const unsigned want = static_cast<unsigned char>(text[i]);
    std::string latch;
    ASSERT_TRUE(WaitFor(
        [&] {
          latch = Query("latch");
          return std::stoul("0" + latch, nullptr, 16) == want;
        },
        10s))
        << "key " << i << " ('" << typed[i] << "') not taken by the program: latch " << latch;
  }
  std::string row;
  EXPECT_TRUE(WaitFor(
      [&] {
        row = TextRow(3);
        return StartsWithTyped(row, text);
      },
      10s))
      << "typed \"" << typed << "\", the screen shows \"" << row << "\"";
}
