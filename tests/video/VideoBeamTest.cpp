#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "base/Timing.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "support/ArchiveBytes.h"
#include "video/Charset.h"
#include "video/VideoBeam.h"

namespace {

using LitMap = std::map<int, int>;  // x -> phase of every lit sub-pixel of a line

constexpr DWORD TEXT = VF_TEXT;
constexpr DWORD HIRES = VF_HIRES;
constexpr DWORD LORES = 0;
constexpr DWORD DOUBLE = VF_80COL | VF_DHIRES;

// A lit sub-pixel at x holds phase 1 << ((x + 2) & 3).
int Phase(int x) { return 1 << ((x + 2) & 3); }

LitMap Range(int first, int last) {
  LitMap m;
  for (int x = first; x <= last; ++x) m[x] = Phase(x);
  return m;
}

// Glyph row r (0 = top) of character c of a set, as the seven dots left to right.
unsigned GlyphRow(int set, int c, int r) { return charset_rom[set * CHARSET_ALT_OFFSET + c * 8 + (7 - r)]; }

// The sub-pixels a 40-column character lights: each dot twice, from x = 14 * column + 10.
LitMap Text40(int set, int c, int r, int column) {
  LitMap m;
  const unsigned dots = GlyphRow(set, c, r);
  for (int i = 0; i < 7; ++i)
    if (dots & (1u << i)) {
      const int x = 14 * column + 10 + 2 * i;
      m[x] = Phase(x);
      m[x + 1] = Phase(x + 1);
    }
  return m;
}

class VideoBeamTest : public ::testing::Test {
 protected:
  VideoBeamTest() : ram(0x20000) {
    SetTimingGlobals(FALSE);
    beam.SetMemory(ram.data());
    beam.SetClock(&clock);
    beam.SetVBlankHook([this] { ++wakes; });
  }
  ~VideoBeamTest() override {
    SetTimingGlobals(FALSE);
    g_nStatusVersion = 0;
  }

  // Both text pages, main and aux, full of normal spaces ($00 would be an inverse '@').
  void BlankText() {
    std::fill(ram.begin() + 0x400, ram.begin() + 0xC00, 0xA0);
    std::fill(ram.begin() + 0x10400, ram.begin() + 0x10C00, 0xA0);
  }

  // Runs to the end of the current frame, so the beam stands at frame cycle 0 again.
  void RunFrame(DWORD flags) {
    beam.AdvanceCycles(g_nFrameCycles - static_cast<int>(beam.GetFrameCycle()), flags);
  }

  LitMap Lit(int y) const {
    LitMap m;
    for (int x = 0; x < FRAME_WIDTH; ++x)
      if (BYTE b = beam.GetFrameByte(y, x)) m[x] = b;
    return m;
  }

  std::vector<BYTE> ram;  // main 64 KB, then aux 64 KB
  CFakeClock clock;
  CVideoBeam beam;
  int wakes = 0;
};

// --- high resolution ---

TEST_F(VideoBeamTest, HiresBitDoublingDelayAndCarry) {
  struct Case {
    std::vector<BYTE> bytes;  // columns 0, 1, ... of line 0
    LitMap lit;
  };
  const Case cases[] = {
      {{0x01}, {{10, 1}, {11, 2}}},
      {{0x81}, {{11, 2}, {12, 4}}},                 // half-dot delay
      {{0xC0}, {{23, 2}}},                          // delayed at column 0: starts dark, last half-dot lost
      {{0x40, 0x80}, {{22, 1}, {23, 2}, {24, 4}}},  // the carry of bit 6 starts column 1
      {{0x40, 0x00}, {{22, 1}, {23, 2}}},
      {{0x00, 0x80}, {}},
      {{0x7F}, Range(10, 23)},
      {{0x00, 0x02}, {{26, 1}, {27, 2}}},
  };
  for (const Case& c : cases) {
    std::fill(ram.begin(), ram.end(), 0);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) ram[0x2000 + i] = c.bytes[i];
    RunFrame(HIRES);
    EXPECT_EQ(Lit(0), c.lit) << "first byte $" << std::hex << int(c.bytes[0]);
  }
}

