#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/LockMgr.h"
#include "base/Timing.h"
#include "core/AppleClock.h"
#include "platform/Archive.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/DisplayErrors.h"
#include "platform/HeadlessDisplay.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "support/ArchiveBytes.h"
#include "support/WaitUntil.h"
#include "video/Screen.h"

namespace {

constexpr int ALL_FLAGS = 0xFF;

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : ram(0x20000) {
    SetTimingGlobals(FALSE);
    screen.SetMemory(ram.data());
    screen.SetClock(&clock);
  }
  ~ScreenTest() override {
    SetTimingGlobals(FALSE);
    g_nStatusVersion = 0;
  }

  void SetFlags(int flags) {
    screen.ResetVideoMode();
    screen.SetSoftSwitch(0xC050);
    if (flags & VF_MIXED) screen.SetSoftSwitch(0xC053);
    if (flags & VF_TEXT) screen.SetSoftSwitch(0xC051);
    if (flags & VF_PAGE2) screen.SetSoftSwitch(0xC055);
    if (flags & VF_80COL) screen.SetSoftSwitch(0xC00D);
    if (flags & VF_HIRES) screen.SetSoftSwitch(0xC057);
    if (flags & VF_80STORE) screen.Set80Store();
    if (flags & VF_DHIRES) screen.SetSoftSwitch(0xC05E);
    if (flags & VF_ALTCHAR) screen.SetSoftSwitch(0xC00F);
  }

  std::vector<BYTE> ram;
  CFakeClock clock;
  CScreen screen;
};

TEST_F(ScreenTest, SoftSwitchesSetAndClearOneFlagEach) {
  struct Case {
    WORD addr;
    int flag;
    bool set;
  };
  const Case cases[] = {
      {0xC00C, VF_80COL, false},  {0xC00D, VF_80COL, true},   {0xC00E, VF_ALTCHAR, false},
      {0xC00F, VF_ALTCHAR, true}, {0xC050, VF_TEXT, false},   {0xC051, VF_TEXT, true},
      {0xC052, VF_MIXED, false},  {0xC053, VF_MIXED, true},   {0xC054, VF_PAGE2, false},
      {0xC055, VF_PAGE2, true},   {0xC056, VF_HIRES, false},  {0xC057, VF_HIRES, true},
      {0xC05E, VF_DHIRES, true},  {0xC05F, VF_DHIRES, false},
  };
  for (const Case& c : cases) {
    for (int start : {0, ALL_FLAGS}) {
      SetFlags(start);
      EXPECT_EQ(screen.SetSoftSwitch(c.addr), 0);
      const int expect = c.set ? (start | c.flag) : (start & ~c.flag);
      EXPECT_EQ(screen.GetVideoFlags(), expect) << std::hex << c.addr << " from " << start;
    }
  }
}

TEST_F(ScreenTest, OtherAddressesChangeNothing) {
  for (int start : {0, ALL_FLAGS, VF_TEXT | VF_HIRES}) {
    SetFlags(start);
    for (WORD addr : {0xC058, 0xC059, 0xC05A, 0xC05B, 0xC05C, 0xC05D, 0xC000, 0xC001, 0xC00B, 0xC010, 0xC04F,
                      0xC060, 0x0050, 0xD050})
      screen.SetSoftSwitch(addr);
    EXPECT_EQ(screen.GetVideoFlags(), start);
  }
}

TEST_F(ScreenTest, DhiresSwitchSense) {
  screen.SetSoftSwitch(0xC05E);  // on even with 80COL off
  EXPECT_EQ(screen.GetVideoFlags(), VF_TEXT | VF_DHIRES);
  screen.SetSoftSwitch(0xC05F);
  EXPECT_EQ(screen.GetVideoFlags(), VF_TEXT);
}

TEST_F(ScreenTest, EightyStoreAndReset) {
  screen.Set80Store();
  EXPECT_EQ(screen.GetVideoFlags(), VF_TEXT | VF_80STORE);
  screen.Clear80Store();
  EXPECT_EQ(screen.GetVideoFlags(), VF_TEXT);
  SetFlags(ALL_FLAGS);
  EXPECT_EQ(screen.GetVideoFlags(), ALL_FLAGS);
  screen.ResetVideoMode();
  EXPECT_EQ(screen.GetVideoFlags(), VF_TEXT);
}

TEST_F(ScreenTest, StatusReadsReportOneFlagInBit7) {
  struct Case {
    WORD addr;
    int flag;
  };
  const Case cases[] = {{0xC018, VF_80STORE}, {0xC01A, VF_TEXT},    {0xC01B, VF_MIXED}, {0xC01C, VF_PAGE2},
                        {0xC01D, VF_HIRES},   {0xC01E, VF_ALTCHAR}, {0xC01F, VF_80COL}};
  for (const Case& c : cases) {
    SetFlags(c.flag);
    EXPECT_EQ(screen.ReadStatusSwitch(c.addr), 0x80) << std::hex << c.addr;
    SetFlags(ALL_FLAGS & ~c.flag);
    EXPECT_EQ(screen.ReadStatusSwitch(c.addr), 0x00) << std::hex << c.addr;
  }
  SetFlags(ALL_FLAGS);
  for (WORD addr : {0xC000, 0xC010, 0xC017, 0xC020, 0xC050, 0xC057, 0x001A})
    EXPECT_EQ(screen.ReadStatusSwitch(addr), 0) << std::hex << addr;
}

class ScreenVBlankTest : public ScreenTest, public ::testing::WithParamInterface<BOOL> {};

