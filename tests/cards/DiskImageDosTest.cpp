// Nibblization of sector images: the 6-and-2 track format, both sector orders, and what
// decoding a written track tolerates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cards/DiskImageDos.h"
#include "cards/DiskImagePo.h"
#include "cards/DiskTestUtil.h"

using namespace disktest;

namespace {

// Copies the current track's NIBBLES_PER_TRACK nibbles out of the image's buffer. The GetNibble(0)
// call comes first, so the copy is taken only after the image has served a read on this track.
std::vector<BYTE> Track(CDiskImage& image) {
  image.GetNibble(0);
  const BYTE* p = image.GetTrackBuffer();
  return std::vector<BYTE>(p, p + NIBBLES_PER_TRACK);
}

// Indexes the track as a ring: position 6656 reads nibble 0 again, so fields that cross the end of
// the buffer can be checked in one piece. pos must not be negative.
BYTE Ring(const std::vector<BYTE>& t, int pos) { return t[static_cast<std::size_t>(pos) % t.size()]; }

// Start of physical sector s's address field on track nTrack.
int AddressField(int nTrack, int s) {
  // Each track's layout starts 768 nibbles earlier than the one before it, wrapping round the
  // ring. With 6656 nibbles a track, track 0 starts at 6655 and track 1 at 5887.
  int start = NIBBLES_PER_TRACK - 1 - (nTrack * 768) % NIBBLES_PER_TRACK;
  // Gap 1 takes 64 nibbles. Each sector then takes 396: 14 address-field nibbles, 6 of gap 2, 3 of
  // data prologue, 343 of data, 3 of epilogue and 27 of gap 3. Track 0 sector 0 gives (6655 + 64)
  // % 6656 = 63.
  return (start + 64 + 396 * s) % NIBBLES_PER_TRACK;
}
// Start of its 343 data nibbles (after D5 AA AD).
int DataNibbles(int nTrack, int s) { return (AddressField(nTrack, s) + 14 + 6 + 3) % NIBBLES_PER_TRACK; }

// A decoder of one data field written for this test from the 6-and-2 rules.
std::vector<BYTE> DecodeField(const std::vector<BYTE>& t, int pos) {
  // Turns each of the 342 data nibbles back into its 6-bit index in g_byWriteTranslate, then
  // undoes the running XOR with the previous decoded value. The checksum nibble at offset 342 is
  // not read.
  std::vector<int> v(342);
  int prev = 0;
  for (int k = 0; k < 342; ++k) {
    int x = -1;
    for (int i = 0; i < 64; ++i)
      if (g_byWriteTranslate[i] == Ring(t, pos + k)) x = i;
    EXPECT_GE(x, 0) << "not a data nibble at " << pos + k;
    v[k] = prev = x ^ prev;
  }
  // The top six bits come from v[86 + k]. The low two come from the auxiliary value v[k % 86],
  // stored bit-swapped. Bytes 0–85 take its bits 0–1, bytes 86–171 bits 2–3, and bytes 172–255
  // bits 4–5. For example, k = 90 uses v[4] shifted right by 2.
  std::vector<BYTE> out(256);
  for (int k = 0; k < 256; ++k) {
    int pair = (v[k % 86] >> (2 * (k / 86))) & 3;
    out[k] = static_cast<BYTE>((v[86 + k] << 2) | ((pair & 1) << 1) | (pair >> 1));
  }
  return out;
}

// Writes a changed track into an open image the way the emulated program would: every
// nibble that differs.
void WriteTrack(CDiskImage& image, const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  // Only positions whose nibble changed go through SetNibble, so untouched nibbles are never
  // written.
  for (int i = 0; i < NIBBLES_PER_TRACK; ++i)
    if (before[i] != after[i]) image.SetNibble(static_cast<UINT>(i), after[i]);
}

struct Order {
  const char* ext;
  const BYTE* table;
  int type;
};
const Order kOrders[] = {{"dsk", g_byDosOrder, IMAGE_DOS}, {"po", g_byProDosOrder, IMAGE_PRODOS}};

// The caller owns the returned image. The static_cast compiles because CDiskImagePo converts to
// CDiskImageDos.
CDiskImageDos* NewImage(const Order& o) {
  return o.type == IMAGE_DOS ? new CDiskImageDos : static_cast<CDiskImageDos*>(new CDiskImagePo);
}

}  // namespace

