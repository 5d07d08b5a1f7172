#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "core/Keyboard.h"
#include "input/DIKeyboard.h"
#include "input/InputMessages.h"
#include "platform/RawInput.h"

namespace {

constexpr BYTE KEY_A = 0x1E, KEY_B = 0x30, KEY_D = 0x20, KEY_F6 = 0x40;
constexpr BYTE KEY_CTRL_L = 0x1D, KEY_ALT_L = 0x38, KEY_CTRL_R = 0x9D, KEY_ALT_R = 0xB8, KEY_SHIFT_L = 0x2A;

HWND Window() {
  static char window;
  return reinterpret_cast<HWND>(&window);
}

// The thread's own steps, callable without the thread.
class CTestKeyboard final : public CDIKeyboard {
 public:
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
    kb.SetHWnd(Window());
    ASSERT_TRUE(kb.Init());
  }
  void TearDown() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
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
      EXPECT_TRUE(kb.Step(0));
      m_nNow += nRepeat;
      Collect();
    }
  }
  void Collect() {
    while (auto msg = CMessageQueue::Ui().Get()) {
      EXPECT_EQ(msg->hwnd, Window());
      EXPECT_EQ(msg->lParam, reinterpret_cast<LPARAM>(&kb)) << "lParam names the keyboard object";
      m_posted.push_back({m_nNow, msg->message, msg->wParam});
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

  CTestKeyboard kb;
  int m_nNow = 0;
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
  Press(KEY_B);
  Take();
  Elapse(627);
  EXPECT_EQ(Take(), (std::vector<Posted>{{990 + 495, UM_KEYREPEAT, KEY_A},
                                         {990 + 528, UM_KEYREPEAT, KEY_B},
                                         {990 + 561, UM_KEYREPEAT, KEY_A},
                                         {990 + 594, UM_KEYREPEAT, KEY_B},
                                         {990 + 627, UM_KEYREPEAT, KEY_A}}));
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

TEST_F(DIKeyboardTest, ChangesBeforeAWakeUpAreReportedOneByOneInCircularOrder) {
  kb.OnRawKeyDown(KEY_B);
  kb.OnRawKeyDown(KEY_A);
  Wake();  // the event counts once: only the first key after the scan position (0)
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_KEYDOWN, KEY_A}}));
  Elapse(561);  // once the delay has run out, the pending press comes before any repeat
  EXPECT_EQ(Take(), (std::vector<Posted>{
                        {495, UM_KEYDOWN, KEY_B}, {528, UM_KEYREPEAT, KEY_A}, {561, UM_KEYREPEAT, KEY_B}}));

  // From the scan position B, D (0x20) lies a full circle away, F6 (0x40) just after.
  Release(KEY_A);
  Release(KEY_B);
  kb.OnRawKeyDown(KEY_D);
  kb.OnRawKeyDown(KEY_F6);
  Wake();
  EXPECT_EQ(Take(), (std::vector<Posted>{{561, UM_KEYDOWN, KEY_F6}}));
  kb.OnRawKeyDown(KEY_CTRL_L);
  Wake();  // a later event reports the next change after F6, going round
  EXPECT_EQ(Take(), (std::vector<Posted>{{561, UM_KEYDOWN, KEY_CTRL_L}}));
  Elapse(495);  // D, still pending, once the delay has run out
  EXPECT_EQ(Take(), (std::vector<Posted>{{561 + 495, UM_KEYDOWN, KEY_D}}));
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
    if (!c.bEnds) expected.push_back({0, UM_KEYDOWN, c.nSecond});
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
  EXPECT_EQ(reg->hwndTarget, Window());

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

TEST_F(DIKeyboardTest, ScanPositionCarriesOverToTheNextCapture) {
  ASSERT_TRUE(kb.OnStart());
  Press(KEY_B);
  kb.OnExit();
  ASSERT_TRUE(kb.OnStart());
  Take();
  kb.OnRawKeyDown(KEY_D);
  kb.OnRawKeyDown(KEY_F6);
  Wake();
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, UM_KEYDOWN, KEY_F6}})) << "the scan goes on after B";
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
  kb.SetHWnd(Window());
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
    kb.SetHWnd(Window());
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

}  // namespace
