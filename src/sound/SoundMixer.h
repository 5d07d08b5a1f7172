// CSoundMixer: mixes every sound source of the machine (the speaker, and the sound cards'
// generators) into one stream of 44100 Hz 16-bit stereo frames, and keeps the host's
// one-second looping ring (CSoundRing) filled a little ahead of the position it plays.
//
// Driven by the machine: Update after every instruction, Start / Stop around every run of
// the emulation thread. Update is a cycle comparison until an attempt is due (every
// g_nCpuClock / 480 cycles). An attempt writes a block when less than 11025 bytes are
// queued ahead of the play cursor, and at least on every 8th attempt. The block, 735
// frames at base, shrinks or grows by 18 frames per write while more than 14700 or less
// than 7350 bytes are queued; a write position 22050 bytes or more ahead, or inside the
// region the device may be reading, is resynchronised 11024 bytes ahead of play.
// Writing a block: every source renders it (muted ones too, so their timing advances),
// the sources are summed per side by their pan and gain, then scaled by the master volume
// and the balance, and clamped to -32767..32767.
// Without a sound device (Create failed or was never called) Update returns at once.
// Sources are not owned; the list runs newest first. The settings (master volume 0..31,
// balance -6..6, m_bMute) are saved by the shell, not here.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/Timing.h"
#include "platform/SoundDevice.h"
#include "platform/types.h"

class CPSG;

enum PanPosition {
  PAN_LEFT = -1,   // left channel only
  PAN_CENTER = 0,  // both channels
  PAN_RIGHT = 1,   // right channel only
};

constexpr int MIXER_SAMPLE_RATE = 44100;
constexpr DWORD MIXER_BUFFER_BYTES = 176400;  // one second of 4-byte frames
constexpr int MIXER_GAIN_STEPS = 32;

// Gains in steps of 1.5 dB: 0, then 184 ... 32767; for sources, master and balance alike.
extern WORD g_anMixerGain[MIXER_GAIN_STEPS];

class CSoundMixer {
 public:
  static constexpr int MAX_VOLUME = 31;
  static constexpr int MAX_BALANCE = 6;
  static constexpr int ATTEMPTS_PER_SECOND = 480;
  static constexpr int MAX_QUIET_ATTEMPTS = 8;  // a block is written at least this often

  CSoundMixer();
  ~CSoundMixer();
  CSoundMixer(const CSoundMixer&) = delete;
  CSoundMixer& operator=(const CSoundMixer&) = delete;

  // Opens the default sound device on hWnd and creates the ring; FALSE (and sound off for
  // good) on any failure.
  BOOL Create(HWND hWnd, DWORD dwCoopLevel);
  BOOL CreateBuffer();

  void AddSource(CPSG* pSource, int nPan);
  void RemoveSource(CPSG* pSource);

  // After every instruction: one comparison unless an attempt is due.
  void Update() {
    if (!m_pDS || !m_pBuffer) return;
    const UINT now = *m_pCycles;
    const UINT interval = static_cast<UINT>(g_nCpuClock) / ATTEMPTS_PER_SECOND;
    if (now - m_nLastMixCycle < interval) return;
    Attempt(now, interval);
  }
  void Start();
  void Stop();
  void WriteBuffer();
  BOOL IsPlaying() const { return m_bPlaying.load(); }

  int GetMasterVolume() const { return m_nMasterVolume; }
  void SetMasterVolume(int nVolume);
  int GetBalance() const { return m_nBalance; }
  void SetBalance(int nBalance);

  // Wiring: the machine's cycle counter; nullptr reads as a counter that stays 0.
  void SetCycleCounter(const UINT* pCycles);
  const UINT* GetCycleCounter() const { return m_pCycles; }

  // Read-only views for tests and the debugger.
  int GetBlockFrames() const { return m_nBlockFrames.load(std::memory_order_relaxed); }
  UINT GetWriteOffset() const { return m_nWriteOffset.load(std::memory_order_relaxed); }
  int GetGrow() const { return m_nGrow; }
  int GetShrink() const { return m_nShrink; }
  const std::int16_t* MixBuffer() const { return m_mixBuffer.data(); }
  CSoundRing* GetRing() const { return m_pBuffer; }
  int GetSourceCount() const {
    int n = 0;
    for (const SourceNode* p = m_pSources; p; p = p->pNext) ++n;
    return n;
  }
  CSoundDevice* GetDevice() const { return m_pDS; }

  int m_nSampleRate = MIXER_SAMPLE_RATE;  // output rate
  BOOL m_bMute = FALSE;                   // master mute: blocks of silence at the normal pace

 private:
  struct SourceNode {
    CPSG* pSource;  // not owned
    int nPan;       // PanPosition
    SourceNode* pNext;
  };

  // Bytes a new write position lies ahead of play: a quarter second, in 16-byte units.
  UINT ResyncLead() const { return static_cast<UINT>((m_nSampleRate / 4) & ~15); }
  // Gain indices of the two sides from the master volume and the balance.
  void SideGains(int& nLeft, int& nRight) const;
  void Attempt(UINT now, UINT interval);
  void Resize(UINT ahead, UINT safe, DWORD play);
  void Mix(int nFrames);
  void Release();

  // Block bookkeeping. The write offset and block size are also set by Start, which the
  // user-interface thread may call while the emulation thread runs, hence atomic.
  std::atomic<int> m_nBlockFrames{0};     // frames in the next block
  std::atomic<BOOL> m_bPlaying{FALSE};    // the ring plays
  int m_nGrow = 0;                        // frames added to the base block
  int m_nShrink = 0;                      // frames taken from it
  std::vector<std::int16_t> m_mixBuffer;  // one block of interleaved frames, left first
  UINT m_nLastMixCycle = 0;               // cycle stamp of the last attempt
  std::atomic<UINT> m_nWriteOffset{0};    // ring byte offset of the next block
  HWND m_hWnd = nullptr;
  CSoundDevice* m_pDS = nullptr;    // the device; nullptr while sound is off
  CSoundRing* m_pBuffer = nullptr;  // the ring, owned by the device
  SourceNode* m_pSources = nullptr;
  int m_nMasterVolume = 29;  // 0..31
  int m_nBalance = 0;        // -6 (right quiet) .. 6 (left quiet)
  int m_nAttempts = 0;       // attempts since the last written block

  std::vector<int> m_sums;  // per-frame left/right sums of one block (preallocated)
  const UINT* m_pCycles;    // wiring
};

extern CSoundMixer g_SoundMixer;
