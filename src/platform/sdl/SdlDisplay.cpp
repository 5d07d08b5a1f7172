#include "platform/sdl/SdlDisplay.h"

#include "platform/Wnd.h"

BOOL CSdlDisplay::SetDesktop(LONG cx, LONG cy) {
  std::lock_guard lock(m_mutex);
  if (m_desktop.cx == cx && m_desktop.cy == cy) return FALSE;
  m_desktop = {cx, cy};
  ++m_nModeGeneration;
  return TRUE;
}

void CSdlDisplay::SetScreen(LONG cx, LONG cy) {
  std::lock_guard lock(m_mutex);
  m_screen = {cx, cy};
}

void CSdlDisplay::SetWakeUp(std::function<void()> wake) {
  std::lock_guard lock(m_mutex);
  m_wake = std::move(wake);
}

SIZE CSdlDisplay::GetDesktopSize() {
  std::lock_guard lock(m_mutex);
  return m_desktop;
}

SIZE CSdlDisplay::GetScreenSize() {
  std::lock_guard lock(m_mutex);
  return m_screen;
}

DWORD CSdlDisplay::GetModeGeneration() {
  std::lock_guard lock(m_mutex);
  return m_nModeGeneration;
}

// A new desktop loses every surface, as a mode change does.
DWORD CSdlDisplay::GetSurfaceGeneration() { return GetModeGeneration(); }

RECT CSdlDisplay::GetClientRectOnScreen(HWND hWnd) {
  RECT rc = {};
  if (!::GetClientRectOnScreen(hWnd, &rc)) return {};
  return rc;
}

HRESULT CSdlDisplay::SetCooperativeLevel(HWND, DWORD) { return S_OK; }

// A presentation that repeats the last picture (a still screen) is counted but wakes
// nobody. Presentations come one at a time (under the video object's screen lock), so the
// last one can be compared outside the slot's lock.
void CSdlDisplay::Present(const Composition& comp) {
  Composition last;
  {
    std::lock_guard lock(m_mutex);
    last = m_comp;
  }
  const bool bSame = SameComposition(comp, last);
  std::function<void()> wake;
  {
    std::lock_guard lock(m_mutex);
    m_comp = comp;
    ++m_nFrames;
    if (!bSame) wake = m_wake;
  }
  if (wake) wake();
}

unsigned CSdlDisplay::TakeFrame(unsigned nSeen, Composition& comp) {
  std::lock_guard lock(m_mutex);
  if (m_nFrames != nSeen) comp = m_comp;
  return m_nFrames;
}

unsigned CSdlDisplay::PresentCount() const {
  std::lock_guard lock(m_mutex);
  return m_nFrames;
}
