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
  // lock); on failure the unit keeps the image it had.
  int Open(const char* pszPath);
  // The same, with the errno of a result 1 in nError.
  int Open(const char* pszPath, int& nError);
  // What Open would answer, changing nothing; the lock test is left out for a file this
  // unit or pOther holds (they let go of it for each other).
  int Check(const char* pszPath, int& nError, CHDDImage* pOther);
  // Closes the image; a loaded name that did not open is forgotten too.
  void Close();
  // The open image's path, empty when none is open: the name the file goes by now, so an
  // image renamed while open is followed (and saved) under its new name.
  CString GetPath();
  BOOL IsOpen();
  // TRUE when the open image is the file pszPath names (under any name).
  BOOL HoldsPath(const char* pszPath);
  // The image named in the last loaded state that did not open: Open's result (0 when it
  // opened, none was named, or the unit has been opened or closed since), its path and
  // the errno of a result 1.
  int GetLoadResult(CString& strPath, int& nError);
  // "status.dat": the path; loading reopens it. One that does not open leaves the unit
  // closed and is stored again, until the unit is opened or closed.
  void Serialize(CArchive& ar) override;

 private:
  int m_fd = -1;          // descriptor of the open image, -1 when none
  CString m_strPath;      // its path, empty when none
  CString m_strLoadPath;  // the loaded path that did not open, empty when none
  int m_nLoadResult = 0;
  int m_nLoadError = 0;
  CCSWrapper m_lock;  // guards the two above
};
