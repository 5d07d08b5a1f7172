// Motor stops of the Disk II card after a write, as a program makes them through the card's
// switches: motor on, write mode, one nibble written, read mode, motor off, 500 times, then
// the wait for the last sync (an eject's). The image is a file in the temporary folder;
// its syncs take the host's fsync, or that plus 20 ms (a slow or loaded disk).
//
// An eject during a 600 ms sync: the longest a program's read of the card's switches waits
// meanwhile (counter max_read_ms; the eject itself takes the sync's time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

std::string MakeImage() {
  const char* pszDir = std::getenv("TMPDIR");
  std::string path = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/brimwick_syncbench_" +
                     std::to_string(::getpid()) + ".dsk";
  std::vector<unsigned char> bytes(35 * 4096, 0);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

void BM_MotorStopsAfterAWrite(benchmark::State& state) {
  const std::string path = MakeImage();
  CFakeMachine host;
  CSlowSyncIo io(static_cast<int>(state.range(0)));
  CDiskInterface card;
  CDiskDrive& drive = *card.GetDrive(0);
  drive.SetFileIo(&io);
  if (drive.OpenImage(path.c_str()) != OPEN_OK) {
    state.SkipWithError("the image does not open");
    return;
  }
  drive.m_bEnhanced = 0;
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
    if (drive.OpenImage(path.c_str()) != OPEN_OK) {
      state.SkipWithError("the image does not open");
      return;
    }
    drive.m_bEnhanced = 0;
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

}  // namespace
