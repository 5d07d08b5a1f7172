// IDiskFileIo: the reads and writes of a disk image object to its file. The image objects
// read their tracks, write and sync through it, so that a test or a fuzz target can make
// writes fail the way a full disk, a removed medium or a file-size limit makes them fail,
// or hold a reading thread at a given step; System() is the host's own pread(2), pwrite(2)
// and fsync(2). Reads come from the image's owner while its writer thread writes and syncs.
// It also gives the clock by which the image's writer times the retries of failed writes
// and syncs, so that a test moves it instead of waiting.
#pragma once

#include <sys/types.h>

#include <cstddef>

class IClock;

class IDiskFileIo {
 public:
  virtual ~IDiskFileIo() = default;
  // As pread(2): the count read (0 at the end of the file), or -1 with errno set. The
  // host's pread unless overridden.
  virtual ssize_t ReadAt(int fd, void* pBuf, std::size_t nCount, off_t nOffset);
  // As pwrite(2): the count written, or -1 with errno set.
  virtual ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) = 0;
  // As fsync(2): 0, or -1 with errno set.
  virtual int Sync(int fd) = 0;
  // The clock of the retries (the host's steady clock unless overridden).
  virtual IClock& Clock();

  // The host's file I/O (the default of every image object).
  static IDiskFileIo& System();
};
