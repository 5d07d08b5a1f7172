#include <gtest/gtest.h>

#include <vector>

#include "platform/Canvas.h"
#include "platform/Icon.h"

namespace {

void Put(std::vector<BYTE>& f, DWORD v, int n) {
  for (int i = 0; i < n; ++i) f.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// An icon file of one 4 x 2 image, 4 bits per pixel with two colours: the top row red,
// green, red, green; the bottom row blue; the mask clears the top row's last pixel.
std::vector<BYTE> Ico() {
  std::vector<BYTE> dib;
  Put(dib, 40, 4);
  Put(dib, 4, 4);
  Put(dib, 4, 4);  // twice the height: picture and mask
  Put(dib, 1, 2);
  Put(dib, 4, 2);
  for (int i = 0; i < 6; ++i) Put(dib, 0, 4);  // compression, sizes, resolutions
  dib[32] = 3;                                 // colours used
  Put(dib, 0xFF0000, 4);
  Put(dib, 0x00FF00, 4);
  Put(dib, 0x0000FF, 4);
  dib.insert(dib.end(), {0x22, 0x22, 0, 0});  // rows bottom first: blue, blue, blue, blue
  dib.insert(dib.end(), {0x01, 0x01, 0, 0});  // red, green, red, green
  dib.insert(dib.end(), {0x00, 0, 0, 0});     // mask, bottom row: all drawn
  dib.insert(dib.end(), {0x10, 0, 0, 0});     // top row: the fourth pixel transparent
  std::vector<BYTE> f;
  Put(f, 0, 2);
  Put(f, 1, 2);
  Put(f, 1, 2);
  f.insert(f.end(), {4, 2, 16, 0});
  Put(f, 1, 2);
  Put(f, 4, 2);
  Put(f, static_cast<DWORD>(dib.size()), 4);
  Put(f, 22, 4);
  f.insert(f.end(), dib.begin(), dib.end());
  return f;
}

TEST(IconTest, DecodesPicturesAndMasksAndDrawsOnlyTheOpaquePixels) {
  const std::vector<BYTE> file = Ico();
  const auto icon = CIcon::FromIco(file.data(), file.size());
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->GetImageCount(), 1);
  const CIcon::Image* pImage = icon->Find(4, 2);
  ASSERT_NE(pImage, nullptr);
  const DWORD top[4] = {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(pImage->picture.GetPixel(x, 0), top[x]) << x;
    EXPECT_EQ(pImage->picture.GetPixel(x, 1), 0x0000FFu) << x;
    EXPECT_EQ(pImage->IsOpaque(x, 0), x != 3) << x;
    EXPECT_TRUE(pImage->IsOpaque(x, 1)) << x;
  }
  EXPECT_EQ(icon->Find(2, 4), nullptr);

  CCanvas canvas(6, 4);
  canvas.FillRect({0, 0, 6, 4}, RGB(1, 2, 3));
  icon->Draw(canvas, 1, 1, 4, 2);
  EXPECT_EQ(canvas.GetPixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(2, 1), RGB(0, 255, 0));
  EXPECT_EQ(canvas.GetPixel(4, 1), RGB(1, 2, 3)) << "transparent";
  EXPECT_EQ(canvas.GetPixel(4, 2), RGB(0, 0, 255));
  EXPECT_EQ(canvas.GetPixel(0, 0), RGB(1, 2, 3));
}

TEST(IconTest, RejectsMalformedAndTruncatedFiles) {
  const std::vector<BYTE> good = Ico();
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(CIcon::FromIco(good.data(), n), nullptr) << "cut at " << n;
  struct Case {
    const char* what;
    std::size_t at;
    BYTE value;
  };
  const Case cases[] = {
      {"not an icon (a cursor)", 2, 2},
      {"no image", 4, 0},
      {"image beyond the file", 19, 0x01},
      {"odd double height", 22 + 8, 5},
      {"2 bits per pixel", 22 + 14, 2},
      {"more colours than 4 bits hold", 22 + 32, 17},
      {"header size beyond the image", 22 + 1, 0x10},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(CIcon::FromIco(bad.data(), bad.size()), nullptr) << c.what;
  }
  EXPECT_EQ(CIcon::FromIco(nullptr, 100), nullptr);
}

TEST(IconTest, ResourcesByNumberAndTheLowestIsTheProgramsIcon) {
  const std::vector<BYTE> file = Ico();
  const auto icon = CIcon::FromIco(file.data(), file.size());
  ASSERT_TRUE(icon);
  RegisterIconResource(60001, *icon);
  RegisterIconResource(60000, *icon);
  ASSERT_NE(LoadIcon(60001), nullptr);
  EXPECT_EQ(LoadIcon(60001)->GetImageCount(), 1);
  EXPECT_EQ(LoadIcon(60002), nullptr);
  const HICON hApp = GetApplicationIcon();
  ASSERT_NE(hApp, nullptr);
  EXPECT_NE(hApp, LoadIcon(60001)) << "the lowest number";
}

}  // namespace