TEST_P(ScreenVBlankTest, C019ReadsVerticalBlankOnTheRightCycles) {
  SetTimingGlobals(GetParam());
  const int frame = GetParam() ? 20280 : 17030;
  int wakes = 0;
  screen.SetRenderWakeUp([&] { ++wakes; });
  struct Step {
    int to;  // frame cycle to advance to
    BYTE status;
  };
  const Step steps[] = {{0, 0x80}, {12479, 0x80}, {12480, 0x00}, {frame - 1, 0x00}};
  for (const Step& s : steps) {
    screen.AdvanceCycles(s.to - static_cast<int>(screen.GetBeam().GetFrameCycle()));
    EXPECT_EQ(screen.ReadStatusSwitch(0xC019), s.status) << s.to;
    EXPECT_EQ(screen.IsVBlank(), s.status ? FALSE : TRUE) << s.to;
  }
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(clock.Sleeps(), 1u);
  screen.AdvanceCycles(1);  // next frame
  EXPECT_EQ(screen.ReadStatusSwitch(0xC019), 0x80);
  EXPECT_EQ(screen.GetBeam().GetFrameCycle(), 0u);
}

INSTANTIATE_TEST_SUITE_P(NtscPal, ScreenVBlankTest, ::testing::Values(FALSE, TRUE),
                         [](const auto& info) { return info.param ? "Pal" : "Ntsc"; });

TEST_F(ScreenTest, BeamUsesTheSwitchesAndFeedsTheFloatingBus) {
  ram[0x2000] = 0x7F;
  ram[0x2001] = 0x33;
  screen.SetSoftSwitch(0xC050);
  screen.SetSoftSwitch(0xC057);
  screen.AdvanceCycles(25 + 2);  // columns 0 and 1 of line 0
  EXPECT_EQ(screen.GetFloatingBus() & 0xFF, 0x7Fu);
  EXPECT_EQ(screen.GetBeam().GetVideoLatch() & 0xFF, 0x33u);
  EXPECT_NE(screen.GetBeam().GetFrameByte(0, 10), 0);
  EXPECT_EQ(screen.GetBeam().GetFrameByte(1, 10), 0);
  screen.NotifyWrite(0x2000, 0, FALSE);  // no visible effect
  EXPECT_NE(screen.GetBeam().GetFrameByte(0, 10), 0);
  screen.ClearFrame();
  EXPECT_EQ(screen.GetBeam().GetFrameByte(0, 10), 0);
}

TEST_F(ScreenTest, SerializeVideoFlagsRoundTrip) {
  SetFlags(VF_HIRES | VF_MIXED | VF_80STORE);
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    screen.SerializeVideoFlags(ar);
    screen.SerializeBeam(ar);
    ar.Close();
  }
  const std::vector<BYTE> expect = {0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(file.Data(), expect);

  CScreen fresh;
  g_nStatusVersion = 6;
  CMemFile in(std::vector<BYTE>{0x31, 0xFF, 0, 0});  // bits above the eight flags are dropped
  CArchive ar(&in, CArchive::load);
  fresh.SerializeVideoFlags(ar);
  EXPECT_EQ(fresh.GetVideoFlags(), VF_HIRES | VF_MIXED | VF_80STORE);
}

TEST_F(ScreenTest, MouseCardFlag) {
  EXPECT_FALSE(screen.IsMouseCardPresent());
  screen.SetMouseCardPresent(TRUE);
  EXPECT_TRUE(screen.IsMouseCardPresent());
  screen.SetMouseCardPresent(FALSE);
  EXPECT_FALSE(screen.IsMouseCardPresent());
}

// ---- Saved state ------------------------------------------------------------------------

// Loads a video section followed by one sentinel byte, which must be left unread.
void LoadVideoState(CScreen& screen, std::vector<BYTE> bytes, BYTE sentinel) {
  bytes.push_back(sentinel);  // what follows the section must still be there
  Load(bytes, [&](CArchive& ar) {
    screen.Serialize(ar);
    BYTE next = 0;
    ar >> next;
    EXPECT_EQ(next, sentinel);
  });
}

// A screen with every field of its video section away from its default.
class ScreenStateTest : public ScreenTest {
 protected:
  ScreenStateTest() {
    SetFlags(VF_HIRES | VF_MIXED | VF_80COL);
    screen.SetColorPreview(TRUE);
    CMonitor& m = screen.GetMonitor();
    m.SetGreenColor(0x00FF00);
    m.SetMonoColor(0xC0C0C0);
    DWORD custom[CMonitor::PALETTE_SIZE];
    for (int n = 0; n < CMonitor::PALETTE_SIZE; ++n) custom[n] = 0x010203u * static_cast<DWORD>(n);
    m.SetCustomPalette(custom);
    m.SetHSB(0x1E5060);
    screen.SetMonitorType(MONITOR_MONO);
    m.SetScanLine(TRUE);
    screen.AdvanceCycles(1234);  // frame cycle 1234, a latch from the hi-res page
  }
};

TEST_F(ScreenStateTest, RoundTripGivesTheSameBytesAndRebuildsThePalette) {
  const std::vector<BYTE> bytes = Save(screen);
  ASSERT_EQ(bytes.size(), 97u);
  const std::vector<BYTE> head = {0x19, 0, 0, 0, 1, 0, 0, 0, 0x00, 0xFF, 0x00, 0};  // flags, preview, green
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

  g_nStatusVersion = 6;
  CScreen fresh;
  fresh.CreateDisplay();  // a display, so the loaded colours reach the pixel tables
  LoadVideoState(fresh, bytes, 0xAB);
  EXPECT_EQ(Save(fresh), bytes);
  EXPECT_EQ(fresh.GetVideoFlags(), VF_HIRES | VF_MIXED | VF_80COL);
  EXPECT_TRUE(fresh.GetColorPreview());
  EXPECT_EQ(fresh.GetMonitorType(), MONITOR_MONO);
  EXPECT_EQ(fresh.GetBeam().GetFrameCycle(), 1234u);
  EXPECT_EQ(fresh.GetBeam().GetBeamLine(), 1234 / 65);
  EXPECT_EQ(fresh.GetBeam().GetBeamCycle(), 1234 % 65);
  EXPECT_EQ(fresh.GetMonitor().GetMonoPixel(100), 0xC0C0C0u);  // UpdatePalette ran
  EXPECT_EQ(fresh.GetMonitor().GetColorPalette()[15], screen.GetMonitor().GetColorPalette()[15]);
}

