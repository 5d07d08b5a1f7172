// Typing through the keyboard capture: every key, held 10 ms with 10 ms between keys,
// reaches the //e in order (the test ROM echoes keys on the text screen from row 3 on, under
// its banner and the two lines about the empty drive in slot 6; the
// //e's caps lock is down, so letters arrive in capitals).
#include <cctype>

#include "rig/Rig.h"

using namespace std::chrono_literals;

TEST_F(RigTest, TypingWithShortHoldsReachesTheMachineInOrder) {
  Start();
  PowerOnToBanner();
  Focus();
  const std::string typed = "the quick brown fox jumps 0123456789";
  Type(typed, 10, 10);
  std::string text = typed;
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The screen is read once the last key has reached the machine and its program has taken
  // it (the latch's strobe cleared), watched on requests that leave the machine running: a
  // memory read parks it, and a key that arrives meanwhile would overwrite the one in the
  // latch before the program could take it.
  const unsigned lastKey = static_cast<unsigned char>(text.back());
  std::string latch;
  EXPECT_TRUE(WaitFor(
      [&] {
        latch = Query("latch");
        return std::stoul("0" + latch, nullptr, 16) == lastKey;
      },
      10s))
      << "the last key did not reach the program: latch " << latch;
  std::string row;
  EXPECT_TRUE(WaitFor(
      [&] {
        row = TextRow(3);
        return row.rfind(text, 0) == 0;
      },
      10s))
      << "typed \"" << typed << "\", the screen shows \"" << row << "\"";
}
