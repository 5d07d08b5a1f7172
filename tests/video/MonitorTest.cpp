#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/File.h"
#include "support/ArchiveBytes.h"
#include "video/Monitor.h"
#include "video/PngWriter.h"

namespace {

constexpr int W = CMonitor::FRAME_WIDTH;
constexpr int H = CMonitor::FRAME_HEIGHT;
constexpr int PW = CMonitor::PICTURE_WIDTH;
constexpr int PH = CMonitor::PICTURE_HEIGHT;

constexpr DWORD Rgb(DWORD r, DWORD g, DWORD b) { return r << 16 | g << 8 | b; }

// The default Color palette as red, green, blue.
constexpr DWORD kDefaultPalette[16] = {
    Rgb(0, 0, 0),     Rgb(145, 23, 56),   Rgb(64, 56, 172),   Rgb(210, 79, 228),
    Rgb(0, 103, 73),  Rgb(128, 127, 129), Rgb(47, 159, 245),  Rgb(193, 183, 255),
    Rgb(79, 87, 0),   Rgb(224, 111, 28),  Rgb(144, 144, 144), Rgb(255, 167, 200),
    Rgb(62, 191, 44), Rgb(207, 215, 101), Rgb(127, 247, 217), Rgb(255, 255, 255),
};

// The beam's frame: 192 x 576 phase-coded sub-pixels, exactly that large so that any read
// past either end is caught by the address sanitizer.
class Frame {
 public:
  Frame() : m_bytes(std::make_unique<std::atomic<BYTE>[]>(W * H)) {
    for (int i = 0; i < W * H; ++i) m_bytes[i].store(0, std::memory_order_relaxed);
  }
  // Lights sub-pixel x of line y with its phase bit.
  void Light(int x, int y) { m_bytes[y * W + x].store(static_cast<BYTE>(1 << ((x + 2) & 3))); }
  void LightRun(int x0, int x1, int y) {
    for (int x = x0; x <= x1; ++x) Light(x, y);
  }
  void LightAll() {
    for (int y = 0; y < H; ++y) LightRun(0, W - 1, y);
  }
  const std::atomic<BYTE>* Data() const { return m_bytes.get(); }

 private:
  std::unique_ptr<std::atomic<BYTE>[]> m_bytes;
};

// A 576 x 392 picture in a given pixel size, with spare bytes at the end of every row to
// show that the conversion stays inside its 576 pixels.
class Picture {
 public:
  static constexpr BYTE kFill = 0xAB;
  explicit Picture(int bytesPerPixel = 4, int spare = 16)
      : m_bytes(bytesPerPixel),
        m_pitch(PW * bytesPerPixel + spare),
        m_data(static_cast<std::size_t>(m_pitch) * PH, kFill) {}
  void* Data() { return m_data.data(); }
  LONG Pitch() const { return m_pitch; }
  DWORD At(int x, int row) const {
    DWORD v = 0;
    for (int i = 0; i < m_bytes; ++i)
      v |= static_cast<DWORD>(m_data[row * m_pitch + x * m_bytes + i]) << (8 * i);
    return v;
  }
  BYTE Byte(std::size_t offset) const { return m_data[offset]; }
  std::size_t Size() const { return m_data.size(); }

 private:
  int m_bytes;
  LONG m_pitch;
  std::vector<BYTE> m_data;
};

// Picture row of the first and second row of frame line y.
int Row0(int y) { return 2 * y + 4; }
int Row1(int y) { return 2 * y + 5; }

DWORD Scaled(DWORD rgb, double f) { return CMonitor::ScaleColor(rgb, PixelFormat::Xrgb8888(), f); }

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { monitor.UpdatePalette(PixelFormat::Xrgb8888()); }
  void Convert(BOOL bAllText = FALSE) {
    ASSERT_TRUE(monitor.ConvertFrame(frame.Data(), bAllText, picture.Data(), picture.Pitch()));
  }

  CMonitor monitor;
  Frame frame;
  Picture picture;
};

TEST_F(MonitorTest, DefaultColorsAreThePublishedOnes) {
  EXPECT_EQ(monitor.GetHSB(), 0x4848u);
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(monitor.GetColorPalette()[n], kDefaultPalette[n]) << "entry " << n;
    EXPECT_EQ(monitor.GetCustomPalette()[n], kDefaultPalette[n]) << "entry " << n;
  }
  EXPECT_EQ(monitor.GetMonoColor(), 0xFFFFFFu);
  EXPECT_EQ(monitor.GetGreenColor(), 0x40FF40u);
  EXPECT_EQ(monitor.GetMonitorType(), MONITOR_COLOR);
  EXPECT_FALSE(monitor.GetScanLine());
}

