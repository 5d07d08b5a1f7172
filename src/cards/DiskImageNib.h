// CDiskImageNib: a nibble image (".nib"): track t is L nibbles at offset t x L, where
// L = file size / 35, at most 6656 (0 while no file is open). The track is copied as it
// is; the buffer past L holds 0xFF and is never read, since positions are taken modulo L.
// A track written past the file's end lengthens it; with L = 6656 that keeps L, but with a
// shorter L it would change L and so every track: such an image takes no write past track
// 34 (the change is reported lost, EFBIG).
#pragma once

#include "cards/DiskImage.h"

// The tracks whose length a nibble image's size is divided into.
constexpr int NIB_TRACKS = 35;

class CDiskImageNib : public CDiskImage {
 public:
  CDiskImageNib() { m_nTrackLength = 0; }
  ~CDiskImageNib() override;

  int GetImageType() const override { return IMAGE_NIB; }
  int Open(const char* pszPath) override;
  void Close() override;
  BOOL LoadTrack() override;
  BOOL SaveTrack() override;

 private:
  // Nibbles per track from the open file's size.
  int TrackLengthFromSize() const;
};