TEST_F(ScreenStateTest, VersionGates) {
  const std::vector<BYTE> full = Save(screen);
  struct Case {
    int version;
    std::size_t bytes;  // the record a file of that version holds
    BOOL scanLine;
    bool beam;
  };
  const Case cases[] = {
      {3, 85, FALSE, false}, {4, 89, TRUE, false}, {5, 97, TRUE, true}, {6, 97, TRUE, true}};
  for (const Case& c : cases) {
    CScreen fresh;
    fresh.SetClock(&clock);
    fresh.SetMemory(ram.data());
    fresh.AdvanceCycles(77);
    g_nStatusVersion = c.version;
    LoadVideoState(fresh, std::vector<BYTE>(full.begin(), full.begin() + static_cast<long>(c.bytes)), 0x5A);
    EXPECT_EQ(fresh.GetVideoFlags(), VF_HIRES | VF_MIXED | VF_80COL) << c.version;
    EXPECT_EQ(fresh.GetMonoColor(), 0xC0C0C0u) << c.version;
    EXPECT_EQ(fresh.GetScanLine(), c.scanLine) << c.version;
    EXPECT_EQ(fresh.GetBeam().GetFrameCycle(), c.beam ? 1234u : 77u) << c.version;
  }
}

TEST_F(ScreenStateTest, ShortRecordIsAnArchiveError) {
  std::vector<BYTE> cut = Save(screen);
  cut.resize(40);
  CScreen fresh;
  g_nStatusVersion = 6;
  CMemFile file(cut);
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(fresh.Serialize(ar), CArchiveException);
  EXPECT_EQ(fresh.GetVideoFlags(), VF_TEXT);
}

TEST(ScreenClassTest, RegisteredAsSerializableWithSchemaOne) {
  const CRuntimeClass* pClass = CRuntimeClass::FromName("CScreen");
  ASSERT_EQ(pClass, RUNTIME_CLASS(CScreen));
  EXPECT_EQ(pClass->m_wSchema, 1u);
  EXPECT_TRUE(pClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
  CObject* pObject = pClass->CreateObject();
  ASSERT_NE(pObject, nullptr);
  EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CScreen)));
  delete pObject;
}

// ---- Frame rate -------------------------------------------------------------------------

class ScreenFrameRateTest : public ::testing::Test {
 protected:
  ScreenFrameRateTest() {
    screen.SetClock(&clock);
    screen.BeginRendering();
  }
  // One pass of the render loop whose frame is counted at tick t.
  void PassAt(DWORD t) {
    clock.Set(t);
    screen.RenderPass();
  }
  static constexpr DWORD START = 1000;
  CFakeClock clock{START};
  CScreen screen;
};

TEST_F(ScreenFrameRateTest, WarmsUpOverTheStampsThenTakesTheLast300Frames) {
  // Frame k is counted at times[k]: 60 frames a second for 150 frames, then 30 a second.
  std::vector<DWORD> times(1);
  times[0] = START;
  for (int k = 1; k <= 400; ++k)
    times.push_back(k <= 150 ? START + static_cast<DWORD>(k * 1000 / 60)
                             : times[150] + static_cast<DWORD>((k - 150) * 1000 / 30));
  struct Check {
    int frame;
    double rate;
  };
  const Check checks[] = {
      {29, 0.0},
      {30, 60.0},  // 30 frames in 500 ms
      {60, 60.0},
      {270, 270000.0 / (times[270] - START)},  // the last stamp of the warm-up
      {300, 300000.0 / (times[300] - START)},
      {330, 300000.0 / (times[330] - times[30])},
      {390, 300000.0 / (times[390] - times[90])},
  };
  const Check* next = checks;
  for (int k = 1; k <= 400; ++k) {
    PassAt(times[k]);
    if (next == std::end(checks) || next->frame != k) continue;
    EXPECT_DOUBLE_EQ(screen.GetFrameRate(), next->rate) << k;
    ++next;
  }
  EXPECT_EQ(next, std::end(checks));
}

TEST_F(ScreenFrameRateTest, NoTimePassedKeepsTheLastRate) {
  for (int k = 1; k <= 30; ++k) PassAt(START + 500);
  EXPECT_DOUBLE_EQ(screen.GetFrameRate(), 60.0);
  for (int k = 1; k <= 30; ++k) PassAt(START);  // no time since the stamp it is compared with
  EXPECT_DOUBLE_EQ(screen.GetFrameRate(), 60.0);
  screen.BeginRendering();
  EXPECT_EQ(screen.GetFrameRate(), 0.0);
}

// ---- Window, display and message line ------------------------------------------------------

constexpr const char* RELEASE_KEYBOARD = "press \"LEFT CTRL+ALT\" key to release keyboard";
constexpr const char* RELEASE_BOTH = "press \"LEFT CTRL+ALT\" key to release mouse and keyboard";
constexpr const char* RETURN_TO_WINDOW =
    "To return to windowed mode, press \"LEFT CTRL+LEFT ALT\" or \"CTRL+F8\" key.";
constexpr DWORD GREY = 0xC0C0C0;
constexpr DWORD RED = 0xFF0000;

