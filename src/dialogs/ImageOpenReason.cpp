#include "dialogs/ImageOpenReason.h"

#include <cerrno>
#include <cstring>

#include "cards/DiskImage.h"

namespace {
constexpr int HDD_IN_USE = 2;  // CHDDImage::Open: another holder
}

CString CImageOpenReason::Text(int nResult, int nError, bool bHardDisk) {
  if (bHardDisk ? nResult == HDD_IN_USE : nResult == OPEN_IN_USE)
    return "The image is in use by another drive or program.";
  if (!bHardDisk && nResult == OPEN_IN_OTHER_DRIVE) return "The image is in the other drive already.";
  if (!bHardDisk && (nResult == OPEN_UNKNOWN_FORMAT || nResult == OPEN_BAD_TRACK))
    return "It is not a disk image.";
  if (nError == ENOENT || nError == ENOTDIR) return "The file is missing.";
  if (nError == EISDIR) return "It is a folder.";
  if (nError == ENODEV) return "It is a special file, not a regular one.";
  if (nError == 0) return "It is not a disk image.";
  CString s;
  s.Format("%s.", std::strerror(nError));
  return s;
}
