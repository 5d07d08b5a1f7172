/*
 * Writes queued disk tracks to an image file and syncs it, on a worker thread or, when none
 * starts, inside the callers' own calls. Queue, RequestSync and the retry calls change state under
 * m_mutex and call Kick; Step then picks one piece of work: a due retry, the oldest queued write,
 * or one sync for every request made so far. WriteTrack and SyncFile let go of the lock around the
 * I/O and move each slot through its states, and m_done wakes the Wait calls. Overlay lets readers
 * see kept bytes until a sync has freed them.
 */
#include "cards/DiskWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "cards/DiskFileIo.h"
#include "platform/Clock.h"

CDiskWriter::~CDiskWriter() { Stop(); }

void CDiskWriter::Start(int fd, IDiskFileIo& io, int nTracks, long nTrackBytes) {
  {
    Lock lock(m_mutex);
    m_fd = fd;
    m_pIo = &io;
    // Slots and buffers only grow, so a later Start with fewer or smaller tracks keeps the room
    // already allocated.
    if (m_tracks.size() < static_cast<std::size_t>(nTracks))
      m_tracks.resize(static_cast<std::size_t>(nTracks));
    for (Track& t : m_tracks)
      if (t.bytes.size() < static_cast<std::size_t>(nTrackBytes))
        t.bytes.resize(static_cast<std::size_t>(nTrackBytes));
    if (m_scratch.size() < static_cast<std::size_t>(nTrackBytes))
      m_scratch.resize(static_cast<std::size_t>(nTrackBytes));
  }
  // A second Start keeps the running thread and only changes the file, the io and the sizes.
  if (m_thread.joinable()) return;
  try {
    m_thread = std::thread(&CDiskWriter::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: the work runs in the calls that ask for it.
    Lock lock(m_mutex);
    m_bInline = true;
  }
}

void CDiskWriter::SetIo(IDiskFileIo& io) {
  // Waiting first lets the work asked for so far end through the old io before the pointer
  // changes.
  Wait();
  Lock lock(m_mutex);
  if (m_fd == -1) return;
  m_pIo = &io;
  // The next retry by the new clock, as far off as it was going to be.
  if (m_bRetryDue) m_nRetryAt = io.Clock().GetTickCount() + m_nRetryDelay;
}

void CDiskWriter::Stop() {
  {
    Lock lock(m_mutex);
    m_bStop = true;
  }
  m_wake.notify_all();
  // Run leaves only when Step finds no work and m_bStop is set, so queued writes and syncs are
  // done before the join returns.
  if (m_thread.joinable()) m_thread.join();
  Lock lock(m_mutex);
  // Letting go of every kept slot raises m_nLetGo, so Overlay refuses a read whose stamp was taken
  // before Stop.
  for (Track& t : m_tracks)
    if (t.nState != FREE) LetGo(t);
  m_bStop = m_bInline = m_bLookAtClock = false;
  m_fd = -1;
  m_pIo = nullptr;
  m_nSeq = 0;
  m_nSyncAsked = m_nSyncServed = 0;
  m_nSyncedGeneration = 0;
  m_bFailed = m_bRetryDue = false;
  m_nRetryDelay = 0;
  m_nGeneration = 0;
  m_syncer.Reset();
}

void CDiskWriter::Queue(long long nOffset, const BYTE* p, long n) {
  Lock lock(m_mutex);
  if (m_fd == -1 || n <= 0) return;
  Track* pTrack = nullptr;
  Track* pFree = nullptr;
  // A kept slot at the same offset is reused whatever its state, so its newest bytes replace the
  // older ones; otherwise the first free slot is taken.
  for (Track& t : m_tracks) {
    if (t.nState != FREE && t.nOffset == nOffset) {
      pTrack = &t;
      break;
    }
    if (!pFree && t.nState == FREE) pFree = &t;
  }
  // The slots made at Start hold every track of a disk; only a larger one allocates here.
  if (!pTrack) pTrack = pFree ? pFree : &m_tracks.emplace_back();
  if (pTrack->bytes.size() < static_cast<std::size_t>(n)) pTrack->bytes.resize(static_cast<std::size_t>(n));
  std::memcpy(pTrack->bytes.data(), p, static_cast<std::size_t>(n));
  pTrack->n = n;
  pTrack->nOffset = nOffset;
  pTrack->nState = QUEUED;
  // A replaced track gets a new sequence number and is written after the tracks queued before it.
  pTrack->nSeq = ++m_nSeq;
  Kick(lock);
}

void CDiskWriter::RequestSync() {
  Lock lock(m_mutex);
  if (m_fd == -1) return;
  ++m_nSyncAsked;
  Kick(lock);
}

void CDiskWriter::Retry() {
  Lock lock(m_mutex);
  if (m_fd == -1 || Count(HELD, DROPPED) == 0) return;
  Requeue();
  Kick(lock);
}

void CDiskWriter::RetryIfDue() {
  Lock lock(m_mutex);
  if (m_fd == -1) return;
  m_bLookAtClock = true;
  Kick(lock);
}

// Called with m_mutex held; m_bLookAtClock keeps the Wait calls waiting until Step has looked at
// the clock.
bool CDiskWriter::IdleWritten() const { return !m_bWriting && !m_bLookAtClock && Count(QUEUED, QUEUED) == 0; }

void CDiskWriter::WaitWritten() {
  Lock lock(m_mutex);
  if (m_bInline) RunInline(lock);
  // With neither a thread nor inline work (before Start or after Stop), nothing would notify
  // m_done, so waiting would never end.
  if (!m_thread.joinable() && !m_bInline) return;
  m_done.wait(lock, [this] { return IdleWritten(); });
}

void CDiskWriter::Wait() {
  Lock lock(m_mutex);
  if (m_bInline) RunInline(lock);
  if (!m_thread.joinable() && !m_bInline) return;
  m_done.wait(lock, [this] { return IdleWritten() && !m_bSyncing && m_nSyncServed == m_nSyncAsked; });
}

void CDiskWriter::Kick(Lock& lock) {
  if (m_bInline)
    RunInline(lock);
  else
    m_wake.notify_one();
}

void CDiskWriter::RunInline(Lock& lock) {
  // One caller at a time does the work; the others wait for it in Wait.
  if (m_bWriting || m_bSyncing) return;
  while (Step(lock)) {
  }
  m_done.notify_all();
}

void CDiskWriter::Run() {
  Lock lock(m_mutex);
  for (;;) {
    if (Step(lock)) continue;
    if (m_bStop) return;
    if (m_bRetryDue) {
      // The signed difference of tick counts holds across the counter's wrap: with the clock at
      // 0xFFFFFF00 and the retry at 0x100, nLeft is 512; a retry already past due waits 1 ms.
      const auto nLeft = static_cast<std::int32_t>(m_nRetryAt - m_pIo->Clock().GetTickCount());
      m_wake.wait_for(lock, std::chrono::milliseconds(std::max<std::int32_t>(nLeft, 1)));
    } else {
      m_wake.wait(lock);
    }
  }
}

bool CDiskWriter::Step(Lock& lock) {
  if (m_bLookAtClock) {
    m_bLookAtClock = false;
    m_done.notify_all();  // looked, whatever it finds
  }
  // Requeued tracks keep their old sequence numbers, so they are written before tracks queued
  // after them.
  if (m_bRetryDue && IsDue()) {
    Requeue();
    return true;
  }
  std::size_t iNext = m_tracks.size();
  for (std::size_t i = 0; i < m_tracks.size(); ++i)
    if (m_tracks[i].nState == QUEUED && (iNext == m_tracks.size() || m_tracks[i].nSeq < m_tracks[iNext].nSeq))
      iNext = i;
  if (iNext != m_tracks.size()) {
    WriteTrack(lock, iNext);
    return true;
  }
  // A sync runs only once no track is queued, so it covers every write queued before it was asked
  // for.
  if (m_nSyncServed != m_nSyncAsked) {
    // Any number of requests made meanwhile are served by this one sync.
    m_nSyncServed = m_nSyncAsked;
    // Nothing written since the last sync began: nothing to sync.
    if (m_nGeneration.load() > m_nSyncedGeneration) SyncFile(lock);
    m_done.notify_all();
    return true;
  }
  return false;
}

void CDiskWriter::WriteTrack(Lock& lock, std::size_t i) {
  const unsigned long long nSeq = m_tracks[i].nSeq;
  const long long nOffset = m_tracks[i].nOffset;
  const long n = m_tracks[i].n;
  // The copy lets Queue replace the slot's bytes while the write runs unlocked.
  if (m_scratch.size() < static_cast<std::size_t>(n)) m_scratch.resize(static_cast<std::size_t>(n));
  std::memcpy(m_scratch.data(), m_tracks[i].bytes.data(), static_cast<std::size_t>(n));
  const int fd = m_fd;
  IDiskFileIo& io = *m_pIo;
  m_bWriting = true;
  lock.unlock();
  const int nError = WriteFully(fd, io, nOffset, m_scratch.data(), n);
  // Counted once the write has returned: a sync that begins later covers it.
  if (nError == 0) ++m_nGeneration;
  lock.lock();
  // Queue may grow m_tracks while the lock is let go, which can move the slots, so the slot is
  // found again by index.
  Track& t = m_tracks[i];
  // Bytes queued meanwhile at the offset are newer: they stay queued.
  if (t.nSeq == nSeq) {
    t.nState = nError ? HELD : WRITTEN;
    t.nGeneration = m_nGeneration.load();
  }
  if (nError) {
    m_bFailed = true;
    ScheduleRetry();
    lock.unlock();
    // The lock is let go so that the callback can call the writer's locking methods without a
    // deadlock on the non-recursive mutex.
    m_pfnFail(m_pContext, nError);
    lock.lock();
  }
  // m_bWriting is cleared only after the report, so Wait does not return before the failure has
  // been told.
  m_bWriting = false;
  m_done.notify_all();
}

void CDiskWriter::SyncFile(Lock& lock) {
  const int fd = m_fd;
  IDiskFileIo& io = *m_pIo;
  // This is taken before the lock is let go: a write that ends later raises the generation above
  // it, so the next sync request is not skipped.
  m_nSyncedGeneration = m_nGeneration.load();
  m_bSyncing = true;
  lock.unlock();
  const int nError = m_syncer.Sync(fd, io);
  const unsigned long long nEnded = m_syncer.Collect(m_failedRanges);
  lock.lock();
  for (Track& t : m_tracks) {
    // Only written tracks are settled here; a dropped one stays dropped until Requeue, and queued
    // or held ones wait for their write.
    if (t.nState != WRITTEN) continue;
    const bool bFailed = std::any_of(m_failedRanges.begin(), m_failedRanges.end(), [&](const auto& r) {
      return t.nGeneration >= r.first && t.nGeneration <= r.second;
    });
    if (bFailed) {
      t.nState = DROPPED;
    } else if (t.nGeneration <= nEnded) {
      LetGo(t);
    }
  }
  if (nError) {
    m_bFailed = true;
    ScheduleRetry();
    lock.unlock();
    m_pfnFail(m_pContext, nError);
    lock.lock();
  } else if (m_bFailed && AllFree()) {
    m_bFailed = m_bRetryDue = false;
    m_nRetryDelay = 0;
    lock.unlock();
    m_pfnClear(m_pContext);
    lock.lock();
  }
  m_bSyncing = false;
  m_done.notify_all();
}

int CDiskWriter::WriteFully(int fd, IDiskFileIo& io, long long nOffset, const BYTE* p, long n) const {
  if (fd == -1 || nOffset < 0) return EBADF;
  // Asked of the open file, not of its path: a renamed file (or folder) is the same disk,
  // but one whose last link is gone takes no write that no one would see.
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_nlink == 0) return ENOENT;
  long nDone = 0;
  while (nDone < n) {
    const ssize_t r =
        io.WriteAt(fd, p + nDone, static_cast<std::size_t>(n - nDone), static_cast<off_t>(nOffset + nDone));
    if (r < 0 && errno == EINTR) continue;
    // A write of 0 bytes is taken as ENOSPC, so the loop cannot spin without progress.
    if (r <= 0) return r < 0 ? errno : ENOSPC;
    nDone += static_cast<long>(r);
  }
  return 0;
}

