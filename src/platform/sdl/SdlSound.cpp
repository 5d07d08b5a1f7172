#include "platform/sdl/SdlSound.h"

#include <unistd.h>

#include <cstdio>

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
  m_bOpen = TRUE;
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
  // The mixer may write from two callbacks' worth ahead of the play cursor on.
  if (pRing) pRing->SetWriteLead(2 * SAMPLES * 4);
}

void CSdlSound::Detach(CSoundRing* pRing) {
  std::lock_guard lock(m_mutex);
  if (m_pRing == pRing) m_pRing = nullptr;
}

void CSdlSound::Callback(void* pData, Uint8* pStream, int nLength) {
  auto* self = static_cast<CSdlSound*>(pData);
  std::lock_guard lock(self->m_mutex);
  if (self->m_pRing)
    self->m_pRing->Consume(pStream, static_cast<DWORD>(nLength));
  else
    SDL_memset(pStream, 0, static_cast<std::size_t>(nLength));
  self->m_beep.Mix(reinterpret_cast<std::int16_t*>(pStream), nLength / 4);
}

void CSdlSound::Beep() {
  if (m_bOpen.load()) {
    m_beep.Start();
  } else if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}
