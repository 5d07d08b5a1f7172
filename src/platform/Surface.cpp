#include "platform/Surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/DisplayDevice.h"
#include "platform/DisplayErrors.h"

namespace {

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Inside(const RECT& r, const RECT& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace

CSurface::CSurface(CDisplayDevice* pDevice, DWORD caps, DWORD width, DWORD height, const PixelFormat& format)
    : m_pDevice(pDevice),
      m_dwCaps(caps),
      m_nWidth(width),
      m_nHeight(height),
      m_nPitch(static_cast<LONG>((width * format.BytesPerPixel() + 3) & ~3u)),
      m_format(format),
      m_pixels(IsComposed() ? 0 : static_cast<std::size_t>(m_nPitch) * height, 0),
      m_nGeneration(pDevice->Backend().GetSurfaceGeneration()) {
  m_pDevice->AddRef();
}

CSurface::~CSurface() {
  delete m_pDC;
  if (m_pAttached) m_pAttached->Release();
  if (IsPrimary()) m_pDevice->m_bHasPrimary = false;
  m_pDevice->Release();
}

ULONG CSurface::AddRef() { return ++m_nRefs; }

ULONG CSurface::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

bool CSurface::Lost() const { return m_nGeneration != m_pDevice->Backend().GetSurfaceGeneration(); }

RECT CSurface::ClipArea() const {
  if (!m_bClipped) return Bounds();
  return Intersect(m_pDevice->Backend().GetClientRectOnScreen(m_hClipWindow), Bounds());
}

DWORD CSurface::GetPixel(DWORD x, DWORD y) const {
  if (x >= m_nWidth || y >= m_nHeight) return 0;
  Materialize();
  const BYTE* p = m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nPitch) +
                  static_cast<std::size_t>(x) * m_format.BytesPerPixel();
  DWORD v = 0;
  for (DWORD i = 0; i < m_format.BytesPerPixel(); ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}

void CSurface::PresentIfPrimary() {
  if (!IsPrimary()) return;
  Composition comp;
  comp.area = ClipArea();
  if (IsEmpty(comp.area)) return;
  comp.format = m_format;
  // What lies under the kept operations, unless one of them covers the whole area.
  const bool covered = std::any_of(m_ops.begin(), m_ops.end(),
                                   [&](const ComposeOp& op) { return Inside(comp.area, op.clip); });
  if (!covered) {
    if (m_pixels.empty()) {
      ComposeOp black;
      black.dest = black.clip = comp.area;
      comp.ops.push_back(black);
    } else {
      comp.ops.push_back(CopyOp(*this, comp.area, comp.area, comp.area));
    }
  }
  for (const ComposeOp& op : m_ops)
    if (!IsEmpty(Intersect(op.clip, comp.area))) comp.ops.push_back(op);
  m_pDevice->Backend().Present(comp);
}

void CSurface::Materialize() const {
  if (!IsComposed()) return;
  if (m_pixels.empty()) m_pixels.assign(static_cast<std::size_t>(m_nPitch) * m_nHeight, 0);
  if (m_ops.empty()) return;
  ComposeOnCpu(m_ops, m_format, m_pixels.data(), m_nPitch, Bounds());
  m_ops.clear();
}

ComposeOp CSurface::CopyOp(const CSurface& source, const RECT& src, const RECT& dest, const RECT& clip) {
  source.Materialize();
  ComposeOp op;
  op.kind = ComposeOp::COPY;
  op.dest = dest;
  op.clip = clip;
  // Only the rows of the source rectangle are kept.
  const std::size_t rowBytes = static_cast<std::size_t>(source.m_nPitch);
  op.pixels = std::make_shared<const std::vector<BYTE>>(
      source.m_pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(src.top)),
      source.m_pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(src.bottom)));
  op.pitch = source.m_nPitch;
  op.src = {src.left, 0, src.right, src.bottom - src.top};
  return op;
}

void CSurface::AddOp(ComposeOp op) {
  // Every operation is opaque: those wholly under the new one can go.
  std::erase_if(m_ops, [&](const ComposeOp& old) { return Inside(old.clip, op.clip); });
  if (Inside(Bounds(), op.clip)) m_pixels.clear();  // nothing of them shows any more
  m_ops.push_back(std::move(op));
  // A surface drawn on piecemeal keeps its list short.
  if (m_ops.size() > 32) Materialize();
}

