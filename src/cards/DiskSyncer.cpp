/*
 * Runs each sync of one image file, works out which write generations the sync covered, and keeps
 * the ranges of failed syncs until Collect hands them out.
 */
#include "cards/DiskSyncer.h"

#include <algorithm>
#include <cerrno>

#include "cards/DiskFileIo.h"

int CDiskSyncer::Sync(int fd, IDiskFileIo& io) {
  const unsigned long long nBefore = std::max(m_nAttempted, m_written.load());
  int r;
  do {
    r = io.Sync(fd);
  } while (r != 0 && errno == EINTR);
  const int nError = r == 0 ? 0 : (errno ? errno : EIO);
  // A failed sync may have dropped every write that had ended by the time it failed.
  const unsigned long long nCovered = nError ? std::max(nBefore, m_written.load()) : nBefore;
  // Example: with 4 covered so far and the counter at 7 when a sync fails, the range (5, 7) is
  // kept and 7 becomes the last covered.
  if (nError && nCovered > m_nAttempted) m_failed.emplace_back(m_nAttempted + 1, nCovered);
  m_nAttempted = nCovered;
  return nError;
}

unsigned long long CDiskSyncer::Collect(
    std::vector<std::pair<unsigned long long, unsigned long long>>& failed) {
  failed.swap(m_failed);
  m_failed.clear();
  return m_nAttempted;
}

void CDiskSyncer::Reset() {
  m_nAttempted = 0;
  m_failed.clear();
}
