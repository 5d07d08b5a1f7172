#include "video/VideoBeam.h"

#include <array>

#include "base/Timing.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "video/Charset.h"

namespace {

constexpr int HBLANK_CYCLES = 25;  // beam cycles 0-24 of a line
constexpr int COLUMNS = 40;
constexpr int MIXED_TEXT_LINE = 160;      // first line of the text window in mixed mode
constexpr int SINGLE_X = 10;              // x of column 0 for single-width periods
constexpr int WIDE_X = 3;                 // x of column 0 for wide (80-column, double) periods
constexpr DWORD AUX_OFFSET = 0x10000;     // auxiliary RAM follows main RAM
constexpr BYTE BLANK_BYTE = 0xA0;         // what the latch takes in blanking
constexpr unsigned PERIOD_MASK = 0x3FFF;  // 14 sub-pixels

// Each bit i of a 4-bit value becomes bits 2i and 2i + 1.
constexpr unsigned DoubleNibble(unsigned n) {
  unsigned d = 0;
  for (int i = 0; i < 4; ++i)
    if (n & (1u << i)) d |= 3u << (2 * i);
  return d;
}

// Dots 0-6 of a byte, each twice (14 bits); bit 7, the half-dot delay, is applied apart.
constexpr auto MakeDoubledTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v)
    t[v] = static_cast<std::uint16_t>(DoubleNibble(v & 0x0F) | DoubleNibble((v >> 4) & 7) << 8);
  return t;
}
constexpr auto s_doubled = MakeDoubledTable();

// Seven frame bytes packed in a 64-bit word, for seven dots starting at phase 1 << p.
constexpr auto MakeExpandTable() {
  std::array<std::array<std::uint64_t, 128>, 4> t{};
  for (unsigned p = 0; p < 4; ++p)
    for (unsigned bits = 0; bits < 128; ++bits)
      for (unsigned k = 0; k < 7; ++k)
        if (bits & (1u << k)) t[p][bits] |= static_cast<std::uint64_t>(1u << ((p + k) & 3)) << (8 * k);
  return t;
}
constexpr auto s_expand = MakeExpandTable();

// Low-resolution pattern of nibble n: n * $11 rotated left by 0 (even column) or 2 (odd).
constexpr auto MakeLoresTable() {
  std::array<std::array<BYTE, 16>, 2> t{};
  for (unsigned n = 0; n < 16; ++n) {
    const unsigned p = n * 0x11;
    t[0][n] = static_cast<BYTE>(p);
    t[1][n] = static_cast<BYTE>((p << 2) | (p >> 6));
  }
  return t;
}
constexpr auto s_lores = MakeLoresTable();

// Lines 0-3 of a text row show the low nibble, lines 4-7 the high one.
unsigned LoresPattern(unsigned b, int line, int column) {
  return s_lores[column & 1][(line & 4) ? (b >> 4) : (b & 0x0F)];
}

// What a visible cycle fetches and draws, decoded once from the VideoFlags.
enum PeriodKind : BYTE { TEXT40, TEXT80, LORES, DOUBLE_LORES, HIRES, DOUBLE_HIRES };

struct ModeDecode {
  BYTE mode;     // display-mode index into the row tables (MIXED, TEXT, PAGE2 bits)
  BYTE kind[2];  // PeriodKind of lines 0-159 and of lines 160-191
};

constexpr ModeDecode DecodeFlags(unsigned f) {
  ModeDecode d{};
  // Low resolution reads the text page; 80STORE always shows page 1.
  unsigned mode = f & (VF_MIXED | VF_TEXT | VF_PAGE2);
  if (!(f & VF_HIRES)) mode |= VF_TEXT;
  if (f & VF_80STORE) mode &= ~VF_PAGE2;
  d.mode = static_cast<BYTE>(mode);
  const bool bDouble = (f & (VF_80COL | VF_DHIRES)) == (VF_80COL | VF_DHIRES);
  const BYTE text = (f & VF_80COL) ? TEXT80 : TEXT40;
  BYTE graphics = bDouble ? DOUBLE_LORES : LORES;
  if (f & VF_HIRES) graphics = bDouble ? DOUBLE_HIRES : HIRES;
  d.kind[0] = (f & VF_TEXT) ? text : graphics;
  d.kind[1] = (f & (VF_TEXT | VF_MIXED)) ? text : graphics;
  return d;
}

