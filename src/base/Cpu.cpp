#include "base/Cpu.h"

#include "platform/Archive.h"

// Saved-state order: request bits, two reserved words, pending interrupt count.
void CCpu::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << GetSignals() << DWORD{0} << DWORD{0} << static_cast<DWORD>(m_nPendingIrq);
    return;
  }
  DWORD dwSignals = 0;
  DWORD dwReserved = 0;
  DWORD dwPending = 0;
  ar >> dwSignals >> dwReserved >> dwReserved >> dwPending;
  // CPU_RESET only ever stands while Reset() runs; unknown bits mean nothing.
  m_dwSignals.store(dwSignals & CPU_SIGNAL_MASK & ~DWORD{CPU_RESET});
  // At most one request per interrupt source the machine can hold; more is a damaged file.
  if (dwPending > MAX_PENDING_IRQ) throw CArchiveException(CArchiveException::badIndex);
  m_nPendingIrq = static_cast<int>(dwPending);
}
