#include "cards/DiskFileIo.h"

#include <unistd.h>

#include "platform/Clock.h"

namespace {

class CSystemDiskFileIo final : public IDiskFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override { return ::fsync(fd); }
};

}  // namespace

IDiskFileIo& IDiskFileIo::System() {
  static CSystemDiskFileIo s_io;
  return s_io;
}

ssize_t IDiskFileIo::ReadAt(int fd, void* pBuf, std::size_t nCount, off_t nOffset) {
  return ::pread(fd, pBuf, nCount, nOffset);
}

IClock& IDiskFileIo::Clock() { return CSteadyClock::Instance(); }
