#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "core/Keyboard.h"
#include "input/DIKeyboard.h"
#include "input/InputMessages.h"
#include "platform/RawInput.h"

namespace {

constexpr BYTE KEY_A = 0x1E, KEY_B = 0x30, KEY_D = 0x20;
constexpr BYTE KEY_CTRL_L = 0x1D, KEY_ALT_L = 0x38, KEY_CTRL_R = 0x9D, KEY_ALT_R = 0xB8, KEY_SHIFT_L = 0x2A;

HWND KeyboardWindow() {
  static char window;
  return reinterpret_cast<HWND>(&window);
}

// The thread's own steps, callable without the thread.
class CTestKeyboard final : public CDIKeyboard {
 public:
  using CDIKeyboard::NextTimeout;
  using CDIKeyboard::OnExit;
  using CDIKeyboard::OnStart;
  bool IsKeyEventPending() const { return m_hKeyEvent.IsSet(); }
};

struct Posted {
  int nTime;  // ms since the test started
  UINT message;
  WPARAM wParam;
  bool operator==(const Posted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Posted& p) {
  return os << "{" << p.nTime << " ms, 0x" << std::hex << p.message << ", 0x" << p.wParam << std::dec << "}";
}

// Drives the keyboard's loop on virtual time: a key event is handled at once, each time-out
// advances the time by the repeat interval.
class DIKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
    kb.SetHWnd(KeyboardWindow());
    kb.SetClock(&clock);
    ASSERT_TRUE(kb.Init());
  }
  void TearDown() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
  }
  // Time passes within a wait, before the next key event.
  void Later(int nMs) {
    clock.Advance(static_cast<DWORD>(nMs));
    m_nNow += nMs;
  }
  // A key event and the wake-up it causes.
  BOOL Press(BYTE nKey) {
    kb.OnRawKeyDown(nKey);
    return Wake();
  }
  BOOL Release(BYTE nKey) {
    kb.OnRawKeyUp(nKey);
    return Wake();
  }
  BOOL Wake() {
    EXPECT_TRUE(kb.IsKeyEventPending());
    BOOL bGoOn = kb.Step(0);
    Collect();
    return bGoOn;
  }
  // Time-outs for nMs of virtual time.
  void Elapse(int nMs) {
    int nRepeat, nDelay;
    kb.GetRepeat(nRepeat, nDelay);
    for (int t = nRepeat; t <= nMs; t += nRepeat) {
      EXPECT_FALSE(kb.IsKeyEventPending());
      clock.Advance(static_cast<DWORD>(nRepeat));
      m_nNow += nRepeat;
      EXPECT_TRUE(kb.Step(0));
      Collect();
    }
  }
  // The main window's side: each press is taken as it arrives, unless the test holds it.
  void Collect() {
    if (m_bHoldPresses) return;
    while (auto msg = CMessageQueue::Ui().Get()) {
      EXPECT_EQ(msg->hwnd, KeyboardWindow());
      EXPECT_EQ(msg->lParam, reinterpret_cast<LPARAM>(&kb)) << "lParam names the keyboard object";
      m_posted.push_back({m_nNow, msg->message, msg->wParam});
      if (msg->message == UM_KEYDOWN) kb.OnPressTaken(msg->wParam);
    }
  }
  // The messages since the last call.
  std::vector<Posted> Take() {
    Collect();
    return std::exchange(m_posted, {});
  }
  static std::vector<Posted> Repeats(BYTE nKey, int nFirst, int nCount, int nInterval = 33) {
    std::vector<Posted> v;
    for (int i = 0; i < nCount; ++i) v.push_back({nFirst + i * nInterval, UM_KEYREPEAT, nKey});
    return v;
  }

  CFakeClock clock{5000};
  CTestKeyboard kb;
  int m_nNow = 0;
  bool m_bHoldPresses = false;  // the main window falls behind
  std::vector<Posted> m_posted;
};

