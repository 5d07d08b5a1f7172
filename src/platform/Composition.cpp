#include "platform/Composition.h"

#include <algorithm>
#include <cstring>

namespace {

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

bool SameComposition(const Composition& a, const Composition& b) {
  auto same = [](const RECT& x, const RECT& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
  };
  if (!same(a.area, b.area) || !(a.format == b.format) || a.ops.size() != b.ops.size()) return false;
  for (std::size_t i = 0; i < a.ops.size(); ++i) {
    const ComposeOp& x = a.ops[i];
    const ComposeOp& y = b.ops[i];
    if (x.kind != y.kind || !same(x.dest, y.dest) || !same(x.clip, y.clip) || x.color != y.color ||
        !same(x.src, y.src) || x.pitch != y.pitch)
      return false;
    if (x.pixels == y.pixels) continue;
    if (!x.pixels || !y.pixels || *x.pixels != *y.pixels) return false;
  }
  return true;
}

void StorePixelValue(BYTE* p, DWORD bytes, DWORD pixel) {
  if (bytes == 4) {
    auto v = static_cast<std::uint32_t>(pixel);
    std::memcpy(p, &v, 4);
  } else if (bytes == 2) {
    auto v = static_cast<std::uint16_t>(pixel);
    std::memcpy(p, &v, 2);
  } else {
    for (DWORD i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(pixel >> (8 * i));
  }
}

void StretchCopy(BYTE* pixels, LONG pitch, const RECT& bounds, const BYTE* srcPixels, LONG srcPitch,
                 const RECT& src, const RECT& dest, const RECT& area, DWORD bytes) {
  const LONGLONG destW = LONGLONG{dest.right} - dest.left, destH = LONGLONG{dest.bottom} - dest.top;
  const LONGLONG srcW = LONGLONG{src.right} - src.left, srcH = LONGLONG{src.bottom} - src.top;
  const bool unstretched = destW == srcW;
  for (LONG y = area.top; y < area.bottom; ++y) {
    const LONGLONG sy = src.top + (LONGLONG{y} - dest.top) * srcH / destH;
    const BYTE* srcRow = srcPixels + sy * srcPitch;
    BYTE* out = pixels + LONGLONG{y - bounds.top} * pitch + LONGLONG{area.left - bounds.left} * bytes;
    if (unstretched) {
      const LONGLONG sx = src.left + (LONGLONG{area.left} - dest.left);
      std::memmove(out, srcRow + sx * bytes, static_cast<std::size_t>(area.right - area.left) * bytes);
      continue;
    }
    for (LONG x = area.left; x < area.right; ++x, out += bytes) {
      const LONGLONG sx = src.left + (LONGLONG{x} - dest.left) * srcW / destW;
      std::memcpy(out, srcRow + sx * bytes, bytes);
    }
  }
}

void ComposeOnCpu(const std::vector<ComposeOp>& ops, const PixelFormat& format, BYTE* pixels, LONG pitch,
                  const RECT& bounds) {
  const DWORD bytes = format.BytesPerPixel();
  for (const ComposeOp& op : ops) {
    const RECT area = Intersect(op.clip, bounds);
    if (IsEmpty(area)) continue;
    if (op.kind == ComposeOp::FILL) {
      for (LONG y = area.top; y < area.bottom; ++y) {
        BYTE* out = pixels + LONGLONG{y - bounds.top} * pitch + LONGLONG{area.left - bounds.left} * bytes;
        for (LONG x = area.left; x < area.right; ++x, out += bytes) StorePixelValue(out, bytes, op.color);
      }
    } else if (op.pixels) {
      StretchCopy(pixels, pitch, bounds, op.pixels->data(), op.pitch, op.src, op.dest, area, bytes);
    }
  }
}

std::vector<DWORD> ComposeRgb(const Composition& comp) {
  const RECT& a = comp.area;
  if (IsEmpty(a)) return {};
  const LONG cx = a.right - a.left, cy = a.bottom - a.top;
  const DWORD bytes = comp.format.BytesPerPixel();
  const LONG pitch = cx * static_cast<LONG>(bytes);
  std::vector<BYTE> native(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(cy), 0);
  ComposeOnCpu(comp.ops, comp.format, native.data(), pitch, a);
  std::vector<DWORD> rgb(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
  const bool xrgb = comp.format == PixelFormat::Xrgb8888();
  const bool fourcc = comp.format.IsFourCC();
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    DWORD v = 0;
    for (DWORD b = 0; b < bytes; ++b) v |= static_cast<DWORD>(native[i * bytes + b]) << (8 * b);
    rgb[i] = xrgb ? v : fourcc ? 0 : RgbFromPixel(v, comp.format);
  }
  return rgb;
}
