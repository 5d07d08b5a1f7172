// libFuzzer target: disk image files of every kind through the drive (choice of kind,
// nibblization, reads in both modes, head steps, writes and their decoding on save) and
// hard-disk image units. Built and run by scripts/fuzz.sh (clang), not by the normal build.
//
// Input: byte 0 picks the extension, byte 1 the file size, byte 2 the reading mode; the
// rest is the file's content, repeated to fill the size, and also the nibbles written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "cards/DiskDrive.h"
#include "cards/HDDImage.h"

namespace {

const char* const kExtensions[] = {".dsk", ".do", ".po", ".nib", ".img", "", ".apl", ".hdv"};
const std::size_t kSizes[] = {0, 1, 511, 4096, 143360, 35 * 6384, 35 * 6656, 40 * 6656};

std::string TempBase() {
  static std::string base = "/tmp/brimwick_fuzz_" + std::to_string(::getpid());
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string path = TempBase() + kExtensions[data[0] & 7];
  const std::size_t fileSize = (data[1] & 8) ? size - 3 : kSizes[data[1] & 7];
  const bool bEnhanced = data[2] & 1;
  const uint8_t* body = data + 3;
  const std::size_t bodySize = size - 3;

  std::vector<BYTE> file(fileSize);
  for (std::size_t i = 0; i < fileSize && bodySize; ++i) file[i] = body[i % bodySize];
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }

  {
    CFuzzHost host;
    CDiskDrive drive;
    drive.OpenImage(path.c_str());
    drive.m_bEnhanced = bEnhanced ? 1 : 0;
    drive.SetMotor(TRUE);
    std::size_t k = 0;
    for (int h = 0; h < 80; ++h) {
      drive.Step(static_cast<BYTE>(1 << (h & 3)));
      drive.Step(0);
      for (int i = 0; i < 40; ++i) {
        host.m_nCycles += 7 + (bodySize ? body[k++ % bodySize] : 0);
        drive.Access(12, 0);
        BYTE nibble = bodySize ? body[k++ % bodySize] : 0x96;
        drive.Access(15, static_cast<BYTE>(nibble | ((h & 1) ? 0x80 : 0)));
        drive.Access(12, nibble);
        drive.Access(14, 0);
      }
      host.m_byCode[5] = (h & 2) ? 0x29 : 0x49;  // the other form of the $D5 wait
    }
    drive.Eject();
  }
  {
    CHDDImage unit;
    unit.Open(path.c_str());
    unit.Close();
  }
  ::unlink(path.c_str());
  return 0;
}