TEST_F(DIKeyboardTest, HeldKeyRepeatsAfterTheDelayAndAKeyEventPostponesIt) {
  Press(KEY_A);
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_KEYDOWN, KEY_A}}));

  Elapse(594);  // (490 / 33 + 1) * 33 = 495 ms to the first repeat, then every 33 ms
  EXPECT_EQ(Take(), Repeats(KEY_A, 495, 4));

  Press(KEY_SHIFT_L);  // reported at once; Shift itself never repeats
  EXPECT_EQ(Take(), (std::vector<Posted>{{594, UM_KEYDOWN, KEY_SHIFT_L}}));
  Elapse(594);
  EXPECT_EQ(Take(), Repeats(KEY_A, 594 + 495, 4));

  Release(KEY_SHIFT_L);  // a release posts nothing but restarts the delay as well
  EXPECT_TRUE(Take().empty());
  Elapse(528);
  EXPECT_EQ(Take(), Repeats(KEY_A, 1188 + 495, 2));
}

TEST_F(DIKeyboardTest, OnlyTypingKeysRepeatAndSeveralTakeTurns) {
  Press(KEY_CTRL_L);
  Elapse(990);
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_KEYDOWN, KEY_CTRL_L}})) << "no key table entry: no repeat";
  Release(KEY_CTRL_L);

  Press(KEY_A);
  Later(33);
  Press(KEY_B);
  Take();
  Elapse(627);
  EXPECT_EQ(Take(), (std::vector<Posted>{{1023 + 495, UM_KEYREPEAT, KEY_A},
                                         {1023 + 528, UM_KEYREPEAT, KEY_B},
                                         {1023 + 561, UM_KEYREPEAT, KEY_A},
                                         {1023 + 594, UM_KEYREPEAT, KEY_B},
                                         {1023 + 627, UM_KEYREPEAT, KEY_A}}));
}

TEST_F(DIKeyboardTest, KeypadRepeatsOnlyWhileItTypes) {
  constexpr BYTE KEYPAD_5 = 0x4C;
  Press(KEYPAD_5);
  Elapse(495);
  EXPECT_EQ(Take().size(), 1u) << "the keypad drives the paddles: no repeat";
  CKeyboard::SetNumPadKeys(TRUE);
  Elapse(33);
  CKeyboard::SetNumPadKeys(FALSE);
  EXPECT_EQ(Take(), Repeats(KEYPAD_5, 528, 1));
}

// The thread on virtual time, as Run drives it: each wait ends at the next key event or at
// its time-out, whichever comes first.
struct KeyEvent {
  int nTime;
  BYTE nKey;
  bool bDown;
};

std::vector<Posted> Simulate(CTestKeyboard& kb, CFakeClock& clock, const std::vector<KeyEvent>& events,
                             int nUntil) {
  const DWORD t0 = clock.GetTickCount();
  std::vector<Posted> posted;
  std::size_t next = 0;
  int now = 0;
  while (now < nUntil) {
    const int timeout = static_cast<int>(kb.NextTimeout());
    if (next < events.size() && events[next].nTime <= now + timeout) {
      now = events[next].nTime;
      for (; next < events.size() && events[next].nTime == now; ++next) {
        if (events[next].bDown)
          kb.OnRawKeyDown(events[next].nKey);
        else
          kb.OnRawKeyUp(events[next].nKey);
      }
    } else {
      now += timeout;
    }
    clock.Set(t0 + static_cast<DWORD>(now));
    if (!kb.Step(0)) break;
    while (auto msg = CMessageQueue::Ui().Get()) {
      if (msg->message != UM_KEYDOWN) continue;
      posted.push_back({now, msg->message, msg->wParam});
      kb.OnPressTaken(msg->wParam);
    }
  }
  return posted;
}

