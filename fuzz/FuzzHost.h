// The machine a fuzzed drive sees: a settable cycle count and a $D5-wait loop as the code
// at the program counter.
#pragma once

#include "core/MachineServices.h"

class CFuzzHost final : public IMachineServices {
 public:
  CFuzzHost() { m_pCycles = &m_nCycles; }
  WORD GetPC() override { return 0x0803; }
  BYTE PeekCode(WORD wAddr) override { return m_byCode[(wAddr - 0x0800) & 15]; }
  void BeginFullSpeed() override {}
  void EndFullSpeed() override {}
  UINT m_nCycles = 0;
  BYTE m_byCode[16] = {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x49, 0xD5, 0xD0, 0xF6};

 private:
  CMachineServicesScope m_scope{*this};
};
