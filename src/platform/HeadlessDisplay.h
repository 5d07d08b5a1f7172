// CHeadlessDisplay: the display backend without a screen. It has a desktop (1920 x 1080,
// 32-bit XRGB unless set), windows whose client areas lie where tests put them, else where
// the window model has them (platform/Wnd.h), else 576 x 392 at the desktop's corner, and
// keeps the last picture presented (its presentation slot) so tests (and a person, through
// a PNG) can see what the display showed. Tests also change the
// display mode, take the display away (all surfaces lost) or make it unavailable.
#pragma once

#include <map>
#include <mutex>

#include "platform/Bitmap.h"
#include "platform/DisplayBackend.h"

class CHeadlessDisplay final : public IDisplayBackend {
 public:
  CHeadlessDisplay();

  BOOL IsAvailable() override;
  SIZE GetDesktopSize() override;
  PixelFormat GetDesktopFormat() override;
  DWORD GetModeGeneration() override;
  DWORD GetSurfaceGeneration() override;
  RECT GetClientRectOnScreen(HWND hWnd) override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) override;
  // Composes the picture on the CPU, as the SDL host does on the GPU.
  void Present(const Composition& comp) override;

  // Test controls.
  void Reset();  // the defaults above, nothing presented
  void SetAvailable(BOOL bAvailable);
  // A display-mode change: devices made before it are in the wrong mode, surfaces are lost.
  void SetDesktop(LONG width, LONG height, const PixelFormat& format = PixelFormat::Xrgb8888());
  // Another program took the display: every surface is lost until restored.
  void LoseSurfaces();
  void SetClientRect(HWND hWnd, const RECT& rcScreen);

  // What was shown.
  CBitmap LastFrame() const;  // 0 x 0 before the first presentation
  Composition LastComposition() const;
  unsigned PresentCount() const;
  HWND ExclusiveWindow() const;  // the window holding full screen, or nullptr

  static constexpr RECT DEFAULT_CLIENT_RECT = {0, 0, 576, 392};

 private:
  mutable std::mutex m_mutex;
  BOOL m_bAvailable;
  SIZE m_desktop;
  PixelFormat m_format;
  DWORD m_nModeGeneration = 0;
  DWORD m_nSurfaceGeneration = 0;
  std::map<HWND, RECT> m_clientRects;
  HWND m_hExclusive = nullptr;
  CBitmap m_lastFrame{0, 0};
  Composition m_lastComposition;
  unsigned m_nPresents = 0;
};

// The process-wide headless backend (the default).
CHeadlessDisplay& HeadlessDisplay();