// Every press the host reports arrives, in the host's order, with the modifiers held at
// the press, however short; presses of typing keys follow each other by the repeat interval
// so that the emulated program reads each one.
TEST_F(DIKeyboardTest, EveryPressArrivesInOrderWithItsModifiers) {
  constexpr BYTE KEY_S = 0x1F, KEY_F8 = 0x42;
  const WPARAM CTRL = KEYDOWN_CTRL, SHIFT = KEYDOWN_SHIFT;
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<Posted> expected;
  } cases[] = {
      {"taps of 5 ms, shorter than the poll",
       {{0, KEY_A, true},
        {5, KEY_A, false},
        {10, KEY_S, true},
        {15, KEY_S, false},
        {20, KEY_D, true},
        {25, KEY_D, false}},
       {{0, UM_KEYDOWN, KEY_A}, {33, UM_KEYDOWN, KEY_S}, {66, UM_KEYDOWN, KEY_D}}},
      {"overlapping presses",
       {{0, KEY_S, true}, {10, KEY_A, true}, {20, KEY_S, false}, {30, KEY_A, false}},
       {{0, UM_KEYDOWN, KEY_S}, {33, UM_KEYDOWN, KEY_A}}},
      {"Shift released before its letter",
       {{0, KEY_SHIFT_L, true}, {10, KEY_A, true}, {12, KEY_SHIFT_L, false}, {20, KEY_A, false}},
       {{0, UM_KEYDOWN, KEY_SHIFT_L}, {10, UM_KEYDOWN, KEY_A | SHIFT}}},
      {"a quick Ctrl+F8",
       {{0, KEY_CTRL_L, true}, {4, KEY_F8, true}, {8, KEY_F8, false}, {9, KEY_CTRL_L, false}},
       {{0, UM_KEYDOWN, KEY_CTRL_L}, {4, UM_KEYDOWN, KEY_F8 | CTRL}}},
      {"Shift held over two letters, up before the second is reported",
       {{0, KEY_SHIFT_L, true},
        {5, KEY_A, true},
        {9, KEY_A, false},
        {14, KEY_B, true},
        {18, KEY_SHIFT_L, false},
        {22, KEY_B, false}},
       {{0, UM_KEYDOWN, KEY_SHIFT_L}, {5, UM_KEYDOWN, KEY_A | SHIFT}, {38, UM_KEYDOWN, KEY_B | SHIFT}}},
      {"press and release within one event batch",
       {{0, KEY_A, true}, {0, KEY_A, false}, {0, KEY_B, true}, {0, KEY_B, false}},
       {{0, UM_KEYDOWN, KEY_A}, {33, UM_KEYDOWN, KEY_B}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestKeyboard k;
    k.SetHWnd(KeyboardWindow());
    k.SetClock(&clock);
    ASSERT_TRUE(k.Init());
    EXPECT_EQ(Simulate(k, clock, c.events, 600), c.expected);
    for (BYTE n : {KEY_A, KEY_B, KEY_S, KEY_SHIFT_L}) EXPECT_FALSE(k.IsKeyDown(n));
  }
}

// A held key whose press was queued behind another repeats only once it has been reported,
// and the delay counts from the last edge taken.
TEST_F(DIKeyboardTest, QueuedPressRepeatsAfterItIsReported) {
  kb.OnRawKeyDown(KEY_A);
  kb.OnRawKeyDown(KEY_B);
  Wake();
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_KEYDOWN, KEY_A}}));
  Elapse(33);  // the queued press before any repeat
  EXPECT_EQ(Take(), (std::vector<Posted>{{33, UM_KEYDOWN, KEY_B}}));
  Elapse(528);
  EXPECT_EQ(Take(), (std::vector<Posted>{{33 + 495, UM_KEYREPEAT, KEY_A}, {33 + 528, UM_KEYREPEAT, KEY_B}}));
}

