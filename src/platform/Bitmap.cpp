#include "platform/Bitmap.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

CBitmap::CBitmap(int width, int height)
    : m_nWidth(width),
      m_nHeight(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

CBitmap::CBitmap(int width, int height, const DWORD* pRgb) : CBitmap(width, height) {
  for (std::size_t i = 0; i < m_pixels.size(); ++i) m_pixels[i] = pRgb[i] & 0xFFFFFF;
}

CBitmap CBitmap::Scaled(int width, int height) const {
  CBitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    int sy = static_cast<int>(static_cast<LONGLONG>(y) * m_nHeight / height);
    for (int x = 0; x < width; ++x)
      out.SetPixel(x, y, GetPixel(static_cast<int>(static_cast<LONGLONG>(x) * m_nWidth / width), sy));
  }
  return out;
}

namespace {

DWORD Le16(const BYTE* p) { return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8; }
DWORD Le32(const BYTE* p) { return Le16(p) | Le16(p + 2) << 16; }

// Layout of a bitmap file: a 14-byte file header ("BM", size, reserved, offset of the
// pixels), then an information header of at least 40 bytes (its size, width, height
// (negative: rows top-down), planes, bits per pixel, compression, ..., colours used), then
// the colour table of 4-byte entries for 8 bits per pixel or fewer. Rows are padded to 4 bytes.
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr DWORD kCompressionNone = 0;
constexpr std::uint64_t kMaxPixels = 16u << 20;

}  // namespace

std::unique_ptr<CBitmap> CBitmap::FromBmp(const BYTE* pData, std::size_t nSize) {
  if (!pData || nSize < kFileHeader + kInfoHeader) return nullptr;
  if (pData[0] != 'B' || pData[1] != 'M') return nullptr;
  const DWORD offBits = Le32(pData + 10);
  const BYTE* info = pData + kFileHeader;
  const DWORD infoSize = Le32(info);
  if (infoSize < kInfoHeader || infoSize > nSize - kFileHeader) return nullptr;
  const auto width = static_cast<std::int32_t>(Le32(info + 4));
  const auto rawHeight = static_cast<std::int32_t>(Le32(info + 8));
  const DWORD planes = Le16(info + 12);
  const DWORD bits = Le16(info + 14);
  const DWORD compression = Le32(info + 16);
  const DWORD coloursUsed = Le32(info + 32);
  if (planes != 1 || compression != kCompressionNone) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  if (rawHeight == INT32_MIN) return nullptr;
  const bool topDown = rawHeight < 0;
  const std::int32_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) return nullptr;

  std::vector<DWORD> palette;
  if (bits <= 8) {
    const DWORD maxColours = 1u << bits;
    const DWORD count = coloursUsed ? coloursUsed : maxColours;
    if (count > maxColours) return nullptr;
    const std::uint64_t tableEnd = kFileHeader + static_cast<std::uint64_t>(infoSize) + 4ull * count;
    if (tableEnd > nSize) return nullptr;
    const BYTE* table = info + infoSize;
    for (DWORD i = 0; i < count; ++i) palette.push_back(Le32(table + 4 * i) & 0xFFFFFF);
  }

  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  if (offBits > nSize || stride * static_cast<std::uint64_t>(height) > nSize - offBits) return nullptr;

  auto bmp = std::make_unique<CBitmap>(width, height);
  for (std::int32_t row = 0; row < height; ++row) {
    const BYTE* src = pData + offBits + stride * static_cast<std::uint64_t>(row);
    const int y = topDown ? row : height - 1 - row;
    for (std::int32_t x = 0; x < width; ++x) {
      DWORD rgb;
      if (bits == 32) {
        rgb = Le32(src + 4 * x) & 0xFFFFFF;
      } else if (bits == 24) {
        const BYTE* p = src + 3 * x;
        rgb = static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
      } else {
        const DWORD bitPos = static_cast<DWORD>(x) * bits;
        const DWORD index = (src[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        rgb = index < palette.size() ? palette[index] : 0;  // beyond the table: black
      }
      bmp->SetPixel(x, y, rgb);
    }
  }
  return bmp;
}

namespace {

std::mutex g_resourceMutex;

std::map<std::string, CBitmap>& Resources() {
  static std::map<std::string, CBitmap> resources;
  return resources;
}

// "#140" for resource number 140 (either form), else the name in upper case.
std::string NumberKey(unsigned long n) {
  std::string key = std::to_string(n);
  key.insert(key.begin(), '#');
  return key;
}

std::string ResourceKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return NumberKey(reinterpret_cast<std::uintptr_t>(name));
  std::string key(name);
  if (key.size() > 1 && key[0] == '#') {
    std::size_t i = 1;
    while (i < key.size() && std::isdigit(static_cast<unsigned char>(key[i]))) ++i;
    if (i == key.size() && key.size() <= 6) return NumberKey(std::stoul(key.substr(1)));
  }
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::unique_ptr<CBitmap> LoadBmpFile(LPCSTR path) {
  std::FILE* fp = std::fopen(path, "rb");
  if (!fp) return nullptr;
  std::vector<BYTE> data;
  BYTE buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) {
    data.insert(data.end(), buf, buf + got);
    if (data.size() > (kMaxPixels * 4 + (1u << 20))) break;  // larger than any picture we accept
  }
  std::fclose(fp);
  return CBitmap::FromBmp(data.data(), data.size());
}

}  // namespace

void RegisterBitmapResource(LPCSTR name, const CBitmap& bitmap) {
  if (!name) return;
  std::lock_guard lock(g_resourceMutex);
  Resources().insert_or_assign(ResourceKey(name), bitmap);
}

void UnregisterBitmapResource(LPCSTR name) {
  if (!name) return;
  std::lock_guard lock(g_resourceMutex);
  Resources().erase(ResourceKey(name));
}

HBITMAP LoadImageA(LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name || type != IMAGE_BITMAP || cx < 0 || cy < 0 || cx > CBitmap::MAX_SIDE || cy > CBitmap::MAX_SIDE)
    return nullptr;
  std::unique_ptr<CBitmap> bmp;
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) return nullptr;
    bmp = LoadBmpFile(name);
  } else {
    std::lock_guard lock(g_resourceMutex);
    auto it = Resources().find(ResourceKey(name));
    if (it != Resources().end()) bmp = std::make_unique<CBitmap>(it->second);
  }
  if (!bmp) return nullptr;
  const int width = cx ? cx : bmp->Width();
  const int height = cy ? cy : bmp->Height();
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) return nullptr;
  if (width != bmp->Width() || height != bmp->Height())
    bmp = std::make_unique<CBitmap>(bmp->Scaled(width, height));
  return bmp.release();
}

BOOL DeleteObject(HBITMAP hbm) {
  if (!hbm) return FALSE;
  delete hbm;
  return TRUE;
}