class FakeStatusBar : public IScreenStatusBar {
 public:
  void SetMessageText(LPCSTR text) override {
    std::lock_guard lock(m_mutex);
    m_messages.emplace_back(text);
  }
  void SetFrameRate(double d) override { m_dFrameRate = d; }
  void SetClockRate(double d) override { m_dClockRate = d; }
  void ShowStopped() override { ++m_nStopped; }
  void SetDiskLed(int nGroup, int) override {
    if (nGroup != -1) return;
    ++m_nRedraws;
    if (m_onRedraw) m_onRedraw();
  }
  std::vector<std::string> Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }
  std::string Last() const {
    std::lock_guard lock(m_mutex);
    return m_messages.empty() ? "<none>" : m_messages.back();
  }

  std::atomic<double> m_dFrameRate{-1.0};
  std::atomic<double> m_dClockRate{-1.0};
  std::atomic<int> m_nRedraws{0};
  std::atomic<int> m_nStopped{0};
  std::function<void()> m_onRedraw;  // runs in the display creation, as the real redraw does

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;
};

// Stands in for the keyboard and mouse capture threads: runs until stopped.
class CaptureThread : public CCustomThread {
 public:
  CaptureThread() : CCustomThread("Capture") {}
  ~CaptureThread() override { SetRunning(FALSE, TRUE); }

 protected:
  void Run() override { m_hStopEvent.Wait(); }
};

// A 16 KB ROM whose reset vector enters a loop at $D000 (INC $00, JMP $D000).
std::string WriteLoopRom() {
  std::vector<BYTE> rom(16384, 0);
  const BYTE loop[] = {0xE6, 0x00, 0x4C, 0x00, 0xD0};
  std::copy(std::begin(loop), std::end(loop), rom.begin() + 0x1000);
  rom[0x3FFC] = 0x00;
  rom[0x3FFD] = 0xD0;
  std::string path = ::testing::TempDir() + "video_loop_rom.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(rom.data(), 1, rom.size(), f);
  std::fclose(f);
  return path;
}

bool AllBlack(const CBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y)) return false;
  return true;
}

// The main frame and its video pane on the headless display, with the machine, a status
// bar and capture threads wired in; timers and sleeps run on the fake clock.
class ScreenWindowTest : public ::testing::Test {
 protected:
  ScreenWindowTest() {
    HeadlessDisplay().Reset();
    HeadlessMessageBoxes().Clear();
    CMessageQueue::Ui().Clear();
    SetWindowClock(&clock);
    SetTimingGlobals(FALSE);
    RegisterBitmapResource(MAKEINTRESOURCEA(IDB_DISK_LIGHTS), CBitmap(72, 16));
    screen.SetClock(&clock);
    machine.SetClock(&clock);
    machine.SetScreen(&screen);
    screen.SetStatusBar(&statusBar);
    screen.SetInputCapture(&keyboard, &mouse);
  }
  ~ScreenWindowTest() override {
    machine.PowerOff();
    SetWindowClock(nullptr);
    UnregisterBitmapResource(MAKEINTRESOURCEA(IDB_DISK_LIGHTS));
    HeadlessDisplay().Reset();  // a desktop format a test set is not the next test's
  }

  // The pane's client area is 576 x 392 at (111, 71) on the desktop.
  void CreateWindows() {
    ASSERT_TRUE(frame.Create(nullptr, "Brimwick", WS_VISIBLE, {100, 50, 800, 600}, nullptr, 0));
    ASSERT_TRUE(
        screen.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 20, 588, 414}, &frame, 1));
  }
  static int DispatchAll() {
    int n = 0;
    for (; auto msg = CMessageQueue::Ui().Get(); ++n) DispatchMessage(&*msg);
    return n;
  }
  // Millisecond by millisecond, with the timers, until the tick count reaches t.
  void RunTimersUntil(DWORD t) {
    while (clock.GetTickCount() < t) {
      clock.Advance(1);
      PostDueTimers();
      DispatchAll();
    }
  }
  // A powered-on machine whose last frame is a page of text.
  void DrawTextFrame() {
    machine.BeginRun();
    std::fill(machine.m_iou.GetRam() + 0x400, machine.m_iou.GetRam() + 0x800, BYTE{0xC1});
    screen.AdvanceCycles(g_nFrameCycles);
  }
  // What the monitor makes of the beam's frame.
  CBitmap Converted() {
    std::vector<DWORD> px(static_cast<std::size_t>(CMonitor::PICTURE_WIDTH) * CMonitor::PICTURE_HEIGHT);
    screen.GetMonitor().ConvertFrame(screen.GetBeam().GetFrameLine(0), screen.GetBeam().IsFrameAllText(),
                                     px.data(), CMonitor::PICTURE_WIDTH * 4);
    return CBitmap(CMonitor::PICTURE_WIDTH, CMonitor::PICTURE_HEIGHT, px.data());
  }
  static CBitmap Shown() { return HeadlessDisplay().LastFrame(); }
  // The shown picture is the converted frame at twice its size (every third pixel looked at).
  void ExpectTheFrameAtTwiceItsSize() {
    const CBitmap shown = Shown();
    ASSERT_EQ(shown.Width(), 1152);
    ASSERT_EQ(shown.Height(), 784);
    const CBitmap expect = Converted();
    int differ = 0;
    for (int y = 0; y < 784; y += 3)
      for (int x = 0; x < 1152; x += 3) differ += shown.GetPixel(x, y) != expect.GetPixel(x / 2, y / 2);
    EXPECT_EQ(differ, 0);
  }

  CFakeClock clock{1000};
  FakeStatusBar statusBar;
  CaptureThread keyboard;
  CaptureThread mouse;
  CHeadlessKeyState keys;
  CWnd frame;
  CScreen screen;
  CAppleClock machine;  // destroyed first; it stops the render thread
};

// Tests that start the capture threads or the render thread (run under ThreadSanitizer).
using ScreenCaptureThreadTest = ScreenWindowTest;
using ScreenThreadTest = ScreenWindowTest;

