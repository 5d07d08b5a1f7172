#include "cards/Quillon.h"

#include "cards/CycleTimer.h"
#include "platform/Archive.h"

IMPLEMENT_SERIAL(CQuillon, CCard, 1)

namespace {
const BYTE g_byBlankPage[256] = {};
CQuillon::CONFIGUREPROC g_pfnConfigure = nullptr;
}  // namespace

CQuillon::CQuillon() {
  m_pRom = g_byBlankPage;
  m_strName = "Quillon HDD";
  m_nType = CARD_HDD;
  m_nMode = 0;
}

CQuillon::~CQuillon() {
  m_units[0].Close();
  m_units[1].Close();
}

void CQuillon::SetConfigureProc(CONFIGUREPROC pfn) { g_pfnConfigure = pfn; }

void CQuillon::LoadRom() { m_pRom = g_byBlankPage; }

void CQuillon::Configure() {
  if (g_pfnConfigure) g_pfnConfigure(this);
}

CHDDImage* CQuillon::GetUnit(int nIndex) { return (nIndex == 0 || nIndex == 1) ? &m_units[nIndex] : nullptr; }

int CQuillon::GetLedState() const {
  if (m_nBusyTimer == 0) return DISKLED_OFF;
  return (DISKLED_DRIVE1 + m_nUnit) | (m_nWriteTimer != 0 ? DISKLED_WRITE : 0);
}

void CQuillon::Update(int nCycles) {
  bool bChanged = false;
  if (CountDownCycles(m_nBusyTimer, nCycles)) {
    m_nWriteTimer = 0;
    bChanged = true;
  }
  if (CountDownCycles(m_nWriteTimer, nCycles)) bChanged = true;
  if (bChanged) NotifyLed();
}

void CQuillon::Reset() {
  m_byReservedA = 0;
  m_byReservedB = 0;
  m_nReservedA = 0;
  m_nUnit = 0;
  m_nBusyTimer = 0;
  m_nWriteTimer = 0;
  ReportLed(DISKLED_OFF);
}

// "status.dat": the CCard part, unit 1, unit 2, the buffer, the three reserved bytes, the
// two reserved bytes, the two reserved ints, busy timer, write timer, unit.
void CQuillon::Serialize(CArchive& ar) {
  CCard::Serialize(ar);
  m_units[0].Serialize(ar);
  m_units[1].Serialize(ar);
  if (ar.IsStoring()) {
    ar.Write(m_byBuffer, sizeof(m_byBuffer));
    ar.Write(m_byReserved, sizeof(m_byReserved));
    ar << m_byReservedA << m_byReservedB << m_nReservedA << m_nReservedB << m_nBusyTimer << m_nWriteTimer
       << m_nUnit;
    return;
  }
  ar.Read(m_byBuffer, sizeof(m_byBuffer));
  ar.Read(m_byReserved, sizeof(m_byReserved));
  int nUnit;
  ar >> m_byReservedA >> m_byReservedB >> m_nReservedA >> m_nReservedB >> m_nBusyTimer >> m_nWriteTimer >>
      nUnit;
  if (nUnit < 0 || nUnit > 1) throw CArchiveException(CArchiveException::badIndex);
  m_nUnit = nUnit;
  NotifyLed();
}
