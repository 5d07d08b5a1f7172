#include "input/DIKeyboard.h"

#include <algorithm>
#include <utility>

#include "core/Keyboard.h"
#include "input/InputMessages.h"
#include "platform/RawInput.h"

CDIKeyboard::CDIKeyboard()
    : CCustomThread("DIKeyboardThread"),
      m_hKeyEvent(false, false, EventGroup()),
      m_hTakenEvent(false, false, EventGroup()) {
  // The services the thread uses on its way out are made first, so that they outlive a
  // global keyboard object.
  CMessageQueue::Ui();
  GetRawInputBackend();
}

CDIKeyboard::~CDIKeyboard() { SetRunning(FALSE, TRUE); }

BOOL CDIKeyboard::Init() {
  if (!m_hWnd) return FALSE;
  m_bInitialized = TRUE;
  return TRUE;
}

void CDIKeyboard::OnRawKeyDown(WORD nKey) {
  if (nKey > 0xFF) return;
  std::lock_guard<std::mutex> lock(m_stateLock);
  if (m_bCaptureOver) return;
  if (IsDown(static_cast<BYTE>(nKey))) return;  // the host's own repeats are absorbed
  // The modifiers as they are when this key goes down (the key itself not counted).
  BYTE byFlags = EDGE_DOWN;
  if (IsDown(HK_CTRL_LEFT) || IsDown(HK_CTRL_RIGHT)) byFlags |= EDGE_CTRL;
  if (IsDown(HK_SHIFT_LEFT) || IsDown(HK_SHIFT_RIGHT)) byFlags |= EDGE_SHIFT;
  m_byKeyState[nKey].store(0x80, std::memory_order_relaxed);
  if (QueuedEdges() < PRESS_BOUND) {
    PushEdge(static_cast<BYTE>(nKey), byFlags);
  } else {
    m_bRefused[nKey] = true;  // its release goes with it
    m_bResync.store(true, std::memory_order_release);
  }
  m_hKeyEvent.Set();
}

void CDIKeyboard::OnRawKeyUp(WORD nKey) {
  if (nKey > 0xFF) return;
  std::lock_guard<std::mutex> lock(m_stateLock);
  if (m_bCaptureOver) return;
  if (!IsDown(static_cast<BYTE>(nKey))) return;
  m_byKeyState[nKey].store(0, std::memory_order_relaxed);
  if (!std::exchange(m_bRefused[nKey], false)) PushEdge(static_cast<BYTE>(nKey), 0);
  m_hKeyEvent.Set();
}

void CDIKeyboard::ReleaseHeldKeys() {
  for (WORD n = 0; n < 256; ++n) OnRawKeyUp(n);
}

// User-interface thread. There is always room: presses stop at PRESS_BOUND, and each key
// down adds at most one release above it.
void CDIKeyboard::PushEdge(BYTE nKey, BYTE byFlags) {
  const unsigned head = m_nEdgeHead.load(std::memory_order_relaxed);
  m_edges[head % EDGE_RING] = {nKey, byFlags};
  m_nEdgeHead.store(head + 1, std::memory_order_release);
}

BOOL CDIKeyboard::HasEdges() const {
  return m_nEdgeTail.load(std::memory_order_relaxed) != m_nEdgeHead.load(std::memory_order_acquire);
}

unsigned CDIKeyboard::QueuedEdges() const {
  return m_nEdgeHead.load(std::memory_order_relaxed) - m_nEdgeTail.load(std::memory_order_acquire);
}

// Keyboard thread. A refusal happens with the queue full, so an empty queue means the edges
// before it are taken; edges queued after the copy are taken over it as usual.
void CDIKeyboard::ResyncAfterRefusal() {
  if (HasEdges() || !m_bResync.exchange(false, std::memory_order_acq_rel)) return;
  for (int n = 0; n < 256; ++n) m_byReported[n] = m_byKeyState[n].load(std::memory_order_relaxed);
}

BOOL CDIKeyboard::IsKeyDown(BYTE nKey) const { return m_bInitialized.load() && IsDown(nKey); }

