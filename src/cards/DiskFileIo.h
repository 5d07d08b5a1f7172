// IDiskFileIo: the writes of a disk image object to its file. The image objects write and
// sync through it, so that a test or a fuzz target can make writes fail the way a full
// disk, a removed medium or a file-size limit makes them fail; System() is the host's own
// pwrite(2) and fsync(2). It also gives the clock by which the image's writer times the
// retries of failed writes and syncs, so that a test moves it instead of waiting.
#pragma once

#include <sys/types.h>

#include <cstddef>

class IClock;

class IDiskFileIo {
 public:
  virtual ~IDiskFileIo() = default;
  // As pwrite(2): the count written, or -1 with errno set.
  virtual ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) = 0;
  // As fsync(2): 0, or -1 with errno set.
  virtual int Sync(int fd) = 0;
  // The clock of the retries (the host's steady clock unless overridden).
  virtual IClock& Clock();

  // The host's file I/O (the default of every image object).
  static IDiskFileIo& System();
};
