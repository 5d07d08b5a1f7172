#include <gtest/gtest.h>

#include <cstdint>

#include "platform/DisplayDevice.h"
#include "platform/DisplayErrors.h"
#include "platform/HeadlessDisplay.h"
#include "platform/Surface.h"

namespace {

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessDisplay().Reset();
    ASSERT_EQ(CDisplayDevice::Create(&device), DD_OK);
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    surface = Make(8, 4, PixelFormat::Xrgb8888());
  }
  void TearDown() override {
    surface->Release();
    device->Release();
    HeadlessDisplay().Reset();
  }
  CSurface* Make(DWORD w, DWORD h, const PixelFormat& pf) {
    SurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = DDSCAPS_OFFSCREENPLAIN;
    d.width = w;
    d.height = h;
    d.pixelFormat = pf;
    CSurface* s = nullptr;
    EXPECT_EQ(device->CreateSurface(&d, &s), DD_OK);
    return s;
  }
  void Fill(CSurface* s, DWORD pixel, RECT* rc = nullptr) {
    BltFx fx;
    fx.fillColor = pixel;
    ASSERT_EQ(s->Blt(rc, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  }
  CDisplayDevice* device = nullptr;
  CSurface* surface = nullptr;
};

TEST_F(SurfaceTest, LockGivesTheRectanglesPixelsAndHoldsTheSurface) {
  SurfaceDesc desc;
  RECT rc = {2, 1, 4, 3};
  ASSERT_EQ(surface->Lock(&rc, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK), DD_OK);
  EXPECT_EQ(desc.width, 8u);
  EXPECT_EQ(desc.pitch, 32);
  *static_cast<std::uint32_t*>(desc.pSurface) = 0xABCDEF;
  SurfaceDesc again;
  EXPECT_EQ(surface->Lock(nullptr, &again, 0), DDERR_SURFACEBUSY);
  HDC hdc;
  EXPECT_EQ(surface->GetDC(&hdc), DDERR_SURFACEBUSY);
  BltFx fx;
  EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  EXPECT_EQ(surface->GetPixel(2, 1), 0xABCDEFu);

  const RECT bad[] = {{0, 0, 9, 1}, {-1, 0, 1, 1}, {3, 3, 3, 4}, {0, 2, 1, 1}};
  for (RECT r : bad) EXPECT_EQ(surface->Lock(&r, &desc, 0), DDERR_INVALIDRECT) << r.left << "," << r.top;
  EXPECT_EQ(surface->Lock(nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, DeviceContextIsHandedOutOnceAndGivenBack) {
  HDC hdc = nullptr;
  ASSERT_EQ(surface->GetDC(&hdc), DD_OK);
  HDC second;
  EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
  hdc->FillRect({0, 0, 100, 100}, RGB(0, 0, 255));  // clipped to the surface
  EXPECT_EQ(surface->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
  ASSERT_EQ(surface->ReleaseDC(hdc), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(hdc), DDERR_NODC);
  EXPECT_EQ(surface->GetPixel(7, 3), 0x0000FFu);
}

TEST_F(SurfaceTest, BltFastWithinOneSurfaceCopiesOverlappingRows) {
  for (LONG y = 0; y < 4; ++y) {
    RECT row = {0, y, 8, y + 1};
    Fill(surface, 0x10 * static_cast<DWORD>(y + 1), &row);
  }
  RECT top = {0, 0, 8, 3};
  ASSERT_EQ(surface->BltFast(0, 1, surface, &top, DDBLTFAST_WAIT), DD_OK);  // scroll down one row
  const DWORD expect[] = {0x10, 0x10, 0x20, 0x30};
  for (DWORD y = 0; y < 4; ++y) EXPECT_EQ(surface->GetPixel(5, y), expect[y]) << y;
}

TEST_F(SurfaceTest, BlitsNeedOneFormat) {
  CSurface* s16 = Make(8, 4, PixelFormat::Rgb565());
  EXPECT_EQ(surface->Blt(nullptr, s16, nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
  EXPECT_EQ(surface->BltFast(0, 0, s16, nullptr, 0), DDERR_INVALIDPIXELFORMAT);
  Fill(s16, 0xF800);
  EXPECT_EQ(s16->GetPixel(7, 3), 0xF800u);
  EXPECT_EQ(s16->Pitch(), 16);
  s16->Release();
}

}  // namespace

namespace {

// A primary surface keeps its drawing as a composition: its pixels, made when asked for,
// are what the same operations make on an ordinary surface, and a presentation hands the
// copied pictures over at their own sizes with where they go.
TEST(ComposedSurfaceTest, PrimaryDrawsAsAnOrdinarySurfaceAndPresentsPicturesAtTheirOwnSize) {
  HeadlessDisplay().Reset();
  HeadlessDisplay().SetDesktop(64, 48);
  CDisplayDevice* device = nullptr;
  ASSERT_EQ(CDisplayDevice::Create(&device), DD_OK);
  ASSERT_EQ(device->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  SurfaceDesc d;
  d.flags = DDSD_CAPS;
  d.caps = DDSCAPS_PRIMARYSURFACE;
  CSurface* primary = nullptr;
  ASSERT_EQ(device->CreateSurface(&d, &primary), DD_OK);
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.caps = DDSCAPS_OFFSCREENPLAIN;
  d.width = 64;
  d.height = 48;
  CSurface* plain = nullptr;
  ASSERT_EQ(device->CreateSurface(&d, &plain), DD_OK);
  d.width = 7;
  d.height = 5;
  CSurface* picture = nullptr;
  ASSERT_EQ(device->CreateSurface(&d, &picture), DD_OK);
  SurfaceDesc locked;
  ASSERT_EQ(picture->Lock(nullptr, &locked, 0), DD_OK);
  for (DWORD y = 0; y < 5; ++y)
    for (DWORD x = 0; x < 7; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pSurface) + y * locked.pitch)[x] = y * 16 + x + 1;
  picture->Unlock(nullptr);

  for (CSurface* s : {primary, plain}) {
    BltFx fx;
    fx.fillColor = 0x112233;
    RECT band = {0, 10, 64, 20};
    ASSERT_EQ(s->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    RECT stretched = {3, 4, 40, 30};
    RECT part = {1, 1, 6, 5};
    ASSERT_EQ(s->Blt(&stretched, picture, &part, 0, nullptr), DD_OK);
    ASSERT_EQ(s->BltFast(50, 40, picture, nullptr, 0), DD_OK);
  }
  int differ = 0;
  for (DWORD y = 0; y < 48; ++y)
    for (DWORD x = 0; x < 64; ++x) differ += primary->GetPixel(x, y) != plain->GetPixel(x, y);
  EXPECT_EQ(differ, 0);

  const Composition comp = HeadlessDisplay().LastComposition();
  for (const ComposeOp& op : comp.ops) {
    if (op.kind != ComposeOp::COPY) continue;
    EXPECT_LE(op.pixels->size(), 5u * 7u * 4u);
  }
  const CBitmap shown = HeadlessDisplay().LastFrame();
  ASSERT_EQ(shown.Width(), 64);
  differ = 0;
  for (DWORD y = 0; y < 48; ++y)
    for (DWORD x = 0; x < 64; ++x)
      differ += shown.GetPixel(static_cast<int>(x), static_cast<int>(y)) != plain->GetPixel(x, y);
  EXPECT_EQ(differ, 0);

  // A repeated presentation of the same picture is the same composition; a changed pixel is not.
  RECT all = {0, 0, 64, 48};
  primary->Blt(&all, picture, nullptr, 0, nullptr);
  const Composition first = HeadlessDisplay().LastComposition();
  primary->Blt(&all, picture, nullptr, 0, nullptr);
  EXPECT_TRUE(SameComposition(first, HeadlessDisplay().LastComposition()));
  BltFx fx;
  fx.fillColor = 0xFFFFFF;
  RECT dot = {2, 2, 3, 3};
  picture->Blt(&dot, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  primary->Blt(&all, picture, nullptr, 0, nullptr);
  EXPECT_FALSE(SameComposition(first, HeadlessDisplay().LastComposition()));

  picture->Release();
  plain->Release();
  primary->Release();
  device->Release();
  HeadlessDisplay().Reset();
}

}  // namespace
