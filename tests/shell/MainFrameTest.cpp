#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "input/DIMouse.h"
#include "input/InputMessages.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/DialogHost.h"
#include "platform/Icon.h"
#include "platform/RawInputData.h"
#include "shell/AboutDlg.h"
#include "shell/ShellFixture.h"

namespace {

using MainFrameTest = ShellTest;

// Whether a stop of the thread has been asked for since its last start.
bool IsStopAsked(const CCustomThread& thread) {
  struct Peek : CCustomThread {
    using CCustomThread::IsStopSignalled;
  };
  return (thread.*&Peek::IsStopSignalled)();
}

TEST_F(MainFrameTest, StartsWithTheDefaultMachineOffIn1xMode) {
  ASSERT_TRUE(MakeFrame());
  EXPECT_FALSE(Frame().IsLoadFailed());
  ASSERT_NE(g_pAppleClock, nullptr);
  EXPECT_EQ(g_pAppleClock->m_pMainFrame, &Frame());
  EXPECT_FALSE(g_pAppleClock->IsRunning());
  EXPECT_TRUE(g_pAppleClock->m_slots.HasDiskCard());
  EXPECT_FALSE(Frame().m_b2xMode);
  const SIZE size = PictureSize();
  EXPECT_EQ(size.cx, 576);
  EXPECT_EQ(size.cy, 392);
  EXPECT_EQ(Frame().m_menu.GetMenuState(ID_SETTING_2XSCREENMODE), MF_UNCHECKED);
  EXPECT_TRUE(Frame().m_wndToolBar.IsVisible());
  EXPECT_TRUE(Frame().m_wndStatusBar.IsVisible());
  EXPECT_EQ(Frame().GetTitle(), "Brimwick");
  // The default machine: the sound card in slot 4 (in its mode 2), Disk II in slot 6.
  const CSlots& slots = g_pAppleClock->m_slots;
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE(n + 1);
    CCard* pCard = slots.GetCard(n);
    if (n == 3) {
      ASSERT_NE(pCard, nullptr);
      EXPECT_EQ(pCard->GetType(), CARD_PHASOR);
      EXPECT_EQ(pCard->GetMode(), 2);
    } else if (n == 5) {
      ASSERT_NE(pCard, nullptr);
      EXPECT_EQ(pCard->GetType(), CARD_DISK2);
    } else {
      EXPECT_EQ(pCard, nullptr);
    }
  }
}

// The window's size follows the picture and the bars; m_rcWindow pins it.
TEST_F(MainFrameTest, WindowIsThePictureAndTheBarsAndCannotBeResized) {
  ASSERT_TRUE(MakeFrame());
  RECT rc;
  Frame().GetWindowRect(&rc);
  const FrameMetrics& m = GetFrameMetrics();
  EXPECT_EQ(rc.right - rc.left, 576 + 2 * m.cxFrame);
  EXPECT_EQ(rc.bottom - rc.top, 392 + 2 * m.cyFrame + m.cyCaption + m.cyMenu + CMainFrame::TOOLBAR_HEIGHT +
                                    CStatusBar::DEFAULT_HEIGHT);
  MINMAXINFO mmi{};
  Frame().GetMinMaxInfo(&mmi);
  EXPECT_EQ(mmi.ptMinTrackSize.x, rc.right - rc.left);
  EXPECT_EQ(mmi.ptMaxTrackSize.y, rc.bottom - rc.top);
  EXPECT_EQ(mmi.ptMaxSize.x, rc.right - rc.left);
}

TEST_F(MainFrameTest, TwoTimesModeDoublesThePictureAndKeepsTheCorner) {
  ASSERT_TRUE(MakeFrame());
  Frame().SetWindowPos(100, 80, 0, 0, SWP_NOSIZE);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  EXPECT_TRUE(Frame().m_b2xMode);
  EXPECT_EQ(PictureSize().cx, 1152);
  EXPECT_EQ(PictureSize().cy, 784);
  EXPECT_EQ(WindowPos().x, 100);
  EXPECT_EQ(WindowPos().y, 80);
  EXPECT_EQ(Frame().m_menu.GetMenuState(ID_SETTING_2XSCREENMODE), MF_CHECKED);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  EXPECT_EQ(PictureSize().cx, 576);
  EXPECT_EQ(PictureSize().cy, 392);
  EXPECT_EQ(Frame().m_menu.GetMenuState(ID_SETTING_2XSCREENMODE), MF_UNCHECKED);
}

