// A stress of the disk images' writers against the reads of their tracks: two nibble images
// in the two drives of a card, the machine's thread writing whole tracks, moving between
// tracks and reading them back, stopping the motor (a write and a sync), ejecting and
// inserting a disk and swapping the two, while each image's writer writes, syncs (some
// syncs and writes failing) and lets go of the tracks it kept. Every track read must be the
// newest written, and after each eject the file must hold every track: both are checked
// against a model of each file. After a read of the file the reading thread at times waits
// for the end of a sync under way, or yields: the moment between the read and the writer's
// copies laid over it is widened.
//
// On the host's medium (a failed sync takes back the writes it covered) and on one that
// shows writes only after a successful sync. BRIMWICK_DISK_STRESS_SECONDS sets the run's
// length (2 s by default, shared by the two media).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cards/DiskInterface.h"
#include "cards/DiskTestUtil.h"

using namespace disktest;

namespace readstress {

constexpr int kTracks = 35;
constexpr std::size_t kTrackBytes = NIBBLES_PER_TRACK;

std::atomic<int> g_nFailed{0};
std::atomic<int> g_nRecovered{0};
std::atomic<int> g_nLost{0};
void CountReport(const char*, int nKind, int) {
  (nKind == IMAGE_WRITE_FAILED ? g_nFailed : nKind == IMAGE_WRITE_RECOVERED ? g_nRecovered : g_nLost)++;
}

double StressSeconds() {
  const char* psz = std::getenv("BRIMWICK_DISK_STRESS_SECONDS");
  const double d = psz ? std::atof(psz) : 0;
  return d > 0 ? d : 2.0;
}

struct Counts {
  long nReads = 0;       // tracks loaded from the file and checked
  long nStale = 0;       // of them, not the newest written
  long nWrites = 0;      // tracks written by the program
  long nStops = 0;       // motor stops
  long nFaults = 0;      // faults set on the medium
  long nEjects = 0;      // ejects with an insert after
  long nSwaps = 0;       // the two disks swapped between the drives
  long nFilesWrong = 0;  // files that did not hold the model after an eject
};

// The faulty medium, whose reader, after a read of the file made while a sync runs, at
// times waits for that sync's end: the writer then lets go of the tracks the sync covered
// while the reader is between its read and the writer's copies.
class CStressIo : public CFaultyFileIo {
 public:
  CStressIo() {
    m_afterRead = [this](off_t) { AfterRead(); };
  }
  int Sync(int fd) override {
    {
      std::lock_guard<std::mutex> lock(m_countMutex);
      ++m_nRunning;
    }
    const int r = CFaultyFileIo::Sync(fd);
    std::lock_guard<std::mutex> lock(m_countMutex);
    --m_nRunning;
    ++m_nEnded;
    m_ended.notify_all();
    return r;
  }

 private:
  void AfterRead() {
    thread_local std::minstd_rand rng(std::random_device{}());
    const unsigned n = rng() % 8;
    if (n < 3) {
      std::unique_lock<std::mutex> lock(m_countMutex);
      const long nEnded = m_nEnded;
      if (m_nRunning != 0)
        m_ended.wait_for(lock, std::chrono::seconds(10), [&] { return m_nEnded != nEnded; });
      return;
    }
    for (unsigned k = n - 3; k > 0; --k) std::this_thread::yield();
  }

  std::mutex m_countMutex;  // guards the counts
  std::condition_variable m_ended;
  int m_nRunning = 0;
  long m_nEnded = 0;
};

class CReadStress {
 public:
  CReadStress(CFaultyFileIo& io, const char* pszName, unsigned nSeed) : m_io(io), m_rng(nSeed) {
    for (int i = 0; i < 2; ++i) {
      m_disk[i].path = TempPath(std::string(pszName) + (i ? "_b.nib" : "_a.nib"));
      m_disk[i].model = RandomBytes(kTracks * kTrackBytes, nSeed + static_cast<unsigned>(i));
      for (BYTE& b : m_disk[i].model) b |= 0x80;
      WriteFile(m_disk[i].path, m_disk[i].model);
    }
    for (int d = 0; d < 2; ++d) {
      m_card.GetDrive(d)->SetFileIo(&m_io);
      if (m_card.GetDrive(d)->OpenImage(m_disk[d].path.c_str()) != OPEN_OK) return;
      m_card.GetDrive(d)->SetMotor(TRUE);
      m_inDrive[d] = d;
      Check(d);  // track 0, read by the insert
    }
    m_bReady = true;
  }