TEST_F(MonitorTest, SetDefaultColorsUndoesEveryColourChange) {
  DWORD custom[16] = {};
  monitor.SetCustomPalette(custom);
  monitor.SetHSB(90 << 16 | 200 << 8 | 100);
  monitor.SetMonoColor(0x123456);
  monitor.SetGreenColor(0x654321);
  EXPECT_NE(monitor.GetColorPalette()[1], kDefaultPalette[1]);

  monitor.SetDefaultColors();
  EXPECT_EQ(0, std::memcmp(monitor.GetColorPalette(), kDefaultPalette, sizeof kDefaultPalette));
  EXPECT_EQ(0, std::memcmp(monitor.GetCustomPalette(), kDefaultPalette, sizeof kDefaultPalette));
  EXPECT_EQ(monitor.GetMonoColor(), 0xFFFFFFu);
  EXPECT_EQ(monitor.GetGreenColor(), 0x40FF40u);
}

TEST_F(MonitorTest, HueTurnsThePaletteAndKeepsBlackAndWhite) {
  monitor.SetHSB(180 << 16 | 0x4848);
  const DWORD* pal = monitor.GetColorPalette();
  EXPECT_EQ(pal[0], 0u);
  EXPECT_EQ(pal[15], 0xFFFFFFu);
  // Half a turn swaps the two phase pairs: entry 1 takes the hue of entry 4 and back.
  EXPECT_NE(pal[1], kDefaultPalette[1]);
  EXPECT_EQ(monitor.GetHSB(), static_cast<DWORD>(180 << 16 | 0x4848));
}