// While the main window has not taken a press, the next typing press waits, however long
// the window is busy; it follows the taking by the repeat interval (keys typed while the
// window is busy reach the machine one by one).
TEST_F(DIKeyboardTest, NextPressWaitsUntilTheWindowTookTheLast) {
  constexpr BYTE KEY_S = 0x1F;
  m_bHoldPresses = true;
  for (BYTE k : {KEY_A, KEY_B, KEY_D, KEY_S}) {
    kb.OnRawKeyDown(k);
    kb.OnRawKeyUp(k);
  }
  Wake();      // A is reported
  Elapse(99);  // the window is busy for 99 ms
  m_bHoldPresses = false;
  EXPECT_EQ(Take(), (std::vector<Posted>{{99, UM_KEYDOWN, KEY_A}}));
  Elapse(33);
  EXPECT_EQ(Take(), (std::vector<Posted>{{132, UM_KEYDOWN, KEY_B}}));
  // D, reported at 165, is not taken for five seconds: S waits for it.
  m_bHoldPresses = true;
  Elapse(5000);
  EXPECT_TRUE(CMessageQueue::Ui().Get().has_value()) << "D reported";
  EXPECT_FALSE(CMessageQueue::Ui().Get().has_value()) << "S waits";
  kb.OnPressTaken(KEY_D);
  m_bHoldPresses = false;
  Elapse(33);
  EXPECT_EQ(Take(), (std::vector<Posted>{{5148, UM_KEYDOWN, KEY_S}}));
}

// The main window's side with the machine's latch: each press to the latch, then taken.
class DIKeyboardLatchTest : public DIKeyboardTest {
 protected:
  void SetUp() override {
    DIKeyboardTest::SetUp();
    latch.SetMachineOn(true);
    kb.SetLatch(&latch);
    m_bHoldPresses = true;
  }
  // A wake-up of the thread, then the presses it sent handed over.
  std::vector<WPARAM> Step() {
    kb.Step(0);
    std::vector<WPARAM> keys;
    while (auto msg = CMessageQueue::Ui().Get()) {
      if (msg->message != UM_KEYDOWN) continue;
      latch.OnKeyPress(static_cast<int>(msg->wParam), FALSE, FALSE);
      kb.OnPressTaken(msg->wParam);
      keys.push_back(msg->wParam);
    }
    return keys;
  }
  // The machine runs nCycles.
  void Run(UINT nCycles) { latch.SetMachineTime(latch.GetMachineTime() + nCycles); }
  void Type(std::initializer_list<BYTE> keys) {
    for (BYTE k : keys) {
      kb.OnRawKeyDown(k);
      kb.OnRawKeyUp(k);
    }
  }

  CKeyboard latch;
};
using Keys = std::vector<WPARAM>;

// Once the window has taken a press, the next typing press follows as soon as the emulated
// program has read the last from the latch, or once the //e has run the repeat interval of
// its own time since the taking (a real latch keeps no queue: a program that never clears
// the strobe sees the newest key that soon): host time does not count, so a parked or
// slowed machine loses no key typed at up to that rate. An off machine reads nothing: then
// the repeat interval of host time spaces the presses.
TEST_F(DIKeyboardLatchTest, NextPressFollowsAsSoonAsTheProgramReadTheLast) {
  Type({KEY_A, KEY_B, KEY_D});
  EXPECT_EQ(Step(), Keys{KEY_A});
  Later(5);
  Run(5000);
  EXPECT_EQ(Step(), Keys{}) << "A not read yet";
  latch.ReadLatch(0xC010);  // the program reads A
  EXPECT_EQ(kb.NextTimeout(), 1u);
  Later(1);
  EXPECT_EQ(Step(), Keys{KEY_B});
  Later(10000);  // the machine is parked, or the host too slow to run it
  EXPECT_EQ(Step(), Keys{}) << "B not read: D waits";
  EXPECT_EQ(kb.NextTimeout(), 5u) << "the latch is looked at again soon";

  // The bound is the user's repeat interval in the //e's cycles (1,020,484 a second).
  const struct {
    int nRepeat;
    UINT nCycles;
  } cases[] = {{33, 33675}, {15, 15307}, {100, 102048}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nRepeat);
    kb.SetRepeat(c.nRepeat, CDIKeyboard::DEFAULT_DELAY);
    if (&c != &cases[0]) Type({KEY_D});  // another D, behind the one just taken
    Run(c.nCycles - 1);
    EXPECT_EQ(Step(), Keys{}) << "the last press not read within the interval: D still waits";
    Run(1);
    EXPECT_EQ(Step(), Keys{KEY_D}) << "an unread press holds the next for the interval of the //e";
  }
  kb.SetRepeat(CDIKeyboard::DEFAULT_REPEAT, CDIKeyboard::DEFAULT_DELAY);

  latch.SetMachineOn(false);
  Type({KEY_A, KEY_B});
  EXPECT_EQ(Step(), Keys{}) << "the machine off: within the repeat interval of D's taking";
  Later(33);
  EXPECT_EQ(Step(), Keys{KEY_A});
  Later(33);
  EXPECT_EQ(Step(), Keys{KEY_B});
}

