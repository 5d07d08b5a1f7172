// The Quillon hard-disk card and its image units.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "cards/DiskTestUtil.h"
#include "cards/Quillon.h"
#include "core/Slots.h"
#include "support/ArchiveBytes.h"

using namespace disktest;

namespace {
std::vector<int> g_unitLeds;
void RecordUnitLed(CCard*, int nGroup, int nState) { g_unitLeds.push_back(nGroup * 100 + nState); }
std::vector<int> TakeUnitLeds() { return std::exchange(g_unitLeds, {}); }

// A saved card section: the CCard part, two unit paths, the buffer, the reserved state,
// and busy timer, write timer, unit.
std::vector<BYTE> Section(const std::string& unit1, const std::string& unit2, int busy, int write, int unit) {
  return Store([&](CArchive& ar) {
    ar << CString("Quillon HDD") << int(CARD_HDD) << 0 << CString(unit1.c_str()) << CString(unit2.c_str());
    std::vector<BYTE> buffer(512 + 3, 0x11);
    ar.Write(buffer.data(), static_cast<UINT>(buffer.size()));
    ar << BYTE(1) << BYTE(2) << 3 << 4 << busy << write << unit;
  });
}
}  // namespace

TEST(QuillonTest, RegistersAndRomPageReadZero) {
  CQuillon card;
  for (int a = 0xC0F0; a <= 0xC0FF; ++a) {
    card.WriteIo(static_cast<WORD>(a), 0xFF);
    EXPECT_EQ(card.ReadIo(static_cast<WORD>(a)), 0) << a;
  }
  for (int a = 0xC700; a <= 0xC7FF; ++a) {
    card.WriteRom(static_cast<WORD>(a), 0xFF);
    EXPECT_EQ(card.ReadRom(static_cast<WORD>(a)), 0) << a;
  }
  card.LoadRom();
  EXPECT_EQ(card.ReadRom(0xC700), 0);
}

// A unit opens its image read-write; an image that cannot be opened (missing, or held by
// another program through its lock) leaves the unit's image in place.
TEST(QuillonTest, UnitsOpenReadWriteAndKeepTheirImageOnFailure) {
  CQuillon card;
  EXPECT_EQ(card.GetUnit(2), nullptr);
  EXPECT_EQ(card.GetUnit(-1), nullptr);
  std::string path = TempPath("disk1.hdv");
  std::vector<BYTE> bytes = RandomBytes(4096, 61);
  WriteFile(path, bytes);
  const std::string held = TempPath("held1.hdv");
  WriteFile(held, bytes);
  const int fdHeld = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fdHeld, LOCK_SH | LOCK_NB), 0);
  CHDDImage* unit = card.GetUnit(0);
  EXPECT_EQ(unit->Open(path.c_str()), 0);
  EXPECT_EQ(std::string(unit->GetPath()), path);
  EXPECT_TRUE(unit->IsOpen());
  EXPECT_EQ(unit->Open(TempPath("missing.hdv").c_str()), 1);
  EXPECT_EQ(unit->Open(held.c_str()), 2);
  EXPECT_TRUE(unit->IsOpen());
  EXPECT_EQ(std::string(unit->GetPath()), path);
  EXPECT_TRUE(unit->HoldsPath(path.c_str()));
  ::close(fdHeld);
  EXPECT_EQ(unit->Open(held.c_str()), 0);
  EXPECT_EQ(std::string(unit->GetPath()), held);
  // The former image is let go of: another unit may take it.
  EXPECT_EQ(card.GetUnit(1)->Open(path.c_str()), 0);
  EXPECT_EQ(ReadFile(path), bytes);  // nothing is ever written
}

TEST(QuillonTest, ReadOnlyImageIsRefused) {
  std::string path = ReadOnlyCopy("ro.hdv", RandomBytes(512, 62));
  EXPECT_TRUE(WithoutWriteAccess([&] {
    CHDDImage unit;
    return unit.Open(path.c_str()) == 1 && !unit.IsOpen();
  }));
}

// Loaded as the program loads it: through the slots, which hold the light callback and hand
// the groups out only after the last slot is read. The card in slot 5 is the second storage
// card from slot 7 down: group 1.
TEST(QuillonTest, LoadedTimersDriveTheLights) {
  CSlots slots;
  slots.SetDiskLedCallback(RecordUnitLed);
  const std::vector<BYTE> saved = Section("", "", 100, 50, 1);
  Load(Store([&](CArchive& ar) {
         for (int i = 0; i < 4; ++i) ar << int(CARD_EMPTY);
         ar << int(CARD_HDD);
         ar.Write(saved.data(), static_cast<UINT>(saved.size()));
         ar << int(CARD_HDD);
         CQuillon().Serialize(ar);
         ar << int(CARD_EMPTY);
       }),
       [&](CArchive& ar) { slots.Serialize(ar); });
  CCard* card = slots.GetCard(4);
  ASSERT_NE(card, nullptr);
  std::vector<int> leds = TakeUnitLeds();
  std::sort(leds.begin(), leds.end());
  EXPECT_EQ(leds, (std::vector<int>{0, 106})) << "unit 2 writing on group 1, group 0 dark";
  card->Update(60);
  EXPECT_EQ(TakeUnitLeds(), std::vector<int>{102});
  card->Update(39);
  EXPECT_TRUE(TakeUnitLeds().empty());
  card->Update(1);
  EXPECT_EQ(TakeUnitLeds(), std::vector<int>{100});
  card->Update(1000);
  EXPECT_TRUE(TakeUnitLeds().empty());
}