void CDIKeyboard::GetRepeat(int& nRepeat, int& nDelay) const {
  nRepeat = m_nRepeat.load();
  nDelay = m_nDelay.load();
}

void CDIKeyboard::SetRepeat(int nRepeat, int nDelay) {
  m_nRepeat = std::clamp(nRepeat, MIN_REPEAT, MAX_REPEAT);
  m_nDelay = std::clamp(nDelay, MIN_DELAY, MAX_DELAY);
}

BOOL CDIKeyboard::OnStart() {
  // Edges recorded while capture was off are not this capture's.
  m_nEdgeTail.store(m_nEdgeHead.load(std::memory_order_acquire), std::memory_order_release);
  m_bPressReported = FALSE;
  m_bPressInFlight = false;
  {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_bCaptureOver = false;
    std::fill(std::begin(m_bRefused), std::end(m_bRefused), false);
  }
  m_bResync = false;
  if (!RegisterCapture(HID_USAGE_GENERIC_KEYBOARD, RIDEV_NOLEGACY, m_hWnd)) return FALSE;
  PostCapture(m_hWnd, UM_INPUTCAPTURE, TRUE, this);
  return TRUE;
}

void CDIKeyboard::Run() {
  m_nCountdown = 0;
  while (Step(NextTimeout())) {
  }
}

DWORD CDIKeyboard::NextTimeout() {
  const DWORD dwRepeat = static_cast<DWORD>(m_nRepeat.load());
  if (!HasEdges() || !m_bPressReported) return dwRepeat;
  const DWORD dwNow = m_pClock->GetTickCount();
  const CKeyboard* pLatch = m_pLatch.load();
  if (!m_bPressInFlight && (!pLatch || !pLatch->IsMachineOn())) {
    const DWORD dwSince = dwNow - m_dwLastPress;
    return dwSince >= dwRepeat ? 1 : dwRepeat - dwSince;
  }
  // The taking and a watched latch are looked at until the press may go.
  return TooSoon(dwNow, dwRepeat) ? std::min<DWORD>(dwRepeat, kInFlightPollMs) : 1;
}

void CDIKeyboard::OnExit() {
  PostCapture(m_hWnd, UM_INPUTCAPTURE, FALSE, this);
  RegisterCapture(HID_USAGE_GENERIC_KEYBOARD, RIDEV_REMOVE, nullptr);
  {
    // A record already on its way finds the capture over and changes nothing.
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_bCaptureOver = true;
    for (auto& state : m_byKeyState) state.store(0, std::memory_order_relaxed);
  }
  m_bPressInFlight = false;
  std::fill(std::begin(m_byReported), std::end(m_byReported), 0);
  m_nEdgeTail.store(m_nEdgeHead.load(std::memory_order_acquire), std::memory_order_release);
}

BOOL CDIKeyboard::Step(DWORD dwTimeout) {
  switch (WaitForEvents({&m_hStopEvent, &m_hKeyEvent, &m_hTakenEvent}, dwTimeout)) {
    case WAIT_OBJECT_0 + 1:
      // A key event restarts the delay.
      m_nCountdown = m_nDelay.load() / m_nRepeat.load();
      return TakeEdges();
    case WAIT_OBJECT_0 + 2:
      // The last press was taken: the next one's wait starts now.
      return HasEdges() ? TakeEdges() : TRUE;
    case WAIT_TIMEOUT:
      if (HasEdges()) return TakeEdges();  // queued edges come before any repeat
      if (m_nCountdown > 0) {
        --m_nCountdown;
      } else {
        ResyncAfterRefusal();
        RepeatKey();
      }
      return TRUE;
    default:  // the stop event, or a failed wait
      return FALSE;
  }
}