// Presses waiting for a parked machine do not hold back the pair that ends capture for
// more than a second; before that the pair waits its turn like any edge.
TEST_F(DIKeyboardLatchTest, LeftCtrlWithLeftAltEndsCaptureOverPressesWaitingASecond) {
  ASSERT_TRUE(kb.OnStart());
  Type({KEY_A, KEY_B});
  EXPECT_EQ(Step(), Keys{KEY_A});
  kb.OnRawKeyDown(KEY_CTRL_L);
  kb.OnRawKeyDown(KEY_ALT_L);
  Later(999);
  EXPECT_TRUE(kb.Step(0)) << "B has waited less than a second";
  Later(1);
  EXPECT_FALSE(kb.Step(0)) << "the pair ends capture";
  kb.OnExit();
  CMessageQueue::Ui().Clear();
}

TEST_F(DIKeyboardTest, RepeatedRawRecordsAndOutOfRangeIndexesChangeNothing) {
  Press(KEY_A);
  Take();
  kb.OnRawKeyDown(KEY_A);
  EXPECT_FALSE(kb.IsKeyEventPending()) << "the host's own repeat is absorbed";
  kb.OnRawKeyUp(KEY_B);
  EXPECT_FALSE(kb.IsKeyEventPending()) << "a key that is up";
  kb.OnRawKeyDown(0x100 | KEY_B);
  kb.OnRawKeyUp(0x100 | KEY_A);
  EXPECT_FALSE(kb.IsKeyEventPending()) << "indexes of 256 or more";
  EXPECT_FALSE(kb.IsKeyDown(KEY_B));
  EXPECT_TRUE(kb.IsKeyDown(KEY_A));
  Elapse(495);
  EXPECT_EQ(Take(), Repeats(KEY_A, 495, 1)) << "the delay was not restarted";
}

TEST_F(DIKeyboardTest, LeftCtrlWithLeftAltEndsCapture) {
  struct Case {
    BYTE nFirst, nSecond;
    bool bEnds;
  } cases[] = {
      {KEY_CTRL_L, KEY_ALT_L, true},
      {KEY_ALT_L, KEY_CTRL_L, true},
      {KEY_CTRL_R, KEY_ALT_R, false},
      {KEY_CTRL_L, KEY_ALT_R, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.nFirst} << " then " << int{c.nSecond});
    ASSERT_TRUE(kb.OnStart());
    EXPECT_TRUE(Press(c.nFirst));
    EXPECT_EQ(Press(c.nSecond), c.bEnds ? FALSE : TRUE);
    kb.OnExit();
    std::vector<Posted> expected{{0, UM_INPUTCAPTURE, TRUE}, {0, UM_KEYDOWN, c.nFirst}};
    const WPARAM mods = (c.nFirst == KEY_CTRL_L || c.nFirst == KEY_CTRL_R) ? KEYDOWN_CTRL : 0;
    if (!c.bEnds) expected.push_back({0, UM_KEYDOWN, c.nSecond | mods});
    expected.push_back({0, UM_INPUTCAPTURE, FALSE});
    EXPECT_EQ(Take(), expected);
    EXPECT_FALSE(kb.IsKeyDown(c.nFirst)) << "the end of capture clears the key state";
    EXPECT_FALSE(kb.IsKeyDown(c.nSecond));
  }
}

