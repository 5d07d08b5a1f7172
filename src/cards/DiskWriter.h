// CDiskWriter: the writer of one disk image's file, on a thread of its own, so that the
// thread that runs the machine makes no write or sync of the file and never waits for the
// disk: it hands over a copy of each track it writes back (Queue) and asks for syncs
// (RequestSync), and both return at once. The writer's lock is never held across a write
// or a sync.
//
// The thread writes the queued tracks in the order they were queued (checking first that
// the file still has a name: one whose last link is gone takes no write), then syncs the
// file through its CDiskSyncer when a sync was asked for and something was written since
// the last one. Every track handed over is kept, its newest bytes at its file offset, until
// a sync that began after its write succeeded:
//   queued   not written yet;
//   held     its write failed;
//   written  in the file, waiting for a sync;
//   dropped  written, but a sync that covered it failed (the host may have lost it).
// Overlay puts the kept bytes over the file's, so reads see every track handed over. A
// track let go (synced) while a read of the file ran may be in neither what the read got
// nor what is kept: the reader takes ReadStamp before its read, and Overlay refuses it when
// a track was let go since, so the reader reads the file again.
//
// Held and dropped tracks are written again, and the file synced after them, on the
// writer's own: first about 1 s after the failure, then after twice the last wait, up to
// 30 s, by the clock of the file I/O; asked for (Retry), at once. Each failure goes to the
// failure callback with its errno; once every track is synced after a failure, the clear
// callback is called, once: the writer alone keeps that account. Both are called on the
// writer's thread with no lock of the writer held, and must not block. Should no thread
// start, the work runs in the calls that ask for it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "cards/DiskSyncer.h"
#include "platform/types.h"

class IDiskFileIo;

class CDiskWriter {
 public:
  using FAILPROC = void (*)(void* pContext, int nError);
  using CLEARPROC = void (*)(void* pContext);

  // The first retry's wait after a failure, and the bound of the waits.
  static constexpr DWORD FIRST_RETRY_MS = 1000;
  static constexpr DWORD LAST_RETRY_MS = 30000;

  CDiskWriter(FAILPROC pfnFail, CLEARPROC pfnClear, void* pContext)
      : m_pfnFail(pfnFail), m_pfnClear(pfnClear), m_pContext(pContext) {}
  ~CDiskWriter();
  CDiskWriter(const CDiskWriter&) = delete;
  CDiskWriter& operator=(const CDiskWriter&) = delete;

  // Starts writing fd through io, with room for nTracks tracks of up to nTrackBytes kept
  // (allocated here, once for the object's life). fd and io stay valid until Stop.
  void Start(int fd, IDiskFileIo& io, int nTracks, long nTrackBytes);
  // Waits until the writer is idle (Wait), then writes through io.
  void SetIo(IDiskFileIo& io);
  // Ends the thread (after the work queued) and forgets every track kept.
  void Stop();

  // Hands over n bytes to be written at nOffset (copied); a track queued before at the same
  // offset is replaced. Never waits for the disk.
  void Queue(long long nOffset, const BYTE* p, long n);
  // Asks for a sync after the tracks queued so far.
  void RequestSync();
  // Held and dropped tracks are written again now, and synced after.
  void Retry();
  // Has the writer look at the clock now (and retry when the time has come): a test that
  // moves its clock calls it; the writer wakes for the host's clock itself. The Wait
  // functions wait for the look.
  void RetryIfDue();

  // Waits until every queued track was tried (a running sync is not awaited unless
  // something is queued behind it).
  void WaitWritten();
  // Waits until every queued track was tried and every sync asked for has ended.
  void Wait();

  // Taken before a read of the file, for Overlay: the count of tracks let go so far.
  unsigned long long ReadStamp() const { return m_nLetGo.load(); }
  // Puts the newest bytes kept over bytes read from the file at nOffset (n bytes, nDone of
  // them read, raised when a kept track reaches past them; the gap reads as zeros), the
  // read having begun at nStamp (ReadStamp). false, laying nothing, when a track was let go
  // since: its bytes may be missing from the read, which is to be made again.
  bool Overlay(long long nOffset, BYTE* p, long n, long& nDone, unsigned long long nStamp) const;
  int GetHeldTracks() const;
  // Written (or dropped) and not synced.
  int GetUnsyncedTracks() const;
  // Queued or held: not in the file yet.
  BOOL HasUnwritten() const;
  // Nothing kept: every track handed over is synced.
  BOOL IsClear() const;

 private:
  enum State { FREE, QUEUED, HELD, WRITTEN, DROPPED };
  struct Track {
    long long nOffset = -1;
    std::vector<BYTE> bytes;  // the newest bytes, n of them in use
    long n = 0;
    State nState = FREE;
    unsigned long long nSeq = 0;         // when they were queued: the order of the writes
    unsigned long long nGeneration = 0;  // the write's generation (WRITTEN)
  };
  using Lock = std::unique_lock<std::mutex>;

  void Run();
  // Does one piece of work (a write, a sync or a due retry); FALSE when there is none.
  bool Step(Lock& lock);
  void WriteTrack(Lock& lock, std::size_t i);
  void SyncFile(Lock& lock);
  // All n bytes at offset: 0 or the errno.
  int WriteFully(int fd, IDiskFileIo& io, long long nOffset, const BYTE* p, long n) const;
  // Marks a kept track FREE, counting it for ReadStamp (m_mutex held).
  void LetGo(Track& t);
  // Held and dropped tracks queued again, a sync asked after them (m_mutex held).
  void Requeue();
  // The next retry after a failure, unless one is due already (m_mutex held).
  void ScheduleRetry();
  bool IsDue() const;
  // Has the new work done: by the thread, or here when no thread could be started.
  void Kick(Lock& lock);
  // Runs the work here when no thread could be started.
  void RunInline(Lock& lock);
  int Count(State a, State b) const;
  bool AllFree() const;
  bool IdleWritten() const;

  const FAILPROC m_pfnFail;
  const CLEARPROC m_pfnClear;
  void* const m_pContext;
  mutable std::mutex m_mutex;  // guards the members below; never held during a write or sync
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::thread m_thread;
  bool m_bInline = false;
  bool m_bStop = false;
  bool m_bLookAtClock = false;  // RetryIfDue asked the writer to look at the clock
  int m_fd = -1;
  IDiskFileIo* m_pIo = nullptr;
  std::vector<Track> m_tracks;
  unsigned long long m_nSeq = 0;
  unsigned m_nSyncAsked = 0;                   // syncs asked for
  unsigned m_nSyncServed = 0;                  // requests a sync (or the finding that none was needed) served
  unsigned long long m_nSyncedGeneration = 0;  // the generation the last sync began at
  bool m_bWriting = false;                     // a write (or its report) is under way
  bool m_bSyncing = false;                     // a sync (or its report) is under way
  bool m_bFailed = false;                      // a failure since all was last synced: clear to be told
  bool m_bRetryDue = false;                    // a retry is scheduled
  DWORD m_nRetryDelay = 0;                     // the last wait scheduled (0: none since all was clear)
  DWORD m_nRetryAt = 0;                        // the clock's tick of the next retry
  // The writer thread's own.
  std::vector<BYTE> m_scratch;
  std::vector<std::pair<unsigned long long, unsigned long long>> m_failedRanges;
  std::atomic<unsigned long long> m_nGeneration{0};  // raised once a write has returned
  std::atomic<unsigned long long> m_nLetGo{0};       // tracks made FREE; raised under m_mutex
  CDiskSyncer m_syncer{m_nGeneration};
};