TEST_F(VideoBeamTest, HiresCarryStartsEachLineAtZero) {
  ram[0x2000 + 39] = 0x40;  // line 0, column 39: bit 6 set
  ram[0x2400] = 0x80;       // line 1, column 0: delayed, nothing else lit
  RunFrame(HIRES);
  EXPECT_EQ(Lit(0), (LitMap{{568, 4}, {569, 8}}));
  EXPECT_EQ(Lit(1), LitMap{});
}

TEST_F(VideoBeamTest, EightyColumnsWithoutDhiresDrawsSingleWidth) {
  for (int i = 0; i < 40; ++i) {
    ram[0x2000 + i] = static_cast<BYTE>(0x81 + 5 * i);
    ram[0x10000 + 0x2000 + i] = 0xFF;
    ram[0x400 + i] = static_cast<BYTE>(0x1A + 7 * i);
  }
  for (DWORD mode : {HIRES, LORES}) {
    RunFrame(mode);
    const LitMap plain = Lit(0);
    const LitMap plain4 = Lit(4);
    beam.ClearFrame();
    RunFrame(mode | VF_80COL);
    EXPECT_EQ(Lit(0), plain);
    EXPECT_EQ(Lit(4), plain4);
    EXPECT_FALSE(plain.empty());
  }
}

// --- low resolution ---

TEST_F(VideoBeamTest, LoresBlockNibblesAndColumnRotation) {
  ram[0x400] = 0x1A;  // row 0, columns 0 and 1: lines 0-3 colour $A, lines 4-7 colour $1
  ram[0x401] = 0x1A;
  RunFrame(LORES);
  const LitMap top = {{11, 2}, {13, 8}, {15, 2}, {17, 8}, {19, 2}, {21, 8}, {23, 2},
                      {25, 8}, {27, 2}, {29, 8}, {31, 2}, {33, 8}, {35, 2}, {37, 8}};
  const LitMap bottom = {{10, 1}, {14, 1}, {18, 1}, {22, 1}, {26, 1}, {30, 1}, {34, 1}};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Lit(y), top) << y;
  for (int y = 4; y < 8; ++y) EXPECT_EQ(Lit(y), bottom) << y;
  EXPECT_EQ(Lit(8), LitMap{});
}

TEST_F(VideoBeamTest, DoubleLoresAuxThenMain) {
  ram[0x10000 + 0x400] = 0x0F;  // aux: colour $F on lines 0-3
  ram[0x400] = 0xF0;            // main: colour $F on lines 4-7
  RunFrame(LORES | DOUBLE);
  EXPECT_EQ(Lit(0), Range(3, 9));
  EXPECT_EQ(Lit(4), Range(10, 16));  // p << 7: bit 14 falls outside the period
}

// --- double high resolution ---

TEST_F(VideoBeamTest, DoubleHiresAuxSevenDotsThenMain) {
  struct Case {
    BYTE aux, main;
    LitMap lit;
  };
  const Case cases[] = {
      {0x7F, 0x00, Range(3, 9)},   {0x80, 0x00, {}},  // bit 7 of the aux byte is not shown
      {0x00, 0x81, {{10, 1}}},                        // bit 7 of the main byte falls outside the period
      {0x00, 0x7F, Range(10, 16)}, {0x01, 0x40, {{3, 2}, {16, 4}}},
  };
  for (const Case& c : cases) {
    ram[0x10000 + 0x2000] = c.aux;
    ram[0x2000] = c.main;
    RunFrame(HIRES | DOUBLE);
    EXPECT_EQ(Lit(0), c.lit) << std::hex << int(c.aux) << " " << int(c.main);
  }
}

// --- text ---

