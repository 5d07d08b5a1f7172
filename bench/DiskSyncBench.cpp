// Motor stops of the Disk II card after a write, as a program makes them through the card's
// switches: motor on, write mode, one nibble written, read mode, motor off, 500 times, then
// the wait for the last sync (an eject's). The image is a file in the temporary folder;
// its syncs take the host's fsync, or that plus 20 ms (a slow or loaded disk).
//
// An eject during a 600 ms sync: the longest a program's read of the card's switches waits
// meanwhile (counter max_read_ms; the eject itself takes the sync's time).
//
// A slow medium (a network or FUSE mount whose file system makes writes wait behind a
// running sync): syncs take 2 s and hold every write while they run. A program writes a
// nibble on each of 6 tracks in turn, stepping the head and stopping the motor between
// them, all through the card's switches, each track once a sync runs: the longest switch
// access (counter max_access_ms) and, after the eject, the tracks whose nibble is in the
// file (counter tracks_in_file). The time is the program's with the eject's left out.
//
// The moment after a handover: a program writes a nibble and switches the motor off, 500
// times, on the host's pwrite and fsync. From the switch access to the return of the
// writer's write of the track (the track in the file: a kill of the program no longer loses
// it; counters written_median_ms, written_max_ms) and to the return of the sync after it
// (on the medium: a crash of the host no longer loses it; synced_median_ms,
// synced_max_ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cards/DiskFileIo.h"
#include "cards/DiskInterface.h"
#include "support/FakeMachine.h"

namespace {

constexpr int kMotorStops = 500;

// The host's file I/O with every sync made slower by a fixed time.
class CSlowSyncIo final : public IDiskFileIo {
 public:
  explicit CSlowSyncIo(int nDelayMs) : m_nDelayMs(nDelayMs) {}
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nDelayMs));
    return ::fsync(fd);
  }

 private:
  int m_nDelayMs;
};

// Syncs of 2 s that hold the writes made meanwhile until they end.
class CSlowMediumIo final : public IDiskFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_bSyncing; });
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bSyncing = true;
    }
    m_busy.notify_all();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int r = ::fsync(fd);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bSyncing = false;
    }
    m_idle.notify_all();
    return r;
  }
  // Waits (10 s at most) until a sync runs.
  void WaitSyncing() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_busy.wait_for(lock, std::chrono::seconds(10), [this] { return m_bSyncing; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::condition_variable m_busy;
  bool m_bSyncing = false;
};

// The host's file I/O, noting when the last write and the last sync returned.
class CTimedIo final : public IDiskFileIo {
 public:
  using Clock = std::chrono::steady_clock;
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    const ssize_t r = ::pwrite(fd, pBuf, nCount, nOffset);
    m_tWritten = Clock::now();
    return r;
  }
  int Sync(int fd) override {
    const int r = ::fsync(fd);
    m_tSynced = Clock::now();
    return r;
  }
  // Read once the writer is idle (the image's Wait functions order them).
  Clock::time_point m_tWritten;
  Clock::time_point m_tSynced;
};

