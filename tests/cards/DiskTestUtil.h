// Helpers of the disk tests: temporary image files made by the tests themselves, the fake
// machine (support/FakeMachine.h), and an in-memory archive round trip.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "cards/DiskFileIo.h"
#include "cards/DiskImage.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "support/FakeMachine.h"

namespace disktest {

inline std::string TempPath(const std::string& name) {
  std::string dir = ::testing::TempDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir += "brimwick_disk_" + std::to_string(::getpid()) + "/";
  ::mkdir(dir.c_str(), 0700);
  return dir + name;
}

inline void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

inline std::vector<BYTE> ReadFile(const std::string& path) {
  std::vector<BYTE> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<BYTE>(c));
  std::fclose(f);
  return bytes;
}

inline std::vector<BYTE> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> bytes(n);
  for (BYTE& b : bytes) b = static_cast<BYTE>(rng());
  return bytes;
}

// A 35-track sector image of random bytes.
inline std::vector<BYTE> RandomSectorImage(unsigned seed = 1) { return RandomBytes(35 * 4096, seed); }

// A nibble of the first data field of the track under the head changed: the track's bytes
// in the file change with it once it is written.
inline void ChangeADataNibble(CDiskImage& image) {
  image.GetNibble(0);
  const BYTE* p = image.GetTrackBuffer();
  int pos = 0;
  while (!(p[pos] == 0xD5 && p[pos + 1] == 0xAA && p[pos + 2] == 0xAD)) ++pos;
  pos += 50;
  image.SetNibble(pos, p[pos] == 0x96 ? 0x97 : 0x96);
}

// LDA $C08C,X / BPL / EOR #$D5 / BNE: a loop waiting for $D5.
inline std::vector<BYTE> D5WaitLoop() { return {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0x49, 0xD5, 0xD0, 0xF6}; }
// LDA $C08C,X / BPL / CMP #$AA / BNE: a loop waiting for another nibble.
inline std::vector<BYTE> AAWaitLoop() { return {0xBD, 0x8C, 0xC0, 0x10, 0xFB, 0xC9, 0xAA, 0xD0, 0xF6}; }

// The host's file I/O with failures on demand: every write fails with m_nError while it is
// not 0, writes that would reach past m_nLimit fail with EFBIG (a file-size limit), and
// syncs fail with m_nSyncError while it is not 0, as many times as m_nSyncFailures says
// (counted down by each; -1: no bound). With m_bLoseOnFailure a failed sync also takes back
// the writes made since the last good one, as a failed sync can leave them out of the
// host's cache. Writes and syncs run on the image's writer thread: the fields they read and
// count are atomic, and the tests change them while the writer is idle. The writer's
// retries are timed by m_clock, which only the test moves.
// With m_bShowOnSync (set before the image opens) the medium shows a write only after a
// sync: the writes wait here until a successful sync puts them into the file, and a failed
// one drops them (a network or FUSE mount that keeps them until then). m_afterRead, set
// while no image reads, runs on the reading thread after each read of the file with its
// offset: the test holds the reader there, between the read and what follows it.
class CFaultyFileIo : public IDiskFileIo {
 public:
  ssize_t ReadAt(int fd, void* pBuf, std::size_t nCount, off_t nOffset) override {
    ++m_nReads;
    ssize_t r;
    {
      std::lock_guard<std::mutex> lock(m_mutex);  // a sync's writes show all at once
      r = ::pread(fd, pBuf, nCount, nOffset);
    }
    if (m_afterRead) m_afterRead(nOffset);
    return r;
  }
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    ++m_nWrites;
    const int nError = m_nError.load();
    const long long nLimit = m_nLimit.load();
    if (nError || (nLimit >= 0 && nOffset + static_cast<off_t>(nCount) > nLimit)) {
      errno = nError ? nError : EFBIG;
      return -1;
    }
    if (m_bShowOnSync) {
      const BYTE* p = static_cast<const BYTE*>(pBuf);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_late.push_back({fd, nOffset, std::vector<BYTE>(p, p + nCount)});
      return static_cast<ssize_t>(nCount);
    }
    if (m_bLoseOnFailure) {
      std::vector<BYTE> old(nCount);
      const ssize_t n = ::pread(fd, old.data(), nCount, nOffset);
      old.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_undo.push_back({fd, nOffset, std::move(old)});
    }
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override {
    ++m_nSyncs;
    const int nError = m_nSyncError.load();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nError && m_nSyncFailures != 0) {
      if (m_nSyncFailures > 0) --m_nSyncFailures;
      for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        if (it->fd == fd) (void)!::pwrite(fd, it->old.data(), it->old.size(), it->nOffset);
      m_undo.clear();
      TakeLate(fd, false);
      errno = nError;
      return -1;
    }
    m_undo.clear();
    TakeLate(fd, true);
    return ::fsync(fd);
  }

  IClock& Clock() override { return m_clock; }

  std::atomic<int> m_nError{0};
  std::atomic<long long> m_nLimit{-1};
  std::atomic<int> m_nSyncError{0};
  std::atomic<int> m_nSyncFailures{-1};
  std::atomic<bool> m_bLoseOnFailure{false};
  std::atomic<bool> m_bShowOnSync{false};
  std::function<void(off_t)> m_afterRead;
  std::atomic<int> m_nReads{0};
  std::atomic<int> m_nWrites{0};
  std::atomic<int> m_nSyncs{0};
  CFakeClock m_clock;

 private:
  struct Undo {
    int fd;
    off_t nOffset;
    std::vector<BYTE> old;
  };
  struct Late {
    int fd;
    off_t nOffset;
    std::vector<BYTE> bytes;
  };
  // The writes to fd that wait for a sync: into the file, or dropped (m_mutex held).
  void TakeLate(int fd, bool bWrite) {
    std::vector<Late> kept;
    for (Late& w : m_late) {
      if (w.fd != fd)
        kept.push_back(std::move(w));
      else if (bWrite)
        (void)!::pwrite(fd, w.bytes.data(), w.bytes.size(), w.nOffset);
    }
    m_late.swap(kept);
  }

  std::mutex m_mutex;  // guards m_undo and m_late
  std::vector<Undo> m_undo;
  std::vector<Late> m_late;  // with m_bShowOnSync: the writes not shown yet
};

// Runs fn where a file with no write permission cannot be opened for writing: as the
// unprivileged user "nobody" in a child process when the tests run as root.
inline bool WithoutWriteAccess(const std::function<bool()>& fn) {
  if (::geteuid() != 0) return fn();
  pid_t pid = ::fork();
  if (pid == 0) {
    bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && fn();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string ReadOnlyCopy(const std::string& name, const std::vector<BYTE>& bytes) {
  std::string path = TempPath(name);
  ::unlink(path.c_str());
  WriteFile(path, bytes);
  ::chmod(path.c_str(), 0444);
  ::chmod(path.substr(0, path.rfind('/')).c_str(), 0755);
  return path;
}

}  // namespace disktest