TEST_F(VideoBeamTest, FortyColumnTextLine) {
  BlankText();
  ram[0x400] = 0x20;  // inverse space: every dot lit
  ram[0x401] = 0xA0;  // normal space: dark
  ram[0x402] = 0xC1;  // normal A
  ram[0x403] = 0x01;  // inverse A
  RunFrame(TEXT);
  for (int r = 0; r < 8; ++r) {
    LitMap expect = Range(10, 23);
    for (const auto& [x, p] : Text40(0, 0xC1, r, 2)) expect[x] = p;
    for (const auto& [x, p] : Text40(0, 0x01, r, 3)) expect[x] = p;
    EXPECT_EQ(Lit(r), expect) << r;
  }
  // The inverse A is exactly the inverse of the normal A within its period.
  for (int r = 0; r < 8; ++r)
    for (int x = 52; x < 66; ++x)
      EXPECT_NE(beam.GetFrameByte(r, x) != 0, beam.GetFrameByte(r, x - 14) != 0) << r << "," << x;
}

TEST_F(VideoBeamTest, TextRowsFollowTheScreenLayout) {
  BlankText();
  ram[0x0480] = 0x20;       // row 1
  ram[0x0428] = 0x20;       // row 8
  ram[0x07D0 + 39] = 0x20;  // row 23, column 39
  RunFrame(TEXT);
  EXPECT_EQ(Lit(8), Range(10, 23));
  EXPECT_EQ(Lit(15), Range(10, 23));
  EXPECT_EQ(Lit(64), Range(10, 23));
  EXPECT_EQ(Lit(191), Range(556, 569));
  EXPECT_EQ(Lit(0), LitMap{});
}

TEST_F(VideoBeamTest, EightyColumnTextAuxLeftOfMain) {
  BlankText();
  ram[0x10000 + 0x400] = 0x20;  // aux inverse space
  ram[0x400] = 0xA0;            // main normal space
  ram[0x10000 + 0x427] = 0xA0;
  ram[0x427] = 0x20;  // column 39: main lit
  RunFrame(TEXT | VF_80COL);
  LitMap expect = Range(3, 9);
  for (const auto& [x, p] : Range(556, 562)) expect[x] = p;
  EXPECT_EQ(Lit(0), expect);
  EXPECT_EQ(Lit(7), expect);
}

TEST_F(VideoBeamTest, EightyColumnGlyphsAreNotDoubled) {
  BlankText();
  ram[0x10000 + 0x400] = 0xC1;  // A in aux
  ram[0x400] = 0xCC;            // L in main
  RunFrame(TEXT | VF_80COL);
  for (int r = 0; r < 8; ++r) {
    LitMap expect;
    for (int i = 0; i < 7; ++i) {
      if (GlyphRow(0, 0xC1, r) & (1u << i)) expect[3 + i] = Phase(3 + i);
      if (GlyphRow(0, 0xCC, r) & (1u << i)) expect[10 + i] = Phase(10 + i);
    }
    EXPECT_EQ(Lit(r), expect) << r;
  }
}

TEST_F(VideoBeamTest, FlashingCharactersAlternateEvery16Frames) {
  BlankText();
  ram[0x400] = 0x41;  // flashing A
  ram[0x10000 + 0x400] = 0x41;
  struct Step {
    int frame;
    int glyph;
  };
  // Bit 4 of the frame counter clear: the normal glyph; set: the inverse one.
  for (Step s : {Step{0, 0x81}, Step{15, 0x81}, Step{16, 0x01}, Step{31, 0x01}, Step{32, 0x81}}) {
    while (static_cast<int>(beam.GetFrameCounter()) < s.frame) RunFrame(TEXT);
    beam.ClearFrame();
    RunFrame(TEXT);
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(Lit(r), Text40(0, s.glyph, r, 0)) << "frame " << s.frame << " row " << r;
  }
}

