// Host input as the program wires it: the joystick through the frame's creation, key
// presses with their modifiers, Ctrl+Break records, the close paths and the status bar of
// a stopped machine.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/Joystick.h"
#include "core/Keyboard.h"
#include "input/DIJoystick.h"
#include "input/InputMessages.h"
#include "platform/CommonDialogs.h"
#include "platform/DialogHost.h"
#include "platform/HeadlessDirectInput.h"
#include "platform/HostKeyboard.h"
#include "platform/sdl/SdlDialogHost.h"
#include "platform/sdl/SdlHost.h"
#include "shell/ShellFixture.h"

namespace {

class InputPathTest : public ShellTest {
 protected:
  ~InputPathTest() override {
    m_pFrame.reset();
    Stick().Detach();
    Stick().SetAxes(0, 0);
    Stick().SetButton(0, FALSE);
    Stick().SetButton(1, FALSE);
  }
  static CHeadlessJoystick& Stick() { return HeadlessDirectInput().Joystick(); }
  static BYTE Read(WORD addr) { return g_pAppleClock->m_iou.ReadByte(addr); }
  // Cycles after $C070 for which paddle nPaddle reads $FF (bounded search).
  static UINT PaddleLength(WORD addr) {
    g_pAppleClock->m_iou.WriteByte(0xC070, 0);
    const UINT start = g_pAppleClock->GetCycles();
    while (Read(addr) & 0x80) {
      if (g_pAppleClock->GetCycles() - start > 4000) break;
      g_pAppleClock->ExecuteInstruction();
    }
    return g_pAppleClock->GetCycles() - start;
  }
  // Lets the game port poll the host joystick again.
  static void PassPollInterval() { g_pAppleClock->ExecuteCycles(CJoystick::POLL_INTERVAL + 1); }
};

TEST_F(InputPathTest, HostJoystickDrivesButtonsAndPaddlesInPcJoystickMode) {
  Stick().Attach();
  ASSERT_TRUE(MakeFrame());
  CJoystick& port = g_pAppleClock->m_joystick;
  ASSERT_TRUE(port.HasPcJoystick());
  port.SetMode(JOYSTICK_PC);

  Stick().SetAxes(CHeadlessJoystick::RAW_AXIS_MAX, -CHeadlessJoystick::RAW_AXIS_MAX);
  Stick().SetButton(0, TRUE);
  PassPollInterval();
  EXPECT_EQ(Read(0xC061), 0xFF) << "button 0";
  EXPECT_EQ(Read(0xC062), 0x00);
  EXPECT_GE(PaddleLength(0xC064), 3000u) << "paddle 0 at the right end: 255 x 12 cycles";
  EXPECT_LT(PaddleLength(0xC065), 20u) << "paddle 1 at the top: 0";

  Stick().SetAxes(0, 0);
  Stick().SetButton(0, FALSE);
  Stick().SetButton(1, TRUE);
  PassPollInterval();
  EXPECT_EQ(Read(0xC061), 0x00);
  EXPECT_EQ(Read(0xC062), 0xFF) << "button 1";
  const UINT centre = PaddleLength(0xC064);
  EXPECT_GE(centre, 1390u);
  EXPECT_LE(centre, 1410u) << "centred: 127 x 11 cycles";
}

TEST_F(InputPathTest, DeadZoneAndSaturationReachTheDeviceFromSettingsAndStatusFile) {
  Stick().Attach();
  ASSERT_TRUE(MakeFrame());
  CJoystick& port = g_pAppleClock->m_joystick;
  port.SetMode(JOYSTICK_PC);
  port.SetDeadZone(15);  // as the control panel's OK does
  port.SetSaturation(60);
  EXPECT_EQ(Stick().GetSettings().dwDeadZone, 1500u);
  EXPECT_EQ(Stick().GetSettings().dwSaturation, 6000u);
  Frame().SendMessage(WM_COMMAND, ID_APP_EXIT, 0);

  // The next start: the device is made anew with DirectInput's defaults, then the saved
  // settings and mode are applied.
  ASSERT_TRUE(MakeFrame());
  EXPECT_EQ(g_pAppleClock->m_joystick.GetMode(), JOYSTICK_PC);
  EXPECT_EQ(Stick().GetSettings().dwDeadZone, 1500u);
  EXPECT_EQ(Stick().GetSettings().dwSaturation, 6000u);
}

// Modifiers travel with the press: a quick Ctrl+F8 or Shift+A whose modifier is already up
// when the frame handles the press still counts as held.
TEST_F(InputPathTest, KeyPressesCarryTheirModifiers) {
  ASSERT_TRUE(MakeFrame());
  const int nMonitor = g_pAppleClock->GetMonitor();
  Frame().SendMessage(UM_KEYDOWN, HK_F8 | KEYDOWN_CTRL, 0);
  Pump();
  EXPECT_TRUE(Frame().m_bFullScreen) << "Ctrl+F8: full screen";
  EXPECT_EQ(g_pAppleClock->GetMonitor(), nMonitor) << "not a plain F8";

  g_pAppleClock->m_keyboard.ReadLatch(0xC010);
  Frame().SendMessage(UM_KEYDOWN, 0x1E | KEYDOWN_SHIFT, 0);
  EXPECT_EQ(g_pAppleClock->m_keyboard.GetLatch(), 0xE1) << "Shift+A: lower case";
  Frame().SendMessage(UM_KEYDOWN, 0x1E | KEYDOWN_CTRL, 0);
  EXPECT_EQ(g_pAppleClock->m_keyboard.GetLatch(), 0x81) << "Ctrl+A";
}

// A clock that moves on 100 ms at every look and counts the looks: the keyboard thread
// looks at it on every pass while a press waits, so the test can wait for passes.
class CLookCountingClock final : public IClock {
 public:
  DWORD GetTickCount() override { return (m_nLooks.fetch_add(1) + 1) * 100; }
  void Sleep(DWORD) override {}
  unsigned Looks() const { return m_nLooks.load(); }

