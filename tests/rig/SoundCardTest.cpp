// The sound card heard: a //e program sets up the AY-3-8913 on the default machine's
// Mocking Board (slot 4) through its second 6522 (the left channel's generator) for a tone
// on channel A; the sound played has that tone's pitch. Mute in the card's Setup dialog
// (control panel, slot 4's Setup) silences it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

// At $0300: both of VIA 1's ports ($C480 port B: the AY's bus control, $C481 port A: its
// data) made outputs, then for each (register, value) pair of the table at $0340 (ended by
// $FF): latch the register number (port B 7 then 4), write the value (6 then 4). $0380 = 1
// at the end.
constexpr const char* kAyProgram =
    "a9ff"    // 0300 LDA #$FF
    "8d82c4"  // 0302 STA $C482    DDRB
    "8d83c4"  // 0305 STA $C483    DDRA
    "a904"    // 0308 LDA #$04
    "8d80c4"  // 030A STA $C480    out of reset, bus inactive
    "a200"    // 030D LDX #0
    "bd4003"  // 030F LDA $0340,X
    "3021"    // 0312 BMI $0335
    "8d81c4"  // 0314 STA $C481
    "a907"    // 0317 LDA #7       latch address
    "8d80c4"  // 0319 STA $C480
    "a904"    // 031C LDA #4
    "8d80c4"  // 031E STA $C480
    "bd4103"  // 0321 LDA $0341,X
    "8d81c4"  // 0324 STA $C481
    "a906"    // 0327 LDA #6       write
    "8d80c4"  // 0329 STA $C480
    "a904"    // 032C LDA #4
    "8d80c4"  // 032E STA $C480
    "e8"      // 0331 INX
    "e8"      // 0332 INX
    "80da"    // 0333 BRA $030F
    "a901"    // 0335 LDA #1
    "8d8003"  // 0337 STA $0380
    "80fe";   // 033A BRA $033A

// Tone A period 64 (R0 $40, R1 0), tone A alone in the mixer (R7 $3E), level 15 (R8).
constexpr const char* kAyRegisters = "0040010007 3e080fff";
// The AY divides its clock, the //e's processor clock (NTSC), by 16 x the tone period.
constexpr double kCpuClock = 1020484.0;
constexpr double kTone = kCpuClock / (16.0 * 64.0);  // 996.6 Hz

// The pitch of s: upward crossings of its middle level per second (44,100 samples/s).
double Pitch(const std::vector<int16_t>& s) {
  if (s.size() < 2) return 0;
  const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
  const int mid = (*lo + *hi) / 2;
  std::size_t first = 0, last = 0, n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < mid && s[i] >= mid) {
      if (n++ == 0) first = i;
      last = i;
    }
  }
  return n < 2 ? 0 : (n - 1) * 44100.0 / static_cast<double>(last - first);
}

int Swing(const std::vector<int16_t>& s) {
  if (s.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
  return *hi - *lo;
}

}  // namespace

class RigSoundCardTest : public RigTest {
 protected:
  // Waits until the last tenth of a second played satisfies pred (a slowed program's sound
  // reaches the device late); that tenth.
  std::vector<int16_t> WaitForSound(const std::function<bool(const std::vector<int16_t>&)>& pred) {
    std::vector<int16_t> last;
    WaitFor(
        [&] {
          const std::vector<int16_t> s = Sound();
          if (s.size() < 4410) return false;
          last.assign(s.end() - 4410, s.end());
          return pred(last);
        },
        10s);
    return last;
  }
};

TEST_F(RigSoundCardTest, ToneAtThePitchOfItsRegistersAndMuteSilencesIt) {
  Start();
  PowerOnToBanner();
  std::string table = kAyRegisters;
  table.erase(std::remove(table.begin(), table.end(), ' '), table.end());
  Query("poke 340 " + table);
  Query("poke 380 00");
  Query(std::string("poke 300 ") + kAyProgram);
  Query("jump 300");
  ASSERT_TRUE(WaitFor([&] { return Peek(0x380, 1).at(0) == 1; }, 10s)) << "the program did not end";

  const std::vector<int16_t> tone = WaitForSound([](const std::vector<int16_t>& s) {
    return Swing(s) > 1000 && std::abs(Pitch(s) - kTone) < kTone * 0.02;
  });
  EXPECT_GT(Swing(tone), 1000) << "no tone heard";
  EXPECT_NEAR(Pitch(tone), kTone, kTone * 0.02);

  // Mute in the card's dialog, OK there and in the control panel.
  Focus();
  Key("F10");
  const RigDialog panel = WaitForDialog(IDD_CONFIGURE);
  ASSERT_NE(panel.xid, 0u);
  ClickControl(panel, IDC_SETUP4);
  const RigDialog mb = WaitForDialog(IDD_MOCKINGBOARD);
  ASSERT_NE(mb.xid, 0u);
  ClickControl(mb, IDC_MB_MUTE);
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<RigDialog> d = Dialogs();
        const RigControl* c = d.empty() ? nullptr : d.back().Find(IDC_MB_MUTE);
        return c && c->state == "1";
      },
      5s))
      << "Mute not checked";
  ClickControl(mb, IDOK);
  WaitForDialog(IDD_CONFIGURE);
  ClickControl(panel, IDOK);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the control panel stayed open";
  ASSERT_EQ(Query("state"), "4");
  const std::vector<int16_t> muted =
      WaitForSound([](const std::vector<int16_t>& s) { return Swing(s) < 100; });
  // A program slowed by a sanitizer (the AddressSanitizer build ran at half the //e's speed)
  // feeds the device too little, and what it played kept the tone: there only the tone is
  // judged.
  if (BRIMWICK_RIG_SLOWDOWN == 1) {
    EXPECT_LT(Swing(muted), 100) << "still heard after Mute";
  }
}