TEST_F(VideoBeamTest, AltcharShowsMouseTextWithoutFlashing) {
  BlankText();
  ram[0x400] = 0x41;
  ram[0x401] = 0x01;  // inverse A in the alternate set too
  for (int frame = 0; frame < 40; ++frame) {
    RunFrame(TEXT | VF_ALTCHAR);
    if (frame != 0 && frame != 16 && frame != 39) continue;
    for (int r = 0; r < 8; ++r) {
      LitMap expect = Text40(1, 0x41, r, 0);
      for (const auto& [x, p] : Text40(1, 0x01, r, 1)) expect[x] = p;
      EXPECT_EQ(Lit(r), expect) << "frame " << frame << " row " << r;
    }
  }
  EXPECT_NE(GlyphRow(1, 0x41, 1), GlyphRow(0, 0x81, 1));  // it really is another glyph
}

TEST_F(VideoBeamTest, FlashRuleAppliesToAuxCharacterIn80Columns) {
  BlankText();
  ram[0x10000 + 0x400] = 0x60;  // flashing space in aux: inverse space while bit 4 is set
  while (beam.GetFrameCounter() < 16) RunFrame(TEXT | VF_80COL);
  RunFrame(TEXT | VF_80COL);
  EXPECT_EQ(Lit(0), Range(3, 9));
}

// --- mixed mode and pages ---

TEST_F(VideoBeamTest, MixedModeSplitsAtLine160) {
  BlankText();
  ram[0x3DD0] = 0x7F;  // hires line 159, column 0
  ram[0x2250] = 0x7F;  // hires line 160: not shown in mixed mode
  ram[0x0650] = 0x20;  // text row 20 (lines 160-167): inverse space
  ram[0x10000 + 0x0650] = 0x20;
  ram[0x0A50] = 0xA0;  // text row 20 of page 2: dark
  RunFrame(HIRES | VF_MIXED);
  EXPECT_EQ(Lit(159), Range(10, 23));
  EXPECT_EQ(Lit(160), Range(10, 23));
  EXPECT_EQ(Lit(167), Range(10, 23));

  RunFrame(HIRES);  // without mixed, line 160 is hires again
  EXPECT_EQ(Lit(160), Range(10, 23));
  ram[0x2250] = 0;
  RunFrame(HIRES);
  EXPECT_EQ(Lit(160), LitMap{});

  RunFrame(HIRES | VF_MIXED | DOUBLE);  // double hires: the text window is 80 columns
  EXPECT_EQ(Lit(160), Range(3, 16));

  ram[0x0A50] = 0x20;
  ram[0x0650] = 0xA0;
  RunFrame(HIRES | VF_MIXED | VF_PAGE2);  // text of the same page number
  EXPECT_EQ(Lit(160), Range(10, 23));

  RunFrame(LORES | VF_MIXED);  // low resolution mixed: row 20 is text, drawn from page 1
  EXPECT_EQ(Lit(160), LitMap{});
}

TEST_F(VideoBeamTest, Page2AndEightyStore) {
  BlankText();
  ram[0x4000] = 0x7F;  // hires page 2 line 0
  ram[0x0800] = 0x20;  // text page 2 row 0
  RunFrame(HIRES | VF_PAGE2);
  EXPECT_EQ(Lit(0), Range(10, 23));
  RunFrame(HIRES);
  EXPECT_EQ(Lit(0), LitMap{});
  RunFrame(HIRES | VF_PAGE2 | VF_80STORE);  // 80STORE always displays page 1
  EXPECT_EQ(Lit(0), LitMap{});
  RunFrame(TEXT | VF_PAGE2);
  EXPECT_EQ(Lit(0), Range(10, 23));
  RunFrame(TEXT | VF_PAGE2 | VF_80STORE);
  EXPECT_EQ(Lit(0), LitMap{});
}

TEST_F(VideoBeamTest, BordersAreClearedWhenThePlacementChanges) {
  for (int i = 0; i < 40; ++i) {
    ram[0x400 + i] = 0x20;
    ram[0x10000 + 0x400 + i] = 0x20;
  }
  RunFrame(TEXT);
  EXPECT_EQ(Lit(0), Range(10, 569));
  RunFrame(TEXT | VF_80COL);
  EXPECT_EQ(Lit(0), Range(3, 562));
  for (int i = 0; i < 40; ++i) ram[0x400 + i] = ram[0x10000 + 0x400 + i] = 0xA0;
  RunFrame(TEXT);
  EXPECT_EQ(Lit(0), LitMap{});

  for (int i = 0; i < 40; ++i) ram[0x400 + i] = 0x20;
  RunFrame(TEXT);
  for (int i = 0; i < 40; ++i) ram[0x400 + i] = 0xA0;
  RunFrame(TEXT | VF_80COL);
  EXPECT_EQ(Lit(0), LitMap{});
}

