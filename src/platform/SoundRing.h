// CSoundRing: the looping output ring of the host's sound device. The mixer writes 16-bit
// PCM frames into it a little ahead of the play cursor; the backend that plays it (the SDL
// audio callback, or the headless backend on a virtual clock) consumes bytes at the play
// cursor and advances it, wrapping at the end.
//
// Producer side (the mixer):
//   GetCurrentPosition  the play cursor and the write cursor, byte offsets; the write
//                       cursor (play + the backend's lead) is the earliest byte that may
//                       still be written
//   Lock / Unlock       a region at a byte offset, handed out in two parts when it wraps;
//                       the ring's mutex is held from a successful Lock to its Unlock, so
//                       the consumer never reads half-written bytes
//   SetCurrentPosition, Play (looping only), Stop, SetVolume, Restore
// Consumer side (the backend): Consume copies bytes from the consumed position and advances
// it; while the ring is stopped or lost it gives silence and the position stays. Consumed
// bytes are cleared behind the consumer, so a region the producer has not written since the
// consumer last passed plays as silence, never as an earlier lap of the ring.
// Cursors: without a play clock the play cursor is the consumed position and the write
// cursor lies the backend's write lead beyond it. A backend that plays each consumed chunk
// over the following time (the SDL callback) gives the ring a play clock: the play cursor is
// then the byte being heard, the start of the last chunk plus the time since it was taken,
// never past the consumed position, and the write cursor is the consumed position plus the
// lead.
// A ring that was lost (Lose: the host took the device away) refuses Lock with
// DSERR_BUFFERLOST until Restore succeeds.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/types.h"

class IClock;

constexpr HRESULT DS_OK = S_OK;
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
// Our own codes in the sound facility 0xA5E.
constexpr HRESULT MakeSoundError(DWORD code) { return static_cast<HRESULT>(0x8A5E0000u | code); }
constexpr HRESULT DSERR_BUFFERLOST = MakeSoundError(1);
constexpr HRESULT DSERR_INVALIDCALL = MakeSoundError(2);
constexpr HRESULT DSERR_NODRIVER = MakeSoundError(3);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeSoundError(4);

// Play flags.
constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

// PCM format of a ring.
constexpr WORD WAVE_FORMAT_PCM = 1;
struct WaveFormat {
  WORD wFormatTag = WAVE_FORMAT_PCM;
  WORD nChannels = 2;
  DWORD nSamplesPerSec = 44100;
  DWORD nAvgBytesPerSec = 176400;
  WORD nBlockAlign = 4;  // bytes per frame
  WORD wBitsPerSample = 16;
};

class CSoundRing {
 public:
  CSoundRing(DWORD nBytes, const WaveFormat& format);
  CSoundRing(const CSoundRing&) = delete;
  CSoundRing& operator=(const CSoundRing&) = delete;

  DWORD GetSize() const { return static_cast<DWORD>(m_data.size()); }
  const WaveFormat& GetFormat() const { return m_format; }

  // Producer side.
  HRESULT GetCurrentPosition(DWORD* pPlay, DWORD* pWrite) const;
  HRESULT Lock(DWORD dwOffset, DWORD dwBytes, void** ppPart1, DWORD* pBytes1, void** ppPart2, DWORD* pBytes2);
  HRESULT Unlock(void* pPart1, DWORD dwBytes1, void* pPart2, DWORD dwBytes2);
  HRESULT SetCurrentPosition(DWORD dwPlay);
  HRESULT Play(DWORD dwFlags);
  HRESULT Stop();
  HRESULT SetVolume(LONG lVolume);  // hundredths of a dB of attenuation, 0 = none
  LONG GetVolume() const { return m_lVolume.load(); }
  HRESULT Restore();
  bool IsPlaying() const { return m_bPlaying.load(); }

  // Consumer side: copies nBytes from the play cursor into pOut and advances the cursor;
  // silence (and no movement) while stopped or lost. Returns the bytes taken from the ring.
  DWORD Consume(void* pOut, DWORD nBytes);

  // Backend controls.
  void SetWriteLead(DWORD nBytes);    // distance of the write cursor ahead of the consumed position
  void SetPlayClock(IClock* pClock);  // nullptr: the play cursor is the consumed position
  void Lose();                        // the ring's memory is gone until Restore
  void SetRestoreFails(bool bFails) { m_bRestoreFails = bFails; }
  // A copy of the ring's bytes (tests).
  std::vector<BYTE> Snapshot() const;

 private:
  WaveFormat m_format;
  mutable std::mutex m_mutex;  // the bytes, the consumed position and the last chunk
  std::vector<BYTE> m_data;
  std::atomic<DWORD> m_dwPlay{0};  // the consumed position
  IClock* m_pPlayClock = nullptr;
  DWORD m_dwChunkStart = 0;  // the last chunk consumed: where it began, its bytes, its tick
  DWORD m_dwChunkBytes = 0;
  DWORD m_dwChunkTick = 0;
  std::atomic<DWORD> m_dwWriteLead{0};
  std::atomic<LONG> m_lVolume{0};
  std::atomic<bool> m_bPlaying{false};
  std::atomic<bool> m_bLost{false};
  std::atomic<bool> m_bRestoreFails{false};
  bool m_bLocked = false;  // a Lock is outstanding (its thread holds m_mutex)
};
