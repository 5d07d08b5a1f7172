#include "platform/QuitRequest.h"

#include <time.h>

#include <atomic>

#include "platform/Clock.h"

namespace {
std::atomic<unsigned> g_nQuitRequests{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
std::atomic<DWORD> g_dwFirstRequest{0};  // tick of the first request
std::atomic<IClock*> g_pClock{nullptr};

// The tick count: the test clock's, else the steady clock's milliseconds read directly
// (CLOCK_MONOTONIC, what CSteadyClock reads), as a signal handler may ask.
DWORD Ticks() {
  if (IClock* pClock = g_pClock.load()) return pClock->GetTickCount();
  timespec ts = {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}
}  // namespace

// Async-signal-safe (the quit signals' handler calls it): lock-free atomics and the clock.
void RequestQuit() {
  // The time before the count: whoever sees a request sees when the first came.
  if (g_nQuitRequests.load() == 0) g_dwFirstRequest.store(Ticks());
  g_nQuitRequests.fetch_add(1);
}

BOOL IsQuitRequested() { return g_nQuitRequests.load() ? TRUE : FALSE; }

unsigned QuitRequestCount() { return g_nQuitRequests.load(); }

DWORD QuitGraceLeft() {
  if (!g_nQuitRequests.load()) return QUIT_GRACE_MS;
  const DWORD dwPassed = Ticks() - g_dwFirstRequest.load();
  return dwPassed >= QUIT_GRACE_MS ? 0 : QUIT_GRACE_MS - dwPassed;
}

void ResetQuitRequest() { g_nQuitRequests.store(0); }

void SetQuitRequestClock(IClock* pClock) { g_pClock.store(pClock); }