void CDiskWriter::LetGo(Track& t) {
  t.nState = FREE;
  t.nOffset = -1;
  ++m_nLetGo;
}

void CDiskWriter::Requeue() {
  bool bAny = false;
  for (Track& t : m_tracks) {
    if (t.nState != HELD && t.nState != DROPPED) continue;
    t.nState = QUEUED;
    bAny = true;
  }
  m_bRetryDue = false;
  // A sync is asked for only when tracks were requeued, so the rewritten tracks get synced and the
  // clear callback can follow.
  if (bAny) ++m_nSyncAsked;
}

void CDiskWriter::ScheduleRetry() {
  // Failures while a retry is pending do not push it further off; the waits go 1000, 2000, 4000,
  // 8000, 16000, then 30000 ms.
  if (m_bRetryDue) return;
  m_nRetryDelay = m_nRetryDelay ? std::min<DWORD>(2 * m_nRetryDelay, LAST_RETRY_MS) : FIRST_RETRY_MS;
  m_nRetryAt = m_pIo->Clock().GetTickCount() + m_nRetryDelay;
  m_bRetryDue = true;
}

bool CDiskWriter::IsDue() const {
  return static_cast<std::int32_t>(m_pIo->Clock().GetTickCount() - m_nRetryAt) >= 0;
}

