#include "platform/Icon.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/Canvas.h"

namespace {

DWORD Le16(const BYTE* p) { return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8; }
DWORD Le32(const BYTE* p) { return Le16(p) | Le16(p + 2) << 16; }
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Layout of an icon file: a 6-byte header (0, type 1, image count), 16-byte directory
// entries (width, height, colours, 0, planes, bits, image size, image offset), then the
// images: an information header whose height counts the picture and the mask, the colour
// table, the picture's rows and the mask's 1-bit rows, both bottom-up and padded to 4 bytes.
constexpr std::size_t kHeader = 6;
constexpr std::size_t kEntry = 16;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kFileHeader = 14;
constexpr std::int32_t kMaxSide = 256;

// One image of the directory; nullptr when it is malformed or truncated.
std::unique_ptr<CIcon::Image> DecodeImage(const BYTE* pDib, std::size_t nSize) {
  if (nSize < kInfoHeader) return nullptr;
  const DWORD infoSize = Le32(pDib);
  const auto width = static_cast<std::int32_t>(Le32(pDib + 4));
  const auto doubleHeight = static_cast<std::int32_t>(Le32(pDib + 8));
  const DWORD bits = Le16(pDib + 14);
  const DWORD coloursUsed = Le32(pDib + 32);
  if (infoSize < kInfoHeader || infoSize > nSize) return nullptr;
  if (width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight % 2 || doubleHeight / 2 > kMaxSide)
    return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  const std::int32_t height = doubleHeight / 2;
  const std::uint64_t colours = bits <= 8 ? (coloursUsed ? coloursUsed : 1u << bits) : 0;
  if (colours > (1u << (bits <= 8 ? bits : 0))) return nullptr;
  const std::uint64_t pixels = infoSize + 4 * colours;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t maskStride = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t mask = pixels + stride * static_cast<std::uint64_t>(height);
  if (mask + maskStride * static_cast<std::uint64_t>(height) > nSize) return nullptr;

  // The picture as a bitmap file of its own height, decoded as one.
  std::vector<BYTE> bmp(kFileHeader + static_cast<std::size_t>(mask));
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(&bmp[2], static_cast<DWORD>(bmp.size()));
  Put32(&bmp[10], static_cast<DWORD>(kFileHeader + pixels));
  std::copy(pDib, pDib + mask, bmp.begin() + kFileHeader);
  Put32(&bmp[kFileHeader + 8], static_cast<DWORD>(height));
  std::unique_ptr<CBitmap> picture = CBitmap::FromBmp(bmp.data(), bmp.size());
  if (!picture) return nullptr;

  auto image = std::make_unique<CIcon::Image>(CIcon::Image{std::move(*picture), {}});
  image->opaque.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t row = 0; row < height; ++row) {
    const BYTE* src = pDib + mask + maskStride * static_cast<std::uint64_t>(row);
    const std::int32_t y = height - 1 - row;
    for (std::int32_t x = 0; x < width; ++x)
      image->opaque[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] = (src[x / 8] & (0x80 >> (x % 8))) ? 0 : 1;
  }
  return image;
}

std::mutex g_mutex;
std::map<UINT, CIcon>& Icons() {
  static std::map<UINT, CIcon> icons;
  return icons;
}

}  // namespace

std::unique_ptr<CIcon> CIcon::FromIco(const BYTE* pData, std::size_t nSize) {
  if (!pData || nSize < kHeader) return nullptr;
  if (Le16(pData) != 0 || Le16(pData + 2) != 1) return nullptr;
  const DWORD count = Le16(pData + 4);
  if (count == 0 || kHeader + kEntry * count > nSize) return nullptr;
  auto icon = std::make_unique<CIcon>();
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* entry = pData + kHeader + kEntry * i;
    const DWORD size = Le32(entry + 8);
    const DWORD offset = Le32(entry + 12);
    if (offset > nSize || size > nSize - offset) return nullptr;
    std::unique_ptr<Image> image = DecodeImage(pData + offset, size);
    if (!image) return nullptr;
    icon->AddImage(std::move(*image));
  }
  return icon;
}

const CIcon::Image* CIcon::Find(int cx, int cy) const {
  for (const Image& image : m_images)
    if (image.picture.Width() == cx && image.picture.Height() == cy) return &image;
  return nullptr;
}

void CIcon::Draw(CCanvas& canvas, int x, int y, int cx, int cy) const {
  const Image* pImage = Find(cx, cy);
  if (!pImage) {
    for (const Image& image : m_images)
      if (!pImage || image.picture.Width() > pImage->picture.Width()) pImage = &image;
  }
  if (!pImage || cx <= 0 || cy <= 0) return;
  const int w = pImage->picture.Width(), h = pImage->picture.Height();
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      const int sx = i * w / cx, sy = j * h / cy;
      if (!pImage->IsOpaque(sx, sy)) continue;
      const DWORD rgb = pImage->picture.GetPixel(sx, sy);  // 0x00RRGGBB
      canvas.SetPixel(x + i, y + j, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
}

void RegisterIconResource(UINT nID, const CIcon& icon) {
  std::lock_guard lock(g_mutex);
  Icons().insert_or_assign(nID, icon);
}

// Entries are replaced in place and never removed, so a returned pointer stays valid.
HICON LoadIcon(UINT nID) {
  std::lock_guard lock(g_mutex);
  auto it = Icons().find(nID);
  return it == Icons().end() ? nullptr : &it->second;
}

HICON GetApplicationIcon() {
  std::lock_guard lock(g_mutex);
  return Icons().empty() ? nullptr : &Icons().begin()->second;
}
