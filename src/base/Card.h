// CCard: the interface of every slot card. A card answers its sixteen I/O addresses
// $C0s0-$C0sF (ReadIo/WriteIo get the full address) and its ROM page $Cs00-$CsFF
// (ReadRom/WriteRom), advances with the machine's cycles (Update), and saves its state.
// The base gives harmless defaults; a card overrides only what it has.
#pragma once

#include "platform/Object.h"
#include "platform/String.h"
#include "platform/types.h"

// The kinds of card, by the number the state file saves; each has its row in
// cards/CardFactory.cpp, read through core/CardKinds.h.
enum CardType {
  CARD_EMPTY = 0,
  CARD_MOUSE = 1,
  CARD_DISK2 = 2,
  CARD_PHASOR = 3,
  CARD_HDD = 4,
};

enum DiskLedState {
  DISKLED_OFF = 0,
  DISKLED_DRIVE1 = 1,
  DISKLED_DRIVE2 = 2,
  DISKLED_WRITE = 4,
};

class CCard;
// The disk-light callback: (card, light group, DiskLedState).
using DISKLEDPROC = void (*)(CCard* pCard, int nGroup, int nState);

class CCard : public CObject {
  DECLARE_DYNAMIC(CCard)

 public:
  ~CCard() override = default;
  // Name, type and mode: the first fields of every card's saved state.
  void Serialize(CArchive& ar) override;
  virtual void WriteRom(WORD addr, BYTE value);
  virtual BYTE ReadRom(WORD addr);
  virtual void LoadRom();
  virtual void WriteIo(WORD addr, BYTE value);
  virtual BYTE ReadIo(WORD addr);
  virtual void Configure();
  virtual void Update(int nCycles);
  virtual void Reset();
  virtual void OnStart();
  virtual void OnStop();
  virtual const CString& GetName();
  virtual int GetType();
  virtual void SetMode(int nMode);
  virtual int GetMode();
  // The slots call it when they take the card into a slot (inserted or created there):
  // from then on it is the machine's card. A card made but not yet taken (the control
  // panel's pending card) touches nothing the machine shares.
  virtual void OnInsert();

  // Storage cards report their lights through this callback on their light group. A card
  // handed its group shows its present state there at once: a card loaded before the slots
  // handed out the groups, or moved to another group, would otherwise stay dark.
  void SetLedCallback(int nGroup, DISKLEDPROC pfnLed) {
    m_nLedGroup = nGroup;
    m_pfnLed = pfnLed;
    NotifyLed();
  }
  // Sends the present light state to the light callback; nothing for a card without lights.
  virtual void NotifyLed();

 protected:
  CCard() = default;
  void ReportLed(int nState) {
    if (m_pfnLed) m_pfnLed(this, m_nLedGroup, nState);
  }

  const BYTE* m_pRom = nullptr;  // the $Cn00-$CnFF page image, or none
  CString m_strName;
  int m_nType = CARD_EMPTY;
  int m_nMode = 0;

 private:
  DISKLEDPROC m_pfnLed = nullptr;
  int m_nLedGroup = 0;
};

// Creates a new card of the given CardType with mode 0; nullptr for an unknown type or
// a card not built into this program.
CCard* CreateCardOfType(int nType);
