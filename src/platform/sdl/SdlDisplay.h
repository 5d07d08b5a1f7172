// CSdlDisplay: the display backend of the SDL host. The desktop is the union of SDL's
// displays (the host sets it at start and after every display event; a change counts as a
// display-mode change); the screen is the display the main window is on. Every composition
// shown on a primary surface (by the render thread, or by the user-interface thread while
// painting) goes into the presentation slot, which the host's loop composes on the GPU on
// the user-interface thread; unless it repeats the last picture, the presenting thread then
// calls the wake-up the host set (which pushes an event, so the host's wait ends). It
// never calls SDL itself.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/DisplayBackend.h"

class CSdlDisplay final : public IDisplayBackend {
 public:
  // The desktop (the union of the displays) and the screen; a desktop of another size than
  // before is a display-mode change: devices made before it are in the wrong mode. Returns
  // TRUE for such a change.
  BOOL SetDesktop(LONG cx, LONG cy);
  void SetScreen(LONG cx, LONG cy);
  // Called after each presentation, on the presenting thread.
  void SetWakeUp(std::function<void()> wake);

  BOOL IsAvailable() override { return TRUE; }
  SIZE GetDesktopSize() override;
  SIZE GetScreenSize() override;
  PixelFormat GetDesktopFormat() override { return PixelFormat::Xrgb8888(); }
  DWORD GetModeGeneration() override;
  DWORD GetSurfaceGeneration() override;
  RECT GetClientRectOnScreen(HWND hWnd) override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) override;
  void Present(const Composition& comp) override;

  // The latest composition: copied out (its pictures are shared, not copied) when it is
  // newer than nSeen; returns its number.
  unsigned TakeFrame(unsigned nSeen, Composition& comp);
  unsigned PresentCount() const;

 private:
  mutable std::mutex m_mutex;
  SIZE m_desktop = {1024, 768};
  SIZE m_screen = {1024, 768};
  DWORD m_nModeGeneration = 0;
  Composition m_comp;
  unsigned m_nFrames = 0;
  std::function<void()> m_wake;
};