TEST_F(DIKeyboardTest, CaptureRegistersAndRemovesRawKeyboardInput) {
  ASSERT_TRUE(kb.OnStart());
  auto reg = HeadlessRawInput().GetRegistration(1, 6);
  ASSERT_TRUE(reg.has_value());
  EXPECT_EQ(reg->dwFlags, 0x30u);
  EXPECT_EQ(reg->hwndTarget, KeyboardWindow());

  Press(KEY_A);
  kb.OnExit();
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 6).has_value());
  const auto requests = HeadlessRawInput().GetRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].dwFlags, 0x01u);
  EXPECT_EQ(requests[1].hwndTarget, nullptr);
  EXPECT_FALSE(kb.IsKeyDown(KEY_A));

  // Reported states were cleared too: the same key is a new press in the next capture.
  ASSERT_TRUE(kb.OnStart());
  Take();
  Press(KEY_A);
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_KEYDOWN, KEY_A}}));
}

TEST_F(DIKeyboardTest, RefusedRegistrationFailsTheStartSilently) {
  HeadlessRawInput().SetRefuse(TRUE);
  EXPECT_FALSE(kb.OnStart());
  Collect();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 6).has_value());
}

// Records from before a capture are not reported by it; the repeat order goes on from the
// last key reported in the previous capture.
TEST_F(DIKeyboardTest, CaptureStartsWithoutEarlierEdgesAndKeepsTheRepeatOrder) {
  kb.OnRawKeyDown(KEY_D);
  kb.OnRawKeyUp(KEY_D);
  ASSERT_TRUE(kb.OnStart());
  Wake();
  Elapse(99);
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_INPUTCAPTURE, TRUE}})) << "D was pressed before the capture";

  Press(KEY_B);
  kb.OnExit();
  ASSERT_TRUE(kb.OnStart());
  Take();
  Press(KEY_A);
  Later(33);
  Press(KEY_D);
  Take();
  Elapse(495);
  EXPECT_EQ(Take(), (std::vector<Posted>{{99 + 33 + 495, UM_KEYREPEAT, KEY_A}}))
      << "after D (0x20) the pass goes round to A (0x1E)";
}

TEST_F(DIKeyboardTest, SetRepeatClampsAndDrivesTheCountdown) {
  struct Case {
    int nRepeatIn, nDelayIn, nRepeat, nDelay;
  } cases[] = {
      {10, 2000, 15, 1000},   {200, 100, 100, 250}, {15, 250, 15, 250},
      {100, 1000, 100, 1000}, {50, 600, 50, 600},
  };
  int nRepeat, nDelay;
  kb.GetRepeat(nRepeat, nDelay);
  EXPECT_EQ(nRepeat, 33);
  EXPECT_EQ(nDelay, 490);
  for (const Case& c : cases) {
    kb.SetRepeat(c.nRepeatIn, c.nDelayIn);
    kb.GetRepeat(nRepeat, nDelay);
    EXPECT_EQ(nRepeat, c.nRepeat) << c.nRepeatIn;
    EXPECT_EQ(nDelay, c.nDelay) << c.nDelayIn;
  }

  kb.SetRepeat(200, 100);  // countdown 250 / 100 = 2: the third time-out repeats
  Press(KEY_A);
  Elapse(400);
  EXPECT_EQ(Take(), (std::vector<Posted>{
                        {0, UM_KEYDOWN, KEY_A}, {300, UM_KEYREPEAT, KEY_A}, {400, UM_KEYREPEAT, KEY_A}}));
}

TEST(DIKeyboardStateTest, KeysReadAsUpUntilInit) {
  CDIKeyboard kb;
  EXPECT_FALSE(kb.Init()) << "no window";
  kb.OnRawKeyDown(KEY_A);
  EXPECT_FALSE(kb.IsKeyDown(KEY_A));
  kb.SetHWnd(KeyboardWindow());
  ASSERT_TRUE(kb.Init());
  EXPECT_TRUE(kb.IsKeyDown(KEY_A));
  EXPECT_EQ(std::strncmp(kb.GetName(), "DIKeyboardThread", 16), 0);
}

