#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/HeadlessSound.h"
#include "platform/SoundBackend.h"
#include "platform/SoundDevice.h"
#include "platform/SoundRing.h"

namespace {

class SoundRingTest : public ::testing::Test {
 protected:
  // Writes bytes at offset through Lock / Unlock.
  void Put(DWORD offset, const std::vector<BYTE>& bytes) {
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(ring.Lock(offset, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2), DS_OK);
    std::memcpy(p1, bytes.data(), n1);
    if (p2) std::memcpy(p2, bytes.data() + n1, n2);
    ASSERT_EQ(ring.Unlock(p1, n1, p2, n2), DS_OK);
  }
  std::vector<BYTE> Take(DWORD n) {
    std::vector<BYTE> out(n, 0xEE);
    ring.Consume(out.data(), n);
    return out;
  }

  CSoundRing ring{16, WaveFormat{}};
};

TEST_F(SoundRingTest, LockSplitsAtTheEndAndConsumeWraps) {
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(ring.Lock(12, 8, &p1, &n1, &p2, &n2), DS_OK);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  ASSERT_NE(p2, nullptr);
  ring.Unlock(p1, n1, p2, n2);
  Put(12, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(Take(4), std::vector<BYTE>(4, 0));  // stopped: silence, the cursor stays
  ASSERT_EQ(ring.Play(DSBPLAY_LOOPING), DS_OK);
  ring.SetCurrentPosition(12);
  EXPECT_EQ(Take(8), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
  DWORD play, write;
  ring.GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 4u);
  EXPECT_EQ(write, 4u);  // no lead: the write cursor is the play cursor
  ring.SetWriteLead(8);
  ring.GetCurrentPosition(&play, &write);
  EXPECT_EQ(write, 12u);
}

TEST_F(SoundRingTest, RefusesBadRequests) {
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(ring.Lock(16, 4, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(ring.Lock(0, 17, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(ring.Lock(0, 0, &p1, &n1, &p2, &n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(ring.Unlock(nullptr, 0, nullptr, 0), DSERR_INVALIDCALL);
  EXPECT_EQ(ring.Play(0), DSERR_INVALIDPARAM);  // looping only
  EXPECT_EQ(ring.SetCurrentPosition(16), DSERR_INVALIDPARAM);
  EXPECT_EQ(ring.SetVolume(1), DSERR_INVALIDPARAM);
}

TEST_F(SoundRingTest, LostRingRefusesLocksUntilRestored) {
  ring.Play(DSBPLAY_LOOPING);
  ring.Lose();
  void *p1, *p2;
  DWORD n1, n2;
  EXPECT_EQ(ring.Lock(0, 4, &p1, &n1, &p2, &n2), DSERR_BUFFERLOST);
  EXPECT_EQ(Take(4), std::vector<BYTE>(4, 0));
  ring.SetRestoreFails(true);
  EXPECT_EQ(ring.Restore(), DSERR_BUFFERLOST);
  ring.SetRestoreFails(false);
  EXPECT_EQ(ring.Restore(), DS_OK);
  Put(0, {9, 9, 9, 9});
  EXPECT_EQ(Take(4), std::vector<BYTE>(4, 9));
}

// What the consumer has taken is silence until written again: a lap of the ring with no
// writes plays nothing of the lap before.
TEST_F(SoundRingTest, ConsumedBytesPlayAsSilenceOnTheNextLap) {
  ring.Play(DSBPLAY_LOOPING);
  Put(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(Take(12), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  Put(0, {21, 22, 23, 24});
  EXPECT_EQ(Take(12), (std::vector<BYTE>{13, 14, 15, 16, 21, 22, 23, 24, 0, 0, 0, 0}));
  EXPECT_EQ(Take(16), std::vector<BYTE>(16, 0));
}

// With a play clock the play cursor is the byte being heard of the chunk taken last, and
// the write cursor the end of what was taken (plus the lead).
TEST(SoundRingClockTest, PlayCursorMovesThroughTheLastChunkOnTheClock) {
  CSoundRing ring(176400, WaveFormat{});
  CFakeClock clock(1000);
  ring.SetPlayClock(&clock);
  ring.Play(DSBPLAY_LOOPING);
  std::vector<BYTE> out(4096);
  ring.SetCurrentPosition(174400);
  ring.Consume(out.data(), 4096);  // wraps: taken up to 2096
  DWORD play, write;
  const struct {
    DWORD ms, play;
  } cases[] = {{0, 174400}, {10, 176164}, {12, 116}, {23, 2056}, {24, 2096}, {500, 2096}};
  for (const auto& c : cases) {
    clock.Set(1000 + c.ms);
    ring.GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, c.play) << c.ms;
    EXPECT_EQ(write, 2096u) << c.ms;
  }
  ring.SetWriteLead(64);
  ring.GetCurrentPosition(&play, &write);
  EXPECT_EQ(write, 2160u);
  ring.SetCurrentPosition(0);  // a rewind forgets the chunk
  ring.GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 64u);
}

TEST(SoundDeviceTest, CreationAndRings) {
  HeadlessSound().Reset();
  CSoundDevice* pDevice = nullptr;
  ASSERT_EQ(CSoundDevice::Create(&pDevice), DS_OK);
  SoundBufferDesc desc;
  desc.dwBufferBytes = 176400;
  CSoundRing* pRing = nullptr;
  EXPECT_EQ(pDevice->CreateSoundBuffer(desc, &pRing), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(pDevice->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  desc.dwBufferBytes = 176401;  // not a whole number of frames
  EXPECT_EQ(pDevice->CreateSoundBuffer(desc, &pRing), DSERR_INVALIDPARAM);
  desc.dwBufferBytes = 176400;
  ASSERT_EQ(pDevice->CreateSoundBuffer(desc, &pRing), DS_OK);
  EXPECT_EQ(HeadlessSound().Ring(), pRing);  // the backend plays it
  pDevice->Release();
  EXPECT_EQ(HeadlessSound().Ring(), nullptr);

  HeadlessSound().SetAvailable(FALSE);
  EXPECT_EQ(CSoundDevice::Create(&pDevice), DSERR_NODRIVER);
  EXPECT_EQ(pDevice, nullptr);
  HeadlessSound().Reset();
}

TEST(HeadlessSoundTest, PlaysOnItsClockCapturesAndWritesWav) {
  HeadlessSound().Reset();
  CSoundDevice* pDevice = nullptr;
  ASSERT_EQ(CSoundDevice::Create(&pDevice), DS_OK);
  pDevice->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
  SoundBufferDesc desc;
  desc.dwBufferBytes = 176400;
  CSoundRing* pRing = nullptr;
  ASSERT_EQ(pDevice->CreateSoundBuffer(desc, &pRing), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(pRing->Lock(0, 8, &p1, &n1, &p2, &n2), DS_OK);
  const std::int16_t frames[4] = {100, -100, 32767, -32767};
  std::memcpy(p1, frames, 8);
  pRing->Unlock(p1, n1, p2, n2);
  pRing->Play(DSBPLAY_LOOPING);

  CFakeClock clock(5000);
  HeadlessSound().SetClock(&clock);
  clock.Advance(10);  // 441 frames
  HeadlessSound().Poll();
  HeadlessSound().Poll();  // nothing more is due
  const std::vector<std::int16_t> got = HeadlessSound().Captured();
  ASSERT_EQ(got.size(), 2u * 441);
  EXPECT_EQ(std::vector<std::int16_t>(got.begin(), got.begin() + 5),
            (std::vector<std::int16_t>{100, -100, 32767, -32767, 0}));
  DWORD play;
  pRing->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 441u * 4);

  const std::string path = ::testing::TempDir() + "headless_sound.wav";
  ASSERT_TRUE(HeadlessSound().WriteWav(path.c_str()));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<BYTE> wav(44 + 441 * 4 + 1);
  wav.resize(std::fread(wav.data(), 1, wav.size(), f));
  std::fclose(f);
  ASSERT_EQ(wav.size(), 44u + 441 * 4);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(wav[22], 2);                                     // channels
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 44100);  // rate
  EXPECT_EQ(wav[34], 16);                                    // bits
  EXPECT_EQ(wav[40] | wav[41] << 8, 441 * 4);                // data bytes
  EXPECT_EQ(wav[44], 100);
  EXPECT_FALSE(HeadlessSound().WriteWav("/nonexistent-dir/x.wav"));
  HeadlessSound().SetClock(nullptr);
  pDevice->Release();
  HeadlessSound().Reset();
}

}  // namespace