TEST_F(ScreenWindowTest, CreatingTheWindowMakesAWindowedDisplayAndTheTimer) {
  CreateWindows();
  EXPECT_TRUE(screen.IsWindowed());
  ASSERT_NE(screen.GetFrameSurface(), nullptr);
  EXPECT_EQ(screen.GetFrameSurface()->m_ddsd.width, 576u);
  EXPECT_EQ(screen.GetFrameSurface()->m_ddsd.height, 392u);
  EXPECT_EQ(screen.GetMessageSurface(), nullptr);
  EXPECT_EQ(screen.GetLedSurface(), nullptr);
  EXPECT_EQ(screen.GetMonitor().GetBitsPerPixel(), 32);  // pixel tables for the display
  EXPECT_EQ(screen.GetTimerElapse(CScreen::TIMER_ID), 1000u);
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
  EXPECT_EQ(screen.SendMessage(WM_ERASEBKGND), FALSE);
}

TEST_F(ScreenWindowTest, FrameIsBlackUnlessTheMachineIsOnAndRendering) {
  CreateWindows();
  std::fill(machine.m_iou.GetRam() + 0x400, machine.m_iou.GetRam() + 0x800, BYTE{0xC1});
  screen.AdvanceCycles(g_nFrameCycles);
  ASSERT_FALSE(AllBlack(Converted()));

  screen.BeginRendering();
  screen.RenderFrame();  // machine off
  CBitmap shown = Shown();
  ASSERT_EQ(shown.Width(), 576);
  ASSERT_EQ(shown.Height(), 392);
  EXPECT_TRUE(AllBlack(shown));

  DrawTextFrame();
  screen.RenderFrame();
  shown = Shown();
  const CBitmap expect = Converted();
  ASSERT_FALSE(AllBlack(expect));
  int differ = 0;
  for (int y = 0; y < 392; ++y)
    for (int x = 0; x < 576; ++x) differ += shown.GetPixel(x, y) != expect.GetPixel(x, y);
  EXPECT_EQ(differ, 0);

  screen.EndRendering();  // the loop's last frame, machine still on
  EXPECT_TRUE(AllBlack(Shown()));
  EXPECT_FALSE(screen.IsRenderEnabled());
}

TEST_F(ScreenWindowTest, TwiceTheSizeStretchesThePictureOverTheClientArea) {
  CreateWindows();
  DrawTextFrame();
  screen.BeginRendering();
  screen.MoveWindow(10, 20, 1154, 786);
  screen.RenderFrame();
  ExpectTheFrameAtTwiceItsSize();
}

TEST_F(ScreenWindowTest, LostSurfacesAreRestoredForTheFrameAndThePaint) {
  CreateWindows();
  DrawTextFrame();
  screen.BeginRendering();
  HeadlessDisplay().LoseSurfaces();
  unsigned count = HeadlessDisplay().PresentCount();
  screen.RenderFrame();
  EXPECT_EQ(HeadlessDisplay().PresentCount(), count + 1);
  EXPECT_EQ(Shown().GetPixel(300, 200), Converted().GetPixel(300, 200));

  HeadlessDisplay().LoseSurfaces();
  count = HeadlessDisplay().PresentCount();
  EXPECT_EQ(screen.Present(), DDERR_SURFACELOST);  // restored, the next one shows
  screen.Invalidate();
  screen.UpdateWindow();  // WM_PAINT presents again
  EXPECT_EQ(HeadlessDisplay().PresentCount(), count + 1);
  EXPECT_FALSE(screen.IsInvalid());
}

TEST_F(ScreenWindowTest, DisplayThatCannotBeCreatedShowsGenericErrorAndNoPicture) {
  HeadlessDisplay().SetAvailable(FALSE);
  CreateWindows();
  auto boxes = HeadlessMessageBoxes().Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "DDERR_GENERIC");
  EXPECT_EQ(screen.GetFrameSurface(), nullptr);
  EXPECT_EQ(screen.Present(), E_POINTER);
  DrawTextFrame();
  screen.BeginRendering();
  screen.RenderFrame();
  EXPECT_EQ(HeadlessDisplay().PresentCount(), 0u);
  screen.ShowMessage("still here");  // the status bar still shows messages
  EXPECT_EQ(statusBar.Last(), "still here");

  screen.SetFullScreen(TRUE);
  boxes = HeadlessMessageBoxes().Records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "DDERR_GENERIC");
  EXPECT_EQ(screen.GetMessageSurface(), nullptr);
  EXPECT_EQ(statusBar.m_nRedraws, 0);
  EXPECT_FALSE(keyboard.IsRunning());

  HeadlessDisplay().SetAvailable(TRUE);
  screen.SetFullScreen(FALSE);  // switching again tries anew
  EXPECT_NE(screen.GetFrameSurface(), nullptr);
  EXPECT_EQ(HeadlessMessageBoxes().Records().size(), 2u);

  EXPECT_STREQ(CScreen::GetDDErrorName(E_FAIL), "DDERR_GENERIC");
  EXPECT_STREQ(CScreen::GetDDErrorName(DDERR_SURFACELOST), "DDERR_SURFACELOST");
  EXPECT_STREQ(CScreen::GetDDErrorName(DDERR_WRONGMODE), "DDERR_WRONGMODE");
  EXPECT_STREQ(CScreen::GetDDErrorName(0x12345678), "Unknown Error");
}

