// The ranges of writes a disk image's syncs cover: a successful sync covers the writes that
// had ended when it began, a failed one also those that ended while it ran (it may have
// dropped them from the host's cache), and a sync that began after a write ended covers it.
// Writes are the generations of a counter raised once a write has returned; the file I/O's
// sync raises it as writes ending on another thread during the sync would.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include "cards/DiskFileIo.h"
#include "cards/DiskSyncer.h"

namespace syncertest {

// Syncs that see m_nEndDuring writes end while they run and then return m_nResult.
class CCountingSyncIo final : public IDiskFileIo {
 public:
  explicit CCountingSyncIo(std::atomic<unsigned long long>& written) : m_written(written) {}
  ssize_t WriteAt(int, const void*, std::size_t nCount, off_t) override {
    return static_cast<ssize_t>(nCount);
  }
  int Sync(int) override {
    m_written += m_nEndDuring;
    if (m_nResult == 0) return 0;
    errno = m_nResult;
    return -1;
  }
  int m_nEndDuring = 0;
  int m_nResult = 0;

 private:
  std::atomic<unsigned long long>& m_written;
};

using Ranges = std::vector<std::pair<unsigned long long, unsigned long long>>;

}  // namespace syncertest

using namespace syncertest;

TEST(DiskSyncerTest, EachSyncCoversTheWritesItsRuleSays) {
  struct Sync {
    int nEndBefore;  // writes that end before the sync begins
    int nEndDuring;  // writes that end while it runs
    int nResult;
    unsigned long long nEnded;  // Collect's answer afterwards
    Ranges failed;
  };
  struct Case {
    const char* name;
    std::vector<Sync> syncs;
  };
  const Case cases[] = {
      {"a failed sync covers the writes that end while it runs", {{3, 2, EIO, 5, {{1, 5}}}}},
      {"a successful sync covers only the writes ended before it began", {{3, 2, 0, 3, {}}}},
      {"a sync that began after a write ended covers that write",
       {{3, 2, 0, 3, {}}, {0, 0, 0, 5, {}}, {1, 0, 0, 6, {}}}},
      {"a failed sync's range starts after the last sync's",
       {{3, 0, 0, 3, {}}, {1, 2, ENOSPC, 6, {{4, 6}}}, {0, 0, 0, 6, {}}}},
      {"a failure after a sync that left a write out covers it",
       {{2, 1, 0, 2, {}}, {0, 0, EIO, 3, {{3, 3}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<unsigned long long> written{0};
    CCountingSyncIo io(written);
    CDiskSyncer syncer(written);
    for (const Sync& s : c.syncs) {
      written += static_cast<unsigned long long>(s.nEndBefore);
      io.m_nEndDuring = s.nEndDuring;
      io.m_nResult = s.nResult;
      EXPECT_EQ(syncer.Sync(3, io), s.nResult);
      Ranges failed;
      EXPECT_EQ(syncer.Collect(failed), s.nEnded);
      EXPECT_EQ(failed, s.failed);
    }
  }
}
