#include "core/MachineServices.h"

#include "core/AppleClock.h"

namespace {
const UINT s_nNoCycles = 0;

// No machine: nothing counts, nothing runs, nothing is shown.
class CNoMachine final : public IMachineServices {
 public:
  WORD GetPC() override { return 0; }
  BYTE PeekCode(WORD) override { return 0; }
  void BeginFullSpeed() override {}
  void EndFullSpeed() override {}
};

CNoMachine s_noMachine;
IMachineServices* s_pScoped = nullptr;
}  // namespace

IMachineServices::IMachineServices() : m_pCycles(&s_nNoCycles) {}

IMachineServices& MachineServices() {
  if (s_pScoped) return *s_pScoped;
  if (g_pAppleClock) return g_pAppleClock->Services();
  return s_noMachine;
}

CMachineServicesScope::CMachineServicesScope(IMachineServices& services) : m_pPrevious(s_pScoped) {
  s_pScoped = &services;
}

CMachineServicesScope::~CMachineServicesScope() { s_pScoped = m_pPrevious; }
