#include "platform/QuitRequest.h"

#include <atomic>

namespace {
std::atomic<bool> g_bQuitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void RequestQuit() { g_bQuitRequested.store(true); }

BOOL IsQuitRequested() { return g_bQuitRequested.load() ? TRUE : FALSE; }

void ResetQuitRequest() { g_bQuitRequested.store(false); }
