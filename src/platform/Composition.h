// Composition: what a primary surface (or a flip chain's back buffer) shows, kept as the
// drawing operations that made it instead of as pixels: colour fills and copies (stretched
// or not) of other surfaces' pixels as they were when drawn. The display backend receives
// it with every presentation; the SDL host scales and places each copy on the GPU, the
// headless backend (and a surface whose pixels are asked for) composes the same pixels on
// the CPU with ComposeOnCpu. So no desktop-sized buffer is filled or copied per frame.
//
// Every operation is opaque and drawn in order; a copy stretches its source rectangle over
// its whole destination by nearest neighbour (source x = src.left + (x - dest.left) x
// srcW / destW) and writes only the part inside its clip rectangle.
#pragma once

#include <memory>
#include <vector>

#include "platform/PixelFormat.h"
#include "platform/types.h"

struct ComposeOp {
  enum Kind { FILL, COPY };
  Kind kind = FILL;
  RECT dest = {};   // the whole destination (a stretch spans it)
  RECT clip = {};   // the part of dest that is drawn; inside dest
  DWORD color = 0;  // FILL: a pixel value of the composition's format
  // COPY: the source's pixels at the time of drawing, rows of pitch bytes.
  std::shared_ptr<const std::vector<BYTE>> pixels;
  LONG pitch = 0;
  RECT src = {};  // the source rectangle
};

struct Composition {
  RECT area = {};      // the rectangle of the surface that is shown, in its coordinates
  PixelFormat format;  // of every pixel value and copied picture
  std::vector<ComposeOp> ops;
};

// Draws ops, clipped to bounds, into a buffer of format that holds the rectangle bounds of
// the composition's coordinates (row 0 is bounds.top).
void ComposeOnCpu(const std::vector<ComposeOp>& ops, const PixelFormat& format, BYTE* pixels, LONG pitch,
                  const RECT& bounds);
// The composition's area as 0x00RRGGBB pixels, area's width by its height, row by row.
std::vector<DWORD> ComposeRgb(const Composition& comp);

// The same picture: the same operations on the same rectangles with equal pixels (the host
// need not draw a presentation that repeats the last one).
bool SameComposition(const Composition& a, const Composition& b);

// Stores one pixel value of bytes bytes.
void StorePixelValue(BYTE* p, DWORD bytes, DWORD pixel);
// Nearest-neighbour copy of src (rows of srcPitch bytes) over dest, writing only area, into
// a buffer holding bounds. area lies inside dest and bounds.
void StretchCopy(BYTE* pixels, LONG pitch, const RECT& bounds, const BYTE* srcPixels, LONG srcPitch,
                 const RECT& src, const RECT& dest, const RECT& area, DWORD bytes);