// The clamp works on the window sized for the picture alone; left and top win.
TEST_F(MainFrameTest, LayoutKeepsTheWindowInsideTheWorkArea) {
  ASSERT_TRUE(MakeFrame());
  const RECT work = {10, 20, 1400, 700};
  SetWorkArea(&work);
  Frame().SetWindowPos(900, 650, 0, 0, SWP_NOSIZE);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  RECT rc;
  Frame().GetWindowRect(&rc);
  const FrameMetrics& m = GetFrameMetrics();
  EXPECT_EQ(rc.right, 1400);  // moved left by the excess
  EXPECT_EQ(rc.top, 20);      // 784 + non-client is taller than the work area: top wins
  EXPECT_EQ(Frame().m_ptWindow.x, rc.left);
  EXPECT_EQ(rc.bottom - rc.top, 784 + 2 * m.cyFrame + m.cyCaption + m.cyMenu + CMainFrame::TOOLBAR_HEIGHT +
                                    CStatusBar::DEFAULT_HEIGHT);
  // Back in 1x: the window stays where the clamp put it.
  Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  EXPECT_EQ(WindowPos().x, rc.left);
  EXPECT_EQ(WindowPos().y, 20);
}

// A window left of the work area, or wider than it, keeps its left edge inside it.
TEST_F(MainFrameTest, LayoutKeepsTheLeftEdgeInsideTheWorkArea) {
  ASSERT_TRUE(MakeFrame());
  const FrameMetrics& m = GetFrameMetrics();
  const LONG width2x = 1152 + 2 * m.cxFrame;
  struct Case {
    LONG workRight, x;
  };
  for (const Case& c : {Case{1600, -200}, Case{1000, 300}}) {
    SCOPED_TRACE(c.x);
    const RECT work = {10, 20, c.workRight, 1500};
    SetWorkArea(&work);
    Frame().SetWindowPos(c.x, 100, 0, 0, SWP_NOSIZE);
    Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
    RECT rc;
    Frame().GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.right - rc.left, width2x);
    EXPECT_EQ(rc.top, 100);
    EXPECT_EQ(Frame().m_ptWindow.x, 10);
    Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  }
  SetWorkArea(nullptr);
}

// Mended: the clamp counts the toolbar and the status bar, so on a short work area the
// status bar does not end below it.
TEST_F(MainFrameTest, ClampCountsTheBars) {
  ASSERT_TRUE(MakeFrame());
  const FrameMetrics& m = GetFrameMetrics();
  const LONG height =
      784 + 2 * m.cyFrame + m.cyCaption + m.cyMenu + CMainFrame::TOOLBAR_HEIGHT + CStatusBar::DEFAULT_HEIGHT;
  const RECT work = {0, 30, 1600, 30 + height + 20};  // the grown window fits, with 20 to spare
  SetWorkArea(&work);
  Frame().SetWindowPos(100, 200, 0, 0, SWP_NOSIZE);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_2XSCREENMODE, 0);
  RECT rc;
  Frame().GetWindowRect(&rc);
  EXPECT_EQ(rc.bottom, work.bottom);  // moved up by the excess of the whole window
  EXPECT_EQ(rc.bottom - rc.top, height);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(Frame().m_ptWindow.y, rc.top);
  SetWorkArea(nullptr);
}

TEST_F(MainFrameTest, FullScreenCoversTheScreenAndRestoresThePosition) {
  ASSERT_TRUE(MakeFrame());
  Frame().SetWindowPos(120, 90, 0, 0, SWP_NOSIZE);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_FULLSCREEN, 0);
  EXPECT_TRUE(Frame().m_bFullScreen);
  EXPECT_FALSE(Frame().m_wndScreen.IsWindowed());
  EXPECT_EQ(Frame().GetMenu(), nullptr);
  EXPECT_NE(Frame().GetStyle() & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(Frame().m_wndToolBar.IsVisible());
  EXPECT_FALSE(Frame().m_wndStatusBar.IsVisible());
  RECT rc;
  Frame().GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(rc.bottom, GetSystemMetrics(SM_CYSCREEN));
  MINMAXINFO mmi{};
  Frame().GetMinMaxInfo(&mmi);  // not pinned in full screen
  EXPECT_EQ(mmi.ptMaxTrackSize.x, GetSystemMetrics(SM_CXSCREEN));

  Frame().SendMessage(WM_COMMAND, ID_SETTING_FULLSCREEN, 0);
  EXPECT_TRUE(Frame().m_wndScreen.IsWindowed());
  EXPECT_EQ(Frame().GetMenu(), &Frame().m_menu);
  EXPECT_EQ(WindowPos().x, 120);
  EXPECT_EQ(WindowPos().y, 90);
  EXPECT_EQ(PictureSize().cx, 576);
}

