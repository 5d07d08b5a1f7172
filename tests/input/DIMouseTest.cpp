/*
 * Tests CDIMouse, which sums raw mouse motion into a clamped position, tracks the left and right
 * buttons and calls a user callback under its lock when an event is served. The first tests drive
 * the object directly. DIMouseStepTest runs the capture thread's own steps on the test thread,
 * with a fake clock taking each pause. DIMouseThreadTest runs the real thread. The UI message
 * queue and HeadlessRawInput() are shared between tests, so every fixture clears both before and
 * after each test; CRecorder collects a snapshot of the mouse each time the callback runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/LockMgr.h"
#include "input/DIKeyboard.h"
#include "input/DIMouse.h"
#include "input/InputMessages.h"
#include "platform/RawInput.h"
#include "support/WaitUntil.h"

namespace {

// Middle-button-press flag for raw records, used beside the platform's RI_ flags to show that a
// press alone does not end capture.
constexpr WORD RI_MOUSE_MIDDLE_BUTTON_DOWN = 0x0010;

// Returns the address of a static char as an HWND, so every call gives the same non-null handle
// that tests can compare against messages and registrations without a real window.
HWND MouseWindow() {
  static char window;
  return reinterpret_cast<HWND>(&window);
}

// The thread's own steps, callable without the thread.
class CTestMouse final : public CDIMouse {
 public:
  using CDIMouse::OnExit;
  using CDIMouse::OnStart;
  // True once a record has set the mouse event and no step has served it yet.
  bool IsMouseEventPending() const { return m_hMouseEvent.IsSet(); }
  // Sets the stop event, so the next Step sees a stop request.
  void SignalStop() { m_hStopEvent.Set(); }
};

// Drains the UI queue, so a later call sees only messages posted after this one.
std::vector<MSG> TakeMessages() {
  std::vector<MSG> v;
  while (auto msg = CMessageQueue::Ui().Get()) v.push_back(*msg);
  return v;
}

struct Position {
  int x, y;
  bool operator==(const Position&) const = default;
};
Position At(CDIMouse& m) { return {m.GetX(), m.GetY()}; }

TEST(DIMouseTest, ConstructedAtOriginWithRangesToAThousand) {
  CDIMouse mouse;
  EXPECT_EQ(At(mouse), (Position{0, 0}));
  EXPECT_EQ(mouse.GetMinX(), 0);
  EXPECT_EQ(mouse.GetMaxX(), 1000);
  EXPECT_EQ(mouse.GetMinY(), 0);
  EXPECT_EQ(mouse.GetMaxY(), 1000);
  EXPECT_EQ(mouse.GetLeftButton(), 0);
  EXPECT_EQ(mouse.GetRightButton(), 0);
}

TEST(DIMouseTest, MotionSumsWithinTheRanges) {
  CDIMouse mouse;
  mouse.SetRangeX(0, 3069);
  mouse.SetRangeY(0, 3069);
  mouse.OnRawMouse(5000, -7, 0);
  EXPECT_EQ(At(mouse), (Position{3069, 0}));
  mouse.OnRawMouse(-10, 4, 0);
  EXPECT_EQ(At(mouse), (Position{3059, 4})) << "motion beyond a bound is lost";
  // The sum 3059 + 0x7FFFFFFF is out of int range, and the expected 3069 shows it is clamped
  // instead of wrapping; the next line does the same at the negative end.
  mouse.OnRawMouse(0x7FFFFFFF, 0x7FFFFFFF, 0);
  EXPECT_EQ(At(mouse), (Position{3069, 3069})) << "no overflow";
  mouse.OnRawMouse(-0x7FFFFFFF - 1, 0, 0);
  EXPECT_EQ(At(mouse), (Position{0, 3069}));
}

TEST(DIMouseTest, RangesAreValidatedAndClampThePosition) {
  struct Case {
    int min, max;
    int startY;
    int minAfter, maxAfter, yAfter;
  };
  const Case cases[] = {
      {-1, 10, 50, 0, 1000, 50},  // negative minimum: ignored
      {5, 4, 50, 0, 1000, 50},    // minimum above maximum: ignored
      {0, 0, 50, 0, 0, 0},       {100, 200, 50, 100, 200, 100}, {100, 200, 300, 100, 200, 200},
  };
  // Each case uses a fresh mouse started at (startY, startY), so X and Y are checked against the
  // same row; for example, 100..200 from 300 clamps to 200, and 100..200 from 50 clamps to 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " from " << c.startY);
    CDIMouse mouse;
    mouse.SetPosition(c.startY, c.startY);
    mouse.SetRangeY(c.min, c.max);
    EXPECT_EQ(mouse.GetMinY(), c.minAfter);
    EXPECT_EQ(mouse.GetMaxY(), c.maxAfter);
    EXPECT_EQ(mouse.GetY(), c.yAfter);
    mouse.SetRangeX(c.min, c.max);
    EXPECT_EQ(mouse.GetMinX(), c.minAfter);
    EXPECT_EQ(mouse.GetMaxX(), c.maxAfter);
    EXPECT_EQ(mouse.GetX(), c.yAfter);
  }
}

TEST(DIMouseTest, SetPositionClamps) {
  CDIMouse mouse;
  mouse.SetRangeX(0, 3069);
  mouse.SetRangeY(0, 3069);
  mouse.SetPosition(4000, -3);
  EXPECT_EQ(At(mouse), (Position{3069, 0}));
}

TEST(DIMouseTest, ButtonFlagsApplyDownBeforeUp) {
  struct Case {
    WORD flags;
    BYTE left, right;
  };
  const Case cases[] = {
      {RI_MOUSE_LEFT_BUTTON_DOWN, 1, 0},
      {RI_MOUSE_RIGHT_BUTTON_DOWN, 1, 1},
      {RI_MOUSE_MIDDLE_BUTTON_UP, 1, 1},
      {RI_MOUSE_LEFT_BUTTON_UP, 0, 1},
      {RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_LEFT_BUTTON_UP, 0, 1},
      {RI_MOUSE_RIGHT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_UP, 0, 0},
  };
  // One mouse serves all rows, so each row expects the state left by the rows before it; the row
  // with LEFT_DOWN | LEFT_UP ends with the left button released, which shows the press is applied
  // before the release.
  CDIMouse mouse;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    mouse.OnRawMouse(0, 0, c.flags);
    EXPECT_EQ(mouse.GetLeftButton(), c.left);
    EXPECT_EQ(mouse.GetRightButton(), c.right);
  }
}

TEST(DIMouseTest, EventsCallTheCallbackUnderTheLock) {
  struct Seen {
    void* data;
    int reserved;
    bool locked;  // another thread could not take the lock
    int x;
  };
  // Static because the callback lambda has no captures, so it can only reach storage it does not
  // capture.
  static std::vector<Seen> seen;
  seen.clear();
  CDIMouse mouse;
  int token;
  mouse.SetCallback(&token, [](CDIMouse* pMouse, void* pData, int nReserved) {
    bool locked = false;
    // The lock is tried from a second thread because a re-entrant lock would admit the callback's
    // own thread; failing to get it there means the callback runs while the lock is held.
    std::thread([&] {
      locked = !pMouse->m_lock.TryEnter();
      // Releases the lock when it was taken, so the probe leaves the mouse as it found it.
      if (!locked) pMouse->m_lock.Leave();
    }).join();
    seen.push_back({pData, nReserved, locked, pMouse->GetX()});
  });
  mouse.OnRawMouse(7, 0, 0);
  mouse.OnRawMouse(5, 0, 0);
  // Two records before one serve give a single callback, which sees the summed x of 7 + 5 = 12.
  mouse.ServeEvent();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].data, &token);
  EXPECT_EQ(seen[0].reserved, 0);
  EXPECT_TRUE(seen[0].locked);
  EXPECT_EQ(seen[0].x, 12) << "the summed position";

  mouse.SetCallback(nullptr, nullptr);
  mouse.ServeEvent();
  EXPECT_EQ(seen.size(), 1u);
}

// A callback that records what it saw.
struct Seen {
  int x, y;
  BYTE left;
};
struct CRecorder {
  std::mutex mutex;
  std::vector<Seen> seen;
  // pData is the recorder passed to SetCallback. The mutex matters in the thread tests, where Proc
  // runs on the mouse thread while the test reads through Get.
  static void Proc(CDIMouse* pMouse, void* pData, int) {
    auto* self = static_cast<CRecorder*>(pData);
    std::lock_guard lock(self->mutex);
    self->seen.push_back({pMouse->GetX(), pMouse->GetY(), pMouse->GetLeftButton()});
  }
  // Returns a copy taken under the mutex, so callers can inspect it while the mouse thread keeps
  // appending.
  std::vector<Seen> Get() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

// The capture steps without the thread: a fake clock takes the pause after each event.
class DIMouseStepTest : public ::testing::Test {
 protected:
  // The fake clock keeps Step's pause after an event from waiting in real time and counts the
  // sleeps.
  void SetUp() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
    mouse.SetHWnd(MouseWindow());
    mouse.SetClock(&clock);
    mouse.SetCallback(&recorder, &CRecorder::Proc);
  }
  void TearDown() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
  }

  CFakeClock clock;
  CRecorder recorder;
  CTestMouse mouse;
};

TEST_F(DIMouseStepTest, RecordsBeforeAWakeUpCollapseIntoOneCallbackAndAPause) {
  // Ten records of (3, 2), with a left press on the fifth, are all applied before one step serves
  // them.
  for (int i = 0; i < 10; ++i) mouse.OnRawMouse(3, 2, i == 4 ? RI_MOUSE_LEFT_BUTTON_DOWN : 0);
  EXPECT_TRUE(mouse.IsMouseEventPending());
  EXPECT_TRUE(mouse.Step(0));
  ASSERT_EQ(recorder.Get().size(), 1u);
  EXPECT_EQ(recorder.Get()[0].x, 30) << "the summed position of all ten";
  EXPECT_EQ(recorder.Get()[0].y, 20);
  EXPECT_EQ(recorder.Get()[0].left, 1);
  // The single event advanced the fake clock by exactly one EVENT_PAUSE.
  EXPECT_EQ(clock.GetTickCount(), CDIMouse::EVENT_PAUSE);
  EXPECT_EQ(clock.Sleeps(), 1u);

  EXPECT_TRUE(mouse.Step(0)) << "a time-out goes on";
  EXPECT_EQ(recorder.Get().size(), 1u);
  EXPECT_EQ(clock.Sleeps(), 1u) << "no pause without an event";

  // With the callback removed, a record still moves the position (30 + 1 = 31) but nothing is
  // recorded.
  mouse.SetCallback(nullptr, nullptr);
  mouse.OnRawMouse(1, 0, 0);
  EXPECT_TRUE(mouse.Step(0));
  EXPECT_EQ(recorder.Get().size(), 1u) << "no callback after it was removed";
  EXPECT_EQ(mouse.GetX(), 31);
}

TEST_F(DIMouseStepTest, StopWinsOverAPendingEvent) {
  mouse.OnRawMouse(1, 1, 0);
  mouse.SignalStop();
  // The stop is checked first: the step ends without serving the pending record and without
  // pausing.
  EXPECT_FALSE(mouse.Step(0));
  EXPECT_TRUE(recorder.Get().empty());
  EXPECT_EQ(clock.Sleeps(), 0u);
}

TEST_F(DIMouseStepTest, MiddleButtonAloneOnlyWakesAndDoesNotBlockWithoutCapture) {
  mouse.OnRawMouse(2, 0, RI_MOUSE_LEFT_BUTTON_DOWN);
  ASSERT_TRUE(mouse.Step(0));
  mouse.OnRawMouse(0, 0, RI_MOUSE_MIDDLE_BUTTON_DOWN);
  EXPECT_TRUE(mouse.IsMouseEventPending());
  ASSERT_TRUE(mouse.Step(0));
  // With no thread started, the middle-button release returns at once, yet it still applies its
  // motion: 2 + 5 = 7.
  mouse.OnRawMouse(5, 0, RI_MOUSE_MIDDLE_BUTTON_UP);  // returns at once: no thread to end
  EXPECT_TRUE(mouse.IsMouseEventPending());
  EXPECT_EQ(mouse.GetX(), 7) << "the record's motion is applied";
  EXPECT_EQ(mouse.GetLeftButton(), 1) << "the middle button touches neither button";
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(DIMouseStepTest, CaptureRegistersRawMouseInputAndItsEndReleasesTheButtons) {
  ASSERT_TRUE(mouse.OnStart());
  // The registration is looked up by usage page 1 and usage 2, and the test expects the mouse to
  // register under this pair.
  auto reg = HeadlessRawInput().GetRegistration(1, 2);
  ASSERT_TRUE(reg.has_value());
  EXPECT_EQ(reg->dwFlags, 0x230u) << "no legacy messages, pointer captured";
  EXPECT_EQ(reg->hwndTarget, MouseWindow());

  mouse.SetRangeX(10, 500);
  mouse.OnRawMouse(40, 30, RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_DOWN);
  // Ending capture sends a second request for usage 2 with a null target, after which the
  // registration is gone.
  mouse.OnExit();
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 2).has_value());
  const auto requests = HeadlessRawInput().GetRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].usUsage, 2u);
  EXPECT_EQ(requests[1].dwFlags, 0x01u);
  EXPECT_EQ(requests[1].hwndTarget, nullptr);
  EXPECT_EQ(mouse.GetLeftButton(), 0);
  EXPECT_EQ(mouse.GetRightButton(), 0);
  // SetRangeX(10, 500) first clamped x from 0 up to 10, and the record added 40, giving 50.
  EXPECT_EQ(At(mouse), (Position{50, 30})) << "the position stays";
  EXPECT_EQ(mouse.GetMinX(), 10);
  EXPECT_EQ(mouse.GetMaxX(), 500);

  // Capture start and end each post one UM_INPUTCAPTURE message, TRUE and then FALSE, with the
  // mouse in lParam.
  const auto messages = TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  for (const MSG& m : messages) {
    EXPECT_EQ(m.hwnd, MouseWindow());
    EXPECT_EQ(m.message, UM_INPUTCAPTURE);
    // The pointer is cast to CDIMouse* because lParam carries the base-class address.
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(static_cast<CDIMouse*>(&mouse)));
  }
  EXPECT_EQ(messages[0].wParam, WPARAM{TRUE});
  EXPECT_EQ(messages[1].wParam, WPARAM{FALSE});
}

TEST_F(DIMouseStepTest, RefusedRegistrationFailsTheStartSilently) {
  HeadlessRawInput().SetRefuse(TRUE);
  // A refused registration makes OnStart fail without posting a capture message.
  EXPECT_FALSE(mouse.OnStart());
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 2).has_value());
}

TEST(DIMouseStateTest, InitAnswersWhetherAWindowIsSet) {
  CDIMouse mouse;
  // Init only reports whether a window handle is set; it does not start the thread.
  EXPECT_FALSE(mouse.Init());
  mouse.SetHWnd(MouseWindow());
  EXPECT_TRUE(mouse.Init());
  EXPECT_EQ(std::strncmp(mouse.GetName(), "DIMouse Thread", 14), 0);
  EXPECT_FALSE(mouse.IsRunning());
}

// The real thread: start, events, the middle button's end, a stop, a refused start.
class DIMouseThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
    mouse.SetHWnd(MouseWindow());
    mouse.SetClock(&clock);
    mouse.SetCallback(&recorder, &CRecorder::Proc);
  }
  void TearDown() override {
    // Stops a thread a test may have left running, before the shared queue and raw-input state are
    // cleared.
    mouse.SetRunning(FALSE, TRUE);
    CMessageQueue::Ui().Clear();
    HeadlessRawInput().Clear();
  }
  // The UM_INPUTCAPTURE messages from the mouse object, as their wParams.
  std::vector<WPARAM> Captures() {
    std::vector<WPARAM> v;
    for (const MSG& m : TakeMessages()) {
      if (m.message == UM_INPUTCAPTURE && m.lParam == reinterpret_cast<LPARAM>(&mouse)) v.push_back(m.wParam);
    }
    return v;
  }

  CFakeClock clock;
  CRecorder recorder;
  CDIMouse mouse;
};

TEST_F(DIMouseThreadTest, ServesEventsUntilTheMiddleButtonIsReleased) {
  // A running keyboard shows that ending mouse capture leaves the keyboard's usage 6 registration
  // in place.
  CDIKeyboard keyboard;
  keyboard.SetHWnd(MouseWindow());
  keyboard.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(keyboard.IsRunning());

  mouse.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(mouse.IsRunning());
  auto reg = HeadlessRawInput().GetRegistration(1, 2);
  ASSERT_TRUE(reg.has_value());
  EXPECT_EQ(reg->dwFlags, 0x230u);

  // Ten records while the thread cannot finish an event: at most two callbacks, the last
  // seeing all ten.
  {
    // Holding the mouse lock stops the thread from running the callback, which needs that lock, so
    // all ten records arrive while an event is still unfinished.
    CLockMgr<CCSWrapper> hold(mouse.m_lock);
    for (int i = 0; i < 10; ++i) mouse.OnRawMouse(1, 2, 0);
  }
  ASSERT_TRUE(WaitUntil([&] {
    auto seen = recorder.Get();
    return !seen.empty() && seen.back().x == 10 && seen.back().y == 20;
  }));

  mouse.OnRawMouse(0, 0, RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_MIDDLE_BUTTON_DOWN);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Get().back().left == 1; }));
  EXPECT_TRUE(mouse.IsRunning()) << "pressing the middle button does nothing";
  EXPECT_LE(recorder.Get().size(), 3u) << "at most two for the ten records, one for the press";

  mouse.OnRawMouse(0, 0, RI_MOUSE_MIDDLE_BUTTON_UP);
  // Checked without waiting, because the release itself waits for the thread to end.
  EXPECT_FALSE(mouse.IsRunning()) << "the release ends capture and waits for the thread";
  EXPECT_EQ(Captures(), (std::vector<WPARAM>{TRUE, FALSE}));
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 2).has_value());
  EXPECT_EQ(mouse.GetLeftButton(), 0);
  EXPECT_EQ(At(mouse), (Position{10, 20}));

  EXPECT_TRUE(keyboard.IsRunning()) << "keyboard capture stays on";
  EXPECT_TRUE(HeadlessRawInput().GetRegistration(1, 6).has_value());
  keyboard.SetRunning(FALSE, TRUE);

  // After capture ends, records still move the position (10 + 5 = 15) but no longer reach the
  // callback.
  const auto nSeen = recorder.Get().size();
  mouse.OnRawMouse(5, 0, 0);
  EXPECT_EQ(recorder.Get().size(), nSeen) << "no callback while capture is off";
  EXPECT_EQ(mouse.GetX(), 15);
}

TEST_F(DIMouseThreadTest, StopsOnRequestOrDestructionAndDoesNotStartWhenRefused) {
  mouse.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(mouse.IsRunning());
  mouse.SetRunning(FALSE, TRUE);
  EXPECT_FALSE(mouse.IsRunning());
  EXPECT_EQ(Captures(), (std::vector<WPARAM>{TRUE, FALSE}));

  {
    CDIMouse other;
    other.SetHWnd(MouseWindow());
    other.SetRunning(TRUE, TRUE);
    ASSERT_TRUE(other.IsRunning());
  }
  // These are other's two messages, TRUE from its start and FALSE from its destruction.
  auto messages = TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].message, UM_INPUTCAPTURE);
  EXPECT_EQ(messages[1].wParam, WPARAM{FALSE}) << "the destructor ends capture";

  HeadlessRawInput().SetRefuse(TRUE);
  // With the registration refused, the thread's start fails, so the mouse is not running
  // afterwards.
  mouse.SetRunning(TRUE, TRUE);
  EXPECT_FALSE(mouse.IsRunning());
  mouse.SetRunning(FALSE, TRUE);  // joins the failed thread: all it posted is queued
  EXPECT_TRUE(Captures().empty()) << "no message from a start that failed";
  EXPECT_FALSE(HeadlessRawInput().GetRegistration(1, 2).has_value());
}

}  // namespace