// A blank image in the temporary folder, named for the process.
std::string MakeBlankImage(const char* pszName, const char* pszExt, std::size_t nBytes, unsigned char nFill) {
  const char* pszDir = std::getenv("TMPDIR");
  std::string path = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/" + pszName + "_" +
                     std::to_string(::getpid()) + pszExt;
  std::vector<unsigned char> bytes(nBytes, nFill);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

std::string MakeImage() { return MakeBlankImage("brimwick_syncbench", ".dsk", 35 * 4096, 0); }

constexpr int kNibTrackBytes = 6656;

// A blank nibble image: a nibble the card writes is a byte of the file.
std::string MakeNibImage() {
  return MakeBlankImage("brimwick_slowmedium", ".nib", 35 * kNibTrackBytes, 0xFF);
}

// Opens the image in the drive, its timing the plain card's; false (the run skipped) when
// it does not open.
bool OpenForBench(CDiskDrive& drive, const std::string& path, benchmark::State& state) {
  if (drive.OpenImage(path.c_str()) != OPEN_OK) {
    state.SkipWithError("the image does not open");
    return false;
  }
  drive.m_bEnhanced = 0;
  return true;
}

void BM_MotorStopsAfterAWrite(benchmark::State& state) {
  const std::string path = MakeImage();
  CFakeMachine host;
  CSlowSyncIo io(static_cast<int>(state.range(0)));
  CDiskInterface card;
  CDiskDrive& drive = *card.GetDrive(0);
  drive.SetFileIo(&io);
  if (!OpenForBench(drive, path, state)) return;
  for (auto _ : state) {
    for (int i = 0; i < kMotorStops; ++i) {
      card.ReadIo(0xC0E9);  // motor on
      card.WriteIo(0xC0EF, 0xFF);
      host.m_nCycles += 31;
      card.WriteIo(0xC0EF, static_cast<BYTE>(0x96 + (i & 1)));  // one nibble written
      card.ReadIo(0xC0EE);
      card.ReadIo(0xC0E8);  // motor off: the track goes to the file, its sync is asked for
      host.m_nCycles += 1000;
    }
    drive.GetImage()->WaitForSync();
  }
  state.SetItemsProcessed(state.iterations() * kMotorStops);
  drive.Eject();
  std::remove(path.c_str());
}
BENCHMARK(BM_MotorStopsAfterAWrite)
    ->Arg(0)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_ReadsDuringAnEjectsSlowSync(benchmark::State& state) {
  const std::string path = MakeImage();
  CFakeMachine host;
  CSlowSyncIo io(600);
  CDiskInterface card;
  CDiskDrive& drive = *card.GetDrive(0);
  drive.SetFileIo(&io);
  double dMaxMs = 0;
  for (auto _ : state) {
    if (!OpenForBench(drive, path, state)) return;
    card.ReadIo(0xC0E9);  // motor on
    card.WriteIo(0xC0EF, 0xFF);
    host.m_nCycles += 31;
    card.WriteIo(0xC0EF, 0x96);  // the track is dirty: the eject writes and syncs it
    card.ReadIo(0xC0EE);
    std::atomic<bool> bEjected{false};
    std::thread ui([&] {
      drive.Eject();
      bEjected = true;
    });
    while (!bEjected) {
      const auto t0 = std::chrono::steady_clock::now();
      card.ReadIo(0xC0EC);
      const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
      dMaxMs = std::max(dMaxMs, d.count());
    }
    ui.join();
    card.ReadIo(0xC0E8);
  }
  state.counters["max_read_ms"] = dMaxMs;
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadsDuringAnEjectsSlowSync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TracksWrittenOnASlowMedium(benchmark::State& state) {
  constexpr int kTracks = 6;
  const std::string path = MakeNibImage();
  CFakeMachine host;
  CSlowMediumIo io;
  CDiskInterface card;
  CDiskDrive& drive = *card.GetDrive(0);
  drive.SetFileIo(&io);
  double dMaxMs = 0;
  int nInFile = 0;
  for (auto _ : state) {
    if (!OpenForBench(drive, path, state)) return;
    auto access = [&](WORD wAddr, bool bWrite, BYTE b) {
      const auto t0 = std::chrono::steady_clock::now();
      if (bWrite)
        card.WriteIo(wAddr, b);
      else
        card.ReadIo(wAddr);
      const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
      dMaxMs = std::max(dMaxMs, d.count());
    };
    int nPos[kTracks];
    for (int t = 0; t < kTracks; ++t) {
      access(0xC0E9, false, 0);  // motor on
      if (t > 0) {
        // Two half-track steps by the phase magnets: the head leaves track t - 1.
        for (int h = 2 * t - 2; h < 2 * t; ++h) {
          access(static_cast<WORD>(0xC0E0 + 2 * (h % 4)), false, 0);
          access(static_cast<WORD>(0xC0E0 + 2 * ((h + 1) % 4) + 1), false, 0);
        }
      }
      access(0xC0EF, true, 0xFF);  // write mode
      host.m_nCycles += 31;
      access(0xC0EF, true, static_cast<BYTE>(0xD0 + t));
      nPos[t] = drive.GetNibblePos();
      access(0xC0EE, false, 0);
      access(0xC0E8, false, 0);  // motor off: the track goes to the writer, its sync is asked for
      host.m_nCycles += 1000;
      io.WaitSyncing();  // the next track is written while a sync runs
    }
    state.PauseTiming();
    drive.Eject();  // waits for the writer and the syncs
    std::vector<unsigned char> file(35 * kNibTrackBytes);
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      file.resize(std::fread(file.data(), 1, file.size(), f));
      std::fclose(f);
    }
    nInFile = 0;
    for (int t = 0; t < kTracks; ++t) {
      const std::size_t n = static_cast<std::size_t>(t * kNibTrackBytes + nPos[t]);
      nInFile += n < file.size() && file[n] == 0xD0 + t;
    }
    state.ResumeTiming();
  }
  state.counters["max_access_ms"] = dMaxMs;
  state.counters["tracks_in_file"] = nInFile;
  if (nInFile != kTracks) state.SkipWithError("a track is missing from the file");
  std::remove(path.c_str());
}
BENCHMARK(BM_TracksWrittenOnASlowMedium)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_TrackInTheFileAfterTheMotorOff(benchmark::State& state) {
  const std::string path = MakeImage();
  CFakeMachine host;
  CTimedIo io;
  CDiskInterface card;
  CDiskDrive& drive = *card.GetDrive(0);
  drive.SetFileIo(&io);
  if (!OpenForBench(drive, path, state)) return;
  std::vector<double> written;
  std::vector<double> synced;
  for (auto _ : state) {
    for (int i = 0; i < kMotorStops; ++i) {
      card.ReadIo(0xC0E9);  // motor on
      card.WriteIo(0xC0EF, 0xFF);
      host.m_nCycles += 31;
      card.WriteIo(0xC0EF, static_cast<BYTE>(0x96 + (i & 1)));
      card.ReadIo(0xC0EE);
      const CTimedIo::Clock::time_point t0 = CTimedIo::Clock::now();
      card.ReadIo(0xC0E8);  // motor off: the track is handed to the writer
      host.m_nCycles += 1000;
      if (!drive.GetImage()->WaitForSync()) {
        state.SkipWithError("a write or sync failed");
        return;
      }
      const std::chrono::duration<double, std::milli> dWritten = io.m_tWritten - t0;
      const std::chrono::duration<double, std::milli> dSynced = io.m_tSynced - t0;
      written.push_back(dWritten.count());
      synced.push_back(dSynced.count());
    }
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["written_median_ms"] = median(written);
  state.counters["written_max_ms"] = *std::max_element(written.begin(), written.end());
  state.counters["synced_median_ms"] = median(synced);
  state.counters["synced_max_ms"] = *std::max_element(synced.begin(), synced.end());
  drive.Eject();
  std::remove(path.c_str());
}
BENCHMARK(BM_TrackInTheFileAfterTheMotorOff)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
