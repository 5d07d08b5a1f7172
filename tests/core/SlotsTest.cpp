/*
 * Checks CSlots, which owns one card for each of seven slots, indexed 0 to 6 for slots 1 to 7.
 * Accesses at $C080+slot×16 and at $C000+slot×$100 reach the card of that slot, and empty slots
 * answer with the floating bus. A scan finds the highest disk, hard-disk and mouse cards and wires
 * their LED callbacks, and the card factory builds cards by type for CreateCard and for loading.
 * The saved state, one record per slot, is checked byte by byte, along with how malformed records
 * fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeCard.h"
#include "IouRig.h"
#include "core/Slots.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"

namespace {

// One LED callback call; g_leds collects the calls in order and, being global, is cleared in
// SetUp.
struct LedReport {
  CCard* pCard;
  int nGroup;
  int nState;
  bool operator==(const LedReport&) const = default;
};
std::vector<LedReport> g_leds;
void RecordLed(CCard* pCard, int nGroup, int nState) { g_leds.push_back({pCard, nGroup, nState}); }

class SlotsTest : public ::testing::Test {
 protected:
  // The factory is set in the constructor, so every test can create cards by type.
  SlotsTest() { slots.SetCardFactory(&CreateFakeCard); }
  void SetUp() override { g_leds.clear(); }
  // Gives each card the fixture's 256-byte ROM, whose first two bytes are $A9 $01 and the rest
  // zero, and expects the insert to succeed.
  CFakeCard* Insert(int nIndex, int nType) {
    auto* p = new CFakeCard(nType, m_rom);
    EXPECT_TRUE(slots.InsertCard(nIndex, p));
    return p;
  }
  CFakeCard* Card(int nIndex) { return static_cast<CFakeCard*>(slots.GetCard(nIndex)); }

  BYTE m_rom[256] = {0xA9, 0x01};
  CSlots slots;
};

// Card index i serves slot i+1; for slot 3 the I/O address is $C080+$30+3 = $C0B3 and the ROM
// address is $C301. The fake card returns $5A from I/O, and the ROM read returns byte 1 of m_rom,
// $01. The card logs each access as 'r' or 'w' for I/O and 'R' or 'W' for ROM.
TEST_F(SlotsTest, DispatchBySlotAddressBits) {
  CFakeCard* cards[7];
  for (int i = 0; i < 7; ++i) cards[i] = Insert(i, CARD_DISK2);
  for (int s = 1; s <= 7; ++s) {
    SCOPED_TRACE(s);
    CFakeCard* p = cards[s - 1];
    const WORD io = static_cast<WORD>(0xC080 + s * 0x10 + s);
    const WORD rom = static_cast<WORD>(0xC000 + s * 0x100 + 1);
    EXPECT_EQ(slots.ReadIo(io), 0x5A);
    slots.WriteIo(io, 0x11);
    EXPECT_EQ(slots.ReadRom(rom), 0x01);
    slots.WriteRom(rom, 0x22);
    const std::vector<CFakeCard::Access> expect = {
        {'r', io, 0x5A}, {'w', io, 0x11}, {'R', rom, 0x01}, {'W', rom, 0x22}};
    EXPECT_EQ(p->m_log, expect);
  }
}

// The rig sets the floating bus to the byte the beam fetched, $B2 from $4B2. $C0A5 and $C200
// belong to slot 2, which is empty; the card sits at index 5 (slot 6) and must see none of these
// accesses.
TEST_F(SlotsTest, EmptySlotsReadTheFloatingBusAndIgnoreWrites) {
  IouRig rig;
  rig.PowerOn();
  CFakeCard* p = new CFakeCard(CARD_DISK2);
  rig.slots.InsertCard(5, p);
  const BYTE bus = rig.RunBeamOverText();
  ASSERT_EQ(bus, 0xB2);
  EXPECT_EQ(rig.slots.ReadIo(0xC0A5), 0x32);  // bit 7 cleared
  rig.slots.WriteIo(0xC0A5, 1);
  EXPECT_EQ(rig.slots.ReadRom(0xC200), 0x32);
  rig.slots.WriteRom(0xC200, 1);
  // Slot 0's addresses belong to the language card and never reach a card.
  EXPECT_EQ(rig.slots.ReadIo(0xC080), 0x32);
  EXPECT_EQ(rig.slots.ReadRom(0xC800), 0x32);
  EXPECT_TRUE(p->m_log.empty());
}

TEST_F(SlotsTest, CardWithoutRomReadsZero) {
  // A card built without a ROM reads 0 through ROM space, while its I/O at $C0C0 (slot 4) still
  // reaches it.
  slots.InsertCard(3, new CFakeCard(CARD_HDD));
  EXPECT_EQ(slots.ReadRom(0xC400), 0x00);
  EXPECT_EQ(slots.ReadIo(0xC0C0), 0x5A);
}

// After the rescan each lookup returns the index of the highest card of its kind: disk 5, hard
// disk 3, mouse 0. Only the disk and hard-disk cards report LEDs, each report carrying the card, a
// group number and the state. After index 5 is removed and the slots rescanned, the disk lookup
// moves to index 4 and the reported numbers change as listed.
TEST_F(SlotsTest, LightGroupsFromSlot7Down) {
  CFakeCard* s6 = Insert(5, CARD_DISK2);
  CFakeCard* s5 = Insert(4, CARD_DISK2);
  CFakeCard* s4 = Insert(3, CARD_HDD);
  CFakeCard* s2 = Insert(1, CARD_PHASOR);
  CFakeCard* s1 = Insert(0, CARD_MOUSE);
  slots.SetDiskLedCallback(&RecordLed);  // rescans
  EXPECT_EQ(slots.GetDiskSlot(), 5);
  EXPECT_EQ(slots.GetHddSlot(), 3);
  EXPECT_EQ(slots.GetMouseSlot(), 0);
  for (CFakeCard* p : {s6, s5, s4, s2, s1}) p->Led(DISKLED_DRIVE1);
  const std::vector<LedReport> expect = {
      {s6, 0, DISKLED_DRIVE1}, {s5, 1, DISKLED_DRIVE1}, {s4, 0, DISKLED_DRIVE1}};
  EXPECT_EQ(g_leds, expect) << "only the storage cards get the callback";

  slots.RemoveCard(5);
  slots.ScanCards();
  g_leds.clear();
  s5->Led(DISKLED_WRITE);
  s4->Led(DISKLED_OFF);
  EXPECT_EQ(g_leds, (std::vector<LedReport>{{s5, 0, DISKLED_WRITE}, {s4, 1, DISKLED_OFF}}));
  EXPECT_EQ(slots.GetDiskSlot(), 4);
}

// Without a callback, an LED change is reported nowhere, while the Has queries still follow the
// scan.
TEST_F(SlotsTest, NoCallbackUntilOneIsSet) {
  CFakeCard* p = Insert(5, CARD_DISK2);
  slots.ScanCards();
  p->Led(DISKLED_DRIVE2);
  EXPECT_TRUE(g_leds.empty());
  EXPECT_TRUE(slots.HasDiskCard());
  EXPECT_FALSE(slots.HasHddCard());
  EXPECT_FALSE(slots.HasMouseCard());
}

// The argument holds the type in its low byte and the mode from bit 8 up, so CARD_PHASOR + 2×256
// builds a Phasor card in mode 2. A filled slot, an empty or unknown type, and index -1 or 7 are
// refused and leave slot 0 empty. A factory that returns null also makes CreateCard fail.
TEST_F(SlotsTest, CreateCardByTypeAndMode) {
  EXPECT_TRUE(slots.CreateCard(3, CARD_PHASOR + 2 * 256));
  ASSERT_NE(slots.GetCard(3), nullptr);
  EXPECT_EQ(slots.GetCard(3)->GetType(), CARD_PHASOR);
  EXPECT_EQ(slots.GetCard(3)->GetMode(), 2);
  EXPECT_FALSE(slots.CreateCard(3, CARD_DISK2)) << "occupied";
  EXPECT_EQ(slots.GetCard(3)->GetType(), CARD_PHASOR);

  struct Case {
    int nIndex, nTypeMode;
  } refused[] = {{0, CARD_EMPTY}, {0, UnknownCardType()}, {0, -1},
                 {0, 0x1FF},      {-1, CARD_DISK2},       {7, CARD_DISK2}};
  for (const Case& c : refused)
    EXPECT_FALSE(slots.CreateCard(c.nIndex, c.nTypeMode)) << c.nIndex << " " << c.nTypeMode;
  EXPECT_EQ(slots.GetCard(0), nullptr);

  slots.SetCardFactory([](int) -> CCard* { return nullptr; });
  EXPECT_FALSE(slots.CreateCard(0, CARD_DISK2)) << "a card this program cannot build";
}

// Valid indexes are 0 to 6. Calls with other indexes do nothing, so the card at index 6 keeps mode
// 0 until a valid SetCardMode.
TEST_F(SlotsTest, SlotIndexesAreRangeChecked) {
  Insert(6, CARD_DISK2);
  EXPECT_EQ(slots.GetCard(7), nullptr);
  EXPECT_EQ(slots.GetCard(-1), nullptr);
  slots.SetCardMode(7, 3);
  slots.SetCardMode(-1, 3);
  slots.RemoveCard(7);
  slots.RemoveCard(-100);
  auto* extra = new CFakeCard(CARD_DISK2);
  // A refused insert leaves the card with the caller, hence the delete.
  EXPECT_FALSE(slots.InsertCard(7, extra));
  delete extra;
  EXPECT_EQ(Card(6)->GetMode(), 0);
  slots.SetCardMode(6, 3);
  EXPECT_EQ(Card(6)->GetMode(), 3);
}

// s_nDestroyed counts fake cards destroyed. RemoveCard deletes its card, a CSlots deletes its
// cards when it is destroyed, and refused inserts do not take the card. The card inserted at index
// 4 lives until the fixture ends, after the counts are checked.
TEST_F(SlotsTest, InsertAndRemoveOwnTheCard) {
  CFakeCard* p = Insert(2, CARD_DISK2);
  auto* other = new CFakeCard(CARD_DISK2);
  EXPECT_FALSE(slots.InsertCard(2, other)) << "occupied";
  EXPECT_FALSE(slots.InsertCard(1, nullptr));
  EXPECT_FALSE(slots.InsertCard(-1, other));
  delete other;
  EXPECT_EQ(slots.GetCard(2), p);
  const int before = CFakeCard::s_nDestroyed;
  slots.RemoveCard(2);
  EXPECT_EQ(CFakeCard::s_nDestroyed, before + 1);
  EXPECT_EQ(slots.GetCard(2), nullptr);
  Insert(4, CARD_MOUSE);
  {
    CSlots temp;
    temp.InsertCard(0, new CFakeCard(CARD_MOUSE));
  }
  EXPECT_EQ(CFakeCard::s_nDestroyed, before + 2) << "the slots delete their cards";
}

TEST_F(SlotsTest, FanOutReachesEveryCard) {
  CFakeCard* a = Insert(0, CARD_DISK2);
  CFakeCard* b = Insert(6, CARD_PHASOR);
  // 4 + 3 = 7 cycles reach every card, and Reset plus OnStop make two resets.
  slots.Update(4);
  slots.Update(3);
  slots.Reset();
  slots.OnStart();
  slots.OnStop();  // the base OnStop resets
  for (CFakeCard* p : {a, b}) {
    EXPECT_EQ(p->m_nCycles, 7);
    EXPECT_EQ(p->m_nResets, 2);
    EXPECT_EQ(p->m_nStarts, 1);
  }
}

// Only the disk card in the highest slot and the hard-disk card are configured; with nothing
// installed the call does nothing.
TEST_F(SlotsTest, ConfigureTheHighestStorageCards) {
  slots.ConfigureDiskCard();  // nothing installed: nothing happens
  CFakeCard* low = Insert(4, CARD_DISK2);
  CFakeCard* high = Insert(5, CARD_DISK2);
  CFakeCard* hdd = Insert(6, CARD_HDD);
  slots.ScanCards();
  slots.ConfigureDiskCard();
  slots.ConfigureHddCard();
  EXPECT_EQ(low->m_nConfigures, 0);
  EXPECT_EQ(high->m_nConfigures, 1);
  EXPECT_EQ(hdd->m_nConfigures, 1);
}

// PeekRom at $C600 returns byte 0 of the disk card's ROM, $A9, through one logged access. For the
// Phasor card at $C400 it returns 0 without touching the card.
TEST_F(SlotsTest, PeekRomReadsOnlyRomImages) {
  CFakeCard* disk = Insert(5, CARD_DISK2);
  CFakeCard* sound = Insert(3, CARD_PHASOR);
  EXPECT_EQ(slots.PeekRom(0xC600), 0xA9);
  EXPECT_EQ(slots.PeekRom(0xC400), 0x00);
  EXPECT_EQ(disk->m_log.size(), 1u);
  EXPECT_TRUE(sound->m_log.empty());
}

// ---------------------------------------------------------------------------------------
// Saved state

void PutInt(std::vector<BYTE>& v, int n) {
  // Appends n as a 32-bit little-endian integer.
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<BYTE>(static_cast<DWORD>(n) >> (8 * i)));
}

// One card record: slot type, name, type, mode, the fake card's own field.
void PutCard(std::vector<BYTE>& v, int nSlotType, int nRecordType, int nMode = 0) {
  PutInt(v, nSlotType);
  const char name[] = "Fake card";
  // The name is stored as a count byte, here 9, followed by its characters with no terminator.
  v.push_back(sizeof(name) - 1);
  v.insert(v.end(), name, name + sizeof(name) - 1);
  PutInt(v, nRecordType);
  PutInt(v, nMode);
  PutInt(v, 0x1234);
}

// An empty slot saves a 4-byte zero, so seven empty slots give 28 bytes; loading them removes any
// card present.
TEST_F(SlotsTest, EmptySlotsSaveAZeroEach) {
  EXPECT_EQ(Save(slots), std::vector<BYTE>(28, 0));
  Insert(2, CARD_DISK2);
  Load(slots, std::vector<BYTE>(28, 0));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(slots.GetCard(i), nullptr);
}

// The saved bytes start with 12 zero bytes for the three empty slots before index 3. Loading into
// a fresh CSlots replaces the card at index 0 and restores type, mode, name and the fake card's
// own field. The load also rescans, so the slot lookups and LED reports work without a ScanCards
// call.
TEST_F(SlotsTest, SavedStateRoundTripWithCards) {
  Insert(3, CARD_PHASOR)->SetMode(2);
  Insert(5, CARD_DISK2)->m_nExtra = 77;
  Insert(6, CARD_HDD)->m_nExtra = -5;
  slots.ScanCards();
  const auto bytes = Save(slots);
  std::vector<BYTE> expect;
  for (int i = 0; i < 3; ++i) PutInt(expect, 0);
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), bytes.begin()));

  CSlots fresh;
  fresh.SetCardFactory(&CreateFakeCard);
  fresh.SetDiskLedCallback(&RecordLed);
  fresh.InsertCard(0, new CFakeCard(CARD_MOUSE));  // replaced by the load
  Load(fresh, bytes);
  EXPECT_EQ(Save(fresh), bytes);
  EXPECT_EQ(fresh.GetCard(0), nullptr);
  ASSERT_NE(fresh.GetCard(3), nullptr);
  EXPECT_EQ(fresh.GetCard(3)->GetType(), CARD_PHASOR);
  EXPECT_EQ(fresh.GetCard(3)->GetMode(), 2);
  EXPECT_EQ(static_cast<CFakeCard*>(fresh.GetCard(5))->m_nExtra, 77);
  EXPECT_EQ(static_cast<CFakeCard*>(fresh.GetCard(6))->m_nExtra, -5);
  EXPECT_EQ(fresh.GetCard(5)->GetName(), CString("Fake card"));
  EXPECT_EQ(fresh.GetDiskSlot(), 5) << "rescanned after the load";
  EXPECT_EQ(fresh.GetHddSlot(), 6);
  static_cast<CFakeCard*>(fresh.GetCard(5))->Led(DISKLED_DRIVE1);
  EXPECT_EQ(g_leds.back(), (LedReport{fresh.GetCard(5), 1, DISKLED_DRIVE1}));
}

TEST_F(SlotsTest, MalformedCardRecordsAreArchiveErrors) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool firstKept = false;  // slot 1's card was read whole before the error
  };
  std::vector<Case> cases;
  auto build = [](auto fill) {
    std::vector<BYTE> v;
    fill(v);
    return v;
  };
  // The record's type field names a different kind from the slot's type.
  cases.push_back(
      {"record type differs from the slot's", build([](auto& v) { PutCard(v, CARD_DISK2, CARD_MOUSE); })});
  cases.push_back({"card record cut short", build([](auto& v) {
                     PutCard(v, CARD_DISK2, CARD_DISK2);
                     v.resize(v.size() - 2);
                   })});
  // One whole card record, then one empty slot, then the data ends before the third slot.
  cases.push_back({"slot list cut short", build([](auto& v) {
                     PutCard(v, CARD_DISK2, CARD_DISK2);
                     PutInt(v, 0);
                   }),
                   true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSlots s;
    s.SetCardFactory(&CreateFakeCard);
    s.InsertCard(6, new CFakeCard(CARD_DISK2));
    s.ScanCards();
    EXPECT_THROW(Load(s, c.bytes), CArchiveException);
    EXPECT_EQ(s.GetCard(0) != nullptr, c.firstKept) << "only a card read whole is kept";
    EXPECT_EQ(s.GetDiskSlot(), 6) << "rescanned: slot 7 not reached, its card stays";
  }
}

// A number that is no card kind leaves its slot empty and nothing more is read for it: the next
// four bytes are the next slot's type. Stored again, the slot holds a 0.
TEST_F(SlotsTest, UnknownCardTypeLeavesTheSlotEmptyAndReadsNothingMoreForIt) {
  std::vector<BYTE> v;
  PutInt(v, UnknownCardType());
  PutInt(v, -1);
  // With bits set above the low byte this is no card kind when loaded, so the slot stays empty.
  PutInt(v, CARD_DISK2 + 256);  // a mode in the high bits
  PutCard(v, CARD_PHASOR, CARD_PHASOR, 2);
  PutInt(v, 0);
  // Also no card kind, so index 5 stays empty and the next four bytes start slot 7's record.
  PutInt(v, 0x7FFFFFFF);
  PutCard(v, CARD_DISK2, CARD_DISK2);
  for (int i = 0; i < 3; ++i) Insert(i, CARD_MOUSE);  // replaced by the load
  Load(slots, v);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(slots.GetCard(i), nullptr) << i;
  ASSERT_NE(slots.GetCard(3), nullptr);
  EXPECT_EQ(slots.GetCard(3)->GetMode(), 2);
  ASSERT_NE(slots.GetCard(6), nullptr);
  EXPECT_EQ(slots.GetDiskSlot(), 6);

  // Saved again, every slot that held an unknown number saves 0.
  std::vector<BYTE> expect;
  for (int i = 0; i < 3; ++i) PutInt(expect, 0);
  PutCard(expect, CARD_PHASOR, CARD_PHASOR, 2);
  PutInt(expect, 0);
  PutInt(expect, 0);
  PutCard(expect, CARD_DISK2, CARD_DISK2);
  EXPECT_EQ(Save(slots), expect);
}

// A type the factory cannot build makes the load throw instead of leaving the slot empty.
TEST_F(SlotsTest, ACardThisProgramCannotBuildIsAnArchiveError) {
  std::vector<BYTE> v;
  PutCard(v, CARD_MOUSE, CARD_MOUSE);
  for (int i = 1; i < 7; ++i) PutInt(v, 0);
  slots.SetCardFactory([](int n) -> CCard* { return n == CARD_MOUSE ? nullptr : new CFakeCard(n); });
  EXPECT_THROW(Load(slots, v), CArchiveException);
}

// CSlots is registered by name with schema 1, and its runtime class creates a new CSlots, freed
// here by unique_ptr.
TEST(SlotsRuntimeClass, RegisteredWithAFactory) {
  const CRuntimeClass* pClass = CRuntimeClass::FromName("CSlots");
  ASSERT_NE(pClass, nullptr);
  EXPECT_EQ(pClass->m_wSchema, 1u);
  std::unique_ptr<CObject> p(pClass->CreateObject());
  EXPECT_NE(dynamic_cast<CSlots*>(p.get()), nullptr);
}

}  // namespace