TEST_F(VideoBeamTest, ClearFrameZeroesEveryByte) {
  for (int i = 0; i < 0x400; ++i) ram[0x400 + i] = 0x20;
  RunFrame(TEXT);
  EXPECT_FALSE(Lit(100).empty());
  beam.ClearFrame();
  for (int y = 0; y < FRAME_HEIGHT; ++y) ASSERT_EQ(Lit(y), LitMap{}) << y;
}

TEST_F(VideoBeamTest, RenderThreadReadsTheFrameWhileTheBeamWrites) {
  for (std::size_t i = 0x400; i < 0x6000; ++i) ram[i] = static_cast<BYTE>(i * 7);
  std::atomic<bool> done{false};
  int wrong = 0;
  std::thread reader([&] {
    while (!done.load()) {
      for (int y = 0; y < FRAME_HEIGHT; ++y) {
        const std::atomic<BYTE>* line = beam.GetFrameLine(y);
        for (int x = 0; x < FRAME_WIDTH; ++x) {
          const BYTE b = line[x].load(std::memory_order_relaxed);
          if (b != 0 && b != Phase(x)) ++wrong;
        }
      }
      (void)beam.IsFrameAllText();
    }
  });
  for (DWORD flags : {TEXT, HIRES, LORES | DOUBLE, TEXT | VF_80COL, HIRES | DOUBLE | VF_MIXED})
    RunFrame(flags);
  done = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
}

// --- whole-frame text ---

TEST_F(VideoBeamTest, FrameAllTextChangesOnlyAtTheLastVisibleCycle) {
  EXPECT_TRUE(beam.IsFrameAllText());
  RunFrame(TEXT);
  EXPECT_TRUE(beam.IsFrameAllText());
  beam.AdvanceCycles(100 * 65, TEXT | HIRES);
  beam.AdvanceCycles(30, HIRES);  // graphics on columns 0-4 of line 100
  beam.AdvanceCycles(191 * 65 + 64 - (100 * 65 + 30), TEXT);
  // Up to line 191, column 38: the last frame's flag is unchanged.
  EXPECT_EQ(beam.GetBeamLine(), 191);
  EXPECT_EQ(beam.GetBeamCycle(), 25 + 39);
  EXPECT_TRUE(beam.IsFrameAllText());
  beam.AdvanceCycles(1, TEXT);  // line 191, column 39
  EXPECT_FALSE(beam.IsFrameAllText());
  RunFrame(TEXT);  // the rest of that frame is blanking
  EXPECT_FALSE(beam.IsFrameAllText());
  RunFrame(TEXT);
  EXPECT_TRUE(beam.IsFrameAllText());
  RunFrame(TEXT | HIRES | VF_MIXED);
  EXPECT_TRUE(beam.IsFrameAllText());  // TEXT set throughout, whatever else
  RunFrame(HIRES | VF_MIXED);
  EXPECT_FALSE(beam.IsFrameAllText());  // mixed graphics is not all text
}

// --- timing ---

class BeamTimingTest : public VideoBeamTest, public ::testing::WithParamInterface<BOOL> {};