 private:
  std::atomic<unsigned> m_nLooks{0};
};

// Shift, A, B typed while the window is slow: the window taking Shift's press (A still in
// its queue) does not count as A's taking, so A alone is on its way until the window has
// taken it; only then does B follow. With the machine off (the interval of host time) and
// on (the latch and the machine's time).
TEST_F(InputPathTest, OnlyTheTakingOfTheLetterOnItsWayLetsTheNextGo) {
  ASSERT_TRUE(MakeFrame());
  for (const bool bOn : {false, true}) {
    SCOPED_TRACE(bOn ? "machine on" : "machine off");
    if (bOn) Frame().SendMessage(WM_COMMAND, ID_POWER_ON, 0);
    ASSERT_EQ(g_pAppleClock->m_keyboard.IsMachineOn(), bOn);
    g_pAppleClock->m_keyboard.ReadLatch(0xC010);  // every key so far read
    CLookCountingClock clock;
    struct Capture {
      explicit Capture(IClock* pClock) {
        g_DIKeyboard.SetClock(pClock);
        g_DIKeyboard.SetRunning(TRUE, TRUE);
      }
      ~Capture() {
        g_DIKeyboard.SetRunning(FALSE, TRUE);
        g_DIKeyboard.SetClock(&CSteadyClock::Instance());
      }
    } capture(&clock);
    constexpr BYTE kA = 0x1E, kB = 0x30;
    g_DIKeyboard.OnRawKeyDown(HK_SHIFT_LEFT);
    for (BYTE k : {kA, kB}) {
      g_DIKeyboard.OnRawKeyDown(k);
      g_DIKeyboard.OnRawKeyUp(k);
    }
    g_DIKeyboard.OnRawKeyUp(HK_SHIFT_LEFT);

    std::vector<WPARAM> posted;  // the presses the thread sent
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // ends a hang only
    auto collect = [&] {
      while (auto msg = CMessageQueue::Ui().Get())
        if (msg->message == UM_KEYDOWN) posted.push_back(msg->wParam);
    };
    auto waitUntil = [&](auto pred) {
      for (collect(); !pred() && std::chrono::steady_clock::now() < deadline; collect())
        std::this_thread::yield();
      return pred();
    };
    ASSERT_TRUE(waitUntil([&] { return posted.size() >= 2; }));
    ASSERT_EQ(posted, (std::vector<WPARAM>{HK_SHIFT_LEFT, kA | KEYDOWN_SHIFT}));
    Frame().SendMessage(UM_KEYDOWN, posted[0], 0);  // the window gets to Shift's press
    const unsigned nLooks = clock.Looks();
    waitUntil([&] { return clock.Looks() >= nLooks + 4 || posted.size() > 2; });  // two passes of the thread
    EXPECT_EQ(posted.size(), 2u) << "B went while A waited in the window's queue";
    Frame().SendMessage(UM_KEYDOWN, posted[1], 0);  // and to A's
    EXPECT_EQ(g_pAppleClock->m_keyboard.GetLatch() & 0x7F, 0x61);
    ASSERT_TRUE(waitUntil([&] { return posted.size() >= 3; }));
    EXPECT_EQ(posted.back(), kB | KEYDOWN_SHIFT);
  }
}

// Pause is Break only while Ctrl is down; releasing Ctrl first must not leave it held.
TEST_F(InputPathTest, CtrlBreakReleasedAfterCtrlLeavesNoKeyDown) {
  ASSERT_TRUE(MakeFrame());
  g_DIKeyboard.SetRunning(TRUE, TRUE);  // raw records come while the keyboard is captured
  constexpr int kCtrl = 224, kPause = 72;
  CHostKeyboard host;
  auto send = [&](int nUsage, BOOL bDown, BOOL bCtrl) {
    RAWINPUT raw;
    ASSERT_TRUE(host.ToRawRecord(nUsage, bDown, bCtrl, &raw));
    Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
  };
  send(kCtrl, TRUE, TRUE);
  send(kPause, TRUE, TRUE);
  EXPECT_TRUE(g_DIKeyboard.IsKeyDown(HK_CTRL_BREAK));
  send(kCtrl, FALSE, FALSE);
  send(kPause, FALSE, FALSE);
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(HK_CTRL_BREAK));
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(0x45)) << "no Pause either";
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(HK_CTRL_LEFT));

  // Pause alone, released with Ctrl down: still the Pause code it was pressed with.
  send(kPause, TRUE, FALSE);
  EXPECT_TRUE(g_DIKeyboard.IsKeyDown(0x45));
  send(kPause, FALSE, TRUE);
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(0x45));
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(HK_CTRL_BREAK));
}

