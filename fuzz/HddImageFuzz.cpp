// libFuzzer target: opening hard-disk (".hdv") image units: a path that names a regular
// file, a named pipe, a folder, a device, a symbolic link or nothing, and the unit's
// section of "status.dat" read from arbitrary bytes. Nothing may hang, and a unit holds a
// file only when that is a regular file. Built and run by scripts/fuzz.sh (clang).
//
// Input: byte 0 picks what the path names; the rest is the file's content and, in a
// second unit, the archive bytes its section is loaded from.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cards/HDDImage.h"
#include "platform/Archive.h"
#include "platform/File.h"

namespace {

std::string TempBase() {
  static std::string base = "/tmp/brimwick_hddfuzz_" + std::to_string(::getpid());
  return base;
}

// Makes the path name the kind of object sel asks for; TRUE when it is a regular file.
bool MakePath(const std::string& path, BYTE sel, const uint8_t* data, size_t size) {
  ::unlink(path.c_str());
  ::rmdir(path.c_str());
  const std::string target = TempBase() + "_target.hdv";
  ::unlink(target.c_str());
  switch (sel % 6) {
    case 0:
    case 1: {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return false;
      if (size) std::fwrite(data, 1, size, f);
      std::fclose(f);
      return true;
    }
    case 2:
      ::mkfifo(path.c_str(), 0600);
      return false;
    case 3:
      ::mkdir(path.c_str(), 0700);
      return false;
    case 4:  // a link to a pipe
      ::mkfifo(target.c_str(), 0600);
      ::symlink(target.c_str(), path.c_str());
      return false;
    default:  // nothing there
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = TempBase() + ".hdv";
  const bool bRegular = MakePath(path, data[0], data + 1, size - 1);
  {
    CHDDImage unit;
    if ((unit.Open(path.c_str()) == 0) != bRegular) __builtin_trap();
    if (unit.IsOpen() != (bRegular ? TRUE : FALSE)) __builtin_trap();
    // The unit's section stored and loaded again, once the unit has let go of the file
    // (one holder per image), reopens the same file.
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      unit.Serialize(ar);
      ar.Close();
    }
    unit.Close();
    CMemFile in(file.Data());
    CArchive ar(&in, CArchive::load);
    CHDDImage loaded;
    loaded.Serialize(ar);
    if (loaded.IsOpen() != (bRegular ? TRUE : FALSE)) __builtin_trap();
  }
  {
    // A section from arbitrary bytes: a bad string is an archive error, never a crash.
    CMemFile in(std::vector<BYTE>(data + 1, data + size));
    CArchive ar(&in, CArchive::load);
    CHDDImage loaded;
    try {
      loaded.Serialize(ar);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
  }
  ::unlink(path.c_str());
  ::rmdir(path.c_str());
  ::unlink((TempBase() + "_target.hdv").c_str());
  return 0;
}
