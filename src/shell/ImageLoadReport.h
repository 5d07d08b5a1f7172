// CImageLoadReport: the disk and hard-disk images named in the loaded "status.dat" that did
// not open (missing, in use, not an image). Their drives and units start empty and keep the
// names for the next save, so the images come back at a later start; the user is told once,
// in one message box, which images and why.
#pragma once

#include "platform/String.h"

class CSlots;

class CImageLoadReport {
 public:
  // The message naming every image of the slots' Disk II and Quillon cards that did not
  // open at the last load, with the reason; empty when all opened.
  static CString Text(CSlots& slots);
};