// Keys held in the main window as a modal window opens have their releases go to that
// window: the SDL host, wired as the program wires it, hands the capture a release for each
// as the window opens, with the code it was pressed with, and none stays down (a held
// letter would repeat into the machine). On SDL's video driver that needs no display: no
// focus change ends the capture meanwhile, so only that release lets the keys go.
class CHeldKeysScript final : public ISdlHostObserver {
 public:
  static constexpr BYTE kMIndex = 0x32;
  static constexpr std::array<BYTE, 3> kKeys = {HK_CTRL_LEFT, HK_CTRL_BREAK, kMIndex};
  enum Step { PRESSING, OPENING, CLOSING, DONE };
  Step step = PRESSING;
  std::vector<BYTE> downInWindow, downAfter;  // the held keys the capture still had down
  bool bCapturedThroughout = true;            // at both looks (an end would clear every key)
  bool bTimedOut = false;

  void OnInit(CSdlHost&) override {}
  // Each pass of the main loop and of the window's (which draws the main window).
  void OnPass(CSdlHost&, CFrameWnd* pFrame) override {
    const std::vector<SdlDialogInfo> windows = GetSdlDialogs();
    if (!m_nStart) m_nStart = SDL_GetTicks();
    if (SDL_GetTicks() - m_nStart > 30000 && step != DONE) {  // ends a hang only
      bTimedOut = true;
      step = DONE;
      if (!windows.empty()) PushKey(windows.back().pWindow, SDL_SCANCODE_ESCAPE, SDL_KEYDOWN, KMOD_NONE);
    }
    switch (step) {
      case PRESSING:
        if (Down().size() == kKeys.size()) {
          step = OPENING;
          pFrame->PostMessage(WM_COMMAND, ID_APP_ABOUT, 0);
        }
        break;
      case OPENING:
        if (windows.empty()) break;
        downInWindow = Down();
        bCapturedThroughout = bCapturedThroughout && g_DIKeyboard.IsRunning();
        // The keys come up in the window, then Esc closes it.
        for (SDL_Scancode sc : {SDL_SCANCODE_M, SDL_SCANCODE_PAUSE, SDL_SCANCODE_LCTRL})
          PushKey(windows.back().pWindow, sc, SDL_KEYUP, KMOD_NONE);
        PushKey(windows.back().pWindow, SDL_SCANCODE_ESCAPE, SDL_KEYDOWN, KMOD_NONE);
        PushKey(windows.back().pWindow, SDL_SCANCODE_ESCAPE, SDL_KEYUP, KMOD_NONE);
        step = CLOSING;
        break;
      case CLOSING:
        if (!windows.empty()) break;
        downAfter = Down();
        bCapturedThroughout = bCapturedThroughout && g_DIKeyboard.IsRunning();
        step = DONE;
        break;
      case DONE:
        break;
    }
    if (step == DONE && windows.empty() && IsWindow(pFrame)) pFrame->PostMessage(WM_CLOSE, 0, 0);
  }
  static void PushKey(SDL_Window* pWindow, SDL_Scancode sc, Uint32 type, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(pWindow);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

 private:
  static std::vector<BYTE> Down() {
    std::vector<BYTE> down;
    for (BYTE nKey : kKeys)
      if (g_DIKeyboard.IsKeyDown(nKey)) down.push_back(nKey);
    return down;
  }
  Uint32 m_nStart = 0;
};

TEST_F(InputPathTest, KeysHeldAsAWindowOpensAreReleasedForTheCapture) {
  // The program's host on drivers that need no display or sound device; everything it sets
  // for the process is put back at the end, the frame gone first as at the program's end.
  struct HostScope {
    std::unique_ptr<CMainFrame>& frame;
    CHeldKeysScript script;
    IDialogHost* pDialogs = SetDialogHost(nullptr);
    ICommonDialogs* pCommon = SetCommonDialogs(nullptr);
    CSdlHost host;
    explicit HostScope(std::unique_ptr<CMainFrame>& f) : frame(f) {
      ::setenv("SDL_VIDEODRIVER", "dummy", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      CSdlHost::SetObserver(&script);
    }
    ~HostScope() {
      g_DIKeyboard.SetRunning(FALSE, TRUE);
      frame.reset();
      theApp.m_pMainWnd = nullptr;
      host.Shutdown();
      CSdlHost::SetObserver(nullptr);
      SetDialogHost(pDialogs);
      SetCommonDialogs(pCommon);
      ::unsetenv("SDL_VIDEODRIVER");
      ::unsetenv("SDL_AUDIODRIVER");
    }
  } scope(m_pFrame);
  CSdlHost& host = scope.host;
  ASSERT_TRUE(host.Init(TRUE)) << SDL_GetError();
  InstallSdlDialogs(
      host.GetWindow(), [&host] { host.DrawWithoutInput(); }, [&host] { host.ReleaseHeldKeys(); });
  ASSERT_TRUE(MakeFrame());
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  // Left Ctrl, Pause with Ctrl down (Ctrl+Break) and M, pressed in the main window.
  for (SDL_Scancode sc : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_PAUSE, SDL_SCANCODE_M})
    CHeldKeysScript::PushKey(host.GetWindow(), sc, SDL_KEYDOWN, KMOD_LCTRL);
  host.Run(&Frame());

  ASSERT_FALSE(scope.script.bTimedOut) << "the keys or the window never came";
  EXPECT_TRUE(scope.script.downInWindow.empty())
      << "down while the window was open: " << scope.script.downInWindow.size();
  EXPECT_TRUE(scope.script.downAfter.empty()) << "down after it closed: " << scope.script.downAfter.size();
  EXPECT_TRUE(scope.script.bCapturedThroughout) << "the capture ended meanwhile: the keys went with it";
}

// The host routes a raw record to the capture and the frame handles it later: a record
// routed just before the capture ended must not leave its key down (left Alt is push
// button 0) while the capture is off.
TEST_F(InputPathTest, KeyRecordArrivingAfterTheCaptureEndedLeavesNoKeyDown) {
  ASSERT_TRUE(MakeFrame());
  constexpr int kAltLeft = 226;
  constexpr BYTE kAltIndex = 0x38;
  CHostKeyboard host;
  auto send = [&](BOOL bDown) {
    RAWINPUT raw;
    ASSERT_TRUE(host.ToRawRecord(kAltLeft, bDown, FALSE, &raw));
    Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
  };
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  send(TRUE);
  EXPECT_TRUE(g_DIKeyboard.IsKeyDown(kAltIndex));
  EXPECT_EQ(Read(0xC061) & 0x80, 0x80) << "button 0 pressed while captured";
  send(FALSE);
  g_DIKeyboard.SetRunning(FALSE, TRUE);  // the thread has cleared the state on its way out

  send(TRUE);  // routed before the end, handled after it
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(kAltIndex));
  EXPECT_EQ(Read(0xC061) & 0x80, 0) << "button 0 stays up while the capture is off";