constexpr auto MakeDecodeTable() {
  std::array<ModeDecode, 256> t{};
  for (unsigned f = 0; f < 256; ++f) t[f] = DecodeFlags(f);
  return t;
}
constexpr auto s_decode = MakeDecodeTable();

// Where the row tables point before SetMemory: 128 KB of zeros.
const BYTE s_byNoMemory[2 * AUX_OFFSET] = {};

}  // namespace

CVideoBeam::CVideoBeam() : m_pClock(&CSteadyClock::Instance()) {
  ClearFrame();
  SetMemory(s_byNoMemory);
}

void CVideoBeam::SetMemory(const BYTE* pRam) {
  for (int y = 0; y < FRAME_HEIGHT; ++y)
    m_wRowOffset[y] = static_cast<WORD>((y & 7) * 0x400 + ((y >> 3) & 7) * 0x80 + (y >> 6) * 40);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    const int textOff = m_wRowOffset[y & ~7];
    const BYTE* text1 = pRam + 0x0400 + textOff;
    const BYTE* text2 = pRam + 0x0800 + textOff;
    const BYTE* hires1 = pRam + 0x2000 + m_wRowOffset[y];
    const BYTE* hires2 = pRam + 0x4000 + m_wRowOffset[y];
    const bool bSplit = y >= MIXED_TEXT_LINE;
    m_pRowTable[0][y] = hires1;
    m_pRowTable[1][y] = bSplit ? text1 : hires1;
    m_pRowTable[2][y] = m_pRowTable[3][y] = text1;
    m_pRowTable[4][y] = hires2;
    m_pRowTable[5][y] = bSplit ? text2 : hires2;
    m_pRowTable[6][y] = m_pRowTable[7][y] = text2;
  }
}

void CVideoBeam::SetClock(IClock* pClock) { m_pClock = pClock ? pClock : &CSteadyClock::Instance(); }

void CVideoBeam::ClearFrame() {
  for (auto& line : m_byFrame)
    for (auto& b : line) b.store(0, std::memory_order_relaxed);
}

BOOL CVideoBeam::IsVBlank() const {
  return m_nFrameCycle >= static_cast<UINT>(g_nFrameCycles - g_nVblCycles) ? TRUE : FALSE;
}

inline void CVideoBeam::TrackAllText(int line, int column, DWORD flags) {
  if (line == 0 && column == 0) {
    m_bAllTextSoFar = (flags & VF_TEXT) ? TRUE : FALSE;
    return;
  }
  if (!(flags & VF_TEXT)) m_bAllTextSoFar = FALSE;
  if (line == FRAME_HEIGHT - 1 && column == COLUMNS - 1)
    m_bFrameAllText.store(m_bAllTextSoFar, std::memory_order_relaxed);
}

// Dots 0-6 of v twice each; with bit 7 set the period is delayed half a dot: it starts
// with the last dot of the previous doubled byte and loses its own last half-dot.
inline unsigned CVideoBeam::DoubleBits(unsigned v) {
  unsigned d = s_doubled[v];
  if (v & 0x80) d = ((d << 1) | m_byHiresCarry) & PERIOD_MASK;
  m_byHiresCarry = static_cast<BYTE>((v >> 6) & 1);
  return d;
}

inline void CVideoBeam::OutputPeriod(int line, int column, int x0, unsigned bits) {
  std::atomic<BYTE>* out = m_byFrame[line];
  if (column == 0)
    for (int x = 0; x < x0; ++x) out[x].store(0, std::memory_order_relaxed);
  const std::uint64_t lo = s_expand[(x0 + 2) & 3][bits & 0x7F];
  const std::uint64_t hi = s_expand[(x0 + 9) & 3][bits >> 7];
#pragma GCC unroll 7
  for (int k = 0; k < 7; ++k) {
    out[x0 + k].store(static_cast<BYTE>(lo >> (8 * k)), std::memory_order_relaxed);
    out[x0 + 7 + k].store(static_cast<BYTE>(hi >> (8 * k)), std::memory_order_relaxed);
  }
  if (column == COLUMNS - 1)
    for (int x = x0 + 14; x < FRAME_WIDTH; ++x) out[x].store(0, std::memory_order_relaxed);
}

// Glyph row (line & 7) of character c. Flashing characters ($40-$7F, primary set only)
// alternate every 16 frames between the inverse glyphs $00-$3F and the normal $80-$BF.
inline unsigned CVideoBeam::GlyphDots(unsigned c, int line, DWORD flags) const {
  int set = 0;
  if (flags & VF_ALTCHAR)
    set = CHARSET_ALT_OFFSET;
  else if ((c & 0xC0) == 0x40)
    c ^= (m_nFrameCounter & 0x10) ? 0x40u : 0xC0u;
  return charset_rom[set + c * 8 + (7 - (line & 7))];
}

