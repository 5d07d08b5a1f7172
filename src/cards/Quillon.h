// CQuillon: the Quillon hard-disk card ("Quillon HDD", CARD_HDD) with two ".hdv" image
// units (CHDDImage).
//
// I/O window $C080+s*16 .. $C08F+s*16: every address reads 0 and ignores writes.
// ROM page $Cn00-$CnFF: a blank page of zeros.
// The card has no I/O protocol: nothing is read from or written to the images. It keeps
// a 512-byte buffer and some reserved bytes that only travel with the saved state, and a
// busy timer and a write timer that run down in Update when a loaded state holds them,
// driving a pair of status-bar lights: 0 while idle, 1/2 for the active unit, +4 writing.
// Configure runs the hard-disk dialog through a settable hook.
#pragma once

#include "base/Card.h"
#include "cards/HDDImage.h"

class CQuillon : public CCard {
  DECLARE_SERIAL(CQuillon)

 public:
  using CONFIGUREPROC = void (*)(CQuillon* pCard);

  CQuillon();
  ~CQuillon() override;

  void Serialize(CArchive& ar) override;
  void LoadRom() override;
  void Configure() override;
  void Update(int nCycles) override;
  void Reset() override;

  // Unit 0 or 1; nullptr for any other index.
  CHDDImage* GetUnit(int nIndex);
  int GetLedState() const;
  void NotifyLed() override { ReportLed(GetLedState()); }
  // The hard-disk dialog, run by Configure (nothing until the dialogs exist).
  static void SetConfigureProc(CONFIGUREPROC pfn);

 private:
  CHDDImage m_units[2];
  BYTE m_byBuffer[512] = {};  // saved and restored, otherwise left alone
  BYTE m_byReserved[3] = {};  // saved and restored
  BYTE m_byReservedA = 0;     // saved; cleared by Reset
  BYTE m_byReservedB = 0;     // saved; cleared by Reset
  int m_nReservedA = 0;       // saved; cleared by Reset
  int m_nReservedB = 0;       // saved
  int m_nBusyTimer = 0;       // cycles of activity left; 0 = idle
  int m_nWriteTimer = 0;      // cycles of the write light left
  int m_nUnit = 0;            // the active unit, 0 or 1
};
