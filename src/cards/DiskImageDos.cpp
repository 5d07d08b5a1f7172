#include "cards/DiskImageDos.h"

#include <cstring>

// The 6-and-2 write translate table: the 64 disk nibbles from $96 to $FF (bit 7 set, at
// least one pair of adjacent one bits below bit 7, at most one pair of adjacent zeros).
const BYTE g_byWriteTranslate[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// Nibble AND 0x7F -> its 6-bit value shifted left by two; 0 for a nibble not in the
// write table. A constant table, so no thread ever sees it half made.
const BYTE g_byReadTranslate[128] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x10, 0x14, 0x18,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x20, 0x00, 0x00, 0x00, 0x24, 0x28, 0x2C, 0x30, 0x34,
    0x00, 0x00, 0x38, 0x3C, 0x40, 0x44, 0x48, 0x4C, 0x00, 0x50, 0x54, 0x58, 0x5C, 0x60, 0x64, 0x68,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6C, 0x00, 0x70, 0x74, 0x78,
    0x00, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x80, 0x84, 0x00, 0x88, 0x8C, 0x90, 0x94, 0x98, 0x9C, 0xA0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xA4, 0xA8, 0xAC, 0x00, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC4, 0xC8,
    0x00, 0x00, 0xCC, 0xD0, 0xD4, 0xD8, 0xDC, 0xE0, 0x00, 0xE4, 0xE8, 0xEC, 0xF0, 0xF4, 0xF8, 0xFC,
};

namespace {
// The two low bits of x exchanged.
constexpr BYTE Swap2(BYTE x) { return static_cast<BYTE>(((x & 1) << 1) | ((x >> 1) & 1)); }

constexpr int kDataValues = 342;  // 86 values of low bit pairs, 256 of high six bits
constexpr int kAuxValues = 86;
constexpr int kSectorNibbles = 396;  // address 14, gap 6, data 349, gap 27
}  // namespace

