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

namespace {

class RigTypingTest : public RigTest {
 protected:
  // The echoed text from row 3 on (rows 3 to 23, 40 characters each), as one string.
  std::string EchoedText() {
    const std::vector<uint8_t> page = Peek(0x400, 0x400);
    std::string text;
    for (int row = 3; row < 24; ++row)
      for (int col = 0; col < 40; ++col)
        text += static_cast<char>(page.at(128 * (row % 8) + 40 * (row / 8) + col) & 0x7F);
    return text;
  }
};

}  // namespace

// A burst typed faster than the keyboard hands presses to the //e (each key held 11 ms, the
// next 10 ms later: about 45 a second): the presses wait in the host's order, none is lost
// or doubled, all are on the screen within 15 s of the last, and nothing more comes then (no
// key repeats that the host does not hold).
TEST_F(RigTypingTest, ABurstOfKeysReachesTheMachineEachOnceInOrderAndNothingFollows) {
  Start();
  PowerOnToBanner();
  Focus();
  const std::string words = "pack my box with five dozen liquor jugs 0123456789 ";
  std::string typed;
  while (typed.size() < 300) typed += words;
  typed.resize(300);
  std::string text = typed;
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string screen = text + std::string(21 * 40 - text.size(), ' ');

  // One xdotool run without its own pause after each key event, so the pace is the holds'.
  std::vector<std::string> args;
  for (char c : typed) {
    const std::string k = XKeysymFor(c);
    args.insert(args.end(), {"keydown", "--delay", "0", k, "sleep", "0.011", "keyup", "--delay", "0", k,
                             "sleep", "0.010"});
  }
  Xdotool(args);
  const auto typedAt = std::chrono::steady_clock::now();
  std::string shown;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The screen is read (which parks the machine) only once the latch holds the last key.
        const std::string latch = Query("latch");
        if (latch.empty() || std::stoul(latch, nullptr, 16) % 0x80 != static_cast<unsigned char>(text.back()))
          return false;
        shown = EchoedText();
        const auto last = shown.find_last_not_of(' ');
        return shown.compare(0, text.size(), text) == 0 || (last != std::string::npos && last >= text.size());
      },
      15s))
      << "typed \"" << text << "\", the screen shows \"" << shown << "\"";
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typedAt);
  RecordProperty("ms_after_last_key", static_cast<int>(ms.count()));
  EXPECT_EQ(shown, screen) << "typed \"" << text << "\"";

  // Two million cycles are at least two seconds of the //e at its own speed, four times the
  // repeat delay: a key left down would have repeated by then.
  const auto Cycles = [&] {
    const std::string reply = Query("cycles");
    return reply.empty() ? 0ull : std::stoull(reply);
  };
  const unsigned long long cycles = Cycles();
  ASSERT_TRUE(WaitFor([&] { return Cycles() > cycles + 2'000'000; }, 30s));
  EXPECT_EQ(EchoedText(), screen) << "typed \"" << text << "\"";
}
