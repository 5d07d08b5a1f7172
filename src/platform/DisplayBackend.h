// IDisplayBackend: what the display layer needs from the host: the desktop (size, pixel
// format, mode changes), where a window's client area lies on it, full-screen ownership,
// and the showing of what is drawn onto a primary surface. The headless backend
// (CHeadlessDisplay) is the default; the SDL host installs its own. Present is called on
// the thread that draws (the render thread for frames): a backend keeps the composition
// (platform/Composition.h: the pictures at their own sizes and where they go) in its
// presentation slot and never touches the host's window system from there.
//
// The desktop is the union of all displays, from (0, 0) to the farthest right and bottom
// edge; the screen is the display that full screen covers.
#pragma once

#include "platform/Composition.h"
#include "platform/PixelFormat.h"
#include "platform/types.h"

class CWnd;
using HWND = CWnd*;

class IDisplayBackend {
 public:
  virtual ~IDisplayBackend() = default;
  // FALSE when no display can be opened; creating a display device then fails.
  virtual BOOL IsAvailable() = 0;
  virtual SIZE GetDesktopSize() = 0;
  // The size of the screen full screen covers (SM_CXSCREEN, SM_CYSCREEN).
  virtual SIZE GetScreenSize() { return GetDesktopSize(); }
  virtual PixelFormat GetDesktopFormat() = 0;
  // Counts display-mode changes: a device made before one is in the wrong mode.
  virtual DWORD GetModeGeneration() = 0;
  // Counts the events that lose every surface (mode changes included).
  virtual DWORD GetSurfaceGeneration() = 0;
  // The client area of hWnd in desktop coordinates.
  virtual RECT GetClientRectOnScreen(HWND hWnd) = 0;
  // hWnd takes (exclusive full screen) or gives back (normal) the whole display.
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) = 0;
  // Shows comp.area of the primary surface, composed of comp.ops.
  virtual void Present(const Composition& comp) = 0;
};

// The backend in use; returns the previous one. nullptr restores the headless backend.
IDisplayBackend* SetDisplayBackend(IDisplayBackend* pBackend);
IDisplayBackend& GetDisplayBackend();
