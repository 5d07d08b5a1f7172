// Syncs of a disk image that fail while others are asked for or running, on file I/O that
// behaves like the host's page cache: a failed sync drops the writes it covered, and a
// later sync succeeds without them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"
#include "platform/Clock.h"

using namespace disktest;

namespace syncoverlap {

// The page cache of one file: writes reach the file at once (the cache) and are pending
// until a sync. A sync covers the writes made before it began: when it fails, those are
// taken back out of the file (where no later write covers the same bytes); a later sync
// then succeeds without them. The syncs fail with the errors of m_results in turn (0:
// success; past the end: m_nAfter). Sync n (from 1) waits until the test lets it pass.
// The writer's retries wait for a clock that does not move.
class CPageCacheIo final : public IDiskFileIo {
 public:
  IClock& Clock() override { return m_clock; }
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    std::vector<BYTE> old(nCount);
    const ssize_t n = ::pread(fd, old.data(), nCount, nOffset);
    old.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back({fd, nOffset, nCount, std::move(old)});
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::size_t nCovered = m_pending.size();
    const int nSync = ++m_nStarted;
    m_changed.notify_all();
    // Bounded, so that a sync the test forgot fails the test instead of hanging it.
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return nSync <= m_nPass; });
    const std::size_t i = static_cast<std::size_t>(nSync - 1);
    const int nError = i < m_results.size() ? m_results[i] : m_nAfter;
    if (nError) {
      for (std::size_t k = nCovered; k-- > 0;) {
        const Pending& p = m_pending[k];
        const bool bRewritten = std::any_of(m_pending.begin() + static_cast<long>(k) + 1, m_pending.end(),
                                            [&](const Pending& q) { return q.nOffset == p.nOffset; });
        if (p.fd == fd && !bRewritten) (void)!::pwrite(fd, p.old.data(), p.old.size(), p.nOffset);
      }
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(nCovered));
    ++m_nEnded;
    m_changed.notify_all();
    if (!nError) return 0;
    errno = nError;
    return -1;
  }

  // Lets syncs 1..n pass.
  void Pass(int n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nPass = n;
    m_changed.notify_all();
  }
  // Waits until n syncs have begun (on the image's sync thread).
  bool WaitStarted(int n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nStarted >= n; });
  }

  // The syncs that have ended.
  int Ended() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nEnded;
  }

  std::vector<int> m_results;  // set before the first sync
  int m_nAfter = 0;
  CFakeClock m_clock;

 private:
  struct Pending {
    int fd;
    off_t nOffset;
    std::size_t nCount;
    std::vector<BYTE> old;
  };
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Pending> m_pending;
  int m_nStarted = 0;
  int m_nEnded = 0;
  int m_nPass = 0;
};

struct Reported {
  std::string path;
  int kind;
  int error;
};
std::vector<Reported> g_reported;
void Record(const char* pszPath, int nKind, int nError) { g_reported.push_back({pszPath, nKind, nError}); }

// A nibble inside the first data field of the image's current track.
int DataNibble(CDiskImage& image) {
  image.GetNibble(0);
  const BYTE* p = image.GetTrackBuffer();
  for (int i = 0; i + 3 < NIBBLES_PER_TRACK; ++i)
    if (p[i] == 0xD5 && p[i + 1] == 0xAA && p[i + 2] == 0xAD) return i + 103;
  return 1000;
}

}  // namespace syncoverlap

using namespace syncoverlap;

