// The fuzz targets run cards without a machine: MachineServices() then finds none and
// answers with its machine that does nothing, unless a target's own services are in scope.
#include "core/AppleClock.h"

CAppleClock* g_pAppleClock = nullptr;
