#include "platform/QuitRequest.h"

#include <atomic>

namespace {
std::atomic<unsigned> g_nQuitRequests{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
}  // namespace

void RequestQuit() { g_nQuitRequests.fetch_add(1); }

BOOL IsQuitRequested() { return g_nQuitRequests.load() ? TRUE : FALSE; }

unsigned QuitRequestCount() { return g_nQuitRequests.load(); }

void ResetQuitRequest() { g_nQuitRequests.store(0); }
