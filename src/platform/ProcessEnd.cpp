#include "platform/ProcessEnd.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<void (*)()> g_pfnHook{nullptr};
}  // namespace

void SetProcessEndHook(void (*pfnHook)()) { g_pfnHook.store(pfnHook); }

void EndProcessNow(int nStatus) {
  std::fflush(nullptr);
  if (void (*pfn)() = g_pfnHook.load()) pfn();
  ::_exit(nStatus);
}