void CVideoBeam::RenderCycle(int line, int column, DWORD flags) {
  if (static_cast<unsigned>(line) >= FRAME_HEIGHT || static_cast<unsigned>(column) >= COLUMNS) {
    m_nVideoLatch = (m_nVideoLatch << 8) | BLANK_BYTE;
    return;
  }
  TrackAllText(line, column, flags);
  if (column == 0) m_byHiresCarry = 0;

  const ModeDecode& decode = s_decode[flags & 0xFF];
  const int kind = decode.kind[line >= MIXED_TEXT_LINE];
  // Text and low resolution repeat the row's bytes on all eight lines of a text row.
  const int row = kind >= HIRES ? line : (line & ~7);
  const BYTE* pMain = m_pRowTable[decode.mode][row] + column;
  const BYTE b = *pMain;
  m_nVideoLatch = (m_nVideoLatch << 8) | b;

  const int wideX = 14 * column + WIDE_X;
  const int singleX = 14 * column + SINGLE_X;
  switch (kind) {
    case TEXT40:
      OutputPeriod(line, column, singleX, DoubleBits(GlyphDots(b, line, flags)));
      break;
    case TEXT80:
      OutputPeriod(line, column, wideX,
                   GlyphDots(pMain[AUX_OFFSET], line, flags) | GlyphDots(b, line, flags) << 7);
      break;
    case HIRES:
      OutputPeriod(line, column, singleX, DoubleBits(b));
      break;
    case DOUBLE_HIRES:
      // The aux byte's seven dots, then the main byte's; bit 7 of the main byte falls outside.
      OutputPeriod(line, column, wideX,
                   ((pMain[AUX_OFFSET] & 0x7Fu) | static_cast<unsigned>(b) << 7) & PERIOD_MASK);
      break;
    case LORES: {
      const unsigned p = LoresPattern(b, line, column);
      OutputPeriod(line, column, singleX, (p | p << 8) & PERIOD_MASK);
      break;
    }
    case DOUBLE_LORES: {
      const unsigned q = LoresPattern(pMain[AUX_OFFSET], line, column);
      OutputPeriod(line, column, wideX, ((q & 0x7F) | LoresPattern(b, line, column) << 7) & PERIOD_MASK);
      break;
    }
  }
}

void CVideoBeam::AdvanceCycles(int cycles, DWORD videoFlags) {
  // The timing globals change only at power-on, never inside one call.
  const UINT frameCycles = static_cast<UINT>(g_nFrameCycles);
  const UINT vblankStart = static_cast<UINT>(g_nFrameCycles - g_nVblCycles);
  for (; cycles > 0; --cycles) {
    RenderCycle(m_nBeamLine, m_nBeamCycle - HBLANK_CYCLES, videoFlags);
    if (++m_nBeamCycle == CYCLES_PER_LINE) {
      ++m_nBeamLine;
      m_nBeamCycle = 0;
    }
    if (++m_nFrameCycle == vblankStart) {
      // The frame is complete: let the render thread convert it and give it the processor.
      if (m_vblankHook) m_vblankHook();
      m_pClock->Sleep(1);
    }
    if (m_nFrameCycle >= frameCycles) {
      m_nFrameCycle -= frameCycles;
      m_nBeamLine = 0;
      m_nBeamCycle = 0;
      ++m_nFrameCounter;
    }
  }
}

// Saved-state order: frame cycle, video latch (the last two fields of the video section).
void CVideoBeam::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_nFrameCycle) << m_nVideoLatch;
    return;
  }
  if (g_nStatusVersion < 5) return;
  DWORD frameCycle = 0;
  DWORD latch = 0;
  ar >> frameCycle >> latch;
  // A stored frame cycle beyond this frame length (other timing, a damaged file) is brought
  // inside it, so the beam never runs below the last line.
  m_nFrameCycle = frameCycle % static_cast<UINT>(g_nFrameCycles);
  m_nVideoLatch = latch;
  m_nBeamLine = static_cast<int>(m_nFrameCycle / CYCLES_PER_LINE);
  m_nBeamCycle = static_cast<int>(m_nFrameCycle % CYCLES_PER_LINE);
}
