#include "platform/HostKeyboard.h"

#include "platform/HostKeys.h"

namespace {
constexpr DWORD kDown = 0x80000000;
}

BOOL CHostKeyboard::ToRawRecord(int nUsage, BOOL bDown, BOOL bCtrl, RAWINPUT* pRaw) {
  WORD make = 0, flags = 0;
  const bool bKnown = nUsage >= 0 && nUsage < MAX_USAGE;
  if (!bDown && bKnown && m_down[nUsage]) {
    make = static_cast<WORD>(m_down[nUsage] & 0xFFFF);
    flags = static_cast<WORD>((m_down[nUsage] >> 16) & 0x7FFF);
    m_down[nUsage] = 0;
  } else if (!HidUsageToMakeCode(nUsage, bCtrl, &make, &flags)) {
    return FALSE;
  } else if (bDown && bKnown) {
    m_down[nUsage] = kDown | (static_cast<DWORD>(flags) << 16) | make;
  }
  if (!bDown) flags |= RI_KEY_BREAK;
  *pRaw = MakeRawKeyboard(make, flags);
  return TRUE;
}

BOOL CHostKeyboard::TakeHeldRelease(RAWINPUT* pRaw) {
  for (int n = 0; n < MAX_USAGE; ++n)
    if (m_down[n]) return ToRawRecord(n, FALSE, FALSE, pRaw);
  return FALSE;
}