HRESULT CSurface::Lock(RECT* pRect, SurfaceDesc* pDesc, DWORD) {
  if (!pDesc) return DDERR_INVALIDPARAMS;
  if (Lost()) return DDERR_SURFACELOST;
  if (Busy()) return DDERR_SURFACEBUSY;
  RECT rc = pRect ? *pRect : Bounds();
  if (IsEmpty(rc) || !Inside(rc, Bounds())) return DDERR_INVALIDRECT;
  Materialize();
  GetSurfaceDesc(pDesc);
  pDesc->flags |= DDSD_LPSURFACE;
  pDesc->pSurface = PixelAt(rc.left, rc.top);
  m_bLocked = true;
  return DD_OK;
}

HRESULT CSurface::Unlock(RECT*) {
  if (!m_bLocked) return DDERR_NOTLOCKED;
  m_bLocked = false;
  return DD_OK;
}

HRESULT CSurface::Blt(RECT* pDest, CSurface* pSource, RECT* pSourceRect, DWORD flags, BltFx* pFx) {
  if (Lost()) return DDERR_SURFACELOST;
  if (Busy()) return DDERR_SURFACEBUSY;
  const RECT dest = pDest ? *pDest : Bounds();
  if (IsEmpty(dest)) return DDERR_INVALIDRECT;
  if (!m_bClipped && !Inside(dest, Bounds())) return DDERR_INVALIDRECT;
  const RECT area = Intersect(dest, ClipArea());  // the part of dest that is drawn
  const DWORD bytes = m_format.BytesPerPixel();

  if (flags & DDBLT_COLORFILL) {
    if (!pFx) return DDERR_INVALIDPARAMS;
    if (IsComposed()) {
      if (!IsEmpty(area)) {
        ComposeOp op;
        op.dest = op.clip = area;
        op.color = pFx->fillColor;
        AddOp(std::move(op));
      }
      PresentIfPrimary();
      return DD_OK;
    }
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x) StorePixelValue(PixelAt(x, y), bytes, pFx->fillColor);
    PresentIfPrimary();
    return DD_OK;
  }

  if (!pSource) return DDERR_INVALIDPARAMS;
  if (pSource->Lost()) return DDERR_SURFACELOST;
  if (pSource != this && pSource->Busy()) return DDERR_SURFACEBUSY;
  if (!(pSource->m_format == m_format)) return DDERR_INVALIDPIXELFORMAT;
  const RECT src = pSourceRect ? *pSourceRect : pSource->Bounds();
  if (IsEmpty(src) || !Inside(src, pSource->Bounds())) return DDERR_INVALIDRECT;

  // Nearest neighbour over the whole destination rectangle; only its visible part is
  // written. A copy within one surface reads from a snapshot.
  if (IsComposed()) {
    if (!IsEmpty(area)) AddOp(CopyOp(*pSource, src, dest, area));
    PresentIfPrimary();
    return DD_OK;
  }
  pSource->Materialize();
  std::vector<BYTE> snapshot;
  const BYTE* srcPixels = pSource->m_pixels.data();
  if (pSource == this) {
    snapshot = m_pixels;
    srcPixels = snapshot.data();
  }
  if (!IsEmpty(area))
    StretchCopy(m_pixels.data(), m_nPitch, Bounds(), srcPixels, pSource->m_nPitch, src, dest, area, bytes);
  PresentIfPrimary();
  return DD_OK;
}

HRESULT CSurface::BltFast(DWORD x, DWORD y, CSurface* pSource, RECT* pSourceRect, DWORD) {
  if (m_bClipped) return DDERR_BLTFASTCANTCLIP;
  if (!pSource) return DDERR_INVALIDPARAMS;
  if (Lost() || pSource->Lost()) return DDERR_SURFACELOST;
  if (Busy() || (pSource != this && pSource->Busy())) return DDERR_SURFACEBUSY;
  if (!(pSource->m_format == m_format)) return DDERR_INVALIDPIXELFORMAT;
  const RECT src = pSourceRect ? *pSourceRect : pSource->Bounds();
  if (IsEmpty(src) || !Inside(src, pSource->Bounds())) return DDERR_INVALIDRECT;
  if (x > m_nWidth || y > m_nHeight) return DDERR_INVALIDRECT;
  const LONG w = src.right - src.left, h = src.bottom - src.top;
  const RECT dest = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + w,
                     static_cast<LONG>(y) + h};
  if (!Inside(dest, Bounds())) return DDERR_INVALIDRECT;
  if (IsComposed()) {
    AddOp(CopyOp(*pSource, src, dest, dest));
    PresentIfPrimary();
    return DD_OK;
  }
  pSource->Materialize();
  const std::size_t rowBytes = static_cast<std::size_t>(w) * m_format.BytesPerPixel();
  if (pSource == this && src.top < dest.top) {
    for (LONG row = h - 1; row >= 0; --row)
      std::memmove(PixelAt(dest.left, dest.top + row), PixelAt(src.left, src.top + row), rowBytes);
  } else {
    for (LONG row = 0; row < h; ++row)
      std::memmove(PixelAt(dest.left, dest.top + row), pSource->PixelAt(src.left, src.top + row), rowBytes);
  }
  PresentIfPrimary();
  return DD_OK;
}