TEST_F(ScreenWindowTest, MessageLineGoesAtTheFifthTimerTick) {
  CreateWindows();
  const DWORD t0 = clock.GetTickCount();  // the timer ticks at t0 + 1000, t0 + 2000, ...
  auto shownFor = [&](DWORD showAt) {
    RunTimersUntil(showAt);
    screen.ShowMessage("Hello");
    EXPECT_EQ(statusBar.Last(), "Hello");
    EXPECT_EQ(screen.GetMessageTicks(), 5);
    while (screen.GetMessageTicks()) RunTimersUntil(clock.GetTickCount() + 1);
    EXPECT_EQ(statusBar.Last(), "");
    return clock.GetTickCount() - showAt;
  };
  EXPECT_EQ(shownFor(t0 + 999), 4001u);   // just before a tick: about 4 seconds
  EXPECT_EQ(shownFor(t0 + 5001), 4999u);  // just after one: about 5 seconds
  EXPECT_GT(statusBar.m_nStopped, 0) << "the machine is off: no rates";
  EXPECT_EQ(statusBar.m_dFrameRate, -1.0);
  EXPECT_EQ(statusBar.m_dClockRate, -1.0);

  // Shift+F8 on the machine's keyboard: hidden, so the last message shows again.
  keys.SetKey(HK_SHIFT_LEFT, TRUE);
  machine.SetKeyState(&keys);
  machine.m_keyboard.OnKeyDown(HK_F8, FALSE);
  EXPECT_EQ(statusBar.Last(), "Hello");
  EXPECT_EQ(screen.GetMessageTicks(), 5);
  screen.ToggleMessage();  // shown: hidden
  EXPECT_EQ(statusBar.Last(), "");
  EXPECT_EQ(screen.GetMessageTicks(), 0);
  screen.ShowMessage(nullptr);
  EXPECT_STREQ(screen.GetMessage(), "Hello");
  EXPECT_EQ(statusBar.Last(), "Hello");
}

TEST_F(ScreenCaptureThreadTest, FullScreenAndBack) {
  CreateWindows();
  statusBar.m_onRedraw = [&] {
    CLockMgr<CCSWrapper> lock(screen.m_csScreen);
    ASSERT_NE(screen.GetLedSurface(), nullptr);
    screen.GetLedSurface()->Fill(RGB(255, 0, 0));
  };
  struct Case {
    LONG cx, cy;
    RECT picture;
  };
  const Case cases[] = {{1920, 1080, {246, 54, 1674, 1026}}, {1280, 1024, {64, 120, 1216, 904}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    HeadlessDisplay().SetDesktop(c.cx, c.cy);
    const int redraws = statusBar.m_nRedraws;
    screen.SetFullScreen(TRUE);
    ASSERT_FALSE(screen.IsWindowed());
    EXPECT_EQ(HeadlessDisplay().ExclusiveWindow(), &frame);  // the main frame's window
    const RECT pic = screen.GetPictureRect();
    EXPECT_EQ(pic.left, c.picture.left);
    EXPECT_EQ(pic.top, c.picture.top);
    EXPECT_EQ(pic.right, c.picture.right);
    EXPECT_EQ(pic.bottom, c.picture.bottom);
    EXPECT_NE(screen.GetMessageSurface(), nullptr);
    EXPECT_EQ(statusBar.m_nRedraws, redraws + 1);
    EXPECT_TRUE(keyboard.IsRunning());
    EXPECT_TRUE(mouse.IsRunning());  // no mouse card, still captured in full screen
    EXPECT_STREQ(screen.GetMessage(), RETURN_TO_WINDOW);
    EXPECT_EQ(screen.GetMessageTicks(), 5);
    screen.SetFullScreen(TRUE);  // already: nothing happens
    EXPECT_EQ(statusBar.m_nRedraws, redraws + 1);

    // The picture stretched into its rectangle, the message line and the lights under it.
    DrawTextFrame();
    screen.BeginRendering();
    screen.RenderFrame();
    CBitmap shown = Shown();
    ASSERT_EQ(shown.Width(), c.cx);
    ASSERT_EQ(shown.Height(), c.cy);
    const CBitmap expect = Converted();
    const LONG w = pic.right - pic.left, h = pic.bottom - pic.top;
    int differ = 0;
    for (LONG y = pic.top; y < pic.bottom; y += 5)
      for (LONG x = pic.left; x < pic.right; x += 5)
        differ += shown.GetPixel(x, y) != expect.GetPixel((x - pic.left) * 576 / w, (y - pic.top) * 392 / h);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(shown.GetPixel(pic.left - 1, pic.top), 0u);
    const LONG line = pic.bottom + 4;
    auto greyIn = [&](const CBitmap& b) {
      int n = 0;
      for (LONG y = line; y < line + 16; ++y)
        for (LONG x = pic.left; x < pic.left + 600; ++x) n += b.GetPixel(x, y) == GREY;
      return n;
    };
    EXPECT_GT(greyIn(shown), 0);
    EXPECT_EQ(shown.GetPixel(pic.right - 50, line), RED);
    EXPECT_EQ(shown.GetPixel(pic.right - 50 + 71, line + 15), RED);
    EXPECT_NE(shown.GetPixel(pic.right - 51, line), RED);
    EXPECT_NE(shown.GetPixel(pic.right - 50, line + 16), RED);

    screen.HideMessage();  // presents at once
    EXPECT_EQ(greyIn(Shown()), 0);
    EXPECT_EQ(screen.GetMessageTicks(), 0);
    screen.ToggleMessage();
    EXPECT_GT(greyIn(Shown()), 0);

    screen.SetFullScreen(FALSE);
    EXPECT_TRUE(screen.IsWindowed());
    EXPECT_EQ(HeadlessDisplay().ExclusiveWindow(), nullptr);
    EXPECT_EQ(screen.GetMessageSurface(), nullptr);
    EXPECT_EQ(screen.GetLedSurface(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !mouse.IsRunning(); }));  // no mouse card: released
    EXPECT_TRUE(keyboard.IsRunning());
    screen.RenderFrame();
    EXPECT_EQ(Shown().Width(), 576);
    keyboard.SetRunning(FALSE, TRUE);
  }
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
}

