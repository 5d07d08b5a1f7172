// The sound subsystem inside the machine: the speaker and the sound card of the default
// machine, driven by programs in a ROM of our own, heard through the headless backend.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SoundRig.h"
#include "core/AppleClock.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "sound/Phasor.h"
#include "support/SmallRom.h"
#include "support/WaitUntil.h"

namespace {

// A ROM with code at $D000 (reset) and $D100 (interrupt).
std::string WriteRom(const char* name, const std::vector<BYTE>& reset, const std::vector<BYTE>& irq) {
  return WriteSmallRom(name, reset, irq);
}

class MachineSoundTest : public ::testing::Test {
 protected:
  MachineSoundTest() {
    SetTimingGlobals(FALSE);
    HeadlessSound().Reset();
    m_nSources = g_SoundMixer.GetSourceCount();
    g_pAppleClock = m_machine.get();  // as the main frame does, before the cards are made
  }
  ~MachineSoundTest() override {
    g_SoundMixer.Stop();
    m_machine.reset();
    g_pAppleClock = nullptr;
    EXPECT_EQ(g_SoundMixer.GetSourceCount(), m_nSources);  // the machine took its sources away
    EXPECT_EQ(g_SoundMixer.GetCycleCounter(), GetNoCycles());
    HeadlessSound().Reset();
  }
  static const UINT* GetNoCycles() {
    CSoundMixer probe;
    return probe.GetCycleCounter();
  }
  // Runs ms milliseconds of machine time with the host playing along.
  void Run(int ms) {
    CFakeClock host;
    HeadlessSound().SetClock(&host);
    for (int i = 0; i < ms; ++i) {
      m_machine->ExecuteCycles(1020);
      host.Advance(1);
      HeadlessSound().Poll();
    }
    HeadlessSound().SetClock(nullptr);
  }

  int m_nSources = 0;
  std::unique_ptr<CAppleClock> m_machine = std::make_unique<CAppleClock>();
};

TEST_F(MachineSoundTest, ProgramTogglingTheSpeakerIsHeard) {
  // BIT $C030; LDX #100; DEX; BNE *-1; JMP $D000: 508 cycles per edge, 1004.4 Hz.
  m_machine->Initialize(
      WriteRom("sound_square.rom", {0x2C, 0x30, 0xC0, 0xA2, 100, 0xCA, 0xD0, 0xFD, 0x4C, 0x00, 0xD0}, {0x40})
          .c_str());
  EXPECT_EQ(g_SoundMixer.GetSourceCount(), m_nSources + 5);  // the speaker and the card's four
  if (!g_SoundMixer.GetDevice()) {
    ASSERT_TRUE(g_SoundMixer.Create(nullptr, DSSCL_NORMAL));
  }
  m_machine->m_speaker.ResetTiming();
  g_SoundMixer.Start();
  Run(1300);
  const std::vector<int> left = SoundRig::Channel(0, 8820);
  ASSERT_GE(left.size(), 44100u);
  EXPECT_NEAR(SoundRig::RisingEdges(std::vector<int>(left.begin(), left.begin() + 44100)), 1004, 2);
  EXPECT_EQ(SoundRig::Channel(1, 8820), left);

  // The card's generators are timed on the machine's cycle counter.
  auto* card = dynamic_cast<CPhasor*>(m_machine->m_slots.GetCard(3));
  ASSERT_NE(card, nullptr);
  EXPECT_LT(m_machine->GetCycles() - card->Psg(0).m_nStampCycle, 2126u * 8);
}

TEST_F(MachineSoundTest, CardTimerInterruptsTheMachinesProcessor) {
  // CLI; JMP *.  Interrupt: INC $10; LDA $C404 (VIA 0 T1C-L: takes the flag); RTI.
  m_machine->Initialize(
      WriteRom("sound_irq.rom", {0x58, 0x4C, 0x01, 0xD0}, {0xE6, 0x10, 0xAD, 0x04, 0xC4, 0x40}).c_str());
  auto* card = dynamic_cast<CPhasor*>(m_machine->m_slots.GetCard(3));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetName(), CString("Phasor : MB"));
  card->WriteRom(0xC400 + C6522::ACR, C6522::ACR_T1_FREE_RUN);
  card->WriteRom(0xC400 + C6522::IER, 0xC0);
  card->WriteRom(0xC400 + C6522::T1C_L, 0xE8);
  card->WriteRom(0xC400 + C6522::T1C_H, 0x03);  // every 1000 cycles
  m_machine->ExecuteCycles(10050);
  EXPECT_NEAR(m_machine->m_iou.GetRam()[0x10], 10, 1);
}

TEST_F(MachineSoundTest, SpeakerSettingsAreSavedWithTheMachine) {
  m_machine->Initialize(WriteRom("sound_idle.rom", {0x4C, 0x00, 0xD0}, {0x40}).c_str());
  m_machine->m_speaker.m_bMute = TRUE;
  m_machine->m_speaker.SetVolume(13);
  g_nStatusVersion = 6;
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    m_machine->Serialize(ar);
    ar.Close();
  }
  CAppleClock copy;
  {
    CMemFile in(out.Data());
    CArchive ar(&in, CArchive::load);
    copy.Serialize(ar);
  }
  EXPECT_EQ(copy.m_speaker.m_bMute, TRUE);
  EXPECT_EQ(copy.m_speaker.m_nVolume, 13);
  ASSERT_NE(dynamic_cast<CPhasor*>(copy.m_slots.GetCard(3)), nullptr);
  CMemFile again;
  CArchive ar(&again, CArchive::store);
  copy.Serialize(ar);
  ar.Close();
  EXPECT_EQ(again.Data(), out.Data());
}

// The emulation thread mixes while this thread plays the ring (as the host's audio thread
// does) and starts and stops the output through suspend and resume.
TEST_F(MachineSoundTest, OutputFollowsTheEmulationThread) {
  CFakeClock clock;
  m_machine->SetClock(&clock);
  m_machine->Initialize(
      WriteRom("sound_thread.rom", {0x2C, 0x30, 0xC0, 0xA2, 100, 0xCA, 0xD0, 0xFD, 0x4C, 0x00, 0xD0}, {0x40})
          .c_str());
  if (!g_SoundMixer.GetDevice()) {
    ASSERT_TRUE(g_SoundMixer.Create(nullptr, DSSCL_NORMAL));
  }
  ASSERT_TRUE(m_machine->PowerOn());
  EXPECT_TRUE(g_SoundMixer.IsPlaying());
  auto playUntilSound = [] {
    return WaitUntil([] {
      HeadlessSound().Play(64);
      const std::vector<std::int16_t> got = HeadlessSound().Captured();
      return std::any_of(got.begin(), got.end(), [](std::int16_t s) { return s != 0; });
    });
  };
  EXPECT_TRUE(playUntilSound());
  for (int i = 0; i < 3; ++i) {
    m_machine->Suspend(TRUE);
    EXPECT_FALSE(g_SoundMixer.IsPlaying());
    HeadlessSound().Play(64);
    m_machine->Resume();
    EXPECT_TRUE(g_SoundMixer.IsPlaying());
    HeadlessSound().ClearCapture();
    EXPECT_TRUE(playUntilSound());
  }
  m_machine->PowerOff();
  EXPECT_FALSE(g_SoundMixer.IsPlaying());
}

}  // namespace
