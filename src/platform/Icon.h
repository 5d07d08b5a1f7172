// CIcon: an icon: one subject at several sizes, each a picture with a transparency mask,
// the stand-in for an icon handle. Icons come from the program's own resources, registered
// by number at start-up; the desktop shows the icon of the lowest number as the program's
// own (GetApplicationIcon), as it does for a program's file.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/types.h"

class CCanvas;

class CIcon {
 public:
  struct Image {
    CBitmap picture;
    std::vector<BYTE> opaque;  // one byte per pixel, rows top to bottom: 1 drawn, 0 transparent
    BOOL IsOpaque(int x, int y) const {
      return opaque[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width()) +
                    static_cast<std::size_t>(x)] != 0;
    }
  };

  void AddImage(Image image) { m_images.push_back(std::move(image)); }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  const Image& GetImage(int nIndex) const { return m_images[static_cast<std::size_t>(nIndex)]; }
  // The image of exactly cx x cy pixels, or nullptr.
  const Image* Find(int cx, int cy) const;
  // Draws the image of cx x cy (the largest one when there is none of that size, scaled)
  // with its top-left corner at (x, y); transparent pixels leave the canvas as it is.
  void Draw(CCanvas& canvas, int x, int y, int cx, int cy) const;

  // Decodes an icon file: a directory of images, each a device-independent bitmap of 1, 4,
  // 8, 24 or 32 bits per pixel of twice its height followed by its 1-bit mask. nullptr for
  // anything malformed or truncated, or without an image.
  static std::unique_ptr<CIcon> FromIco(const BYTE* pData, std::size_t nSize);

 private:
  std::vector<Image> m_images;
};

using HICON = const CIcon*;

// Adds (or replaces) an icon among the program's resources.
void RegisterIconResource(UINT nID, const CIcon& icon);
// The icon nID, or nullptr; it belongs to the resources (nothing to free) and stays valid.
HICON LoadIcon(UINT nID);
// The program's own icon: the registered icon of the lowest number, or nullptr.
HICON GetApplicationIcon();
