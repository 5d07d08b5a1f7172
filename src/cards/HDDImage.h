// CHDDImage: one image unit of the Quillon hard-disk card: a ".hdv" file held open for
// reading and writing. Nothing is read from or written to it in this system; the unit
// only keeps the file and its path, which the hard-disk dialog shows and changes. The open
// file's exclusive advisory lock keeps every other holder out until it is closed. Only a
// regular file is opened (without blocking), so a named pipe or a device is refused.
// Open, Close and GetPath take the unit's lock, so the dialog may change the image while
// the emulation thread runs.
#pragma once

#include "base/CSWrapper.h"
#include "platform/Object.h"
#include "platform/String.h"

class CHDDImage : public CObject {
  DECLARE_SERIAL(CHDDImage)

 public:
  CHDDImage() = default;
  ~CHDDImage() override;
  CHDDImage(const CHDDImage&) = delete;
  CHDDImage& operator=(const CHDDImage&) = delete;

  // 0 when the image is open read-write, 1 when it could not be (also a file whose mode
  // bits allow no write), 2 when another unit, card or program holds it (its exclusive
  // lock); the unit is closed on failure.
  int Open(const char* pszPath);
  void Close();
  // The open image's path, empty when none is open.
  CString GetPath();
  BOOL IsOpen();
  // "status.dat": the path; loading reopens it and ignores a failure.
  void Serialize(CArchive& ar) override;

 private:
  int m_fd = -1;      // descriptor of the open image, -1 when none
  CString m_strPath;  // its path, empty when none
  CCSWrapper m_lock;  // guards the two above
};
