// Typing through the keyboard capture: every key, held 10 ms with 10 ms between keys,
// reaches the //e in order (the test ROM echoes keys on the text screen from row 3 on, under
// its banner and the two lines about the empty drive in slot 6; the
// //e's caps lock is down, so letters arrive in capitals).
#include <cctype>
#include <optional>

#include "rig/Rig.h"

using namespace std::chrono_literals;

TEST_F(RigTest, TypingWithShortHoldsReachesTheMachineInOrder) {
  // Under a sanitizer the program runs several times slower than the typing, so a lost key
  // there is not taken for this fault.
  std::optional<RigKnownFault> underSanitizer;
  if (BRIMWICK_RIG_SLOWDOWN > 1)
    underSanitizer.emplace("issue 14: keys typed faster than a slowed program takes them", true);
  Start();
  PowerOnToBanner();
  Focus();
  const std::string typed = "the quick brown fox jumps 0123456789";
  Type(typed, 10, 10);
  std::string text = typed;
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string row;
  EXPECT_TRUE(WaitFor(
      [&] {
        row = TextRow(3);
        return row.rfind(text, 0) == 0;
      },
      10s))
      << "typed \"" << typed << "\", the screen shows \"" << row << "\"";
}
