// CFakeMachine: the machine as a card test wants it: a settable cycle count, program
// counter and code, counted full-speed requests, and the processor and video object the
// test hands it. Cards reach it through MachineServices() for as long as it lives.
#pragma once

#include <cstddef>
#include <vector>

#include "core/MachineServices.h"

class CFakeMachine final : public IMachineServices {
 public:
  explicit CFakeMachine(CCpu* pCpu = nullptr) {
    m_pCycles = &m_nCycles;
    m_pCpu = pCpu;
  }

  WORD GetPC() override { return m_wPC; }
  BYTE PeekCode(WORD wAddr) override { return m_byCode[wAddr]; }
  void BeginFullSpeed() override { ++m_nBegins; }
  void EndFullSpeed() override { ++m_nEnds; }

  void SetCpu(CCpu* pCpu) { m_pCpu = pCpu; }
  // Another counter in place of m_nCycles (one a mixer also reads).
  void SetCycleCounter(const UINT* pCycles) { m_pCycles = pCycles; }
  void SetScreen(CScreen* pScreen) { m_pScreen = pScreen; }

  // Places code at addr and points the program counter just after its first 3 bytes (an
  // absolute read of a switch), as during that read.
  void SetCodeAfterRead(WORD wAddr, const std::vector<BYTE>& code) {
    for (std::size_t i = 0; i < code.size(); ++i) m_byCode[static_cast<WORD>(wAddr + i)] = code[i];
    m_wPC = static_cast<WORD>(wAddr + 3);
  }

  UINT m_nCycles = 0;
  WORD m_wPC = 0;
  std::vector<BYTE> m_byCode = std::vector<BYTE>(65536, 0);
  int m_nBegins = 0;
  int m_nEnds = 0;

 private:
  CMachineServicesScope m_scope{*this};
};