TEST(MonitorColourTest, YiqToRgbTruncatesThenLimits) {
  EXPECT_EQ(CMonitor::YiqToRgb(0, 0, 0), 0u);
  EXPECT_EQ(CMonitor::YiqToRgb(300, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(CMonitor::YiqToRgb(-5, 0, 0), 0u);
  // R = 10 + 0.956 = 10.956 -> 10; G = 10 - 0.272 = 9.728 -> 9; B = 10 - 1.108 = 8.892 -> 8.
  EXPECT_EQ(CMonitor::YiqToRgb(10, 1, 0), Rgb(10, 9, 8));
  // A negative result below -1 is limited to 0, not wrapped.
  EXPECT_EQ(CMonitor::YiqToRgb(0, 0, 100) & 0x00FF00, 0u);
}

TEST(MonitorTypeTest, TypeIsMaskedAndStepsAround) {
  CMonitor monitor;
  const struct {
    int set;
    int expect;
  } cases[] = {{0, MONITOR_COLOR},
               {3, MONITOR_GREEN},
               {6, MONITOR_MONO},
               {-1, MONITOR_GREEN},
               {257, MONITOR_CUSTOM_COLOR}};
  for (const auto& c : cases) {
    monitor.SetMonitorType(c.set);
    EXPECT_EQ(monitor.GetMonitorType(), c.expect) << c.set;
  }
  monitor.SetMonitorType(MONITOR_MONO);
  monitor.NextMonitorType();
  EXPECT_EQ(monitor.GetMonitorType(), MONITOR_GREEN);
  monitor.NextMonitorType();
  EXPECT_EQ(monitor.GetMonitorType(), MONITOR_COLOR);
}

// Pixel tables for the two display formats at full strength, 80 % and 50 %.
TEST(MonitorPixelTableTest, XrgbTablesHoldTheTruncatedStrengths) {
  CMonitor monitor;
  monitor.UpdatePalette(PixelFormat::Xrgb8888());
  EXPECT_EQ(monitor.GetBitsPerPixel(), 32);
  const struct {
    int n;
    DWORD full, p80, p50;
  } cases[] = {
      {0, 0, 0, 0},
      {1, Rgb(145, 23, 56), Rgb(116, 18, 44), Rgb(72, 11, 28)},
      {6, Rgb(47, 159, 245), Rgb(37, 127, 196), Rgb(23, 79, 122)},
      {15, Rgb(255, 255, 255), Rgb(204, 204, 204), Rgb(127, 127, 127)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(monitor.GetColorPixels(100)[c.n], c.full) << c.n;
    EXPECT_EQ(monitor.GetColorPixels(80)[c.n], c.p80) << c.n;
    EXPECT_EQ(monitor.GetColorPixels(50)[c.n], c.p50) << c.n;
    EXPECT_EQ(monitor.GetCustomPixels(80)[c.n], c.p80) << c.n;
  }
  EXPECT_EQ(monitor.GetMonoPixel(100), 0xFFFFFFu);
  EXPECT_EQ(monitor.GetMonoPixel(50), Rgb(127, 127, 127));
  EXPECT_EQ(monitor.GetGreenPixel(100), 0x40FF40u);
  EXPECT_EQ(monitor.GetGreenPixel(50), Rgb(32, 127, 32));
}

TEST(MonitorPixelTableTest, Rgb565TablesAlignEachChannelToItsMask) {
  CMonitor monitor;
  monitor.UpdatePalette(PixelFormat::Rgb565());
  EXPECT_EQ(monitor.GetBitsPerPixel(), 16);
  // White: 0xFFFF; at 50 % each channel is halved where it stands, then masked.
  EXPECT_EQ(monitor.GetColorPixels(100)[15], 0xFFFFu);
  EXPECT_EQ(monitor.GetColorPixels(50)[15], 0x7BEFu);
  // At 80 % the channel is scaled before masking: green 0x7F8 x 0.8 = 0x660.
  EXPECT_EQ(monitor.GetColorPixels(80)[15], 0xCE78u);
  // (145, 23, 56): red 145 >> 3 = 18, green 23 >> 2 = 5, blue 56 >> 3 = 7.
  EXPECT_EQ(monitor.GetColorPixels(100)[1], static_cast<DWORD>(18 << 11 | 5 << 5 | 7));
  EXPECT_EQ(monitor.GetGreenPixel(100), 0x47E8u);
  EXPECT_EQ(monitor.GetGreenPixel(50), 0x23E4u);
  EXPECT_EQ(monitor.GetMonoPixel(50), 0x7BEFu);
}

TEST(MonitorPixelTableTest, ScaleColorLimitsItsFactor) {
  const PixelFormat xrgb = PixelFormat::Xrgb8888();
  EXPECT_EQ(CMonitor::ScaleColor(0xFFFFFF, xrgb, 0.0), 0u);
  EXPECT_EQ(CMonitor::ScaleColor(0xFFFFFF, xrgb, -1.0), 0u);
  EXPECT_EQ(CMonitor::ScaleColor(0x804020, xrgb, 2.0), 0x804020u);
  EXPECT_EQ(CMonitor::ScaleColor(0x804020, xrgb, 1.0), CMonitor::ColorToPixel(0x804020, xrgb));
}

TEST_F(MonitorTest, ColourSettersShowOnlyAfterUpdatePalette) {
  monitor.SetMonitorType(MONITOR_MONO);
  frame.Light(100, 10);
  monitor.SetMonoColor(0x00FF00);
  Convert();
  EXPECT_EQ(picture.At(100, Row0(10)), 0xFFFFFFu);
  monitor.UpdatePalette(PixelFormat::Xrgb8888());
  Convert();
  EXPECT_EQ(picture.At(100, Row0(10)), 0x00FF00u);
}

// A lone lit sub-pixel colours the host pixel before it and the two after it at 80 %.
TEST_F(MonitorTest, LoneSubPixelBleedsOverItsNeighbours) {
  const int x = 10, y = 20;  // phase 1: entry 1
  frame.Light(x, y);
  const DWORD full = kDefaultPalette[1], dim = Scaled(full, 0.8), half = Scaled(full, 0.5);
  const DWORD expect[] = {0, dim, full, dim, dim, 0};  // x - 2 .. x + 3

  Convert();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(picture.At(x - 2 + i, Row0(y)), expect[i]) << i;
    EXPECT_EQ(picture.At(x - 2 + i, Row1(y)), expect[i]) << i;
  }
  monitor.SetScanLine(TRUE);
  Convert();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(picture.At(x - 2 + i, Row0(y)), expect[i]) << i;
    EXPECT_EQ(picture.At(x - 2 + i, Row1(y)), expect[i] ? half : 0) << i;
  }
  // Lines around it stay black.
  EXPECT_EQ(picture.At(x, Row0(y) - 1), 0u);
  EXPECT_EQ(picture.At(x, Row1(y) + 1), 0u);
}

// A run of lit sub-pixels 20-27 on line 5, on every monitor with and without scan lines:
// its middle (all four phases seen), its left fringe (pixel 19 sees only sub-pixel 20,
// phase 4) and a dark pixel well away from it.
TEST_F(MonitorTest, EachMonitorDrawsARunOfLitSubPixels) {
  DWORD custom[16];
  for (int n = 0; n < 16; ++n) custom[n] = static_cast<DWORD>(n) * 0x0F0F0F;
  monitor.SetCustomPalette(custom);
  monitor.UpdatePalette(PixelFormat::Xrgb8888());
  frame.LightRun(20, 27, 5);

  const DWORD white = 0xFFFFFF, green = 0x40FF40;
  const struct {
    int type;
    BOOL scan;
    DWORD mid0, mid1, fringe0, fringe1;
  } cases[] = {
      {MONITOR_COLOR, FALSE, white, white, Scaled(kDefaultPalette[4], 0.8), Scaled(kDefaultPalette[4], 0.8)},
      {MONITOR_COLOR, TRUE, white, Scaled(white, 0.5), Scaled(kDefaultPalette[4], 0.8),
       Scaled(kDefaultPalette[4], 0.5)},
      {MONITOR_CUSTOM_COLOR, FALSE, custom[15], custom[15], Scaled(custom[4], 0.8), Scaled(custom[4], 0.8)},
      {MONITOR_CUSTOM_COLOR, TRUE, custom[15], Scaled(custom[15], 0.5), Scaled(custom[4], 0.8),
       Scaled(custom[4], 0.5)},
      {MONITOR_MONO, FALSE, white, white, 0, 0},
      {MONITOR_MONO, TRUE, white, Scaled(white, 0.5), 0, 0},
      {MONITOR_GREEN, FALSE, green, green, 0, 0},
      {MONITOR_GREEN, TRUE, green, Scaled(green, 0.5), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " scan " << c.scan);
    monitor.SetMonitorType(c.type);
    monitor.SetScanLine(c.scan);
    Convert();
    EXPECT_EQ(picture.At(23, Row0(5)), c.mid0);
    EXPECT_EQ(picture.At(23, Row1(5)), c.mid1);
    EXPECT_EQ(picture.At(19, Row0(5)), c.fringe0);
    EXPECT_EQ(picture.At(19, Row1(5)), c.fringe1);
    EXPECT_EQ(picture.At(40, Row0(5)), 0u);
    EXPECT_EQ(picture.At(40, Row1(5)), 0u);
  }
}

// A frame that was all text is drawn in entry 15 of the colour monitor's palette, with no
// colour fringes; the one-colour monitors draw it as always.
TEST_F(MonitorTest, AllTextFrameIsDrawnInOneColour) {
  DWORD custom[16] = {};
  custom[15] = 0xFFD000;
  monitor.SetCustomPalette(custom);
  monitor.UpdatePalette(PixelFormat::Xrgb8888());
  frame.Light(50, 7);
  const struct {
    int type;
    DWORD lit;
  } cases[] = {{MONITOR_COLOR, 0xFFFFFF}, {MONITOR_CUSTOM_COLOR, 0xFFD000}, {MONITOR_GREEN, 0x40FF40}};
  for (const auto& c : cases) {
    monitor.SetMonitorType(c.type);
    Convert(TRUE);
    EXPECT_EQ(picture.At(50, Row0(7)), c.lit) << c.type;
    EXPECT_EQ(picture.At(49, Row0(7)), 0u) << c.type;
    EXPECT_EQ(picture.At(51, Row0(7)), 0u) << c.type;
  }
  monitor.SetMonitorType(MONITOR_COLOR);
  monitor.SetScanLine(TRUE);
  Convert(TRUE);
  EXPECT_EQ(picture.At(50, Row1(7)), Scaled(0xFFFFFF, 0.5));
  EXPECT_EQ(picture.At(49, Row1(7)), 0u);
  // The same frame with graphics in it is in colour, text fringes included.
  Convert(FALSE);
  EXPECT_EQ(picture.At(50, Row0(7)), kDefaultPalette[1]);
  EXPECT_EQ(picture.At(49, Row0(7)), Scaled(kDefaultPalette[1], 0.8));
}

TEST_F(MonitorTest, BorderRowsAreBlackAndRowsStayInsideThePicture) {
  frame.LightAll();
  Convert();
  for (int row : {0, 1, 2, 3, 388, 389, 390, 391})
    for (int x : {0, 300, PW - 1}) EXPECT_EQ(picture.At(x, row), 0u) << row << "," << x;
  for (int row : {4, 5, 200, 386, 387}) EXPECT_EQ(picture.At(300, row), 0xFFFFFFu) << row;
  // The spare bytes after each row's 576 pixels are untouched.
  for (int row = 0; row < PH; ++row)
    for (std::size_t i = PW * 4; i < static_cast<std::size_t>(picture.Pitch()); ++i)
      ASSERT_EQ(picture.Byte(row * picture.Pitch() + i), Picture::kFill) << row;
}

// Sub-pixels beyond a line's ends count as dark: nothing is read from the neighbouring
// lines or outside the frame.
TEST_F(MonitorTest, FirstAndLastColumnsSeeDarkBeyondTheLine) {
  frame.Light(0, 0);          // phase 4
  frame.Light(W - 1, 0);      // phase 2
  frame.Light(W - 1, H - 1);  // the frame's last byte
  Convert();
  EXPECT_EQ(picture.At(0, Row0(0)), kDefaultPalette[4]);
  EXPECT_EQ(picture.At(1, Row0(0)), Scaled(kDefaultPalette[4], 0.8));
  EXPECT_EQ(picture.At(2, Row0(0)), Scaled(kDefaultPalette[4], 0.8));
  EXPECT_EQ(picture.At(W - 2, Row0(0)), Scaled(kDefaultPalette[2], 0.8));
  EXPECT_EQ(picture.At(W - 1, Row0(0)), kDefaultPalette[2]);
  EXPECT_EQ(picture.At(W - 1, Row0(H - 1)), kDefaultPalette[2]);
  // Line 1 does not see line 0's last sub-pixel before its first.
  EXPECT_EQ(picture.At(0, Row0(1)), 0u);
  EXPECT_EQ(picture.At(1, Row0(1)), 0u);
}

// The same lone sub-pixel in each pixel size: the tables' values, stored in the right width.
TEST(MonitorFormatTest, ConvertsInto16_24And32BitPixels) {
  const PixelFormat rgb24 = {DDPF_RGB, 0, 24, 0xFF0000, 0x00FF00, 0x0000FF};
  for (const PixelFormat& pf : {PixelFormat::Xrgb8888(), rgb24, PixelFormat::Rgb565()}) {
    SCOPED_TRACE(pf.bitsPerPixel);
    CMonitor monitor;
    monitor.UpdatePalette(pf);
    Frame frame;
    frame.Light(11, 3);  // phase 2
    Picture picture(static_cast<int>(pf.BytesPerPixel()));
    ASSERT_TRUE(monitor.ConvertFrame(frame.Data(), FALSE, picture.Data(), picture.Pitch()));
    const DWORD full = CMonitor::ColorToPixel(kDefaultPalette[2], pf);
    const DWORD dim = CMonitor::ScaleColor(kDefaultPalette[2], pf, 0.8);
    EXPECT_EQ(picture.At(9, Row0(3)), 0u);
    EXPECT_EQ(picture.At(10, Row0(3)), dim);
    EXPECT_EQ(picture.At(11, Row0(3)), full);
    EXPECT_EQ(picture.At(12, Row1(3)), dim);
    EXPECT_EQ(picture.At(13, Row1(3)), dim);
    EXPECT_EQ(picture.At(14, Row1(3)), 0u);
  }
}

TEST(MonitorFormatTest, NoConversionWithoutASupportedFormat) {
  CMonitor monitor;
  Frame frame;
  frame.LightAll();
  Picture picture;
  EXPECT_FALSE(
      monitor.ConvertFrame(frame.Data(), FALSE, picture.Data(), picture.Pitch()));  // no UpdatePalette yet
  monitor.UpdatePalette(PixelFormat{DDPF_RGB, 0, 8, 0xE0, 0x1C, 0x03});
  EXPECT_FALSE(monitor.ConvertFrame(frame.Data(), FALSE, picture.Data(), picture.Pitch()));
  for (std::size_t i = 0; i < picture.Size(); ++i) ASSERT_EQ(picture.Byte(i), Picture::kFill);
}

TEST(MonitorFormatTest, ClearPictureBlacksOutEveryRow) {
  Picture picture(2);
  CMonitor::ClearPicture(picture.Data(), picture.Pitch(), 16);
  for (int row : {0, 200, PH - 1}) EXPECT_EQ(picture.At(PW - 1, row), 0u);
  EXPECT_EQ(picture.Byte(PW * 2), Picture::kFill);
}

// Saved state: fields green, mono, Custom palette, HSB, monitor type, scan line.

TEST(MonitorSerializeTest, RoundTripKeepsEverySetting) {
  CMonitor a;
  DWORD custom[16];
  for (int n = 0; n < 16; ++n) custom[n] = 0x010203u * static_cast<DWORD>(n);
  a.SetCustomPalette(custom);
  a.SetGreenColor(0x112233);
  a.SetMonoColor(0x445566);
  a.SetHSB(123 << 16 | 0x5060);
  a.SetMonitorType(MONITOR_GREEN);
  a.SetScanLine(TRUE);
  const std::vector<BYTE> bytes = Save(a);
  ASSERT_EQ(bytes.size(), 4u + 4 + 64 + 4 + 1 + 4);
  EXPECT_EQ(bytes[0], 0x33);          // little-endian green first
  EXPECT_EQ(bytes[8 + 4 * 5], 0x0F);  // custom[5] = 0x050A0F, low byte first

  CMonitor b;
  LoadVersion(b, bytes, 5);
  EXPECT_EQ(Save(b), bytes);
  EXPECT_EQ(b.GetMonitorType(), MONITOR_GREEN);
  EXPECT_TRUE(b.GetScanLine());
  // The Color palette is recomputed from the loaded HSB.
  EXPECT_EQ(0, std::memcmp(b.GetColorPalette(), a.GetColorPalette(), 64));
}

TEST(MonitorSerializeTest, LoadMasksTheMonitorTypeAndGatesTheScanLine) {
  CMonitor a;
  std::vector<BYTE> bytes = Save(a);
  bytes[4 + 4 + 64 + 4] = 6;    // monitor type out of range
  bytes[bytes.size() - 4] = 1;  // scan line on

  CMonitor v4;
  LoadVersion(v4, bytes, 4);
  EXPECT_EQ(v4.GetMonitorType(), MONITOR_MONO);
  EXPECT_TRUE(v4.GetScanLine());

  // A version 3 file ends before the scan line, which keeps its value.
  CMonitor v3;
  bytes.resize(bytes.size() - 4);
  LoadVersion(v3, bytes, 3);
  EXPECT_FALSE(v3.GetScanLine());
}

TEST(MonitorSerializeTest, ShortFileRaisesAndChangesNothing) {
  CMonitor a;
  a.SetMonitorType(MONITOR_GREEN);
  std::vector<BYTE> bytes = Save(a);
  bytes.resize(20);
  CMonitor b;
  b.SetGreenColor(0x010101);
  EXPECT_THROW(LoadVersion(b, bytes, 5), CArchiveException);
  EXPECT_EQ(b.GetGreenColor(), 0x010101u);
  EXPECT_EQ(b.GetMonitorType(), MONITOR_COLOR);
}

// Writes the converted pictures of a test pattern on the four monitors, with scan lines,
// as PNG files (BRIMWICK_PNG_DIR keeps them) and reads one back.
TEST(MonitorPictureTest, WritesConvertedPicturesAsPng) {
  Frame frame;
  // Sixteen bars, bar n lighting the phases of palette entry n, above a row of dots.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < W; ++x) {
      const int n = x / 36;
      if (n & (1 << ((x + 2) & 3))) frame.Light(x, y);
    }
  for (int x = 0; x < W; x += 3) frame.Light(x, 170);

  CMonitor monitor;
  monitor.UpdatePalette(PixelFormat::Xrgb8888());
  monitor.SetScanLine(TRUE);
  Picture picture(4, 0);
  const char* names[] = {"color", "custom", "mono", "green"};
  for (int type = 0; type < 4; ++type) {
    monitor.SetMonitorType(type);
    ASSERT_TRUE(monitor.ConvertFrame(frame.Data(), FALSE, picture.Data(), picture.Pitch()));
    const std::string path = PngOutputPath(std::string("monitor_") + names[type] + ".png");
    ASSERT_TRUE(WritePng(path, picture.Data(), PW, PH, picture.Pitch(), PixelFormat::Xrgb8888())) << path;
    if (type != MONITOR_COLOR) continue;
    auto back = ReadPng(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), PW);
    EXPECT_EQ(back->Height(), PH);
    // A lit sub-pixel inside bar 6 (phases 2 and 4): entry 6, its second row at 50 %.
    EXPECT_EQ(back->GetPixel(236, Row0(10)), kDefaultPalette[6]);
    EXPECT_EQ(back->GetPixel(236, Row1(10)), Scaled(kDefaultPalette[6], 0.5));
    EXPECT_EQ(back->GetPixel(300, 0), 0u);
  }
}

}  // namespace