// Tracks written at motor stops: the first sync is held while the second is asked for
// behind it (and a track is written by the head leaving it before the second begins), and
// a motor stop comes while the second sync runs. Whatever
// the syncs' results, a track whose sync failed is written and synced again at the next
// motor stop, each cause is reported once, and the image ends up with every track; when the
// fault outlasts the eject, the loss is reported, naming the image.
TEST(DiskSyncOverlapTest, ATrackWhoseSyncFailedIsWrittenAgainWhateverSyncsOverlap) {
  struct Case {
    const char* name;
    std::vector<int> results;  // of the syncs in turn
    int nAfter;                // of every later sync
    std::vector<int> reported;
  };
  const Case cases[] = {
      {"the first fails with one queued behind it", {EIO}, 0, {EIO}},
      {"the one running during two motor stops fails", {0, EIO}, 0, {EIO}},
      {"twice in a row", {EIO, EIO}, 0, {EIO}},
      {"two causes in turn", {EIO, ENOSPC, EIO, ENOSPC}, 0, {EIO, ENOSPC}},
      {"the fault outlasts the eject", {EIO}, ENOSPC, {EIO, ENOSPC}},
  };
  CDiskImage::SetErrorProc(Record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_reported.clear();
    const std::string path = TempPath("overlap.dsk");
    const std::vector<BYTE> original = RandomSectorImage(41);
    WriteFile(path, original);
    CPageCacheIo io;
    io.m_results = c.results;
    io.m_nAfter = c.nAfter;
    CDiskDrive drive;
    drive.SetFileIo(&io);
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    CDiskImage& image = *drive.GetImage();
    struct Written {
      int nTrack, nPos;
      BYTE b;
    };
    std::vector<Written> written;
    auto writeTrack = [&](int nTrack) {
      drive.SetMotor(TRUE);
      image.SeekTrack(nTrack);
      const int pos = DataNibble(image);
      const BYTE b = image.GetNibble(pos) == 0x96 ? 0x97 : 0x96;
      image.SetNibble(pos, b);
      written.push_back({nTrack, pos, b});
    };
    auto writeTrackAndStop = [&](int nTrack) {
      writeTrack(nTrack);
      drive.SetMotor(FALSE);  // the track is written, its sync asked for
    };

    writeTrackAndStop(0);
    ASSERT_TRUE(io.WaitStarted(1));
    writeTrackAndStop(1);  // asked for while sync 1 runs
    writeTrack(3);
    image.SeekTrack(4);  // the head leaves track 3: written after sync 2 was asked for, before it began
    io.Pass(1);
    // Sync 2: the one asked for behind sync 1. The writer writes the tracks handed to it
    // during sync 1 only after it ended, so sync 2 covers them; when sync 1 failed, the
    // track it covered waits to be written again (the next motor stop asks for that).
    ASSERT_TRUE(io.WaitStarted(2));
    if (c.results[0] != 0) {
      EXPECT_GT(image.GetUnsyncedTracks(), 0);
    }
    writeTrackAndStop(2);
    ASSERT_TRUE(io.WaitStarted(2));
    writeTrackAndStop(5);  // while sync 2 runs
    io.Pass(1000);
    bool bSynced = image.WaitForSync();
    for (int i = 0; i < 8 && !bSynced; ++i) {
      drive.SetMotor(TRUE);
      drive.SetMotor(FALSE);
      bSynced = image.WaitForSync();
    }
    const bool bFaultEnds = c.nAfter == 0;
    EXPECT_EQ(bSynced, bFaultEnds);
    drive.Eject();

    std::vector<int> reported;
    for (const Reported& r : g_reported) {
      EXPECT_EQ(r.path, path);
      if (r.kind == IMAGE_WRITE_FAILED) reported.push_back(r.error);
    }
    EXPECT_EQ(reported, c.reported);
    const bool bLost = !g_reported.empty() && g_reported.back().kind == IMAGE_CHANGES_LOST;
    EXPECT_EQ(bLost, !bFaultEnds);
    if (!bFaultEnds) continue;
    CDiskDrive outside;
    ASSERT_EQ(outside.OpenImage(path.c_str()), OPEN_OK);
    for (const Written& w : written) {
      outside.GetImage()->SeekTrack(w.nTrack);
      EXPECT_EQ(outside.GetImage()->GetNibble(w.nPos), w.b) << "track " << w.nTrack;
    }
  }
  CDiskImage::SetErrorProc(nullptr);
}

// An eject or an insert waits for the outgoing disk's sync without holding what the
// machine's disk accesses need: while that sync is held, the program's reads of the card's
// switches (motor on, drive 1) return. A read that waited for the sync would return only
// once it ended (the held sync gives up waiting for the test after 10 s).
TEST(DiskSyncOverlapTest, TheMachineReadsTheCardWhileAnEjectWaitsForTheSync) {
  struct Case {
    const char* name;
    std::function<void(CDiskDrive&, const std::string& self, const std::string& other)> change;
  };
  const Case cases[] = {
      {"eject", [](CDiskDrive& d, const std::string&, const std::string&) { d.Eject(); }},
      {"insert another image",
       [](CDiskDrive& d, const std::string&, const std::string& other) {
         EXPECT_EQ(d.OpenImage(other.c_str()), OPEN_OK);
       }},
      {"insert the same image", [](CDiskDrive& d, const std::string& self,
                                   const std::string&) { EXPECT_EQ(d.OpenImage(self.c_str()), OPEN_OK); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("held.dsk");
    const std::string other = TempPath("other.dsk");
    WriteFile(path, RandomSectorImage(42));
    WriteFile(other, RandomSectorImage(43));
    CFakeMachine host;
    CPageCacheIo io;
    CDiskInterface card;
    CDiskDrive& drive = *card.GetDrive(0);
    drive.SetFileIo(&io);
    ASSERT_EQ(drive.OpenImage(path.c_str()), OPEN_OK);
    drive.m_bEnhanced = 0;
    card.ReadIo(0xC0E9);  // motor on
    card.WriteIo(0xC0EF, 0xFF);
    host.m_nCycles += 31;
    card.WriteIo(0xC0EF, 0x96);  // a nibble written: the track is dirty
    card.ReadIo(0xC0EE);

    std::atomic<bool> bChanged{false};
    std::thread ui([&] {
      c.change(drive, path, other);
      bChanged = true;
    });
    ASSERT_TRUE(io.WaitStarted(1));  // the outgoing track is written, its sync held
    for (int i = 0; i < 100; ++i) {
      host.m_nCycles += 31;
      card.ReadIo(0xC0EC);
      card.ReadIo(0xC0ED);
    }
    // Read while the sync is held (a read that waited for it would find it ended).
    EXPECT_EQ(io.Ended(), 0);
    EXPECT_FALSE(bChanged.load());
    io.Pass(1000);
    ui.join();
    EXPECT_TRUE(bChanged.load());
    card.ReadIo(0xC0E8);
    drive.Eject();
  }
}
