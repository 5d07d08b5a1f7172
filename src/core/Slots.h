// CSlots: the //e's seven expansion slots and the cards in them.
//
// | address      | goes to                                           |
// |--------------|---------------------------------------------------|
// | $C090-$C0FF  | slot (addr >> 4) & 7: ReadIo / WriteIo (addr)     |
// | $C100-$C7FF  | slot (addr >> 8) & 7: ReadRom / WriteRom (addr)   |
// An empty slot reads the floating bus with bit 7 cleared and ignores writes.
//
// Driven by: the memory map (dispatch), the run loop (Update after every instruction),
// the memory map's resets (Reset), the machine's thread start and end (OnStart,
// OnStop), the control panel and the state load (creating, inserting, removing cards,
// ScanCards). Slot index 0-6 names slots 1-7; every index from outside is range-checked.
// The slots own their cards. ScanCards hands the disk-light callback to the storage
// cards, light group 0, 1, 0, ... from slot 7 down.
#pragma once

#include "base/Card.h"
#include "platform/Object.h"
#include "platform/types.h"

class CAppleIOU;

class CSlots : public CObject {
  DECLARE_SERIAL(CSlots)

 public:
  static constexpr int NUM_SLOTS = 7;
  // Builds a card of a CardType with mode 0; nullptr when it cannot.
  using CardFactoryProc = CCard* (*)(int nType);

  CSlots() = default;
  ~CSlots() override;
  CSlots(const CSlots&) = delete;
  CSlots& operator=(const CSlots&) = delete;

  // Wiring, set once by the machine: the floating bus of empty slots (0 without it).
  void SetIou(const CAppleIOU* pIou) { m_pIou = pIou; }
  // The disk-light callback handed to the storage cards; rescans so they get it now.
  void SetDiskLedCallback(DISKLEDPROC pfnLed);
  DISKLEDPROC GetDiskLedCallback() const { return m_pfnLed; }
  // How CreateCard builds cards; CreateCardOfType unless replaced (tests).
  void SetCardFactory(CardFactoryProc pfnFactory) {
    m_pfnFactory = pfnFactory ? pfnFactory : &CreateCardOfType;
  }

  // Dispatch from the memory map.
  BYTE ReadIo(WORD addr) {
    CCard* pCard = CardAt((addr >> 4) & 7);
    return pCard ? pCard->ReadIo(addr) : EmptySlot();
  }
  void WriteIo(WORD addr, BYTE value) {
    if (CCard* pCard = CardAt((addr >> 4) & 7)) pCard->WriteIo(addr, value);
  }
  BYTE ReadRom(WORD addr) {
    CCard* pCard = CardAt((addr >> 8) & 7);
    return pCard ? pCard->ReadRom(addr) : EmptySlot();
  }
  void WriteRom(WORD addr, BYTE value) {
    if (CCard* pCard = CardAt((addr >> 8) & 7)) pCard->WriteRom(addr, value);
  }
  // The byte a $C100-$C7FF read would give, without side effects: cards whose page is
  // a ROM image answer through ReadRom; a page of registers reads 0.
  BYTE PeekRom(WORD addr);

  // Fan-out to every card, slot 1 to 7.
  void Update(int nCycles) {
    for (CCard* pCard : m_pCards)
      if (pCard) pCard->Update(nCycles);
  }
  void Reset();
  void OnStart();
  void OnStop();

  // Managing cards (nIndex 0-6 = slots 1-7).
  BOOL CreateCard(int nIndex, int nTypeMode);
  BOOL InsertCard(int nIndex, CCard* pCard);
  void RemoveCard(int nIndex);
  CCard* GetCard(int nIndex) const { return IsIndex(nIndex) ? m_pCards[nIndex] : nullptr; }
  void SetCardMode(int nIndex, int nMode);
  BOOL ScanCards();
  BOOL HasDiskCard() const { return m_nDiskSlot >= 0; }
  BOOL HasHddCard() const { return m_nHddSlot >= 0; }
  BOOL HasMouseCard() const { return m_nMouseSlot >= 0; }
  int GetDiskSlot() const { return m_nDiskSlot; }
  int GetHddSlot() const { return m_nHddSlot; }
  int GetMouseSlot() const { return m_nMouseSlot; }
  void ConfigureDiskCard();
  void ConfigureHddCard();

  // The slots' section of the saved state: per slot its type (0 = empty) and the card's
  // own section.
  void Serialize(CArchive& ar) override;

 private:
  static bool IsIndex(int nIndex) { return nIndex >= 0 && nIndex < NUM_SLOTS; }
  // The card in slot number nSlot (1-7); slot 0 is the language card's, never a card.
  CCard* CardAt(int nSlot) const { return nSlot ? m_pCards[nSlot - 1] : nullptr; }
  BYTE EmptySlot() const;
  void RemoveAll();

  CCard* m_pCards[NUM_SLOTS] = {};  // slots 1-7; nullptr = empty
  int m_nDiskSlot = -1;             // highest slot index holding a Disk II card
  int m_nHddSlot = -1;              // ... a hard-disk card
  int m_nMouseSlot = -1;            // ... a Mouse Interface card

  // Wiring.
  const CAppleIOU* m_pIou = nullptr;
  DISKLEDPROC m_pfnLed = nullptr;
  CardFactoryProc m_pfnFactory = &CreateCardOfType;
};
