// CDiskSyncer: the account of one disk image's syncs, kept by the image's writer
// (CDiskWriter), which makes each sync through it.
//
// Writes are counted in generations: the writer's counter, raised once a write has
// returned. Each sync covers the generations after the last one's: a successful sync those
// written before it began (read from the counter then), a failed one those written before
// it ended, since it may have dropped any write made up to then from the host's cache. A
// failed sync's generations are handed out as failed (Collect) even when a later sync
// succeeds: those writes must be made again. The image's writer makes its writes and syncs
// one after another on one thread, so no write of its own ends while a sync runs; the rules
// hold for a writer on another thread all the same. One thread at a time uses the object.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

class IDiskFileIo;

class CDiskSyncer {
 public:
  // written: the writer's generation counter, raised once a write has returned.
  explicit CDiskSyncer(const std::atomic<unsigned long long>& written) : m_written(written) {}
  CDiskSyncer(const CDiskSyncer&) = delete;
  CDiskSyncer& operator=(const CDiskSyncer&) = delete;

  // One sync of fd through io (EINTR retried), covering the generations after the last
  // sync's by the rules above: 0, or the errno of its failure.
  int Sync(int fd, IDiskFileIo& io);
  // The generations whose syncs have ended: up to the returned one (0: none yet), all but
  // those in failed, the ranges (first, last) of syncs that failed since the last Collect.
  unsigned long long Collect(std::vector<std::pair<unsigned long long, unsigned long long>>& failed);
  // Starts the generations again from 0 (the writer's counter is reset with it).
  void Reset();

 private:
  const std::atomic<unsigned long long>& m_written;
  unsigned long long m_nAttempted = 0;  // the last generation a sync that ended covered
  std::vector<std::pair<unsigned long long, unsigned long long>> m_failed;  // not collected yet
};