  bool IsReady() const { return m_bReady; }

  Counts Run(double dSeconds) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    while (m_bReady && std::chrono::steady_clock::now() < tEnd) {
      for (int i = 0; i < 64 && m_bReady; ++i) Step();
    }
    NoFaults();
    for (int d = 0; d < 2; ++d)
      if (m_card.GetDrive(d)->GetImage()) EjectAndCheck(d);
    return m_counts;
  }

 private:
  struct Disk {
    std::string path;
    std::vector<BYTE> model;  // the file as the program wrote it
  };

  int Random(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
  CDiskImage& Image(int d) { return *m_card.GetDrive(d)->GetImage(); }
  BYTE* ModelTrack(int d, int t) {
    return m_disk[m_inDrive[d]].model.data() + static_cast<std::size_t>(t) * kTrackBytes;
  }

  void Step() {
    const int d = Random(2);
    const int nOp = Random(100);
    if (nOp < 45)
      Read(d, Random(2) ? m_nLastWritten[d] : Random(kTracks));
    else if (nOp < 70)
      Write(d);
    else if (nOp < 88)
      StopMotor(d);
    else if (nOp < 94)
      Fault();
    else if (nOp < 98)
      RetryIfDue();
    else if (nOp < 99)
      EjectAndInsert(d);
    else
      Swap();
  }

  // The track loaded from the file (the head moved off it first) and checked.
  void Read(int d, int t) {
    CDiskImage& image = Image(d);
    if (image.GetTrack() == t) image.SeekTrack((t + 1 + Random(kTracks - 1)) % kTracks);
    image.SeekTrack(t);
    image.GetNibble(0);
    Check(d);
  }

  void Check(int d) {
    CDiskImage& image = Image(d);
    ++m_counts.nReads;
    const BYTE* pModel = ModelTrack(d, image.GetTrack());
    if (std::equal(pModel, pModel + kTrackBytes, image.GetTrackBuffer())) return;
    if (m_counts.nStale++ == 0)
      ADD_FAILURE() << "stale read: drive " << d << ", track " << image.GetTrack() << ", read "
                    << m_counts.nReads;
  }

  // A new version of the whole track under the head: no byte stays as it was.
  void Write(int d) {
    CDiskImage& image = Image(d);
    const int t = image.GetTrack();
    if (!(image.GetFlags() & IMAGE_LOADED)) {
      image.GetNibble(0);
      Check(d);
    }
    ++m_nVersion;
    BYTE* pModel = ModelTrack(d, t);
    for (UINT i = 0; i < kTrackBytes; ++i) {
      const BYTE b = static_cast<BYTE>(0x80 | ((pModel[i] + 1 + (m_nVersion & 0x3F)) & 0x7F));
      image.SetNibble(i, b);
      pModel[i] = b;
    }
    m_nLastWritten[d] = t;
    ++m_counts.nWrites;
    // Often the head moves on at once: the track goes to the writer.
    if (Random(2)) image.SeekTrack(Random(kTracks));
  }

  void StopMotor(int d) {
    CDiskDrive& drive = *m_card.GetDrive(d);
    drive.SetMotor(FALSE);
    drive.SetMotor(TRUE);
    ++m_counts.nStops;
  }

  void Fault() {
    ++m_counts.nFaults;
    switch (Random(4)) {
      case 0:
        m_io.m_nSyncFailures = 1 + Random(3);
        m_io.m_nSyncError = EIO;
        break;
      case 1:
        m_io.m_nError = ENOSPC;
        break;
      default:
        NoFaults();
        break;
    }
  }

  void NoFaults() {
    m_io.m_nError = 0;
    m_io.m_nSyncError = 0;
  }

  void RetryIfDue() {
    m_io.m_clock.Advance(static_cast<DWORD>(Random(3000)));
    for (int d = 0; d < 2; ++d) Image(d).RetryIfDue();
  }

  // The eject's last try meets working writes: the file must then hold the model.
  void EjectAndCheck(int d) {
    NoFaults();
    m_card.GetDrive(d)->Eject();
    if (ReadFile(m_disk[m_inDrive[d]].path) != m_disk[m_inDrive[d]].model) {
      if (m_counts.nFilesWrong++ == 0)
        ADD_FAILURE() << "the file lacks a write after the eject of drive " << d;
    }
  }

  // The stress ends when a disk does not go in.
  bool Opens(int d, int nDisk) {
    if (m_card.GetDrive(d)->OpenImage(m_disk[nDisk].path.c_str()) == OPEN_OK) return true;
    ADD_FAILURE() << "the disk does not go in: " << m_disk[nDisk].path;
    m_bReady = false;
    return false;
  }

  void Insert(int d, int nDisk) {
    CDiskDrive& drive = *m_card.GetDrive(d);
    if (!Opens(d, nDisk)) return;
    drive.SetMotor(TRUE);
    m_inDrive[d] = nDisk;
    m_nLastWritten[d] = 0;
    Check(d);  // track 0, read by the insert
  }

  void EjectAndInsert(int d) {
    EjectAndCheck(d);
    Insert(d, m_inDrive[d]);
    ++m_counts.nEjects;
  }

  // As the disk dialog swaps them: drive 2 lets go of its disk, drive 1 takes it (letting
  // go of its own), drive 2 takes drive 1's.
  void Swap() {
    const int nDisk1 = m_inDrive[0];
    const int nDisk2 = m_inDrive[1];
    EjectAndCheck(1);
    NoFaults();
    CDiskDrive& drive1 = *m_card.GetDrive(0);
    Disk& disk1 = m_disk[nDisk1];
    if (!Opens(0, nDisk2)) return;
    if (ReadFile(disk1.path) != disk1.model && m_counts.nFilesWrong++ == 0)
      ADD_FAILURE() << "the file lacks a write after the swap";
    drive1.SetMotor(TRUE);
    m_inDrive[0] = nDisk2;
    m_nLastWritten[0] = 0;
    Check(0);
    Insert(1, nDisk1);
    ++m_counts.nSwaps;
  }

  CFaultyFileIo& m_io;
  std::minstd_rand m_rng;
  CFakeMachine m_host;
  CDiskInterface m_card;
  Disk m_disk[2];
  int m_inDrive[2] = {0, 1};
  int m_nLastWritten[2] = {0, 0};
  unsigned m_nVersion = 0;
  bool m_bReady = false;
  Counts m_counts;
};

class DiskReadStressTest : public ::testing::Test {
 protected:
  DiskReadStressTest() { CDiskImage::SetErrorProc(CountReport); }
  ~DiskReadStressTest() override { CDiskImage::SetErrorProc(nullptr); }
};

}  // namespace readstress