// The real thread: start, a key, the Ctrl + Alt end, and a refused start.
class DIKeyboardThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
    kb.SetHWnd(KeyboardWindow());
    ASSERT_TRUE(kb.Init());
  }
  void TearDown() override {
    kb.SetRunning(FALSE, TRUE);
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
  }
  // Waits (bounded only against a hang) until the thread has posted a message for which pred holds.
  template <class Pred>
  bool WaitForMessage(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // ends a hang only
    for (;;) {
      while (auto msg = CMessageQueue::Ui().Get()) {
        messages.push_back(*msg);
        if (pred(*msg)) return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
  }
  static auto Is(UINT message, WPARAM wParam) {
    return [=](const MSG& m) { return m.message == message && m.wParam == wParam; };
  }

  CDIKeyboard kb;
  std::vector<MSG> messages;
};

TEST_F(DIKeyboardThreadTest, CapturesKeysUntilLeftCtrlWithLeftAlt) {
  kb.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(kb.IsRunning());
  ASSERT_TRUE(WaitForMessage(Is(UM_INPUTCAPTURE, TRUE)));
  EXPECT_TRUE(HeadlessRawInput().GetRegistration(1, 6).has_value());

  kb.OnRawKeyDown(KEY_A);
  ASSERT_TRUE(WaitForMessage(Is(UM_KEYDOWN, KEY_A)));
  kb.OnRawKeyDown(KEY_CTRL_L);
  ASSERT_TRUE(WaitForMessage(Is(UM_KEYDOWN, KEY_CTRL_L)));
  kb.OnRawKeyDown(KEY_ALT_L);
  ASSERT_TRUE(WaitForMessage(Is(UM_INPUTCAPTURE, FALSE))) << "the pair ends the thread by itself";
  kb.SetRunning(FALSE, TRUE);  // joins it

  EXPECT_FALSE(kb.IsRunning());
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 6).has_value());
  EXPECT_FALSE(kb.IsKeyDown(KEY_CTRL_L));
  EXPECT_FALSE(kb.IsKeyDown(KEY_A));
  for (const MSG& m : messages) {
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&kb));
    EXPECT_FALSE(m.message == UM_KEYDOWN && m.wParam == KEY_ALT_L) << "the completing key is not reported";
  }
}

TEST_F(DIKeyboardThreadTest, StopsOnRequestAndDoesNotStartWhenRegistrationIsRefused) {
  kb.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(WaitForMessage(Is(UM_INPUTCAPTURE, TRUE)));
  kb.SetRunning(FALSE, TRUE);
  EXPECT_FALSE(kb.IsRunning());
  ASSERT_TRUE(WaitForMessage(Is(UM_INPUTCAPTURE, FALSE)));

  HeadlessRawInput().SetRefuse(TRUE);
  messages.clear();
  kb.SetRunning(TRUE, TRUE);
  EXPECT_FALSE(kb.IsRunning());
  kb.SetRunning(FALSE, TRUE);  // the failed thread is joined: all it posted is queued
  while (auto msg = CMessageQueue::Ui().Get()) messages.push_back(*msg);
  EXPECT_TRUE(messages.empty()) << "no message from a start that failed";
}

// A clock held still, or moving on by more than any wait at every look.
class CSteppingClock final : public IClock {
 public:
  DWORD GetTickCount() override { return m_dwNow.fetch_add(m_dwStep.load()) + m_dwStep.load(); }
  void Sleep(DWORD) override {}
  void SetStep(DWORD dwStep) { m_dwStep = dwStep; }

 private:
  std::atomic<DWORD> m_dwNow{0}, m_dwStep{0};
};

// Reads, as the capture ends, what the thread has reported and what the host holds.
class CProbeKeyboard final : public CDIKeyboard {
 public:
  using CDIKeyboard::EDGE_RING;
  using CDIKeyboard::PRESS_BOUND;
  using CDIKeyboard::QueuedEdges;
  BYTE reported[256] = {};
  BYTE host[256] = {};