// The end of a capture (wParam 0) leaves full screen; a focus loss (lParam 0) also stops
// keyboard capture; the mouse's start hides the cursor and its end puts it back.
TEST_F(MainFrameTest, CaptureMessagesHideAndRestoreTheCursorAndEndFullScreen) {
  ASSERT_TRUE(MakeFrame());
  SetCursorPos(300, 200);
  Frame().SendMessage(UM_INPUTCAPTURE, TRUE, reinterpret_cast<LPARAM>(&g_DIKeyboard));
  EXPECT_EQ(GetCursor(), GetArrowCursor());  // a keyboard capture changes nothing
  Frame().SendMessage(UM_INPUTCAPTURE, TRUE, reinterpret_cast<LPARAM>(&g_DIMouse));
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(Frame().m_hSavedCursor, GetArrowCursor());
  SetCursorPos(5, 5);

  Frame().SendMessage(WM_COMMAND, ID_SETTING_FULLSCREEN, 0);
  ASSERT_TRUE(Frame().m_bFullScreen);
  Frame().SendMessage(UM_INPUTCAPTURE, FALSE, reinterpret_cast<LPARAM>(&g_DIMouse));
  EXPECT_FALSE(Frame().m_bFullScreen);
  EXPECT_TRUE(Frame().m_wndScreen.IsWindowed());
  EXPECT_EQ(GetCursor(), GetArrowCursor());
  EXPECT_EQ(Frame().m_hSavedCursor, nullptr);
  POINT pt;
  GetCursorPos(&pt);
  EXPECT_EQ(pt.x, 300);
  EXPECT_EQ(pt.y, 200);
}

TEST_F(MainFrameTest, FocusLossStopsKeyboardCaptureAndFocusGainRestartsIt) {
  ASSERT_TRUE(MakeFrame());
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  ASSERT_TRUE(g_DIKeyboard.IsRunning());
  Frame().SendMessage(WM_KILLFOCUS);
  EXPECT_TRUE(Frame().m_bCaptureOnFocusLoss);
  Pump();  // the posted UM_INPUTCAPTURE (0, 0)
  EXPECT_TRUE(IsStopAsked(g_DIKeyboard));
  g_DIKeyboard.SetRunning(FALSE, TRUE);  // waits for the end of the stop asked for
  EXPECT_FALSE(g_DIKeyboard.IsRunning());
  const unsigned nStoppedThread = g_DIKeyboard.GetThreadId();
  Frame().SendMessage(WM_SETFOCUS);
  EXPECT_NE(g_DIKeyboard.GetThreadId(), nStoppedThread);  // a new thread was started
  g_DIKeyboard.SetRunning(TRUE, TRUE);                    // joins the start that the focus asked for
  EXPECT_TRUE(g_DIKeyboard.IsRunning());
  g_DIKeyboard.SetRunning(FALSE, TRUE);
  // Lost while not captured: regaining the focus starts nothing.
  const unsigned nLastThread = g_DIKeyboard.GetThreadId();
  Frame().SendMessage(WM_KILLFOCUS);
  EXPECT_FALSE(Frame().m_bCaptureOnFocusLoss);
  Pump();
  Frame().SendMessage(WM_SETFOCUS);
  EXPECT_FALSE(g_DIKeyboard.IsRunning());
  EXPECT_EQ(g_DIKeyboard.GetThreadId(), nLastThread);
}

// The host can hand on a focus loss after the focus came back (a dialog's window keeps the
// main window's events until it closes): the capture that was on at the loss goes on without
// a break, so a key typed right after is taken; the key whose release the dialog took (F9,
// which opened it) is up.
TEST_F(MainFrameTest, AFocusLossHandledAfterTheFocusCameBackKeepsTheCaptureOn) {
  ASSERT_TRUE(MakeFrame());
  Frame().SendMessage(WM_SETFOCUS);
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  const unsigned nThread = g_DIKeyboard.GetThreadId();
  constexpr BYTE kF9 = 0x43, kA = 0x1E;
  RAWINPUT f9 = MakeRawKeyboard(kF9, 0);
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&f9));
  Frame().SendMessage(WM_KILLFOCUS);
  Frame().SendMessage(WM_SETFOCUS);  // the capture still runs: nothing to start
  Pump();                            // the loss's UM_INPUTCAPTURE (0, 0)
  RAWINPUT a = MakeRawKeyboard(kA, 0);
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&a));
  EXPECT_FALSE(IsStopAsked(g_DIKeyboard));
  EXPECT_TRUE(g_DIKeyboard.IsRunning());
  EXPECT_EQ(g_DIKeyboard.GetThreadId(), nThread) << "the capture thread was replaced";
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(kF9));
  EXPECT_TRUE(g_DIKeyboard.IsKeyDown(kA)) << "a key typed right after the loss was lost";
}

