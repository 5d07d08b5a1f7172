/*
 * Checks, pixel by pixel, that the toolbar strip and the application icon loaded from resources
 * match the text drawings that ReadArt reads, with kColours turning each letter into an RGB value.
 * The toolbar test also checks that the frame's toolbar uses the strip, giving consecutive image
 * indexes to its buttons with a nonzero ID. The icon test checks both sizes and which of their
 * pixels are transparent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Icon.h"
#include "shell/ShellFixture.h"
#include "support/TextArt.h"

namespace {

// The standard 16 colours by their letters; '.' in a toolbar picture is the button face.
const std::map<char, DWORD> kColours = {
    {'k', 0x000000}, {'r', 0x800000}, {'g', 0x008000}, {'y', 0x808000}, {'b', 0x000080}, {'m', 0x800080},
    {'c', 0x008080}, {'s', 0xC0C0C0}, {'d', 0x808080}, {'R', 0xFF0000}, {'G', 0x00FF00}, {'Y', 0xFFFF00},
    {'B', 0x0000FF}, {'M', 0xFF00FF}, {'C', 0x00FFFF}, {'w', 0xFFFFFF}, {'.', 0xC0C0C0}};

using PicturesTest = ShellTest;

// The toolbar's strip: eight 32 x 20 pictures side by side, 16 colours, each one drawn.
TEST_F(PicturesTest, ToolBarStripIsTheEightDrawnPictures) {
  // The loaded bitmap is held by a unique_ptr, so it is deleted when the test ends.
  const std::unique_ptr<CBitmap> strip(
      LoadImageA(MAKEINTRESOURCEA(IDR_TOOLBAR), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->Width(), 8 * 32);
  EXPECT_EQ(strip->Height(), 20);
  const auto art = ReadArt("toolbar.txt");
  ASSERT_EQ(art.size(), 8u);
  std::set<DWORD> used;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(art[i].size(), 20u);
    std::set<DWORD> colours;
    for (int y = 0; y < 20; ++y) {
      ASSERT_EQ(art[i][y].size(), 32u);
      for (int x = 0; x < 32; ++x) {
        const DWORD rgb = strip->GetPixel(32 * i + x, y);
        // kColours.at throws on a letter that has no entry, so an unknown character in the drawing
        // fails the test instead of matching anything.
        ASSERT_EQ(rgb, kColours.at(art[i][y][x])) << x << "," << y;
        colours.insert(rgb);
      }
    }
    EXPECT_GE(colours.size(), 3u) << "a picture, not a blank";
    used.insert(colours.begin(), colours.end());
  }
  // Every pixel already matched an entry of kColours, whose 17 letters give only 16 distinct
  // values because '.' and 's' share 0xC0C0C0.
  EXPECT_LE(used.size(), 16u);

  // The frame's toolbar carries the strip, one column per button in button order.
  ASSERT_TRUE(MakeFrame());
  const CToolBar& bar = Frame().m_wndToolBar;
  ASSERT_NE(bar.GetBitmap(), nullptr);
  EXPECT_EQ(bar.GetBitmap()->Width(), 256);
  int nImage = 0;
  for (int i = 0; i < bar.GetCount(); ++i) {
    // Buttons with ID 0 take no picture, so nImage counts only buttons with an ID: IDs A, 0, B
    // give images 0 and 1.
    if (bar.GetButton(i).nID) {
      EXPECT_EQ(bar.GetButton(i).iImage, nImage++);
    }
  }
  EXPECT_EQ(nImage, 8);
}

// Icon 128: a 32 x 32 and a 16 x 16 picture with their transparent pixels.
TEST_F(PicturesTest, IconHasBothSizesAsDrawn) {
  const HICON hIcon = LoadIcon(IDR_MAINFRAME);
  ASSERT_NE(hIcon, nullptr);
  EXPECT_EQ(GetApplicationIcon(), hIcon);
  const auto art = ReadArt("icon.txt");
  ASSERT_EQ(art.size(), 2u);
  ASSERT_EQ(hIcon->GetImageCount(), 2);
  for (const auto& picture : art) {
    // Each drawing is square, so its row count picks the image: a 16-row drawing is compared with
    // the 16 x 16 image.
    const int n = static_cast<int>(picture.size());
    SCOPED_TRACE(n);
    const CIcon::Image* pImage = hIcon->Find(n, n);
    ASSERT_NE(pImage, nullptr);
    int nTransparent = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const char c = picture[y][x];
        // '.' marks a transparent pixel; any other letter must be opaque and have that letter's
        // colour.
        ASSERT_EQ(pImage->IsOpaque(x, y), c != '.') << x << "," << y;
        if (c == '.')
          ++nTransparent;
        else
          ASSERT_EQ(pImage->picture.GetPixel(x, y), kColours.at(c)) << x << "," << y;
      }
    EXPECT_GT(nTransparent, 0);
  }
  EXPECT_EQ(hIcon->Find(48, 48), nullptr);
}

}  // namespace
