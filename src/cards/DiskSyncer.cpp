#include "cards/DiskSyncer.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "cards/DiskFileIo.h"

CDiskSyncer::~CDiskSyncer() { Stop(); }

int CDiskSyncer::SyncOnce(int fd, IDiskFileIo& io) {
  int r;
  do {
    r = io.Sync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : (errno ? errno : EIO);
}

int CDiskSyncer::SyncCovering(int fd, IDiskFileIo& io, unsigned long long nRequested,
                              unsigned long long& nCovered) {
  const unsigned long long nBefore = std::max(nRequested, m_written.load());
  const int nError = SyncOnce(fd, io);
  nCovered = nError ? std::max(nBefore, m_written.load()) : nBefore;
  return nError;
}

void CDiskSyncer::Request(int fd, IDiskFileIo& io, unsigned long long nGeneration) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nGeneration <= m_nRequested) return;
    m_fd = fd;
    m_pIo = &io;
    m_nRequested = nGeneration;
    if (m_thread.joinable()) {
      m_wake.notify_one();
      return;
    }
  }
  try {
    m_thread = std::thread(&CDiskSyncer::Run, this);
    return;
  } catch (const std::system_error&) {
  }
  // No thread to be had: the sync runs here, as it would there.
  unsigned long long nCovered;
  const int nError = SyncCovering(fd, io, nGeneration, nCovered);
  if (nError) m_pfnFail(m_pContext, nError);
  std::lock_guard<std::mutex> lock(m_mutex);
  Ended(nCovered, nError);
}

void CDiskSyncer::Ended(unsigned long long nGeneration, int nError) {
  if (nError) m_failed.emplace_back(m_nAttempted + 1, nGeneration);
  m_nAttempted = nGeneration;
  m_done.notify_all();
}

void CDiskSyncer::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bStop || m_nRequested > m_nAttempted; });
    if (m_nRequested <= m_nAttempted) return;  // stopped, nothing left to sync
    const unsigned long long nGeneration = m_nRequested;
    const int fd = m_fd;
    IDiskFileIo& io = *m_pIo;
    lock.unlock();
    unsigned long long nCovered;
    const int nError = SyncCovering(fd, io, nGeneration, nCovered);
    if (nError) m_pfnFail(m_pContext, nError);
    lock.lock();
    Ended(nCovered, nError);
  }
}

void CDiskSyncer::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return m_nAttempted >= m_nRequested; });
}

void CDiskSyncer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bStop = false;
  m_fd = -1;
  m_pIo = nullptr;
  m_nRequested = m_nAttempted = 0;
  m_failed.clear();
}

unsigned long long CDiskSyncer::Collect(
    std::vector<std::pair<unsigned long long, unsigned long long>>& failed) {
  std::lock_guard<std::mutex> lock(m_mutex);
  failed.swap(m_failed);
  m_failed.clear();
  return m_nAttempted;
}
