#include "core/Slots.h"

#include "core/AppleIOU.h"
#include "core/CardKinds.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CSlots, CObject, 1)

CSlots::~CSlots() { RemoveAll(); }

void CSlots::RemoveAll() {
  for (int i = 0; i < NUM_SLOTS; ++i) RemoveCard(i);
}

BYTE CSlots::EmptySlot() const { return m_pIou ? m_pIou->ReadFloatingBus(0) : 0; }

BYTE CSlots::PeekRom(WORD addr) {
  CCard* pCard = CardAt((addr >> 8) & 7);
  if (!pCard) return EmptySlot();
  const CardKind* pKind = FindCardKind(pCard->GetType());
  return pKind && pKind->bRomPage ? pCard->ReadRom(addr) : 0;
}

void CSlots::SetDiskLedCallback(DISKLEDPROC pfnLed) {
  m_pfnLed = pfnLed;
  ScanCards();
}

void CSlots::Reset() {
  for (CCard* pCard : m_pCards)
    if (pCard) pCard->Reset();
}

void CSlots::OnStart() {
  for (CCard* pCard : m_pCards)
    if (pCard) pCard->OnStart();
}

void CSlots::OnStop() {
  for (CCard* pCard : m_pCards)
    if (pCard) pCard->OnStop();
}

BOOL CSlots::CreateCard(int nIndex, int nTypeMode) {
  if (!IsIndex(nIndex) || m_pCards[nIndex]) return FALSE;
  const int nType = nTypeMode & 0xFF;
  if (!FindCardKind(nType)) return FALSE;
  CCard* pCard = m_pfnFactory(nType);
  if (!pCard) return FALSE;
  m_pCards[nIndex] = pCard;
  pCard->SetMode(nTypeMode >> 8);
  pCard->OnInsert();
  return TRUE;
}

BOOL CSlots::InsertCard(int nIndex, CCard* pCard) {
  if (!IsIndex(nIndex) || m_pCards[nIndex] || !pCard) return FALSE;
  m_pCards[nIndex] = pCard;
  pCard->OnInsert();
  return TRUE;
}

void CSlots::RemoveCard(int nIndex) {
  if (!IsIndex(nIndex)) return;
  delete m_pCards[nIndex];
  m_pCards[nIndex] = nullptr;
}

void CSlots::SetCardMode(int nIndex, int nMode) {
  if (CCard* pCard = GetCard(nIndex)) pCard->SetMode(nMode);
}

BOOL CSlots::ScanCards() {
  m_nDiskSlot = m_nHddSlot = m_nMouseSlot = -1;
  int nGroup = 0;
  for (int i = NUM_SLOTS - 1; i >= 0; --i) {
    CCard* pCard = m_pCards[i];
    if (!pCard) continue;
    const int nType = pCard->GetType();
    const CardKind* pKind = FindCardKind(nType);
    if (pKind && pKind->bDiskLights) {
      pCard->SetLedCallback(nGroup, m_pfnLed);
      nGroup = 1 - nGroup;
    }
    // The machine's own dealings with a kind (configure the disk card, tell the screen of
    // the mouse) go to its highest slot.
    if (nType == CARD_MOUSE && m_nMouseSlot < 0) m_nMouseSlot = i;
    if (nType == CARD_DISK2 && m_nDiskSlot < 0) m_nDiskSlot = i;
    if (nType == CARD_HDD && m_nHddSlot < 0) m_nHddSlot = i;
  }
  return TRUE;
}

void CSlots::ConfigureDiskCard() {
  if (CCard* pCard = GetCard(m_nDiskSlot)) pCard->Configure();
}

void CSlots::ConfigureHddCard() {
  if (CCard* pCard = GetCard(m_nHddSlot)) pCard->Configure();
}

// Saved order: for slots 1 to 7, the card type (4 bytes), then the card's own section.
// A type that names no card kind (empty, or unknown) leaves its slot empty and nothing
// more is read for it. A card this program cannot build, or a card record whose type
// differs from its slot's, is an archive error; the slots then hold the cards read whole
// before it and are rescanned.
void CSlots::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    for (CCard* pCard : m_pCards) {
      if (!pCard) {
        ar << static_cast<int>(CARD_EMPTY);
        continue;
      }
      ar << pCard->GetType();
      pCard->Serialize(ar);
    }
    return;
  }
  try {
    for (int i = 0; i < NUM_SLOTS; ++i) {
      RemoveCard(i);
      int nType;
      ar >> nType;
      // A number that is no card kind has no section this program could read: the slot stays
      // empty and nothing more is read for it.
      if (!FindCardKind(nType)) continue;
      if (!CreateCard(i, nType)) throw CArchiveException(CArchiveException::badClass);
      try {
        m_pCards[i]->Serialize(ar);
        if (m_pCards[i]->GetType() != nType) throw CArchiveException(CArchiveException::badClass);
      } catch (...) {
        RemoveCard(i);  // a half-read card is not kept
        throw;
      }
    }
  } catch (...) {
    ScanCards();
    throw;
  }
  ScanCards();
}
