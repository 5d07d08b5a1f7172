// CDiskSyncer: syncs one disk image's file on a thread of its own, so that the thread that
// writes the tracks (the emulation thread, at a motor stop) never waits for the disk.
//
// Request hands over the descriptor and a write generation and returns at once; requests
// made while a sync runs are gathered into the next one. The thread starts with the first
// request and ends in Stop (or the destructor), after the syncs asked for. A failed sync is
// told to the failure callback on the syncer's thread, with no lock of the syncer held.
// Syncs run one after another, each covering the generations after the last one's: a
// successful sync those written before it began (read from the writer's counter then), a
// failed one those written before it ended, since it may have dropped any write made up to
// then from the host's cache. A failed sync's generations are handed out as failed
// (Collect) even when a later sync succeeds, and those writes must be made again. No lock
// of the syncer is held during a sync, so a Request never waits for the disk. Should no
// thread start, the sync runs in Request.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class IDiskFileIo;

class CDiskSyncer {
 public:
  // Called on the syncer's thread when a sync fails (nError: its errno). It must not block.
  using FAILPROC = void (*)(void* pContext, int nError);

  // written: the writer's generation counter, raised once a write has returned.
  CDiskSyncer(FAILPROC pfnFail, void* pContext, const std::atomic<unsigned long long>& written)
      : m_pfnFail(pfnFail), m_pContext(pContext), m_written(written) {}
  ~CDiskSyncer();
  CDiskSyncer(const CDiskSyncer&) = delete;
  CDiskSyncer& operator=(const CDiskSyncer&) = delete;

  // Asks for a sync of fd through io that covers the writes up to nGeneration (counting up
  // from 1). The descriptor and io stay valid until Wait or Stop returns.
  void Request(int fd, IDiskFileIo& io, unsigned long long nGeneration);
  // Waits until every sync asked for has ended (and its failure was told).
  void Wait();
  // Waits, ends the thread and starts the generations again from 0.
  void Stop();
  // The generations whose syncs have ended: up to the returned one (0: none yet), all but
  // those in failed, the ranges (first, last) of syncs that failed since the last Collect.
  unsigned long long Collect(std::vector<std::pair<unsigned long long, unsigned long long>>& failed);

 private:
  void Run();
  // One sync through the io, EINTR retried: 0 or the errno.
  static int SyncOnce(int fd, IDiskFileIo& io);
  // One sync asked for up to nRequested: 0 or the errno, with the last generation it
  // covered in nCovered.
  int SyncCovering(int fd, IDiskFileIo& io, unsigned long long nRequested, unsigned long long& nCovered);
  // Records the end of the sync that covered the generations up to nGeneration (m_mutex held).
  void Ended(unsigned long long nGeneration, int nError);

  const FAILPROC m_pfnFail;
  void* const m_pContext;
  const std::atomic<unsigned long long>& m_written;
  std::mutex m_mutex;  // guards the members below; never held during a sync
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::thread m_thread;
  int m_fd = -1;
  IDiskFileIo* m_pIo = nullptr;
  unsigned long long m_nRequested = 0;  // the generation the last request covers
  unsigned long long m_nAttempted = 0;  // the generation of the last sync that ended
  std::vector<std::pair<unsigned long long, unsigned long long>> m_failed;  // not collected yet
  bool m_bStop = false;
};