 protected:
  void OnExit() override {
    for (int n = 0; n < 256; ++n) {
      reported[n] = m_byReported[n];
      host[n] = IsDown(static_cast<BYTE>(n)) ? 0x80 : 0;
    }
    CDIKeyboard::OnExit();
  }
};

// More keys than the queue holds, typed while the main window takes none: the presses
// queued arrive each once and in order, a release is never refused, and once the queue is
// empty the reported state is the host's (a key whose press was refused and that is still
// held reads as held, so it cannot stay down or repeat once released).
TEST(DIKeyboardBurstTest, ABurstPastTheBoundLosesNoReleaseAndEndsInTheHostsState) {
  CMessageQueue::Ui().Clear();
  HeadlessRawInput().Clear();
  CSteppingClock clock;
  CProbeKeyboard kb;
  kb.SetHWnd(KeyboardWindow());
  kb.SetClock(&clock);
  ASSERT_TRUE(kb.Init());
  kb.SetRunning(TRUE, TRUE);
  constexpr BYTE KEY_E = 0x12, KEY_Q = 0x10, KEY_M = 0x32;
  std::vector<BYTE> letters;
  for (BYTE k = 0x11; k <= 0x31; ++k)
    if (g_byKeyTable[k] & 0x80 && k != KEY_E && k != KEY_M) letters.push_back(k);

  // E is reported and, never taken, holds every press after it while the clock stands.
  kb.OnRawKeyDown(KEY_E);
  std::vector<BYTE> typed;
  for (unsigned i = 0; i < CProbeKeyboard::EDGE_RING; ++i) {
    typed.push_back(letters[i % letters.size()]);
    kb.OnRawKeyDown(typed.back());
    kb.OnRawKeyUp(typed.back());
  }
  EXPECT_GE(kb.QueuedEdges(), CProbeKeyboard::PRESS_BOUND) << "the burst reaches the bound";
  const unsigned nQueued = kb.QueuedEdges();  // the thread takes none while E holds them
  kb.OnRawKeyUp(KEY_E);
  EXPECT_EQ(kb.QueuedEdges(), nQueued + 1) << "a release past the bound is queued all the same";
  kb.OnRawKeyDown(KEY_Q);  // refused, and held

  // The main window takes each press; the clock no longer holds any.
  clock.SetStep(1000);
  std::vector<BYTE> pressed;
  auto takeMessages = [&] {
    while (auto msg = CMessageQueue::Ui().Get()) {
      if (msg->message == UM_KEYREPEAT) ADD_FAILURE() << "repeat of " << std::hex << msg->wParam;
      if (msg->message != UM_KEYDOWN) continue;
      pressed.push_back(static_cast<BYTE>(msg->wParam & 0xFF));
      kb.OnPressTaken(msg->wParam);
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // ends a hang only
  while (kb.QueuedEdges() != 0 && std::chrono::steady_clock::now() < deadline) takeMessages();
  kb.OnRawKeyDown(KEY_M);  // accepted again once the queue has room
  while ((pressed.empty() || pressed.back() != KEY_M) && std::chrono::steady_clock::now() < deadline)
    takeMessages();
  kb.SetRunning(FALSE, TRUE);

  ASSERT_GE(pressed.size(), 2u);
  EXPECT_EQ(pressed.front(), KEY_E);
  EXPECT_EQ(pressed.back(), KEY_M);
  const std::vector<BYTE> burst(pressed.begin() + 1, pressed.end() - 1);
  EXPECT_GE(burst.size(), CProbeKeyboard::PRESS_BOUND / 2 - 2);
  ASSERT_LE(burst.size(), typed.size());
  EXPECT_TRUE(std::equal(burst.begin(), burst.end(), typed.begin())) << "each queued press once, in order";
  for (int n = 0; n < 256; ++n) EXPECT_EQ(kb.reported[n], kb.host[n]) << "key " << std::hex << n;
  EXPECT_TRUE(kb.host[KEY_Q] && kb.host[KEY_M]);
  EXPECT_FALSE(kb.host[KEY_E]);
  CMessageQueue::Ui().Clear();
  HeadlessRawInput().Clear();
}

}  // namespace
