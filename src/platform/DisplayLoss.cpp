#include "platform/DisplayLoss.h"

#include <mutex>

namespace {

// Held while the save runs: a clear waits for it, so the shell's objects outlive it.
std::mutex g_mutex;
DISPLAYLOSSPROC g_pfnSave = nullptr;
void* g_pContext = nullptr;

}  // namespace

void SetDisplayLossSave(DISPLAYLOSSPROC pfn, void* pContext) {
  std::lock_guard lock(g_mutex);
  g_pfnSave = pfn;
  g_pContext = pContext;
}

void RunDisplayLossSave() {
  std::lock_guard lock(g_mutex);
  if (g_pfnSave) g_pfnSave(g_pContext);
}