// The DOS 3.3 interleave: physical sector -> DOS 3.3 logical sector.
const BYTE g_bySkew[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
const BYTE g_byDosOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

CDiskImageDos::~CDiskImageDos() { Close(); }

BOOL CDiskImageDos::LoadTrack() {
  if (!IsOpen()) return FALSE;
  long n = ReadAt(static_cast<long long>(m_nTrack) * TRACK_BYTES, m_bySectors, TRACK_BYTES);
  if (n < 0) {
    SetBadTrack();
    return FALSE;
  }
  // A track past the end of the file, or cut by it, reads as zero bytes.
  std::memset(m_bySectors + n, 0, static_cast<std::size_t>(TRACK_BYTES - n));
  NibblizeTrack();
  m_nFlags = (m_nFlags | IMAGE_LOADED) & ~(IMAGE_DIRTY | IMAGE_BADTRACK);
  return TRUE;
}

BOOL CDiskImageDos::SaveTrack() {
  if (!IsOpen() || (m_nFlags & IMAGE_BADTRACK)) return FALSE;
  DenibblizeTrack();
  // A failed write holds the sectors, so the buffer is clean either way.
  const BOOL bWritten = WriteAt(static_cast<long long>(m_nTrack) * TRACK_BYTES, m_bySectors, TRACK_BYTES);
  m_nFlags &= ~IMAGE_DIRTY;
  return bWritten;
}

void CDiskImageDos::PutNibble(BYTE byValue) {
  m_byNibbles[m_nCursor] = byValue;
  m_nCursor = (m_nCursor + 1) % NIBBLES_PER_TRACK;
}

void CDiskImageDos::PutFourAndFour(BYTE byValue) {
  PutNibble(static_cast<BYTE>((byValue >> 1) | 0xAA));
  PutNibble(static_cast<BYTE>(byValue | 0xAA));
}

void CDiskImageDos::NibblizeTrack() {
  std::memset(m_byNibbles, 0xFF, sizeof(m_byNibbles));
  m_nCursor = NIBBLES_PER_TRACK - 1 - (m_nTrack * 768) % NIBBLES_PER_TRACK;
  const BYTE byTrack = static_cast<BYTE>(m_nTrack);
  const BYTE byVolume = 254;
  for (int i = 0; i < 64; ++i) PutNibble(0xFF);
  for (int s = 0; s < SECTORS_PER_TRACK; ++s) {
    const BYTE bySector = static_cast<BYTE>(s);
    for (BYTE b : {0xD5, 0xAA, 0x96}) PutNibble(b);
    PutFourAndFour(byVolume);
    PutFourAndFour(byTrack);
    PutFourAndFour(bySector);
    PutFourAndFour(static_cast<BYTE>(byVolume ^ byTrack ^ bySector));
    for (BYTE b : {0xDE, 0xAA, 0xEB}) PutNibble(b);
    for (int i = 0; i < 6; ++i) PutNibble(0xFF);
    for (BYTE b : {0xD5, 0xAA, 0xAD}) PutNibble(b);
    EncodeSector(g_bySkew[m_pOrder[s]]);
    for (BYTE b : {0xDE, 0xAA, 0xEB}) PutNibble(b);
    for (int i = 0; i < 27; ++i) PutNibble(0xFF);
  }
  static_assert(64 + SECTORS_PER_TRACK * kSectorNibbles <= NIBBLES_PER_TRACK);
}

void CDiskImageDos::EncodeSector(int nIndex) {
  const BYTE* b = m_bySectors + (nIndex & 15) * SECTOR_BYTES;
  BYTE* v = m_byWork;
  for (int k = 0; k < kAuxValues; ++k) {
    BYTE hi = k + 172 < SECTOR_BYTES ? Swap2(b[k + 172]) : 0;
    v[k] = static_cast<BYTE>((hi << 4) | (Swap2(b[k + 86]) << 2) | Swap2(b[k]));
  }
  for (int k = 0; k < SECTOR_BYTES; ++k) v[kAuxValues + k] = static_cast<BYTE>(b[k] >> 2);
  PutNibble(g_byWriteTranslate[v[0]]);
  for (int k = 1; k < kDataValues; ++k) PutNibble(g_byWriteTranslate[v[k] ^ v[k - 1]]);
  PutNibble(g_byWriteTranslate[v[kDataValues - 1]]);
}

BYTE CDiskImageDos::NextNibble() {
  for (int i = 0; i < NIBBLES_PER_TRACK; ++i) {
    BYTE b = m_byNibbles[m_nCursor];
    m_nCursor = (m_nCursor + 1) % NIBBLES_PER_TRACK;
    ++m_nScanned;
    if (b) return b;
  }
  return 0;
}

void CDiskImageDos::StepBack() { m_nCursor = (m_nCursor + NIBBLES_PER_TRACK - 1) % NIBBLES_PER_TRACK; }

void CDiskImageDos::DenibblizeTrack() {
  m_nCursor = 0;
  m_nScanned = 0;
  int nPending = -1;  // sector number of the last address field, -1 for none
  int nLeft = SECTORS_PER_TRACK;
  int nPassings = 0;
  int nLast = m_nCursor;
  // Two passes over the ring's end stop the scan; the bound only guards rings of zeros.
  const long kMaxScan = 4L * NIBBLES_PER_TRACK;
  while (nLeft > 0 && m_nScanned < kMaxScan) {
    BYTE b = NextNibble();
    if (b == 0) break;
    if (b == 0xD5) {
      b = NextNibble();
      if (b == 0xAA) {
        b = NextNibble();
        if (b == 0x96) {
          for (int i = 0; i < 4; ++i) NextNibble();  // volume and track
          BYTE o = NextNibble();
          BYTE e = NextNibble();
          int nSector = ((o << 1) | 1) & e;
          // A sector number above 15 names no sector: its data field is passed over.
          nPending = nSector < SECTORS_PER_TRACK ? nSector : -1;
        } else if (b == 0xAD) {
          if (nPending >= 0) {
            DecodeSector(g_bySkew[m_pOrder[nPending]]);
            nPending = -1;
            --nLeft;
          }
        } else {
          StepBack();
        }
      } else {
        StepBack();
      }
    }
    if (m_nCursor < nLast && ++nPassings >= 2) break;
    nLast = m_nCursor;
  }
}

void CDiskImageDos::DecodeSector(int nIndex) {
  BYTE* u = m_byWork;
  for (int k = 0; k < kDataValues; ++k) u[k] = static_cast<BYTE>(g_byReadTranslate[NextNibble() & 0x7F] >> 2);
  for (int k = 1; k < kDataValues; ++k) u[k] ^= u[k - 1];
  NextNibble();  // the checksum, not compared
  BYTE* out = m_bySectors + (nIndex & 15) * SECTOR_BYTES;
  for (int k = 0; k < SECTOR_BYTES; ++k) {
    BYTE pair = static_cast<BYTE>((u[k % kAuxValues] >> (2 * (k / kAuxValues))) & 3);
    out[k] = static_cast<BYTE>((u[kAuxValues + k] << 2) | Swap2(pair));
  }
}
