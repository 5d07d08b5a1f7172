#include "platform/QuitSignals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/QuitRequest.h"

namespace {

std::atomic<void (*)()> g_pfnWake{nullptr};
std::atomic<int> g_nLastSignal{0};
std::atomic<bool> g_bInstalled{false};
static_assert(std::atomic<void (*)()>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnQuitSignal(int nSignal) {
  const int nErrno = errno;
  g_nLastSignal.store(nSignal);
  RequestQuit();
  if (void (*pfn)() = g_pfnWake.load()) pfn();
  errno = nErrno;
}

}  // namespace

void InstallQuitSignals() {
  if (g_bInstalled.exchange(true)) return;
  struct sigaction sa = {};
  sa.sa_handler = &OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  // One at a time: a second signal waits for the first one's handler.
  for (int nSignal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&sa.sa_mask, nSignal);
  sa.sa_flags = SA_RESTART;
  for (int nSignal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(nSignal, &sa, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

void SetQuitSignalWake(void (*pfnWake)()) { g_pfnWake.store(pfnWake); }

int LastQuitSignal() { return g_nLastSignal.load(); }
