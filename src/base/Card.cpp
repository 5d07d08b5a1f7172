#include "base/Card.h"

#include "platform/Archive.h"

IMPLEMENT_DYNAMIC(CCard, CObject)

void CCard::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << m_nType << m_nMode;
  } else {
    ar >> m_strName >> m_nType >> m_nMode;
  }
}

void CCard::WriteRom(WORD, BYTE) {}
BYTE CCard::ReadRom(WORD addr) { return m_pRom ? m_pRom[addr & 0xFF] : 0; }
void CCard::LoadRom() {}
void CCard::WriteIo(WORD, BYTE) {}
BYTE CCard::ReadIo(WORD) { return 0; }
void CCard::Configure() {}
void CCard::Update(int) {}
void CCard::Reset() {}
void CCard::OnStart() {}
void CCard::OnStop() { Reset(); }
void CCard::OnInsert() {}
void CCard::NotifyLed() {}
const CString& CCard::GetName() { return m_strName; }
int CCard::GetType() { return m_nType; }
void CCard::SetMode(int nMode) { m_nMode = nMode; }
int CCard::GetMode() { return m_nMode; }
