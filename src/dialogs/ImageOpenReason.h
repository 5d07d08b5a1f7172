// CImageOpenReason: why a disk or hard-disk image could not be opened, as the sentence
// the user reads under "Could not open the image." (the disk dialogs and the box at start).
#pragma once

#include "platform/String.h"

class CImageOpenReason {
 public:
  // The sentence for a drive's OpenResult (or a hard-disk unit's Open result, as
  // bHardDisk) and the errno of an image that could not be opened.
  static CString Text(int nResult, int nError, bool bHardDisk);
};
