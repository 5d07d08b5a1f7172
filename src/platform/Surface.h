// CSurface: a display surface, a CPU pixel buffer in a PixelFormat (32-bit XRGB on the
// host, 16-bit 5-6-5 and 24-bit also accepted), standing in for the surfaces of the
// graphics layer. Surfaces are made by a CDisplayDevice and counted by reference
// (AddRef/Release; the last Release frees it). Kinds, by their caps:
//
//   DDSCAPS_OFFSCREENPLAIN                    a picture of the size asked for
//   DDSCAPS_PRIMARYSURFACE                    the desktop; with a clip window (windowed
//                                             display) drawing is clipped to that window
//   DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP ... the front of a full-screen flip chain with one
//                                             attached DDSCAPS_BACKBUFFER surface
//
// What is drawn onto a primary surface goes to the display backend at once (Present); a
// flip shows the back buffer. A primary surface and a back buffer keep what is drawn on
// them as a composition (platform/Composition.h) and make pixels of it only when their
// pixels are asked for (Lock, GetDC, GetPixel, as a blit's source), so presenting costs a
// copy of the pictures drawn, not of the desktop. Operations: Lock/Unlock for direct pixel writes, Blt
// (colour fill, or copy stretched by nearest neighbour), BltFast (unstretched copy), Flip,
// GetDC/ReleaseDC (a CDeviceContext while the surface is held), Restore after loss.
//
// Results are display codes (platform/DisplayErrors.h): DDERR_SURFACELOST after the
// display mode changed or another program took the display (until Restore),
// DDERR_SURFACEBUSY while locked or a device context is out, DDERR_INVALIDRECT for an
// empty rectangle or one outside its surface (a clipped primary clips instead),
// DDERR_INVALIDPARAMS for missing arguments, DDERR_INVALIDPIXELFORMAT between formats.
#pragma once

#include <atomic>
#include <vector>

#include "platform/Composition.h"
#include "platform/DeviceContext.h"
#include "platform/PixelFormat.h"
#include "platform/types.h"

class CWnd;
using HWND = CWnd*;
class CDisplayDevice;

// Which fields of a SurfaceDesc are given.
constexpr DWORD DDSD_CAPS = 0x01;
constexpr DWORD DDSD_WIDTH = 0x02;
constexpr DWORD DDSD_HEIGHT = 0x04;
constexpr DWORD DDSD_PITCH = 0x08;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x10;
constexpr DWORD DDSD_PIXELFORMAT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x40;

// Surface kinds and roles.
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x01;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x02;
constexpr DWORD DDSCAPS_FLIP = 0x04;
constexpr DWORD DDSCAPS_COMPLEX = 0x08;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x10;
constexpr DWORD DDSCAPS_3DDEVICE = 0x20;

// Blt, BltFast, Lock and Flip flags. Every operation completes at once, so the waiting
// flags are accepted and change nothing.
constexpr DWORD DDBLT_WAIT = 0x01;
constexpr DWORD DDBLT_COLORFILL = 0x02;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00;
constexpr DWORD DDBLTFAST_WAIT = 0x10;
constexpr DWORD DDLOCK_WAIT = 0x01;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x02;
constexpr DWORD DDFLIP_WAIT = 0x01;

constexpr DWORD MAX_SURFACE_SIDE = 16384;

struct SurfaceDesc {
  DWORD flags = 0;  // DDSD_*
  DWORD width = 0;
  DWORD height = 0;
  LONG pitch = 0;  // bytes from one row to the next
  DWORD backBufferCount = 0;
  void* pSurface = nullptr;  // the locked pixels (Lock only)
  DWORD caps = 0;            // DDSCAPS_*
  PixelFormat pixelFormat;
};

struct BltFx {
  DWORD fillColor = 0;  // DDBLT_COLORFILL: a pixel value of the surface's format
};

class CSurface {
 public:
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;

  ULONG AddRef();
  ULONG Release();

  HRESULT Lock(RECT* pRect, SurfaceDesc* pDesc, DWORD flags);
  HRESULT Unlock(RECT* pRect);
  HRESULT Blt(RECT* pDest, CSurface* pSource, RECT* pSourceRect, DWORD flags, BltFx* pFx);
  HRESULT BltFast(DWORD x, DWORD y, CSurface* pSource, RECT* pSourceRect, DWORD flags);
  HRESULT Flip(CSurface* pTarget, DWORD flags);
  HRESULT GetAttachedSurface(DWORD caps, CSurface** ppSurface);
  HRESULT GetSurfaceDesc(SurfaceDesc* pDesc);
  HRESULT GetPixelFormat(PixelFormat* pFormat);
  HRESULT Restore();
  HRESULT IsLost();
  HRESULT GetDC(HDC* phdc);
  HRESULT ReleaseDC(HDC hdc);
  // Clips drawing on this surface to the client area of hWnd (nullptr: no clipping).
  HRESULT SetClipWindow(HWND hWnd);

  // Read access for the backend and tests.
  DWORD Width() const { return m_nWidth; }
  DWORD Height() const { return m_nHeight; }
  LONG Pitch() const { return m_nPitch; }
  DWORD Caps() const { return m_dwCaps; }
  const PixelFormat& Format() const { return m_format; }
  const BYTE* Pixels() const {
    Materialize();
    return m_pixels.data();
  }
  DWORD GetPixel(DWORD x, DWORD y) const;  // a pixel value of the format; 0 outside

 private:
  friend class CDisplayDevice;
  CSurface(CDisplayDevice* pDevice, DWORD caps, DWORD width, DWORD height, const PixelFormat& format);
  ~CSurface();

  bool Lost() const;
  bool Busy() const { return m_bLocked || m_pDC; }
  bool IsPrimary() const { return (m_dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
  // Primary surfaces and back buffers keep their drawing as a composition.
  bool IsComposed() const { return (m_dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) != 0; }
  // Draws the kept operations into the pixels (made, black, on first need).
  void Materialize() const;
  // Keeps op, dropping the earlier ones it hides.
  void AddOp(ComposeOp op);
  // A copy of the pixels of pSource for a composed surface to keep.
  static ComposeOp CopyOp(const CSurface& source, const RECT& src, const RECT& dest, const RECT& clip);
  RECT Bounds() const { return {0, 0, static_cast<LONG>(m_nWidth), static_cast<LONG>(m_nHeight)}; }
  // The area drawing may reach: the whole surface, or the clip window's part of it.
  RECT ClipArea() const;
  BYTE* PixelAt(LONG x, LONG y) {
    return m_pixels.data() + y * m_nPitch + x * static_cast<LONG>(m_format.BytesPerPixel());
  }
  void PresentIfPrimary();

  CDisplayDevice* m_pDevice;  // holds a reference
  std::atomic<ULONG> m_nRefs{1};
  DWORD m_dwCaps;
  DWORD m_nWidth;
  DWORD m_nHeight;
  LONG m_nPitch;
  PixelFormat m_format;
  // Pixels and the operations drawn since they were last made; a composed surface's pixels
  // are made (and the operations folded in) only when asked for.
  mutable std::vector<BYTE> m_pixels;
  mutable std::vector<ComposeOp> m_ops;
  DWORD m_nGeneration;              // the backend's surface generation when made or restored
  CSurface* m_pAttached = nullptr;  // a flip chain's back buffer (one reference)
  HWND m_hClipWindow = nullptr;
  bool m_bClipped = false;
  bool m_bLocked = false;
  CDeviceContext* m_pDC = nullptr;
};