// A strictly increasing write table means all 64 nibbles are distinct. The read table, indexed by
// a nibble with bit 7 cleared, must give the value shifted left by 2 and give 0 for every other
// index.
TEST(DiskImageDosTest, TranslateTables) {
  std::set<BYTE> seen;
  for (int v = 0; v < 64; ++v) {
    BYTE n = g_byWriteTranslate[v];
    if (v > 0) {
      EXPECT_LT(g_byWriteTranslate[v - 1], n);
    }
    EXPECT_EQ(g_byReadTranslate[n & 0x7F], v << 2);
    seen.insert(n & 0x7F);
  }
  EXPECT_EQ(g_byWriteTranslate[0], 0x96);
  EXPECT_EQ(g_byWriteTranslate[63], 0xFF);
  for (int i = 0; i < 128; ++i) {
    if (!seen.count(static_cast<BYTE>(i))) {
      EXPECT_EQ(g_byReadTranslate[i], 0) << i;
    }
  }
}

TEST(DiskImageDosTest, TrackLayout) {
  WriteFile(TempPath("layout.dsk"), RandomSectorImage());
  CDiskImageDos image;
  ASSERT_EQ(image.Open(TempPath("layout.dsk").c_str()), OPEN_OK);
  std::vector<BYTE> t0 = Track(image);
  // Sector 0's address field holds volume 254, track 0 and sector 0, each as two 4-and-4 nibbles,
  // plus their checksum 254 ^ 0 ^ 0, between the D5 AA 96 and DE AA EB marks.
  const std::vector<BYTE> sector0 = {0xD5, 0xAA, 0x96, 0xFF, 0xFE, 0xAA, 0xAA,
                                     0xAA, 0xAA, 0xFF, 0xFE, 0xDE, 0xAA, 0xEB};
  EXPECT_EQ(std::vector<BYTE>(t0.begin() + 63, t0.begin() + 77), sector0);
  EXPECT_EQ(AddressField(0, 0), 63);
  EXPECT_EQ(AddressField(1, 0), 5951);

  for (int track : {0, 1, 9, 34, 79}) {
    image.SeekTrack(track);
    std::vector<BYTE> t = Track(image);
    int nFF = 0;
    for (BYTE b : t) nFF += b == 0xFF;
    for (int s = 0; s < 16; ++s) {
      int a = AddressField(track, s);
      EXPECT_EQ(Ring(t, a), 0xD5);
      EXPECT_EQ(Ring(t, a + 2), 0x96);
      // Decodes 4-and-4: the odd-bits nibble is shifted left with bit 0 set, then ANDed with the
      // even-bits nibble. For track 1 that is ((0xAA << 1) | 1) & 0xAB = 1.
      EXPECT_EQ(((Ring(t, a + 5) << 1) | 1) & Ring(t, a + 6), track) << track;
      EXPECT_EQ(((Ring(t, a + 7) << 1) | 1) & Ring(t, a + 8), s);
      EXPECT_EQ(((Ring(t, a + 9) << 1) | 1) & Ring(t, a + 10), 254 ^ track ^ s);
      // Offsets from the address field: 20 is the data prologue, 23 + 343 the data epilogue, and
      // 369–395 gap 3.
      EXPECT_EQ(Ring(t, a + 20), 0xD5);
      EXPECT_EQ(Ring(t, a + 22), 0xAD);
      EXPECT_EQ(Ring(t, a + 23 + 343), 0xDE);
      for (int g = 0; g < 6; ++g) EXPECT_EQ(Ring(t, a + 14 + g), 0xFF);
      for (int g = 0; g < 27; ++g) EXPECT_EQ(Ring(t, a + 369 + g), 0xFF);
    }
    // Gap 1 (64), 16 x (6 + 27) of the sectors, and the 256 never written: at least that
    // many sync nibbles.
    EXPECT_GE(nFF, 64 + 16 * 33 + 256);
  }
}