BOOL CDIKeyboard::TakeEdges() {
  const DWORD dwNow = m_pClock->GetTickCount();
  const DWORD dwRepeat = static_cast<DWORD>(m_nRepeat.load());
  BOOL bTaken = FALSE, bPosted = FALSE;
  while (HasEdges()) {
    const unsigned tail = m_nEdgeTail.load(std::memory_order_relaxed);
    const KeyEdge edge = m_edges[tail % EDGE_RING];
    const BOOL bDown = (edge.byFlags & EDGE_DOWN) != 0;
    const BOOL bTypes = (g_byKeyTable[edge.nKey] | g_byShiftKeyTable[edge.nKey]) != 0;
    if (bDown && bPosted) break;
    if (bDown && bTypes && m_bPressReported && TooSoon(dwNow, dwRepeat)) {
      // A press held back a second already (a parked machine reads none) no longer holds
      // back the pair that ends capture: held now, it ends it, the queued edges unreported.
      if (dwNow - m_dwLastPress.load() >= kReleaseAfterMs && IsDown(KEY_CTRL_LEFT) && IsDown(KEY_ALT_LEFT))
        return FALSE;
      break;
    }
    m_nEdgeTail.store(tail + 1, std::memory_order_release);
    bTaken = TRUE;
    m_byReported[edge.nKey] = bDown ? 0x80 : 0;
    if (!bDown) continue;
    // The pair ends capture unreported.
    if (m_byReported[KEY_CTRL_LEFT] && m_byReported[KEY_ALT_LEFT]) return FALSE;
    WPARAM wParam = edge.nKey;
    if (edge.byFlags & EDGE_CTRL) wParam |= KEYDOWN_CTRL;
    if (edge.byFlags & EDGE_SHIFT) wParam |= KEYDOWN_SHIFT;
    m_nScanPos = edge.nKey;
    if (bTypes) {
      // In flight before it is posted: the main window may take it at once.
      m_dwLastPress = dwNow;
      m_bPressReported = TRUE;
      m_wInFlight = wParam;
      m_bPressInFlight = true;
    }
    PostCapture(m_hWnd, UM_KEYDOWN, wParam, this);
    bPosted = TRUE;
  }
  if (bTaken) m_nCountdown = m_nDelay.load() / m_nRepeat.load();
  ResyncAfterRefusal();
  return TRUE;
}

// A typing press is too soon while the last one is still on its way to the machine (the
// main window takes every press it is sent, and the capture's end forgets it), then while
// the emulated program has not read it from the latch, for at most the repeat interval of
// the machine's time: host time does not count, so a parked or slowed machine loses no key.
// Without a latch to watch, or with the machine off, within the repeat interval of its
// taking.
BOOL CDIKeyboard::TooSoon(DWORD dwNow, DWORD dwRepeat) const {
  if (m_bPressInFlight.load()) return TRUE;
  const CKeyboard* pLatch = m_pLatch.load();
  if (!pLatch || !pLatch->IsMachineOn()) return dwNow - m_dwLastPress.load() < dwRepeat;
  return !LastPressRead() && pLatch->GetMachineTime() - m_nTakenAt.load() < CyclesIn(dwRepeat);
}

// The last press taken has been read from the latch (its strobe is clear).
BOOL CDIKeyboard::LastPressRead() const {
  const CKeyboard* pLatch = m_pLatch.load();
  return pLatch && !m_bPressInFlight.load() && !(pLatch->GetLatch() & 0x80);
}

// The taking's times are stored before the press stops being in flight, so that the
// keyboard thread never measures from the last press's. Only the press in flight counts:
// a Shift press taken while a letter waits in the window's queue does not let the next go.
void CDIKeyboard::OnPressTaken(WPARAM wParam) {
  if (!m_bPressInFlight.load() || wParam != m_wInFlight.load()) return;
  if (const CKeyboard* pLatch = m_pLatch.load()) m_nTakenAt = pLatch->GetMachineTime();
  m_dwLastPress = m_pClock->GetTickCount();
  m_bPressInFlight = false;
  if (HasEdges()) m_hTakenEvent.Set();
}

void CDIKeyboard::RepeatKey() {
  BYTE nKey = m_nScanPos;
  for (int n = 0; n < 256; ++n) {
    ++nKey;  // wraps from 255 to 0; m_nScanPos itself comes last
    if ((m_byReported[nKey] & 0x80) && IsDown(nKey) && (g_byKeyTable[nKey] & 0x80)) {
      PostCapture(m_hWnd, UM_KEYREPEAT, nKey, this);
      m_nScanPos = nKey;
      return;
    }
  }
}
