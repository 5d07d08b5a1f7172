/*
 * Opens the default SDL audio device, and on its callback thread fills each buffer from the
 * attached sound ring, or with silence when none is attached, then mixes the warning tone over it.
 * Attach, Detach and Fill share one mutex, so the ring cannot change while a callback reads from
 * it.
 */
#include "platform/sdl/SdlSound.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/SoundRing.h"

BOOL CSdlSound::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = SAMPLES;
  want.callback = &CSdlSound::Callback;
  want.userdata = this;
  m_nDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!m_nDevice) return FALSE;
  // This is set before unpausing, so Beep already uses the tone once callbacks can run.
  m_bOpen = TRUE;
  // The device opens paused, and unpausing starts the callbacks.
  SDL_PauseAudioDevice(m_nDevice, 0);
  return TRUE;
}

void CSdlSound::Close() {
  if (m_nDevice) SDL_CloseAudioDevice(m_nDevice);
  m_nDevice = 0;
  m_bOpen = FALSE;
}

void CSdlSound::Attach(CSoundRing* pRing) {
  std::lock_guard lock(m_mutex);
  m_pRing = pRing;
  if (!pRing) return;
  // The mixer may write anything the callbacks have not taken yet; the mutex of the ring
  // keeps a callback from reading a block half written.
  pRing->SetWriteLead(WRITE_LEAD);
  pRing->SetPlayClock(m_pClock ? m_pClock : &CSteadyClock::Instance());
}

void CSdlSound::Detach(CSoundRing* pRing) {
  std::lock_guard lock(m_mutex);
  // Detaching a ring that is not the attached one leaves the current ring in place.
  if (m_pRing == pRing) m_pRing = nullptr;
}

void CSdlSound::Fill(std::uint8_t* pStream, int nLength) {
  std::lock_guard lock(m_mutex);
  if (nLength <= 0) return;
  if (m_pRing)
    m_pRing->Consume(pStream, static_cast<DWORD>(nLength));
  else
    std::memset(pStream, 0, static_cast<std::size_t>(nLength));
  // Frames are 4 bytes (16-bit stereo), so a 4096-byte buffer gets 1024 frames of tone.
  m_beep.Mix(reinterpret_cast<std::int16_t*>(pStream), nLength / 4);
}

void CSdlSound::Callback(void* pData, std::uint8_t* pStream, int nLength) {
  static_cast<CSdlSound*>(pData)->Fill(pStream, nLength);
}

void CSdlSound::Beep() {
  if (m_bOpen.load()) {
    m_beep.Start();
  } else if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}