TEST(QuillonTest, ResetClearsTheActivityAndKeepsTheBuffer) {
  CQuillon card;
  card.SetLedCallback(0, RecordUnitLed);
  std::vector<BYTE> saved = Section("", "", 100, 50, 1);
  Load(saved, [&](CArchive& ar) { card.Serialize(ar); });
  TakeUnitLeds();
  card.Reset();
  EXPECT_EQ(TakeUnitLeds(), std::vector<int>{0});
  EXPECT_EQ(card.GetLedState(), DISKLED_OFF);
  std::vector<BYTE> after = Store([&](CArchive& ar) { card.Serialize(ar); });
  // Buffer, the three reserved bytes and the second reserved int stay; the rest is 0.
  EXPECT_EQ(after, Store([&](CArchive& ar) {
              ar << CString("Quillon HDD") << int(CARD_HDD) << 0 << CString("") << CString("");
              std::vector<BYTE> buffer(512 + 3, 0x11);
              ar.Write(buffer.data(), static_cast<UINT>(buffer.size()));
              ar << BYTE(0) << BYTE(0) << 0 << 4 << 0 << 0 << 0;
            }));
}

TEST(QuillonTest, SavedStateRoundTripReopensBothUnits) {
  std::string p1 = TempPath("u1.hdv"), p2 = TempPath("u2.hdv");
  WriteFile(p1, RandomBytes(100, 63));
  WriteFile(p2, RandomBytes(100, 64));
  std::vector<BYTE> saved = Section(p1, p2, 7, 3, 0);
  CQuillon card;
  Load(saved, [&](CArchive& ar) { card.Serialize(ar); });
  EXPECT_EQ(std::string(card.GetUnit(0)->GetPath()), p1);
  EXPECT_EQ(std::string(card.GetUnit(1)->GetPath()), p2);
  EXPECT_EQ(Store([&](CArchive& ar) { card.Serialize(ar); }), saved);
  // A unit whose file has gone loads closed (the first card has let go of both images),
  // tells why and stores the name again; with the file back, a load opens it.
  card.GetUnit(0)->Close();
  card.GetUnit(1)->Close();
  const std::vector<BYTE> p2bytes = ReadFile(p2);
  ::unlink(p2.c_str());
  CQuillon again;
  Load(saved, [&](CArchive& ar) { again.Serialize(ar); });
  EXPECT_TRUE(again.GetUnit(0)->IsOpen());
  EXPECT_FALSE(again.GetUnit(1)->IsOpen());
  EXPECT_STREQ(again.GetUnit(1)->GetPath(), "");
  CString strPath;
  int nError = 0;
  EXPECT_EQ(again.GetUnit(0)->GetLoadResult(strPath, nError), 0);
  EXPECT_EQ(again.GetUnit(1)->GetLoadResult(strPath, nError), 1);
  EXPECT_EQ(std::string(strPath), p2);
  EXPECT_EQ(nError, ENOENT);
  const std::vector<BYTE> stored = Store([&](CArchive& ar) { again.Serialize(ar); });
  EXPECT_EQ(stored, saved);
  WriteFile(p2, p2bytes);
  again.GetUnit(0)->Close();
  CQuillon back;
  Load(stored, [&](CArchive& ar) { back.Serialize(ar); });
  EXPECT_EQ(std::string(back.GetUnit(1)->GetPath()), p2);
  // Closing the unit (the dialog's unchecked box) forgets the name that did not open.
  back.GetUnit(0)->Close();
  back.GetUnit(1)->Close();
  ::unlink(p2.c_str());
  CQuillon closed;
  Load(stored, [&](CArchive& ar) { closed.Serialize(ar); });
  closed.GetUnit(1)->Close();
  EXPECT_EQ(closed.GetUnit(1)->GetLoadResult(strPath, nError), 0);
  EXPECT_NE(Store([&](CArchive& ar) { closed.Serialize(ar); }), saved);
}

TEST(QuillonTest, SavedUnitOutOfRangeIsAnArchiveError) {
  for (int unit : {-1, 2}) {
    CQuillon card;
    EXPECT_THROW(Load(Section("", "", 0, 0, unit), [&](CArchive& ar) { card.Serialize(ar); }),
                 CArchiveException);
  }
  CQuillon card;
  std::vector<BYTE> cut = Section("", "", 0, 0, 0);
  cut.resize(cut.size() - 2);
  EXPECT_THROW(Load(cut, [&](CArchive& ar) { card.Serialize(ar); }), CArchiveException);
}

TEST(QuillonTest, ConfigureRunsTheDialogHook) {
  static CQuillon* s_pCard = nullptr;
  CQuillon card;
  card.Configure();
  CQuillon::SetConfigureProc([](CQuillon* p) { s_pCard = p; });
  card.Configure();
  CQuillon::SetConfigureProc(nullptr);
  EXPECT_EQ(s_pCard, &card);
  EXPECT_EQ(RUNTIME_CLASS(CQuillon)->m_wSchema, 1u);
  EXPECT_NE(CRuntimeClass::FromName("CHDDImage"), nullptr);
}