TEST_P(BeamTimingTest, VerticalBlankWakeAndFrameWrap) {
  SetTimingGlobals(GetParam());
  const int frame = GetParam() ? 20280 : 17030;
  UINT wakeCycle = 0;
  int wakeLine = 0;
  beam.SetVBlankHook([&] {
    ++wakes;
    wakeCycle = beam.GetFrameCycle();
    wakeLine = beam.GetBeamLine();
  });

  beam.AdvanceCycles(12479, TEXT);
  EXPECT_FALSE(beam.IsVBlank());
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(clock.Sleeps(), 0u);
  EXPECT_EQ(beam.GetBeamLine(), 191);
  EXPECT_EQ(beam.GetBeamCycle(), 64);

  beam.AdvanceCycles(1, TEXT);  // line 191, column 39: the last visible cycle
  EXPECT_TRUE(beam.IsVBlank());
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(wakeCycle, 12480u);
  EXPECT_EQ(wakeLine, 192);
  EXPECT_EQ(clock.Sleeps(), 1u);
  EXPECT_EQ(clock.GetTickCount(), 1u);

  beam.AdvanceCycles(frame - 12480 - 1, TEXT);
  EXPECT_TRUE(beam.IsVBlank());
  EXPECT_EQ(beam.GetBeamLine(), frame / 65 - 1);
  EXPECT_EQ(beam.GetBeamCycle(), 64);
  EXPECT_EQ(beam.GetFrameCounter(), 0u);

  beam.AdvanceCycles(1, TEXT);
  EXPECT_FALSE(beam.IsVBlank());
  EXPECT_EQ(beam.GetFrameCycle(), 0u);
  EXPECT_EQ(beam.GetBeamLine(), 0);
  EXPECT_EQ(beam.GetBeamCycle(), 0);
  EXPECT_EQ(beam.GetFrameCounter(), 1u);
  EXPECT_EQ(wakes, 1);

  beam.AdvanceCycles(3 * frame, TEXT);  // one call over three frames wakes three times
  EXPECT_EQ(wakes, 4);
  EXPECT_EQ(clock.Sleeps(), 4u);
  EXPECT_EQ(beam.GetFrameCounter(), 4u);
  EXPECT_EQ(beam.GetFrameCycle(), 0u);
}

TEST_P(BeamTimingTest, FloatingBusAtKnownBeamPositions) {
  SetTimingGlobals(GetParam());
  const int frame = GetParam() ? 20280 : 17030;
  for (int i = 0; i < 40; ++i) ram[0x400 + i] = static_cast<BYTE>(0x10 + i);
  const auto bus = [&] { return beam.GetFloatingBus() & 0xFF; };

  beam.AdvanceCycles(25, TEXT);  // horizontal blanking of line 0
  EXPECT_EQ(bus(), 0xA0u);
  EXPECT_EQ(beam.GetVideoLatch(), 0xA0A0A0A0u);
  beam.AdvanceCycles(1, TEXT);  // column 0 fetched; the previous cycle was blanking
  EXPECT_EQ(bus(), 0xA0u);
  EXPECT_EQ(beam.GetVideoLatch() & 0xFF, 0x10u);
  beam.AdvanceCycles(1, TEXT);  // column 1
  EXPECT_EQ(bus(), 0x10u);
  beam.AdvanceCycles(38, TEXT);  // column 39, end of line 0
  EXPECT_EQ(bus(), 0x36u);
  EXPECT_EQ(beam.GetFloatingBus(), 0x343536u);
  beam.AdvanceCycles(1, TEXT);  // first blanking cycle of line 1: the last fetch
  EXPECT_EQ(bus(), 0x37u);
  beam.AdvanceCycles(1, TEXT);
  EXPECT_EQ(bus(), 0xA0u);

  // Line 5 of hires reads its own line; the bus lags one cycle.
  ram[0x3400 + 6] = 0x5A;
  beam.AdvanceCycles(5 * 65 + 25 + 8 - 67, HIRES);  // to line 5, column 7 fetched
  EXPECT_EQ(beam.GetBeamLine(), 5);
  EXPECT_EQ(bus(), 0x5Au);

  // Vertical blanking and the wrap to the next frame.
  beam.AdvanceCycles(frame - 1 - static_cast<int>(beam.GetFrameCycle()), TEXT);
  EXPECT_EQ(beam.GetBeamLine(), frame / 65 - 1);
  EXPECT_EQ(bus(), 0xA0u);
  beam.AdvanceCycles(1 + 25 + 2, TEXT);  // wrap, blanking, columns 0 and 1 of line 0
  EXPECT_EQ(bus(), 0x10u);
}

