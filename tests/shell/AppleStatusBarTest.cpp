#include <gtest/gtest.h>

#include "platform/DeviceContext.h"
#include "shell/ShellFixture.h"

namespace {

class AppleStatusBarTest : public ShellTest {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeFrame()); }
  CAppleStatusBar& Bar() { return Frame().m_wndStatusBar; }
  std::vector<int> Leds() {
    std::vector<int> v;
    for (int i = 0; i < 4; ++i) v.push_back(Bar().GetLedState(i));
    return v;
  }
};

TEST_F(AppleStatusBarTest, PanesAndRates) {
  ASSERT_EQ(Bar().GetCount(), 4);
  UINT nID, nStyle;
  int cx;
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_DISK, ID_INDICATOR_CLOCK, ID_INDICATOR_FRAME};
  const int widths[] = {350, 70, 60, 60};
  for (int i = 0; i < 4; ++i) {
    Bar().GetPaneInfo(i, nID, nStyle, cx);
    EXPECT_EQ(nID, ids[i]);
    EXPECT_EQ(cx, widths[i]);
    EXPECT_EQ((nStyle & SBPS_OWNERDRAW) != 0, i == 1);
  }
  EXPECT_EQ(Bar().GetPaneText(2), "clock");
  EXPECT_EQ(Bar().GetPaneText(3), "frame");
  Bar().SetClockRate(1.0204);
  Bar().SetFrameRate(60);
  EXPECT_EQ(Bar().GetPaneText(2), "1.02 MHz");
  EXPECT_EQ(Bar().GetPaneText(3), "60.00 f/s");
  Bar().SetMessageText("hello");
  EXPECT_EQ(Bar().GetPaneText(0), "hello");
  // Pane 0 stretches over what the others leave; pane 1 is 70 pixels wide.
  RECT rc0, rc1;
  Bar().GetItemRect(0, &rc0);
  Bar().GetItemRect(1, &rc1);
  EXPECT_EQ(rc1.right - rc1.left, 70);
  EXPECT_GT(rc0.right - rc0.left, 350);
  EXPECT_EQ(Bar().GetDiskPaneRect().left, rc1.left);
}

TEST_F(AppleStatusBarTest, ReportsLightTheirGroup) {
  struct Case {
    int group, state;
    std::vector<int> leds;
  };
  const Case cases[] = {
      {0, 1, {1, 0, 0, 0}}, {0, 5, {2, 0, 0, 0}}, {0, 2, {0, 1, 0, 0}}, {0, 6, {0, 2, 0, 0}},
      {0, 3, {1, 1, 0, 0}}, {0, 7, {2, 1, 0, 0}}, {0, 0, {0, 0, 0, 0}}, {1, 1, {0, 0, 1, 0}},
      {1, 6, {0, 0, 0, 2}}, {1, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bar().SetDiskLed(c.group, c.state);
    EXPECT_EQ(Leds(), c.leds) << c.group << "/" << c.state;
  }
  Bar().SetDiskLed(0, 1);
  for (int group : {2, -2, 5}) {
    Bar().SetDiskLed(group, 6);
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 0, 0})) << group;
  }
}

// The storage cards' callback reaches the status bar of the machine's frame.
TEST_F(AppleStatusBarTest, CardCallbackReachesTheBar) {
  CAppleStatusBar::DiskLedCallback(nullptr, 1, 5);
  EXPECT_EQ(Leds(), (std::vector<int>{0, 0, 2, 0}));
  EXPECT_EQ(g_pAppleClock->m_slots.GetDiskLedCallback(), &CAppleStatusBar::DiskLedCallback);
}

TEST_F(AppleStatusBarTest, OnlyAChangeRepaints) {
  Bar().UpdateWindow();
  ASSERT_FALSE(Bar().IsInvalid());
  Bar().SetDiskLed(0, 1);
  EXPECT_TRUE(Bar().IsInvalid());
  Bar().UpdateWindow();
  Bar().SetDiskLed(0, 1);
  EXPECT_FALSE(Bar().IsInvalid());
  Bar().SetDiskLed(-1, 0);  // a redraw request always repaints
  EXPECT_TRUE(Bar().IsInvalid());
  // A rate or message that reads as before leaves the bar as painted.
  Bar().SetClockRate(1.02);
  Bar().SetMessageText("hello");
  Bar().UpdateWindow();
  Bar().SetClockRate(1.0204);
  Bar().SetMessageText("hello");
  EXPECT_FALSE(Bar().IsInvalid());
  Bar().SetMessageText("");
  EXPECT_TRUE(Bar().IsInvalid());
}

// The lights change on the emulation thread: the change wakes the user-interface loop,
// which may be asleep on a still picture, with a message to the bar.
TEST_F(AppleStatusBarTest, ALightChangeWakesTheLoop) {
  CMessageQueue::Ui().Clear();
  Bar().SetDiskLed(1, 2);
  const std::optional<MSG> msg = CMessageQueue::Ui().Get();
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->hwnd, Bar().GetSafeHwnd());
  Bar().SetDiskLed(1, 2);
  EXPECT_EQ(CMessageQueue::Ui().Size(), 0u);
}

