#include "platform/SoundRing.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"

CSoundRing::CSoundRing(DWORD nBytes, const WaveFormat& format) : m_format(format), m_data(nBytes, 0) {}

HRESULT CSoundRing::GetCurrentPosition(DWORD* pPlay, DWORD* pWrite) const {
  std::lock_guard lock(m_mutex);
  const DWORD consumed = m_dwPlay.load();
  DWORD play = consumed;
  if (m_pPlayClock && m_dwChunkBytes) {
    // The chunk taken last is heard at the format's rate from the tick it was taken.
    const ULONGLONG ms = static_cast<DWORD>(m_pPlayClock->GetTickCount() - m_dwChunkTick);
    const ULONGLONG heard =
        ms * m_format.nAvgBytesPerSec / 1000 / m_format.nBlockAlign * m_format.nBlockAlign;
    play = (m_dwChunkStart + static_cast<DWORD>(std::min<ULONGLONG>(heard, m_dwChunkBytes))) % GetSize();
  }
  if (pPlay) *pPlay = play;
  if (pWrite) *pWrite = (consumed + m_dwWriteLead.load()) % GetSize();
  return DS_OK;
}

HRESULT CSoundRing::Lock(DWORD dwOffset, DWORD dwBytes, void** ppPart1, DWORD* pBytes1, void** ppPart2,
                         DWORD* pBytes2) {
  if (!ppPart1 || !pBytes1) return DSERR_INVALIDPARAM;
  if (dwOffset >= GetSize() || dwBytes == 0 || dwBytes > GetSize()) return DSERR_INVALIDPARAM;
  m_mutex.lock();
  if (m_bLost.load()) {
    m_mutex.unlock();
    return DSERR_BUFFERLOST;
  }
  m_bLocked = true;
  const DWORD first = std::min(dwBytes, GetSize() - dwOffset);
  *ppPart1 = m_data.data() + dwOffset;
  *pBytes1 = first;
  if (ppPart2) *ppPart2 = first < dwBytes ? m_data.data() : nullptr;
  if (pBytes2) *pBytes2 = dwBytes - first;
  return DS_OK;
}

HRESULT CSoundRing::Unlock(void*, DWORD, void*, DWORD) {
  // Only the thread that holds the Lock gets here with m_bLocked set.
  if (!m_bLocked) return DSERR_INVALIDCALL;
  m_bLocked = false;
  m_mutex.unlock();
  return DS_OK;
}

HRESULT CSoundRing::SetCurrentPosition(DWORD dwPlay) {
  if (dwPlay >= GetSize()) return DSERR_INVALIDPARAM;
  std::lock_guard lock(m_mutex);
  m_dwPlay.store(dwPlay);
  m_dwChunkStart = dwPlay;
  m_dwChunkBytes = 0;
  return DS_OK;
}

HRESULT CSoundRing::Play(DWORD dwFlags) {
  if (!(dwFlags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;  // only looping play is offered
  if (m_bLost.load()) return DSERR_BUFFERLOST;
  m_bPlaying.store(true);
  return DS_OK;
}

HRESULT CSoundRing::Stop() {
  m_bPlaying.store(false);
  return DS_OK;
}

HRESULT CSoundRing::SetVolume(LONG lVolume) {
  if (lVolume > 0 || lVolume < -10000) return DSERR_INVALIDPARAM;
  m_lVolume.store(lVolume);
  return DS_OK;
}

HRESULT CSoundRing::Restore() {
  if (m_bRestoreFails.load()) return DSERR_BUFFERLOST;
  std::lock_guard lock(m_mutex);
  m_bLost.store(false);
  return DS_OK;
}

DWORD CSoundRing::Consume(void* pOut, DWORD nBytes) {
  BYTE* out = static_cast<BYTE*>(pOut);
  std::lock_guard lock(m_mutex);
  if (!m_bPlaying.load() || m_bLost.load()) {
    std::memset(out, 0, nBytes);
    return 0;
  }
  DWORD play = m_dwPlay.load();
  m_dwChunkStart = play;
  m_dwChunkBytes = std::min(nBytes, GetSize());
  if (m_pPlayClock) m_dwChunkTick = m_pPlayClock->GetTickCount();
  for (DWORD done = 0; done < nBytes;) {
    const DWORD n = std::min(nBytes - done, GetSize() - play);
    std::memcpy(out + done, m_data.data() + play, n);
    std::memset(m_data.data() + play, 0, n);  // silence unless written again
    done += n;
    play = (play + n) % GetSize();
  }
  m_dwPlay.store(play);
  return nBytes;
}

void CSoundRing::SetWriteLead(DWORD nBytes) { m_dwWriteLead.store(nBytes % GetSize()); }

void CSoundRing::SetPlayClock(IClock* pClock) {
  std::lock_guard lock(m_mutex);
  m_pPlayClock = pClock;
  m_dwChunkBytes = 0;
}

void CSoundRing::Lose() {
  std::lock_guard lock(m_mutex);
  m_bLost.store(true);
}

std::vector<BYTE> CSoundRing::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_data;
}