TEST_F(ScreenCaptureThreadTest, DisplayModeChangeFallsBackToAWindowAndClearsTheFrame) {
  CreateWindows();
  screen.SetFullScreen(TRUE);
  ASSERT_TRUE(keyboard.IsRunning());
  DrawTextFrame();
  HeadlessDisplay().SetDesktop(1024, 768, PixelFormat::Rgb565());
  EXPECT_EQ(screen.SendMessage(WM_DISPLAYCHANGE, 16, 0), 0);
  EXPECT_FALSE(screen.IsWindowed());  // deferred to the posted message
  EXPECT_EQ(DispatchAll(), 1);
  EXPECT_TRUE(screen.IsWindowed());
  EXPECT_EQ(HeadlessDisplay().ExclusiveWindow(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !keyboard.IsRunning() && !mouse.IsRunning(); }));
  int lit = 0;
  for (int y = 0; y < FRAME_HEIGHT; ++y)
    for (int x = 0; x < FRAME_WIDTH; ++x) lit += screen.GetBeam().GetFrameByte(y, x) != 0;
  EXPECT_EQ(lit, 0);

  // The new display is in the new format, and so are the pixel tables.
  EXPECT_EQ(screen.GetMonitor().GetBitsPerPixel(), 16);
  DrawTextFrame();
  screen.BeginRendering();
  screen.RenderFrame();
  const CBitmap expect = Converted();  // 16-bit pixels now
  const CBitmap shown = Shown();
  ASSERT_EQ(shown.Width(), 576);
  int white = 0;
  for (int y = 0; y < 392; ++y)
    for (int x = 0; x < 576; ++x) white += shown.GetPixel(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 0);
  EXPECT_TRUE(HeadlessMessageBoxes().Records().empty());
}

// What a surface holds, as 0x00RRGGBB.
CBitmap SurfacePixels(CDisplaySurface* pSurface) {
  CSurface& s = *pSurface->m_pSurface;
  CBitmap b(static_cast<int>(s.Width()), static_cast<int>(s.Height()));
  for (DWORD y = 0; y < s.Height(); ++y)
    for (DWORD x = 0; x < s.Width(); ++x)
      b.SetPixel(static_cast<int>(x), static_cast<int>(y), s.GetPixel(x, y) & 0xFFFFFF);
  return b;
}

// Every mode's presentation hands over the pictures at their own sizes with where they go
// (no desktop-sized picture), and the headless composition of them is, pixel for pixel,
// what the surfaces' operations make on the CPU: the frame stretched by nearest neighbour
// over its place, in full screen with the message line and the disk lights under it on
// black.
TEST_F(ScreenCaptureThreadTest, ComposedPictureOfEachModeIsTheCpuComposition) {
  CreateWindows();
  statusBar.m_onRedraw = [&] {
    CLockMgr<CCSWrapper> lock(screen.m_csScreen);
    screen.GetLedSurface()->Fill(RGB(255, 0, 0));
  };
  enum Mode { X1, X2, FULL };
  for (Mode mode : {X1, X2, FULL}) {
    SCOPED_TRACE(mode);
    if (mode == X2) screen.MoveWindow(10, 20, 1154, 786);
    if (mode == FULL) screen.SetFullScreen(TRUE);
    DrawTextFrame();
    screen.BeginRendering();
    screen.RenderFrame();
    const CBitmap shown = Shown();
    const CBitmap frame = Converted();
    RECT pic;
    if (mode == FULL) {
      pic = screen.GetPictureRect();
    } else {
      screen.GetClientRect(&pic);
      screen.ClientToScreen(&pic);
    }
    const LONG w = pic.right - pic.left, h = pic.bottom - pic.top;
    const LONG originX = mode == FULL ? 0 : pic.left, originY = mode == FULL ? 0 : pic.top;
    ASSERT_EQ(shown.Width(), mode == FULL ? 1920 : w);
    ASSERT_EQ(shown.Height(), mode == FULL ? 1080 : h);
    CBitmap message(0, 0), lights(0, 0);
    if (mode == FULL) {
      message = SurfacePixels(screen.GetMessageSurface());
      lights = SurfacePixels(screen.GetLedSurface());
    }
    const LONG line = pic.bottom + 4, lightsX = pic.right - 50;
    int differ = 0;
    for (LONG y = 0; y < shown.Height(); ++y)
      for (LONG x = 0; x < shown.Width(); ++x) {
        const LONG dx = x + originX, dy = y + originY;
        DWORD expect = 0;
        if (dx >= pic.left && dx < pic.right && dy >= pic.top && dy < pic.bottom)
          expect = frame.GetPixel((dx - pic.left) * 576 / w, (dy - pic.top) * 392 / h);
        else if (mode == FULL && dy >= line && dy < line + 16 && dx >= lightsX && dx < lightsX + 72)
          expect = lights.GetPixel(dx - lightsX, dy - line);
        else if (mode == FULL && dy >= line && dy < line + 16 && dx >= pic.left && dx < pic.left + 600)
          expect = message.GetPixel(dx - pic.left, dy - line);
        differ += shown.GetPixel(x, y) != expect;
      }
    EXPECT_EQ(differ, 0);
    if (mode == FULL) {
      EXPECT_EQ(shown.GetPixel(lightsX, line), RED);
      int grey = 0;
      for (LONG x = pic.left; x < pic.left + 600; ++x) grey += shown.GetPixel(x, line + 8) == GREY;
      EXPECT_GT(grey, 0);
    }
    // The pictures travel at their own sizes: the largest is the 576 x 392 frame.
    const Composition comp = HeadlessDisplay().LastComposition();
    bool framePlaced = false;
    for (const ComposeOp& op : comp.ops) {
      if (op.kind != ComposeOp::COPY) continue;
      EXPECT_LE(op.pixels->size(), 576u * 392u * 4u);
      framePlaced |= op.src.right - op.src.left == 576 && op.dest.left == pic.left &&
                     op.dest.right == pic.right && op.dest.top == pic.top && op.dest.bottom == pic.bottom;
    }
    EXPECT_TRUE(framePlaced);
  }
  screen.SetFullScreen(FALSE);
  keyboard.SetRunning(FALSE, TRUE);
}