// The late loss again, with Ctrl pressed once the focus is back and before the loss is
// handled (Ctrl+F9 typed as a dialog closes): the release of the keys held at the loss
// leaves that Ctrl down, and the F9 that follows reaches the latch as Ctrl+F9, not as F9
// (which opened the disk dialog instead of the hard-disk one).
TEST_F(MainFrameTest, AKeyPressedAsTheFocusComesBackStaysDownWhenTheLateLossIsHandled) {
  ASSERT_TRUE(MakeFrame());
  Frame().SendMessage(WM_SETFOCUS);
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  constexpr BYTE kF9 = 0x43, kA = 0x1E;
  auto send = [&](BYTE nKey, WORD wFlags) {
    RAWINPUT raw = MakeRawKeyboard(nKey, wFlags);
    Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
  };
  send(kA, 0);  // held as the focus goes: its release goes to the other window
  Frame().SendMessage(WM_KILLFOCUS);
  Frame().SendMessage(WM_SETFOCUS);
  send(HK_CTRL_LEFT, 0);
  Pump();  // the loss's UM_INPUTCAPTURE (0, 0)
  ASSERT_TRUE(g_DIKeyboard.IsRunning());
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(kA)) << "the key held at the loss";
  EXPECT_TRUE(g_DIKeyboard.IsKeyDown(HK_CTRL_LEFT)) << "the Ctrl pressed after the focus came back";

  send(kF9, 0);
  // The capture thread reports the presses in order; the F9's carries the Ctrl.
  WPARAM wF9 = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // ends a hang only
  while (!wF9 && std::chrono::steady_clock::now() < deadline) {
    while (auto msg = CMessageQueue::Ui().Get())
      if (msg->message == UM_KEYDOWN && (msg->wParam & 0xFF) == kF9) wF9 = msg->wParam;
    std::this_thread::yield();
  }
  ASSERT_NE(wF9, 0u) << "no F9 reported";
  EXPECT_EQ(wF9, kF9 | KEYDOWN_CTRL);
  send(kF9, RI_KEY_BREAK);
  send(HK_CTRL_LEFT, RI_KEY_BREAK);
}

// Raw key records reach the keyboard object by host key index: E0 keys with bit 7. (The
// host sends them while the keyboard is captured.)
TEST_F(MainFrameTest, RawKeyRecordsBecomeHostKeyIndexes) {
  ASSERT_TRUE(MakeFrame());
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  struct Case {
    WORD make, flags;
    BYTE index;
  };
  for (const Case& c : {Case{0x1D, 0, 0x1D}, Case{0x1D, RI_KEY_E0, 0x9D}, Case{0x48, RI_KEY_E0, 0xC8},
                        Case{0x48, 0, 0x48}, Case{0x1E, RI_KEY_E1, 0x1E}}) {
    RAWINPUT down = MakeRawKeyboard(c.make, c.flags);
    Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&down));
    EXPECT_TRUE(g_DIKeyboard.IsKeyDown(c.index)) << std::hex << int(c.index);
    RAWINPUT up = MakeRawKeyboard(c.make, static_cast<WORD>(c.flags | RI_KEY_BREAK));
    Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&up));
    EXPECT_FALSE(g_DIKeyboard.IsKeyDown(c.index)) << std::hex << int(c.index);
  }
  // A record whose size is not a whole record is dropped.
  RAWINPUT bad = MakeRawKeyboard(0x1E, 0);
  bad.header.dwSize = 3;
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&bad));
  EXPECT_FALSE(g_DIKeyboard.IsKeyDown(0x1E));
}

TEST_F(MainFrameTest, RawMouseRecordsMoveTheHostMouse) {
  ASSERT_TRUE(MakeFrame());
  g_DIMouse.SetRangeX(0, 1000);
  g_DIMouse.SetRangeY(0, 1000);
  g_DIMouse.SetPosition(100, 100);
  RAWINPUT raw = MakeRawMouse(7, -3, RI_MOUSE_LEFT_BUTTON_DOWN);
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
  EXPECT_EQ(g_DIMouse.GetX(), 107);
  EXPECT_EQ(g_DIMouse.GetY(), 97);
  EXPECT_EQ(g_DIMouse.GetLeftButton(), 1);
  raw = MakeRawMouse(0, 0, RI_MOUSE_LEFT_BUTTON_UP);
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
  EXPECT_EQ(g_DIMouse.GetLeftButton(), 0);
}

