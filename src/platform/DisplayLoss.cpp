#include "platform/DisplayLoss.h"

#include <atomic>
#include <mutex>

namespace {

// Held while the save runs: a clear waits for it, so the shell's objects outlive it.
std::mutex g_mutex;
DISPLAYLOSSPROC g_pfnSave = nullptr;
void* g_pContext = nullptr;
std::atomic<int> g_nState{LOSS_NOTHING_YET};
std::atomic<unsigned> g_nSteps{0};
std::atomic<bool> g_bLost{false};
std::atomic<int> g_nResult{LOSS_RESULT_OPEN};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

}  // namespace

void SetDisplayLossSave(DISPLAYLOSSPROC pfn, void* pContext) {
  std::lock_guard lock(g_mutex);
  g_pfnSave = pfn;
  g_pContext = pContext;
  if (pfn)
    g_nState = LOSS_SAVE_SET;
  else if (g_nState == LOSS_SAVE_SET)
    g_nState = LOSS_CLOSE_ENDED;
}

void RunDisplayLossSave() {
  std::lock_guard lock(g_mutex);
  if (g_pfnSave) g_pfnSave(g_pContext);
}

DisplayLossState GetDisplayLossState() { return static_cast<DisplayLossState>(g_nState.load()); }

void NoteDisplayLossStep(DisplayLossStep step) { g_nSteps.fetch_or(step); }

unsigned DisplayLossSteps() { return g_nSteps.load(); }

void NoteDisplayLost() { g_bLost = true; }

bool IsDisplayLost() { return g_bLost.load(); }

bool ClaimDisplayLossResult() {
  int nOpen = LOSS_RESULT_OPEN;
  return g_nResult.compare_exchange_strong(nOpen, LOSS_RESULT_SAYING);
}

void DisplayLossResultSaid() { g_nResult = LOSS_RESULT_SAID; }

DisplayLossResult GetDisplayLossResult() { return static_cast<DisplayLossResult>(g_nResult.load()); }