  // The next capture takes records again.
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  send(TRUE);
  EXPECT_TRUE(g_DIKeyboard.IsKeyDown(kAltIndex));
  send(FALSE);
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(kAltIndex));
}

// The window's close button is followed by the desktop's quit request: both arrive as a
// close, and only the first stores, with the machine as it was (running, like File > Exit).
TEST_F(InputPathTest, CloseButtonAndExitStoreTheSameStateOnce) {
  ASSERT_TRUE(MakeFrame());
  Frame().SendMessage(WM_COMMAND, ID_POWER_ON, 0);
  Frame().SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
  const std::vector<BYTE> byExit = ReadStatusFile();
  ASSERT_GT(byExit.size(), 12u);

  ASSERT_TRUE(MakeFrame());
  ASSERT_TRUE(g_pAppleClock->IsRunning()) << "restored running";
  Frame().SendMessage(WM_CLOSE);  // the close button
  EXPECT_FALSE(IsWindow(&Frame()));
  const std::vector<BYTE> byClose = ReadStatusFile();
  Frame().SendMessage(WM_CLOSE);  // the quit request that follows
  EXPECT_EQ(ReadStatusFile(), byClose) << "a second close stores nothing";

  ASSERT_TRUE(MakeFrame());
  EXPECT_TRUE(g_pAppleClock->IsRunning()) << "closed while running: restored running";
}

TEST_F(InputPathTest, StatusBarShowsNoRatesWhileTheMachineIsOffOrSuspended) {
  ASSERT_TRUE(MakeFrame());
  CAppleStatusBar& bar = Frame().m_wndStatusBar;
  auto tick = [&] { Frame().m_wndScreen.SendMessage(WM_TIMER, CScreen::TIMER_ID, 0); };
  Frame().SendMessage(WM_COMMAND, ID_POWER_ON, 0);
  tick();
  EXPECT_NE(bar.GetPaneText(2).str().find("MHz"), std::string::npos) << bar.GetPaneText(2).GetString();
  EXPECT_NE(bar.GetPaneText(3).str().find("f/s"), std::string::npos);

  g_pAppleClock->Suspend(TRUE);
  tick();
  EXPECT_EQ(bar.GetPaneText(2), "clock");
  EXPECT_EQ(bar.GetPaneText(3), "frame");

  g_pAppleClock->Resume();
  Frame().SendMessage(WM_COMMAND, ID_POWER_OFF, 0);
  tick();
  EXPECT_EQ(bar.GetPaneText(2), "clock");
  EXPECT_EQ(bar.GetPaneText(3), "frame");
}

}  // namespace
