// CSdlSound: the sound backend of the SDL host. The SDL audio callback plays the attached
// ring (the mixer's one second of 16-bit stereo at 44100 Hz), silence while there is none,
// and the warning tone over it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "platform/BeepTone.h"
#include "platform/SoundBackend.h"

class CSoundRing;

class CSdlSound final : public ISoundBackend {
 public:
  static constexpr int SAMPLES = 1024;  // frames per callback

  // Opens and starts the default audio device (16-bit stereo at 44100 Hz); FALSE without one.
  BOOL Open();
  // Stops the callback; it has ended when this returns.
  void Close();

  BOOL IsAvailable() override { return m_bOpen.load(); }
  void Attach(CSoundRing* pRing) override;
  void Detach(CSoundRing* pRing) override;
  // The warning tone over what the device plays; the terminal's bell without a device.
  void Beep() override;

 private:
  static void Callback(void* pData, Uint8* pStream, int nLength);

  std::mutex m_mutex;
  CSoundRing* m_pRing = nullptr;
  std::atomic<BOOL> m_bOpen{FALSE};
  SDL_AudioDeviceID m_nDevice = 0;
  CBeepTone m_beep;
};
