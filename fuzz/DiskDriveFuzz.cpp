// libFuzzer target: a disk image in a drive through a run of head steps, reads, writes,
// motor stops, flushes, ejects and re-inserts, with track writes failing on demand (a full
// disk, an I/O error, a file-size limit), and the paired drive trying the same file.
// Built and run by scripts/fuzz.sh (clang), not by the normal build.
//
// The base image is the file named by BRIMWICK_FUZZ_IMAGE (a 35-track DOS-order image,
// the demo disk in CI), else random sectors; a nibble image is made from it by the
// sector image's own nibblization. Input: byte 0 picks the kind (.dsk, .po, .nib), the
// rest is a program of operations (below).
//
// Checked after every run, with writes working again and the disk ejected: every track
// that the drive never wrote to holds the base image's bytes, whatever failed on the way;
// the paired drive never gets the file the first drive holds.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "cards/DiskDrive.h"
#include "cards/DiskFileIo.h"
#include "cards/DiskImageDos.h"

namespace {

constexpr int kTracks = 35;

// Writes fail with m_nError while it is not 0, and past m_nLimit while it is not -1.
class CFaultyIo : public IDiskFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    const int nError = m_nError.load();
    if (nError || (m_nLimit >= 0 && nOffset + static_cast<off_t>(nCount) > m_nLimit)) {
      errno = nError ? nError : EFBIG;
      return -1;
    }
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  // Syncs fail with the writes and are not made otherwise: the files are thrown away. Both
  // run on the image's writer thread, hence the atomics.
  int Sync(int) override {
    const int nError = m_nError.load();
    return nError ? (errno = nError, -1) : 0;
  }
  std::atomic<int> m_nError{0};
  std::atomic<long long> m_nLimit{-1};
};

void Quiet(const char*, int, int) {}

std::string TempBase() {
  static std::string base = "/tmp/brimwick_drivefuzz_" + std::to_string(::getpid());
  return base;
}

std::vector<BYTE> ReadAll(const std::string& path) {
  std::vector<BYTE> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<BYTE>(c));
    std::fclose(f);
  }
  return bytes;
}

void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::vector<BYTE> g_dsk;  // the base sector image, 35 tracks
std::vector<BYTE> g_nib;  // the same disk as a nibble image

void MakeBaseImages() {
  const char* pszImage = std::getenv("BRIMWICK_FUZZ_IMAGE");
  if (pszImage) g_dsk = ReadAll(pszImage);
  if (g_dsk.size() != static_cast<std::size_t>(kTracks) * TRACK_BYTES) {
    g_dsk.assign(static_cast<std::size_t>(kTracks) * TRACK_BYTES, 0);
    unsigned x = 12345;
    for (BYTE& b : g_dsk) b = static_cast<BYTE>((x = x * 1103515245u + 12345u) >> 16);
  }
  const std::string path = TempBase() + "_base.dsk";
  WriteAll(path, g_dsk);
  CDiskImageDos image;
  image.Open(path.c_str());
  for (int t = 0; t < kTracks; ++t) {
    image.SeekTrack(t);
    image.GetNibble(0);
    g_nib.insert(g_nib.end(), image.GetTrackBuffer(), image.GetTrackBuffer() + NIBBLES_PER_TRACK);
  }
  image.Close();
  ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDiskImage::SetErrorProc(Quiet);
  MakeBaseImages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExt[] = {".dsk", ".po", ".nib"};
  const int nKind = data[0] % 3;
  const std::vector<BYTE>& base = nKind == 2 ? g_nib : g_dsk;
  const long long nTrackBytes = nKind == 2 ? NIBBLES_PER_TRACK : TRACK_BYTES;
  const std::string path = TempBase() + kExt[nKind];
  const std::string link = TempBase() + "_link" + kExt[nKind];
  WriteAll(path, base);
  ::unlink(link.c_str());
  if (::link(path.c_str(), link.c_str()) != 0) return 0;

  std::set<int> written;  // tracks the drive wrote to
  {
    CFuzzHost host;
    CFaultyIo io;
    CDiskDrive drive, peer;
    drive.SetPeer(&peer);
    peer.SetPeer(&drive);
    drive.SetFileIo(&io);
    drive.OpenImage(path.c_str());
    drive.m_bEnhanced = 0;
    for (size_t i = 1; i + 1 < size; i += 2) {
      const BYTE op = data[i], arg = data[i + 1];
      host.m_nCycles += 31u * (arg + 1u);
      switch (op % 10) {
        case 0:
        case 1:
          drive.Step(static_cast<BYTE>(arg & 15));
          break;
        case 2:  // a run of writes at the head
          if (drive.GetImage() && drive.GetImage()->IsOpen() && !drive.GetImage()->IsReadOnly() &&
              (drive.GetFlags() & DRIVE_MOTOR)) {
            written.insert(drive.GetImage()->GetTrack());
            drive.Access(15, 0xFF);
            for (int n = 0; n <= (arg & 63); ++n) {
              host.m_nCycles += 31u + (arg >> 6);
              drive.Access(12, static_cast<BYTE>(0x96 + ((arg + n) & 0x69)));
            }
            drive.Access(14, 0);
          }
          break;
        case 3:  // reads and the write-protect sense (and leaving write mode)
          drive.Access(static_cast<BYTE>(12 + arg % 3), arg);
          break;
        case 4:  // writes fail: no space, an I/O error, a file-size limit, or not
          io.m_nError = (arg & 3) == 1 ? ENOSPC : (arg & 3) == 2 ? EIO : 0;
          io.m_nLimit = (arg & 3) == 3 ? (arg >> 2) % (kTracks + 1) * nTrackBytes : -1;
          break;
        case 5:
          drive.SetMotor((arg & 1) ? TRUE : FALSE);
          break;
        case 6:
          drive.Flush(arg & 1);
          break;
        case 7:  // out and in again, by either name
          drive.Eject();
          drive.OpenImage(((arg & 1) ? link : path).c_str());
          break;
        case 8:  // the paired drive may never hold the same file
          if (peer.OpenImage(((arg & 1) ? link : path).c_str()) == OPEN_OK && drive.HoldsPath(path.c_str()))
            __builtin_trap();
          peer.Eject();
          break;
        default:
          drive.Reset();
          break;
      }
    }
    io.m_nError = 0;
    io.m_nLimit = -1;
    drive.Eject();
  }

  const std::vector<BYTE> now = ReadAll(path);
  if (now.size() < base.size()) __builtin_trap();
  for (int t = 0; t < kTracks; ++t) {
    if (written.count(t)) continue;
    for (long long j = 0; j < nTrackBytes; ++j)
      if (now[t * nTrackBytes + j] != base[t * nTrackBytes + j]) __builtin_trap();  // another track's bytes
  }
  ::unlink(link.c_str());
  ::unlink(path.c_str());
  return 0;
}
