#include "platform/HeadlessDisplay.h"

#include "platform/DisplayDevice.h"
#include "platform/DisplayErrors.h"
#include "platform/Surface.h"
#include "platform/Wnd.h"

CHeadlessDisplay::CHeadlessDisplay() { Reset(); }

void CHeadlessDisplay::Reset() {
  std::lock_guard lock(m_mutex);
  m_bAvailable = TRUE;
  m_desktop = {1920, 1080};
  m_format = PixelFormat::Xrgb8888();
  m_clientRects.clear();
  m_hExclusive = nullptr;
  m_lastFrame = CBitmap(0, 0);
  m_lastComposition = {};
  m_nPresents = 0;
  // The generations only ever count up, so no device or surface survives a reset unharmed.
  ++m_nModeGeneration;
  ++m_nSurfaceGeneration;
}

BOOL CHeadlessDisplay::IsAvailable() {
  std::lock_guard lock(m_mutex);
  return m_bAvailable;
}

SIZE CHeadlessDisplay::GetDesktopSize() {
  std::lock_guard lock(m_mutex);
  return m_desktop;
}

PixelFormat CHeadlessDisplay::GetDesktopFormat() {
  std::lock_guard lock(m_mutex);
  return m_format;
}

DWORD CHeadlessDisplay::GetModeGeneration() {
  std::lock_guard lock(m_mutex);
  return m_nModeGeneration;
}

DWORD CHeadlessDisplay::GetSurfaceGeneration() {
  std::lock_guard lock(m_mutex);
  return m_nSurfaceGeneration;
}

RECT CHeadlessDisplay::GetClientRectOnScreen(HWND hWnd) {
  {
    std::lock_guard lock(m_mutex);
    auto it = m_clientRects.find(hWnd);
    if (it != m_clientRects.end()) return it->second;
  }
  RECT rc;
  if (::GetClientRectOnScreen(hWnd, &rc)) return rc;
  return DEFAULT_CLIENT_RECT;
}

HRESULT CHeadlessDisplay::SetCooperativeLevel(HWND hWnd, DWORD flags) {
  std::lock_guard lock(m_mutex);
  if (flags & DDSCL_EXCLUSIVE) {
    if (m_hExclusive && m_hExclusive != hWnd) return DDERR_EXCLUSIVEMODEALREADYSET;
    m_hExclusive = hWnd;
  } else if (m_hExclusive == hWnd) {
    m_hExclusive = nullptr;
  }
  return DD_OK;
}

void CHeadlessDisplay::Present(const Composition& comp) {
  const LONG cx = comp.area.right - comp.area.left, cy = comp.area.bottom - comp.area.top;
  const std::vector<DWORD> rgb = ComposeRgb(comp);
  CBitmap frame(static_cast<int>(cx), static_cast<int>(cy), rgb.data());
  std::lock_guard lock(m_mutex);
  m_lastFrame = std::move(frame);
  m_lastComposition = comp;
  ++m_nPresents;
}

void CHeadlessDisplay::SetAvailable(BOOL bAvailable) {
  std::lock_guard lock(m_mutex);
  m_bAvailable = bAvailable;
}

void CHeadlessDisplay::SetDesktop(LONG width, LONG height, const PixelFormat& format) {
  std::lock_guard lock(m_mutex);
  m_desktop = {width, height};
  m_format = format;
  ++m_nModeGeneration;
  ++m_nSurfaceGeneration;
}

void CHeadlessDisplay::LoseSurfaces() {
  std::lock_guard lock(m_mutex);
  ++m_nSurfaceGeneration;
}

void CHeadlessDisplay::SetClientRect(HWND hWnd, const RECT& rcScreen) {
  std::lock_guard lock(m_mutex);
  m_clientRects[hWnd] = rcScreen;
}

CBitmap CHeadlessDisplay::LastFrame() const {
  std::lock_guard lock(m_mutex);
  return m_lastFrame;
}

Composition CHeadlessDisplay::LastComposition() const {
  std::lock_guard lock(m_mutex);
  return m_lastComposition;
}

unsigned CHeadlessDisplay::PresentCount() const {
  std::lock_guard lock(m_mutex);
  return m_nPresents;
}

HWND CHeadlessDisplay::ExclusiveWindow() const {
  std::lock_guard lock(m_mutex);
  return m_hExclusive;
}

CHeadlessDisplay& HeadlessDisplay() {
  static CHeadlessDisplay display;
  return display;
}