// Mended: the full-screen hint is drawn once the frame surface exists, so it shows while
// the machine is off and no frames come.
TEST_F(ScreenCaptureThreadTest, FullScreenWhilePoweredOffShowsTheHintOnBlack) {
  CreateWindows();
  screen.SetFullScreen(TRUE);
  const CBitmap shown = Shown();
  ASSERT_EQ(shown.Width(), 1920);
  const RECT pic = screen.GetPictureRect();
  int grey = 0, lit = 0;
  for (LONG y = 0; y < shown.Height(); ++y)
    for (LONG x = 0; x < shown.Width(); ++x) {
      const DWORD px = shown.GetPixel(x, y);
      if (y >= pic.bottom + 4 && y < pic.bottom + 20)
        grey += px == GREY;
      else
        lit += px != 0;
    }
  EXPECT_GT(grey, 0);
  EXPECT_EQ(lit, 0);
  screen.SetFullScreen(FALSE);
  keyboard.SetRunning(FALSE, TRUE);
}

// A layout change while no frames come (suspended or off) repaints from the last frame:
// the resized video window is invalid, and its paint presents the frame over the new area.
TEST_F(ScreenWindowTest, ResizeWithoutFramesRepaintsTheLastFrame) {
  CreateWindows();
  DrawTextFrame();
  screen.BeginRendering();
  screen.RenderFrame();
  screen.UpdateWindow();
  ASSERT_FALSE(screen.IsInvalid());
  screen.MoveWindow(10, 20, 1154, 786);
  EXPECT_TRUE(screen.IsInvalid());
  screen.UpdateWindow();
  ExpectTheFrameAtTwiceItsSize();
}

TEST_F(ScreenCaptureThreadTest, ClickCapturesTheKeyboardAndWithAMouseCardTheMouse) {
  CreateWindows();
  screen.SendMessage(WM_LBUTTONUP);
  EXPECT_TRUE(WaitUntil([&] { return keyboard.IsRunning(); }));
  EXPECT_FALSE(mouse.IsRunning());
  EXPECT_EQ(statusBar.Last(), RELEASE_KEYBOARD);
  screen.SetMouseCardPresent(TRUE);
  screen.SendMessage(WM_LBUTTONUP);
  EXPECT_TRUE(WaitUntil([&] { return mouse.IsRunning(); }));
  EXPECT_EQ(statusBar.Last(), RELEASE_BOTH);
}

// ---- The render thread --------------------------------------------------------------------

TEST_F(ScreenThreadTest, OneFramePerWakeUpAndABlackOneAtTheEnd) {
  CreateWindows();
  screen.StartVideo();
  ASSERT_TRUE(screen.IsRunning());
  EXPECT_TRUE(WaitUntil([&] { return keyboard.IsRunning(); }));
  EXPECT_EQ(statusBar.Last(), RELEASE_KEYBOARD);
  auto settled = [&] { return screen.IsPaused() && !screen.IsWakeUpPending(); };
  ASSERT_TRUE(WaitUntil(settled));
  EXPECT_TRUE(screen.IsRenderEnabled());

  const unsigned c = HeadlessDisplay().PresentCount();
  screen.WakeUp();
  ASSERT_TRUE(WaitUntil([&] { return HeadlessDisplay().PresentCount() == c + 1 && settled(); }));
  const unsigned sleeps = clock.Sleeps();
  screen.WakeVideo();  // a wake-up and a 1 ms sleep for the caller
  ASSERT_TRUE(WaitUntil([&] { return HeadlessDisplay().PresentCount() == c + 2 && settled(); }));
  EXPECT_GE(clock.Sleeps(), sleeps + 2);  // the caller's 1 ms and the loop's 5 ms
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(HeadlessDisplay().PresentCount(), c + 2);  // nothing without a wake-up

  screen.StopVideo();
  EXPECT_FALSE(screen.IsRunning());
  EXPECT_FALSE(screen.IsRenderEnabled());
  EXPECT_EQ(HeadlessDisplay().PresentCount(), c + 3);
  EXPECT_TRUE(AllBlack(Shown()));
}

TEST_F(ScreenThreadTest, PoweredOnMachineDrivesFramesAndPowerOffLeavesBlack) {
  CreateWindows();
  machine.Initialize(WriteLoopRom().c_str());
  ASSERT_TRUE(machine.PowerOn());
  EXPECT_TRUE(screen.IsRunning());
  // Text page of zeros: a screen of inverse characters, and more frames after it.
  ASSERT_TRUE(WaitUntil([&] { return !AllBlack(Shown()); }));
  const unsigned c = HeadlessDisplay().PresentCount();
  ASSERT_TRUE(WaitUntil([&] { return HeadlessDisplay().PresentCount() >= c + 3; }));
  machine.PowerOff();
  EXPECT_FALSE(screen.IsRunning());
  EXPECT_TRUE(AllBlack(Shown()));
}

TEST_F(ScreenThreadTest, FullScreenSwitchParksARunningMachineAndLeavesASuspendedOneSuspended) {
  CreateWindows();
  machine.Initialize(WriteLoopRom().c_str());
  ASSERT_TRUE(machine.PowerOn());
  std::atomic<BOOL> parked{FALSE};
  statusBar.m_onRedraw = [&] { parked = machine.IsPaused(); };

  screen.SetFullScreen(TRUE);
  EXPECT_TRUE(parked);
  // Resumed before the switch returns: a machine left suspended fails here, not in a wait.
  ASSERT_FALSE(machine.IsSuspended()) << "the switch left the running machine suspended";
  EXPECT_TRUE(WaitUntil([&] { return !machine.IsPaused(); }));

  machine.Suspend(TRUE);
  screen.SetFullScreen(FALSE);
  EXPECT_TRUE(machine.IsSuspended());
  parked = FALSE;
  screen.SetFullScreen(TRUE);
  EXPECT_TRUE(parked);
  EXPECT_TRUE(machine.IsSuspended());
  EXPECT_TRUE(machine.IsPaused());
  machine.PowerOff();
}

}  // namespace