// The pane: the drive picture at its left edge, then the four lights touching each other.
TEST_F(AppleStatusBarTest, DiskPaneDrawsTheDriveAndTheLights) {
  Bar().SetDiskLed(0, 1);
  Bar().SetDiskLed(1, 6);
  Bar().UpdateWindow();
  const CBitmap picture = Bar().GetPicture();
  RECT rc;
  Bar().GetItemRect(1, &rc);
  HBITMAP drive = LoadImageA(MAKEINTRESOURCEA(IDB_DRIVE), IMAGE_BITMAP, 0, 0, 0);
  HBITMAP leds[] = {LoadImageA(MAKEINTRESOURCEA(IDB_LED_OFF), IMAGE_BITMAP, 0, 0, 0),
                    LoadImageA(MAKEINTRESOURCEA(IDB_LED_GREEN), IMAGE_BITMAP, 0, 0, 0),
                    LoadImageA(MAKEINTRESOURCEA(IDB_LED_RED), IMAGE_BITMAP, 0, 0, 0)};
  ASSERT_TRUE(drive && leds[0] && leds[1] && leds[2]);
  EXPECT_EQ(drive->Width(), 24);
  EXPECT_EQ(drive->Height(), 14);
  EXPECT_EQ(leds[0]->Width(), 11);
  EXPECT_EQ(leds[0]->Height(), 9);
  const int height = rc.bottom - rc.top;
  const int driveTop = rc.top + (height - 14) / 2;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(picture.GetPixel(rc.left + x, driveTop + y), drive->GetPixel(x, y));
  const int ledTop = rc.top + (height - 9) / 2;
  const int states[] = {1, 0, 0, 2};
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x)
        ASSERT_EQ(picture.GetPixel(rc.left + 26 + 11 * i + x, ledTop + y), leds[states[i]]->GetPixel(x, y))
            << "light " << i;
  DeleteObject(drive);
  for (HBITMAP h : leds) DeleteObject(h);
}

// Full screen: the dark lights at x = 1, 12, 23, 34 from y = 3 of the light surface.
TEST_F(AppleStatusBarTest, OverlayDrawsTheDarkLights) {
  Bar().SetDiskLed(0, 2);
  std::vector<DWORD> pixels(72 * 16, 0x123456);
  CDeviceContext dc(pixels.data(), 72, 16, 72 * 4, PixelFormat::Xrgb8888());
  Bar().DrawDiskLedOverlay(&dc, {1, 1, 70, 14});
  HBITMAP off = LoadImageA(MAKEINTRESOURCEA(IDB_LED_OFF_DARK), IMAGE_BITMAP, 0, 0, 0);
  HBITMAP green = LoadImageA(MAKEINTRESOURCEA(IDB_LED_GREEN_DARK), IMAGE_BITMAP, 0, 0, 0);
  ASSERT_TRUE(off && green);
  const int xs[] = {1, 12, 23, 34};
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x)
        ASSERT_EQ(pixels[static_cast<std::size_t>((3 + y) * 72 + xs[i] + x)],
                  (i == 1 ? green : off)->GetPixel(x, y))
            << "light " << i;
  EXPECT_EQ(pixels[0], 0x123456u);           // nothing outside the lights
  EXPECT_EQ(pixels[2 * 72 + 1], 0x123456u);  // the row above them
  DeleteObject(off);
  DeleteObject(green);
}

// In full screen a report draws on the video object's light surface; all dark fills it black.
TEST_F(AppleStatusBarTest, FullScreenReportsDrawOnTheLightSurface) {
  Frame().SendMessage(WM_COMMAND, ID_SETTING_FULLSCREEN, 0);
  CDisplaySurface* pSurface = Frame().m_wndScreen.GetLedSurface();
  ASSERT_NE(pSurface, nullptr);
  ASSERT_NE(pSurface->m_pSurface, nullptr);
  Bar().UpdateWindow();
  Bar().SetDiskLed(0, 1);
  EXPECT_FALSE(Bar().IsInvalid());  // not the bar: the surface
  const CSurface& s = *pSurface->m_pSurface;
  HBITMAP green = LoadImageA(MAKEINTRESOURCEA(IDB_LED_GREEN_DARK), IMAGE_BITMAP, 0, 0, 0);
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(s.GetPixel(1 + 5, 3 + 4) & 0xFFFFFF, green->GetPixel(5, 4));
  Bar().SetDiskLed(0, 0);
  for (DWORD y = 0; y < s.Height(); ++y)
    for (DWORD x = 0; x < s.Width(); ++x) ASSERT_EQ(s.GetPixel(x, y) & 0xFFFFFF, 0u);
  DeleteObject(green);
  Frame().SendMessage(WM_COMMAND, ID_SETTING_FULLSCREEN, 0);
}

}  // namespace