using namespace readstress;

TEST_F(DiskReadStressTest, EveryReadIsTheNewestTrackWhateverTheWritersDo) {
  struct Case {
    const char* name;
    bool bShowOnSync;
  };
  for (const Case& c : {Case{"host", false}, Case{"late", true}}) {
    SCOPED_TRACE(c.name);
    g_nFailed = g_nRecovered = g_nLost = 0;
    CStressIo io;
    io.m_bShowOnSync = c.bShowOnSync;
    io.m_bLoseOnFailure = !c.bShowOnSync;
    const unsigned nSeed = std::random_device{}();
    Counts n;
    {
      CReadStress stress(io, c.name, nSeed);
      ASSERT_TRUE(stress.IsReady());
      n = stress.Run(StressSeconds() / 2);
    }
    const long nFileReads = io.m_nReads.load();
    std::printf(
        "[%s] seed %u: %ld track reads (%ld read again), %ld stale; %ld track writes, %d writes and %d syncs "
        "of the files; %ld motor stops, %ld faults (%d failures told, %d recoveries), %ld ejects, %ld swaps; "
        "%ld files short after an eject, %d losses told\n",
        c.name, nSeed, n.nReads, nFileReads - n.nReads, n.nStale, n.nWrites, io.m_nWrites.load(),
        io.m_nSyncs.load(), n.nStops, n.nFaults, g_nFailed.load(), g_nRecovered.load(), n.nEjects, n.nSwaps,
        n.nFilesWrong, g_nLost.load());
    EXPECT_GT(n.nReads, 0);
    EXPECT_EQ(n.nStale, 0);
    EXPECT_EQ(n.nFilesWrong, 0);
    EXPECT_EQ(g_nLost.load(), 0);
  }
}