INSTANTIATE_TEST_SUITE_P(NtscPal, BeamTimingTest, ::testing::Values(FALSE, TRUE),
                         [](const auto& info) { return info.param ? "Pal" : "Ntsc"; });

TEST_F(VideoBeamTest, ZeroOrNegativeCyclesDoNothing) {
  beam.AdvanceCycles(0, TEXT);
  beam.AdvanceCycles(-5, TEXT);
  EXPECT_EQ(beam.GetFrameCycle(), 0u);
  EXPECT_EQ(beam.GetVideoLatch(), 0u);
}

// --- saved state ---

TEST_F(VideoBeamTest, SerializeRoundTripsFrameCycleAndLatch) {
  for (int i = 0; i < 40; ++i) ram[0x400 + i] = static_cast<BYTE>(i);
  beam.AdvanceCycles(3000, TEXT);  // line 46, cycle 10
  const std::vector<BYTE> bytes = Save(beam);
  const DWORD latch = beam.GetVideoLatch();
  EXPECT_EQ(bytes, (std::vector<BYTE>{0xB8, 0x0B, 0, 0, BYTE(latch), BYTE(latch >> 8), BYTE(latch >> 16),
                                      BYTE(latch >> 24)}));

  CVideoBeam fresh;
  fresh.SetMemory(ram.data());
  LoadVersion(fresh, bytes, 6);
  EXPECT_EQ(Save(fresh), bytes);
  EXPECT_EQ(fresh.GetBeamLine(), 46);
  EXPECT_EQ(fresh.GetBeamCycle(), 10);

  // Both run on to the same state.
  fresh.SetClock(&clock);
  beam.AdvanceCycles(20000, TEXT);
  fresh.AdvanceCycles(20000, TEXT);
  EXPECT_EQ(Save(fresh), Save(beam));
  EXPECT_EQ(fresh.GetBeamLine(), beam.GetBeamLine());
  EXPECT_EQ(fresh.GetFloatingBus(), beam.GetFloatingBus());
}

TEST_F(VideoBeamTest, SerializeBeforeVersion5ReadsNothing) {
  beam.AdvanceCycles(20, TEXT);
  const std::vector<BYTE> other = {1, 2, 0, 0, 9, 9, 9, 9};
  LoadVersion(beam, other, 4);
  EXPECT_EQ(beam.GetFrameCycle(), 20u);
  EXPECT_EQ(beam.GetVideoLatch(), 0xA0A0A0A0u);
  LoadVersion(beam, other, 5);
  EXPECT_EQ(beam.GetFrameCycle(), 0x0201u);
  EXPECT_EQ(beam.GetVideoLatch(), 0x09090909u);
}

TEST_F(VideoBeamTest, LoadedFrameCycleIsReducedToTheFrameLength) {
  struct Case {
    BOOL pal;
    DWORD stored;
    UINT cycle;
    int line, beamCycle;
  };
  const Case cases[] = {
      {FALSE, 20000, 2970, 45, 45},
      {TRUE, 20000, 20000, 307, 45},
      {FALSE, 17030, 0, 0, 0},
      {FALSE, 0xFFFFFFFF, 0xFFFFFFFFu % 17030, int((0xFFFFFFFFu % 17030) / 65),
       int((0xFFFFFFFFu % 17030) % 65)},
  };
  for (const Case& c : cases) {
    SetTimingGlobals(c.pal);
    const DWORD v = c.stored;
    LoadVersion(beam, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24), 0, 0, 0, 0}, 6);
    EXPECT_EQ(beam.GetFrameCycle(), c.cycle);
    EXPECT_EQ(beam.GetBeamLine(), c.line);
    EXPECT_EQ(beam.GetBeamCycle(), c.beamCycle);
  }
}

}  // namespace