bool CDiskWriter::Overlay(long long nOffset, BYTE* p, long n, long& nDone, unsigned long long nStamp) const {
  Lock lock(m_mutex);
  // Let go after the read began: its sync ended then, perhaps after the read took the
  // file's bytes, and its bytes are kept no more.
  if (m_nLetGo.load() != nStamp) return false;
  for (const Track& t : m_tracks) {
    if (t.nState == FREE) continue;
    // Example: for a read of 512 bytes at 0 with nDone 256 and a track of 256 bytes at 384, bytes
    // 256 to 384 read as zero, nDone becomes 512, and the track fills bytes 384 to 512.
    const long long nStart = std::max(nOffset, t.nOffset);
    const long long nEnd = std::min(nOffset + n, t.nOffset + t.n);
    if (nStart >= nEnd) continue;
    if (nEnd - nOffset > nDone) {
      std::memset(p + nDone, 0, static_cast<std::size_t>(nEnd - nOffset - nDone));
      nDone = static_cast<long>(nEnd - nOffset);
    }
    std::memcpy(p + (nStart - nOffset), t.bytes.data() + (nStart - t.nOffset),
                static_cast<std::size_t>(nEnd - nStart));
  }
  return true;
}

int CDiskWriter::Count(State a, State b) const {
  int n = 0;
  for (const Track& t : m_tracks) n += t.nState == a || t.nState == b;
  return n;
}

int CDiskWriter::GetHeldTracks() const {
  Lock lock(m_mutex);
  return Count(HELD, HELD);
}

int CDiskWriter::GetUnsyncedTracks() const {
  Lock lock(m_mutex);
  return Count(WRITTEN, DROPPED);
}

BOOL CDiskWriter::HasUnwritten() const {
  Lock lock(m_mutex);
  return Count(QUEUED, HELD) != 0;
}

BOOL CDiskWriter::IsClear() const {
  Lock lock(m_mutex);
  return AllFree();
}

bool CDiskWriter::AllFree() const {
  // Called with m_mutex held, as are Count and IdleWritten.
  for (const Track& t : m_tracks)
    if (t.nState != FREE) return false;
  return true;
}