// A repeat types the held key again; one the capture sent before the key's release and
// the frame gets to after it (the release handed on as a modal window opened) types nothing.
TEST_F(MainFrameTest, KeyMessagesTypeOnTheKeyboardLatch) {
  ASSERT_TRUE(MakeFrame());
  g_DIKeyboard.SetRunning(TRUE, TRUE);
  RAWINPUT down = MakeRawKeyboard(0x1E, 0), up = MakeRawKeyboard(0x1E, RI_KEY_BREAK);
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&down));
  g_pAppleClock->m_keyboard.ReadLatch(0xC010);
  Frame().SendMessage(UM_KEYDOWN, 0x1E, 0);  // A
  const BYTE latch = g_pAppleClock->m_keyboard.GetLatch();
  EXPECT_TRUE(latch & 0x80);
  EXPECT_EQ(latch & 0x5F, 'A');
  g_pAppleClock->m_keyboard.ReadLatch(0xC010);
  Frame().SendMessage(UM_KEYREPEAT, 0x1E, 0);
  EXPECT_TRUE(g_pAppleClock->m_keyboard.GetLatch() & 0x80) << "held: the repeat types";
  g_pAppleClock->m_keyboard.ReadLatch(0xC010);
  Frame().SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&up));
  Frame().SendMessage(UM_KEYREPEAT, 0x1E, 0);
  EXPECT_FALSE(g_pAppleClock->m_keyboard.GetLatch() & 0x80) << "released: the late repeat types nothing";
}

// Closing stores "status.dat", powers the machine off, destroys the window and ends the loop.
TEST_F(MainFrameTest, ExitStoresPowersOffAndEndsTheLoop) {
  ASSERT_TRUE(MakeFrame());
  Frame().SendMessage(WM_COMMAND, ID_POWER_ON, 0);
  ASSERT_TRUE(g_pAppleClock->IsRunning());
  Frame().SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_FALSE(g_pAppleClock->IsRunning());
  EXPECT_FALSE(IsWindow(&Frame()));
  EXPECT_TRUE(IsQuitPosted());
  EXPECT_GT(ReadStatusFile().size(), 12u);
  EXPECT_FALSE(Pump());
}

// The About box is a dialog of its own: title, icon 128, the name and version, "&OK".
TEST_F(MainFrameTest, AboutBoxShowsTheIconNameAndVersion) {
  ASSERT_TRUE(MakeFrame());
  HeadlessDialogs().Clear();
  HeadlessDialogs().Push([](CDialog& d) {
    EXPECT_STREQ(d.GetTemplate().caption, "Brimwick");
    auto& about = static_cast<CAboutDlg&>(d);
    const HICON hIcon = about.m_icon.GetIcon();
    ASSERT_NE(hIcon, nullptr);
    EXPECT_EQ(hIcon, LoadIcon(IDR_MAINFRAME));
    EXPECT_NE(hIcon->Find(32, 32), nullptr);
    EXPECT_NE(hIcon->Find(16, 16), nullptr);
    EXPECT_FALSE(about.m_icon.IsWindowEnabled()) << "a picture: no clicks, no focus";
    EXPECT_EQ(std::string(d.GetDlgItem(CAboutDlg::IDC_ABOUT_TEXT)->GetWindowText()),
              std::string("Brimwick Version ") + CAboutDlg::VERSION);
    EXPECT_EQ(std::string(d.GetDlgItem(IDOK)->GetWindowText()), "&OK");
    // Drawn: the 32 x 32 picture in the middle, the dialog's face where it is transparent.
    CCanvas canvas(36, 34);
    about.m_icon.Paint(canvas);
    const CIcon::Image& image = *hIcon->Find(32, 32);
    int nOpaque = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const DWORD rgb = image.picture.GetPixel(x, y);
        const COLORREF want = image.IsOpaque(x, y) ? RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)
                                                   : CIconButton::FACE_COLOR;
        nOpaque += image.IsOpaque(x, y);
        ASSERT_EQ(canvas.GetPixel(x + 2, y + 1), want) << x << "," << y;
      }
    EXPECT_GT(nOpaque, 300);
    EXPECT_EQ(canvas.GetPixel(0, 0), CIconButton::FACE_COLOR);
    d.GetItem<CButton>(IDOK)->Click();
    EXPECT_EQ(d.GetResult(), IDOK);
  });
  Frame().SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
  EXPECT_EQ(HeadlessDialogs().Opened(), std::vector<UINT>{IDD_ABOUTBOX});
  EXPECT_EQ(HeadlessDialogs().Pending(), 0u);
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
}

}  // namespace