TEST(DiskImageDosTest, PhysicalSectorsCarryTheSkewedFilePositions) {
  // Physical sector -> file position, as the format defines for each order.
  const int kDos[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
  const int kProDos[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
  std::vector<BYTE> bytes = RandomSectorImage(11);
  for (const Order& o : kOrders) {
    std::string path = TempPath(std::string("skew.") + o.ext);
    WriteFile(path, bytes);
    std::unique_ptr<CDiskImageDos> image(NewImage(o));
    ASSERT_EQ(image->Open(path.c_str()), OPEN_OK);
    for (int track : {0, 17}) {
      image->SeekTrack(track);
      std::vector<BYTE> t = Track(*image);
      for (int s = 0; s < 16; ++s) {
        int pos = (o.type == IMAGE_DOS ? kDos : kProDos)[s];
        std::vector<BYTE> want(bytes.begin() + track * 4096 + pos * 256,
                               bytes.begin() + track * 4096 + pos * 256 + 256);
        EXPECT_EQ(DecodeField(t, DataNibbles(track, s)), want)
            << o.ext << " track " << track << " sector " << s;
      }
    }
  }
}

// Saving a track that nobody changed must decode back to exactly the file's bytes, for all 35
// tracks.
TEST(DiskImageDosTest, EveryTrackRoundTripsUnchangedInBothOrders) {
  std::vector<BYTE> bytes = RandomSectorImage(12);
  for (const Order& o : kOrders) {
    std::string path = TempPath(std::string("round.") + o.ext);
    WriteFile(path, bytes);
    std::unique_ptr<CDiskImageDos> image(NewImage(o));
    ASSERT_EQ(image->Open(path.c_str()), OPEN_OK);
    for (int track = 0; track < 35; ++track) {
      image->SeekTrack(track);
      image->GetNibble(0);
      ASSERT_TRUE(image->SaveTrack());
    }
    image->Close();
    EXPECT_EQ(ReadFile(path), bytes) << o.ext;
  }
}

TEST(DiskImageDosTest, WrittenSectorChangesExactlyItsBytesInTheFile) {
  std::vector<BYTE> bytes = RandomSectorImage(13);
  for (const Order& o : kOrders) {
    for (int pos : {0, 5, 15}) {
      const int track = 21;
      std::vector<BYTE> changed = bytes;
      // Only one 256-byte file sector of track 21 differs between the two files. Positions 0, 5
      // and 15 cover the first, a middle and the last sector of the track.
      for (int i = 0; i < 256; ++i) changed[track * 4096 + pos * 256 + i] = static_cast<BYTE>(i * 7 + pos);
      std::string pathA = TempPath(std::string("a.") + o.ext);
      std::string pathB = TempPath(std::string("b.") + o.ext);
      WriteFile(pathA, bytes);
      WriteFile(pathB, changed);
      std::unique_ptr<CDiskImageDos> a(NewImage(o)), b(NewImage(o));
      ASSERT_EQ(a->Open(pathA.c_str()), OPEN_OK);
      ASSERT_EQ(b->Open(pathB.c_str()), OPEN_OK);
      a->SeekTrack(track);
      b->SeekTrack(track);
      WriteTrack(*a, Track(*a), Track(*b));
      a->SeekTrack(0);  // leaving the track writes it back
      // The file is read only after WaitForWrites returns.
      a->WaitForWrites();
      EXPECT_EQ(ReadFile(pathA), changed) << o.ext << " position " << pos;
    }
  }
}

TEST(DiskImageDosTest, DecodingToleratesWhatTheProgramMayWrite) {
  std::vector<BYTE> bytes = RandomSectorImage(14);
  std::string path = TempPath("tolerate.dsk");
  const int track = 3;
  WriteFile(path, bytes);
  CDiskImageDos image;
  ASSERT_EQ(image.Open(path.c_str()), OPEN_OK);
  image.SeekTrack(track);
  std::vector<BYTE> before = Track(image);
  std::vector<BYTE> after = before;

  // Sector 2: a zero nibble in the middle of the data field, the rest shifted into gap 3.
  int d = DataNibbles(track, 2);
  // Moves nibbles 100 through 350 of sector 2's data field one place on and puts a zero at 100.
  // The shift carries the rest of the data, the checksum, the epilogue and 5 gap nibbles into gap
  // 3. The file must still decode to the same bytes.
  for (int i = 343 + 3 + 5; i > 100; --i)
    after[(d + i) % NIBBLES_PER_TRACK] = after[(d + i - 1) % NIBBLES_PER_TRACK];
  after[(d + 100) % NIBBLES_PER_TRACK] = 0;
  // Sector 4: a wrong data checksum.
  int c = (DataNibbles(track, 4) + 342) % NIBBLES_PER_TRACK;
  // Swapping 0x96 and 0x97 always changes the checksum nibble.
  after[c] = after[c] == 0x96 ? 0x97 : 0x96;
  // Sector 6: no address field, and different data: passed over, the file keeps its bytes.
  after[AddressField(track, 6)] = 0xFF;
  after[(DataNibbles(track, 6) + 50) % NIBBLES_PER_TRACK] ^= 0x01;
  // Sector 8: an address field naming sector 31, and different data: passed over too.
  int a8 = AddressField(track, 8);
  // The 4-and-4 nibbles of sector 31, a number outside 0–15.
  after[(a8 + 7) % NIBBLES_PER_TRACK] = (31 >> 1) | 0xAA;
  after[(a8 + 8) % NIBBLES_PER_TRACK] = 31 | 0xAA;
  after[(DataNibbles(track, 8) + 50) % NIBBLES_PER_TRACK] ^= 0x01;

  WriteTrack(image, before, after);
  image.Close();
  EXPECT_EQ(ReadFile(path), bytes);
}

// The damaged tracks are: all zeros, all D5, address prologues followed each time by a data
// prologue with no data, and 20 noisy tracks. Each is written over track 0, the track the image
// opened on. Only the file's size and its bytes past the first track are checked.
TEST(DiskImageDosTest, DamagedTracksDecodeAsFarAsTheyGo) {
  std::vector<BYTE> bytes = RandomSectorImage(15);
  std::vector<std::vector<BYTE>> damaged;
  damaged.emplace_back(NIBBLES_PER_TRACK, 0x00);  // nothing but zeros
  damaged.emplace_back(NIBBLES_PER_TRACK, 0xD5);
  std::vector<BYTE> prologues;
  while (prologues.size() < NIBBLES_PER_TRACK)
    for (BYTE b : {0xD5, 0xAA, 0x96, 0xAA, 0xAA, 0xD5, 0xAA, 0xAD}) prologues.push_back(b);
  prologues.resize(NIBBLES_PER_TRACK);
  damaged.push_back(prologues);
  for (unsigned seed = 0; seed < 20; ++seed) {
    std::vector<BYTE> noise = RandomBytes(NIBBLES_PER_TRACK, seed);
    for (BYTE& b : noise)
      if (b < 0x80 && b % 4) b |= 0x80;  // mostly disk nibbles, some zeros
    damaged.push_back(noise);
  }
  std::string path = TempPath("damaged.dsk");
  for (const std::vector<BYTE>& t : damaged) {
    WriteFile(path, bytes);
    CDiskImageDos image;
    ASSERT_EQ(image.Open(path.c_str()), OPEN_OK);
    WriteTrack(image, Track(image), t);
    image.Close();
    std::vector<BYTE> after = ReadFile(path);
    ASSERT_EQ(after.size(), bytes.size());
    // Nothing outside track 0 changes.
    EXPECT_TRUE(std::equal(after.begin() + 4096, after.end(), bytes.begin() + 4096));
  }
}