HRESULT CSurface::Flip(CSurface*, DWORD) {
  if (!(m_dwCaps & DDSCAPS_FLIP) || !IsPrimary() || !m_pAttached) return DDERR_NOTFLIPPABLE;
  if (Lost() || m_pAttached->Lost()) return DDERR_SURFACELOST;
  if (Busy() || m_pAttached->Busy()) return DDERR_SURFACEBUSY;
  std::swap(m_pixels, m_pAttached->m_pixels);
  std::swap(m_ops, m_pAttached->m_ops);
  PresentIfPrimary();
  return DD_OK;
}

HRESULT CSurface::GetAttachedSurface(DWORD caps, CSurface** ppSurface) {
  if (!ppSurface) return DDERR_INVALIDPARAMS;
  *ppSurface = nullptr;
  if (!m_pAttached || (m_pAttached->m_dwCaps & caps) != caps) return DDERR_NOTFOUND;
  m_pAttached->AddRef();
  *ppSurface = m_pAttached;
  return DD_OK;
}

HRESULT CSurface::GetSurfaceDesc(SurfaceDesc* pDesc) {
  if (!pDesc) return DDERR_INVALIDPARAMS;
  *pDesc = SurfaceDesc{};
  pDesc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  pDesc->width = m_nWidth;
  pDesc->height = m_nHeight;
  pDesc->pitch = m_nPitch;
  pDesc->caps = m_dwCaps;
  pDesc->pixelFormat = m_format;
  if (m_pAttached) {
    pDesc->flags |= DDSD_BACKBUFFERCOUNT;
    pDesc->backBufferCount = 1;
  }
  return DD_OK;
}

HRESULT CSurface::GetPixelFormat(PixelFormat* pFormat) {
  if (!pFormat) return DDERR_INVALIDPARAMS;
  *pFormat = m_format;
  return DD_OK;
}

HRESULT CSurface::Restore() {
  if (m_pDevice->WrongMode()) return DDERR_WRONGMODE;
  m_nGeneration = m_pDevice->Backend().GetSurfaceGeneration();
  if (m_pAttached) m_pAttached->m_nGeneration = m_nGeneration;
  return DD_OK;
}

HRESULT CSurface::IsLost() { return Lost() ? DDERR_SURFACELOST : DD_OK; }

HRESULT CSurface::GetDC(HDC* phdc) {
  if (!phdc) return DDERR_INVALIDPARAMS;
  *phdc = nullptr;
  if (Lost()) return DDERR_SURFACELOST;
  if (m_format.IsFourCC()) return DDERR_CANTCREATEDC;
  if (m_pDC) return DDERR_DCALREADYCREATED;
  if (m_bLocked) return DDERR_SURFACEBUSY;
  Materialize();
  m_pDC = new CDeviceContext(m_pixels.data(), static_cast<int>(m_nWidth), static_cast<int>(m_nHeight),
                             m_nPitch, m_format);
  *phdc = m_pDC;
  return DD_OK;
}

HRESULT CSurface::ReleaseDC(HDC hdc) {
  if (!m_pDC) return DDERR_NODC;
  if (hdc != m_pDC) return DDERR_INVALIDPARAMS;
  delete std::exchange(m_pDC, nullptr);
  PresentIfPrimary();
  return DD_OK;
}

HRESULT CSurface::SetClipWindow(HWND hWnd) {
  m_hClipWindow = hWnd;
  m_bClipped = hWnd != nullptr;
  return DD_OK;
}
