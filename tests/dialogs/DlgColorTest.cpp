/*
 * Drives the colour dialog headlessly against a real screen and monitor. The fixture resets the
 * dialog hosts, gives the monitor a known hue/saturation/brightness word and colour type, and
 * creates a display so that palette changes reach the pixel tables that Pixels samples. Each test
 * runs a script inside DoModal through Run: it clicks buttons and types into the hue box, then
 * checks the monitor's state, the pixels and the swatches, both while the dialog is open and after
 * OK or Cancel. The swatch button's drawing is checked separately on its own canvas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dialogs/DlgColor.h"
#include "platform/Clock.h"
#include "platform/CommonDialogs.h"
#include "platform/DialogHost.h"
#include "video/Screen.h"

namespace {

using D = CDlgColor;

class DlgColorTest : public ::testing::Test {
 protected:
  DlgColorTest() {
    HeadlessDialogs().Clear();
    HeadlessCommonDialogs().Clear();
    Monitor().SetHSB(0x004848);
    Monitor().SetMonitorType(MONITOR_COLOR);
    Monitor().UpdatePalette(PixelFormat::Xrgb8888());
    screen.SetClock(&m_clock);
    screen.CreateDisplay();  // a display, so palette changes reach the pixel tables
  }
  CMonitor& Monitor() { return screen.GetMonitor(); }
  // The script is pushed before DoModal, so the headless host runs it as the dialog opens; each
  // script here ends the dialog with a click, and Run returns DoModal's result.
  int Run(const std::function<void(D&)>& script) {
    D dlg(&screen);
    HeadlessDialogs().Push([&](CDialog& d) { script(static_cast<D&>(d)); });
    return dlg.DoModal();
  }
  // Takes sixteen values from the colour pixel table at index 100; tests compare them before and
  // after to tell whether a palette change has reached the display.
  std::vector<DWORD> Pixels() {
    const DWORD* p = Monitor().GetColorPixels(100);
    return std::vector<DWORD>(p, p + 16);
  }
  static void Click(D& d, UINT id) { d.GetItem<CButton>(id)->Click(); }
  // Selecting all first makes the typed text replace the box's contents instead of adding to them.
  static void TypeHue(D& d, const char* text) {
    d.m_boxHue.SelectAll();
    d.m_boxHue.Type(text);
  }

  CFakeClock m_clock;
  CScreen screen;
};

TEST_F(DlgColorTest, HueIsShownAsASignedAngle) {
  const struct {
    int stored, shown;
  } cases[] = {{0, 0}, {120, 90}, {300, -60}, {200, -90}, {359, -1}, {90, 90}};
  // Stored hues above 180 become stored minus 360, and the result is clamped to ±90. For example,
  // 300 shows as -60, 200 (which gives -160) shows as -90, and 120 shows as 90.
  for (const auto& c : cases) EXPECT_EQ(D::ShownHue(c.stored), c.shown) << c.stored;
  EXPECT_EQ(D::StoredHue(-30), 330);
  EXPECT_EQ(D::StoredHue(45), 45);
  // The low and high bytes of the 24-bit colour are exchanged, which is how the tests relate
  // monitor palette values to swatch COLORREFs.
  EXPECT_EQ(D::SwapRedBlue(0x112233), 0x332211u);
}

TEST_F(DlgColorTest, OpeningClampsAStoredHueAndCancelBringsItBack) {
  // The hue sits above bit 16, with saturation and brightness in the low two bytes. 120 lies
  // outside the shown range, so opening writes the clamped 90 into the monitor, and Cancel puts
  // 120 back.
  Monitor().SetHSB((120u << 16) | 0x3040);
  Run([&](D& d) {
    EXPECT_EQ(std::string(d.m_boxHue.GetWindowText()), "90");
    EXPECT_EQ(Monitor().GetHSB(), (90u << 16) | 0x3040);
    EXPECT_TRUE(d.m_boxHue.IsWindowEnabled());
    EXPECT_FALSE(d.m_btnColor[0].IsWindowEnabled());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Monitor().GetHSB(), (120u << 16) | 0x3040);
}

TEST_F(DlgColorTest, WithoutPreviewTheHueShowsOnlyAfterOk) {
  const std::vector<DWORD> before = Pixels();
  Run([&](D& d) {
    TypeHue(d, "-30");
    // The stored hue changes as soon as the text is typed, but without preview the pixel tables
    // keep the old palette until OK.
    EXPECT_EQ(Monitor().GetHSB() >> 16, 330u);
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(d.m_btnColor[1].m_crColor, D::SwapRedBlue(Monitor().GetColorPalette()[1]));
    Click(d, IDOK);
  });
  EXPECT_NE(Pixels(), before);
  EXPECT_EQ(Monitor().GetHSB() >> 16, 330u);
}

TEST_F(DlgColorTest, WithPreviewEditsShowAtOnceAndCancelRestoresThem) {
  const std::vector<DWORD> before = Pixels();
  Run([&](D& d) {
    Click(d, D::IDC_PREVIEW);
    TypeHue(d, "45");
    EXPECT_NE(Pixels(), before);
    Click(d, D::IDC_SCANLINE);
    EXPECT_TRUE(Monitor().GetScanLine());
    Click(d, D::IDC_MONITOR_MONO);
    EXPECT_EQ(Monitor().GetMonitorType(), MONITOR_MONO);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(Monitor().GetHSB(), 0x004848u);
  EXPECT_FALSE(Monitor().GetScanLine());
  EXPECT_EQ(Monitor().GetMonitorType(), MONITOR_COLOR);
}

TEST_F(DlgColorTest, TurningPreviewOffShowsTheOpeningColoursButKeepsTheEdits) {
  const std::vector<DWORD> before = Pixels();
  Run([&](D& d) {
    Click(d, D::IDC_PREVIEW);
    TypeHue(d, "45");
    // The second click turns preview off: the display returns to the opening palette, yet the
    // edited hue stays in the monitor and OK then applies it.
    Click(d, D::IDC_PREVIEW);
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(Monitor().GetHSB() >> 16, 45u);
    Click(d, IDOK);
  });
  EXPECT_NE(Pixels(), before);
}

TEST_F(DlgColorTest, PreviewChoiceIsKeptByOkOnly) {
  Run([](D& d) {
    Click(d, D::IDC_PREVIEW);
    Click(d, IDOK);
  });
  EXPECT_TRUE(screen.GetColorPreview());  // the video object keeps it for the saved state
  Run([](D& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(D::IDC_PREVIEW));
    Click(d, D::IDC_PREVIEW);
    Click(d, IDCANCEL);
  });
  EXPECT_TRUE(screen.GetColorPreview());
  Run([](D& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(D::IDC_PREVIEW));
    Click(d, D::IDC_PREVIEW);
    Click(d, IDOK);
  });
  EXPECT_FALSE(screen.GetColorPreview());
  // Each dialog reads the flag of its own video object.
  CScreen other;
  other.SetColorPreview(TRUE);
  D dlg(&other);
  HeadlessDialogs().Push([](CDialog& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(D::IDC_PREVIEW));
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(DlgColorTest, SwatchesByMonitorType) {
  Monitor().SetMonoColor(0xFFFFFF);
  Monitor().SetGreenColor(0x40FF40);
  Run([&](D& d) {
    // On a green monitor the swatches use the green colour with pattern 5 and the hue box is
    // disabled. Mono gives 0x15, whose bit 4 means no scan lines, as the swatch drawing test
    // shows.
    Click(d, D::IDC_MONITOR_GREEN);
    EXPECT_EQ(d.m_btnColor[5].m_crColor, D::SwapRedBlue(0x40FF40));
    EXPECT_EQ(d.m_btnColor[5].m_nPattern, 5);
    EXPECT_TRUE(d.m_btnColor[5].IsWindowEnabled());
    EXPECT_FALSE(d.m_boxHue.IsWindowEnabled());
    Click(d, D::IDC_MONITOR_MONO);
    EXPECT_EQ(d.m_btnColor[5].m_nPattern, 0x15);
    Click(d, D::IDC_MONITOR_CUSTOM);
    EXPECT_EQ(d.m_btnColor[5].m_nPattern, CColorButton::SOLID);
    EXPECT_EQ(d.m_btnColor[5].m_crColor, D::SwapRedBlue(Monitor().GetCustomPalette()[5]));
    Click(d, IDOK);
  });
  EXPECT_EQ(Monitor().GetMonitorType(), MONITOR_CUSTOM_COLOR);
}

TEST_F(DlgColorTest, SwatchClickPicksAColourWithRedAndBlueSwapped) {
  Monitor().SetMonitorType(MONITOR_CUSTOM_COLOR);
  const DWORD old3 = Monitor().GetCustomPalette()[3];
  // The first colour chooser answers with this colour; the second one is cancelled.
  HeadlessCommonDialogs().QueueColor(RGB(0x12, 0x34, 0x56));
  HeadlessCommonDialogs().QueueColor(std::nullopt);  // cancelled
  Run([&](D& d) {
    Click(d, D::IDC_COLOR0 + 3);
    EXPECT_EQ(HeadlessCommonDialogs().m_initialColors[0], D::SwapRedBlue(old3));
    // RGB() puts red in the low byte, so the palette stores the swapped value 0x123456, while the
    // swatch keeps the chosen COLORREF.
    EXPECT_EQ(Monitor().GetCustomPalette()[3], 0x123456u);
    EXPECT_EQ(d.m_btnColor[3].m_crColor, RGB(0x12, 0x34, 0x56));
    Click(d, D::IDC_MONITOR_GREEN);
    const DWORD green = Monitor().GetGreenColor();
    Click(d, D::IDC_COLOR0 + 7);
    // The queued cancel leaves the green colour as it was.
    EXPECT_EQ(Monitor().GetGreenColor(), green);
    Click(d, IDOK);
  });
  EXPECT_EQ(Monitor().GetCustomPalette()[3], 0x123456u);
}

TEST_F(DlgColorTest, SwatchesOfTheColorMonitorIgnoreClicks) {
  Run([&](D& d) {
    Click(d, D::IDC_COLOR0 + 2);
    // Neither the click nor a direct call of the handler opens a chooser, so m_initialColors stays
    // empty.
    d.OnColorButton(D::IDC_COLOR0 + 2);
    EXPECT_TRUE(HeadlessCommonDialogs().m_initialColors.empty());
  });
}

TEST_F(DlgColorTest, DefaultRestoresDefaultColoursAndKeepsTheType) {
  Monitor().SetMonitorType(MONITOR_GREEN);
  Monitor().SetGreenColor(0x123456);
  Run([&](D& d) {
    Click(d, D::IDC_DEFAULT);
    EXPECT_EQ(Monitor().GetGreenColor(), CMonitor::DEFAULT_GREEN);
    EXPECT_EQ(Monitor().GetHSB(), CMonitor::DEFAULT_HSB);
    EXPECT_EQ(std::string(d.m_boxSaturation.GetWindowText()), "72");
    EXPECT_EQ(d.m_btnColor[0].m_crColor, D::SwapRedBlue(CMonitor::DEFAULT_GREEN));
    Click(d, IDOK);
  });
  EXPECT_EQ(Monitor().GetMonitorType(), MONITOR_GREEN);
}

TEST(ColorButtonTest, DrawsFramesSolidAndPatterns) {
  CColorButton swatch;
  CCanvas c(20, 12);
  swatch.SetColor(RGB(10, 20, 30), CColorButton::SOLID);
  // When disabled, the outer frame pixel is grey, columns and rows 1 and 2 are black, and the fill
  // starts at (3, 3).
  swatch.DrawItem({&c, {0, 0, 20, 12}, ODS_DISABLED});
  EXPECT_EQ(c.GetPixel(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(c.GetPixel(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(c.GetPixel(2, 5), RGB(0, 0, 0));
  EXPECT_EQ(c.GetPixel(3, 3), RGB(10, 20, 30));
  EXPECT_EQ(c.GetPixel(16, 8), RGB(10, 20, 30));
  swatch.DrawItem({&c, {0, 0, 20, 12}, ODS_FOCUS});
  EXPECT_EQ(c.GetPixel(19, 11), RGB(255, 128, 128));

  const COLORREF on = RGB(255, 255, 255), off = RGB(0, 0, 0);
  // Pattern columns count from the fill's left edge at x = 3. So x = 3 and 7 are column 0 and x =
  // 5 is column 2, which are lit, while x = 4 is column 1 and stays black.
  swatch.SetColor(on, 0x05 | 0x10);  // columns 0 and 2 of each four, no scan lines
  swatch.DrawItem({&c, {0, 0, 20, 12}, 0});
  EXPECT_EQ(c.GetPixel(0, 0), off);
  EXPECT_EQ(c.GetPixel(3, 4), on);
  EXPECT_EQ(c.GetPixel(4, 4), off);
  EXPECT_EQ(c.GetPixel(5, 4), on);
  EXPECT_EQ(c.GetPixel(7, 4), on);
  // The fill's top row is y = 3, so y = 4 is the first row blackened as a scan line.
  swatch.SetColor(on, 0x05);  // with scan lines: rows top + 1, top + 3, ... black
  swatch.DrawItem({&c, {0, 0, 20, 12}, 0});
  EXPECT_EQ(c.GetPixel(3, 3), on);
  EXPECT_EQ(c.GetPixel(3, 4), off);
  EXPECT_EQ(c.GetPixel(3, 5), on);
}

}  // namespace
