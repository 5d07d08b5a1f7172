// CSdlSound: the sound backend of the SDL host. The SDL audio callback plays the attached
// ring (the mixer's one second of 16-bit stereo at 44100 Hz), silence while there is none,
// and the warning tone over it.
// Each callback takes one chunk from the ring, which the device then plays over the chunk's
// duration: the ring's play cursor is the byte being heard within that chunk (on the
// backend's clock) and its write cursor the end of what the callbacks have taken.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/BeepTone.h"
#include "platform/SoundBackend.h"

class CSoundRing;
class IClock;

class CSdlSound final : public ISoundBackend {
 public:
  static constexpr int SAMPLES = 1024;    // frames per callback
  static constexpr DWORD WRITE_LEAD = 0;  // bytes beyond what the callbacks have taken

  // Opens and starts the default audio device (16-bit stereo at 44100 Hz); FALSE without one.
  BOOL Open();
  // Stops the callback; it has ended when this returns.
  void Close();

  BOOL IsAvailable() override { return m_bOpen.load(); }
  void Attach(CSoundRing* pRing) override;
  void Detach(CSoundRing* pRing) override;
  // The warning tone over what the device plays; the terminal's bell without a device.
  void Beep() override;

  // The clock on which consumed chunks are heard (the steady clock unless set); for rings
  // attached from now on.
  void SetClock(IClock* pClock) { m_pClock = pClock; }
  // The callback's work: nLength bytes for the device.
  void Fill(std::uint8_t* pStream, int nLength);

 private:
  static void Callback(void* pData, std::uint8_t* pStream, int nLength);

  std::mutex m_mutex;
  CSoundRing* m_pRing = nullptr;
  IClock* m_pClock = nullptr;
  std::atomic<BOOL> m_bOpen{FALSE};
  std::uint32_t m_nDevice = 0;
  CBeepTone m_beep;
};
