#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SoundRig.h"
#include "base/Cpu.h"
#include "platform/Archive.h"
#include "sound/Phasor.h"
#include "support/ArchiveBytes.h"
#include "support/FakeMachine.h"

namespace {

class CFakeCpu : public CCpu {
 public:
  int Step() override { return 2; }
  void Irq() override { ++m_nIrqs; }
  int m_nIrqs = 0;
};

constexpr WORD kPage = 0xC400;  // slot 4
constexpr WORD kIo = 0xC0C0;

class PhasorTest : public ::testing::Test {
 protected:
  PhasorTest() { SetTimingGlobals(FALSE); }
  // Both ports of the VIA at base driven as outputs.
  void Outputs(WORD base) {
    card->WriteRom(base + C6522::DDRA, 0xFF);
    card->WriteRom(base + C6522::DDRB, 0xFF);
  }
  // The generator write protocol on the VIA at base, with port B's select lines in sel:
  // latch the register number, then write the value.
  void SetRegister(WORD base, BYTE reg, BYTE value, BYTE sel = 0) {
    card->WriteRom(base + C6522::ORA, reg);
    card->WriteRom(base + C6522::ORB, sel | 0x07);
    card->WriteRom(base + C6522::ORB, sel | 0x04);
    card->WriteRom(base + C6522::ORA, value);
    card->WriteRom(base + C6522::ORB, sel | 0x06);
    card->WriteRom(base + C6522::ORB, sel | 0x04);
  }

  CFakeCpu cpu;
  CSoundMixer mixer;
  CFakeMachine machine{&cpu};
  std::unique_ptr<CPhasor> card = std::make_unique<CPhasor>(&mixer);
};

TEST_F(PhasorTest, NewCardIsAnUnlockedPhasorOnTheMixer) {
  EXPECT_EQ(card->GetType(), CARD_PHASOR);
  EXPECT_EQ(card->GetName(), CString("Phasor"));
  EXPECT_EQ(card->GetMode(), 0);
  EXPECT_EQ(card->GetPhasorMode(), 0);
  EXPECT_STREQ(card->GetRuntimeClass()->m_lpszClassName, "CPhasor");
  EXPECT_EQ(mixer.GetSourceCount(), 4);
  card.reset();
  EXPECT_EQ(mixer.GetSourceCount(), 0);

  std::unique_ptr<CCard> made(CreateCardOfType(CARD_PHASOR));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CPhasor)));
}

TEST_F(PhasorTest, MockingBoardAddressing) {
  card->WriteRom(kPage + 0x01, 0x11);
  card->WriteRom(kPage + 0x81, 0x22);
  card->WriteRom(kPage + 0x41, 0x33);  // A6 set: writes ignored
  card->WriteRom(kPage + 0xC1, 0x44);
  EXPECT_EQ(card->Via(0).PeekRegister(C6522::ORA), 0x11);
  EXPECT_EQ(card->Via(1).PeekRegister(C6522::ORA), 0x22);
  card->WriteRom(kPage + 0x06, 0x78);            // T1L-L
  card->WriteRom(kPage + 0x05, 0x56);            // T1C-H starts the counter at $5678
  EXPECT_EQ(card->ReadRom(kPage + 0x44), 0x78);  // reads answer with A6 set
  EXPECT_EQ(card->ReadRom(kPage + 0x45), 0x56);
  EXPECT_EQ(card->ReadRom(kPage + 0xC5), 0x00);
}

TEST_F(PhasorTest, NativeAddressing) {
  card->ReadIo(kIo + 1);
  ASSERT_EQ(card->GetPhasorMode(), PHASOR_NATIVE);
  card->WriteRom(kPage + 0x13, 0x0F);  // VIA 0 DDRA
  card->WriteRom(kPage + 0x83, 0xF0);  // VIA 1 DDRA
  card->WriteRom(kPage + 0x03, 0xAA);  // neither
  EXPECT_EQ(card->Via(0).PeekRegister(C6522::DDRA), 0x0F);
  EXPECT_EQ(card->Via(1).PeekRegister(C6522::DDRA), 0xF0);
  EXPECT_EQ(card->ReadRom(kPage + 0x13), 0x0F);
  EXPECT_EQ(card->ReadRom(kPage + 0x93), 0xFF);  // both answer, ORed
  EXPECT_EQ(card->ReadRom(kPage + 0x03), 0x00);  // neither
  card->WriteRom(kPage + 0x9C, 0x5A);            // both take the write (PCR)
  EXPECT_EQ(card->Via(0).PeekRegister(C6522::PCR), 0x5A);
  EXPECT_EQ(card->Via(1).PeekRegister(C6522::PCR), 0x5A);
}

TEST_F(PhasorTest, PortsDriveTheGeneratorBus) {
  Outputs(kPage);
  Outputs(kPage + 0x80);
  SetRegister(kPage, C8913::AMPLITUDE_A, 0x0C);
  SetRegister(kPage + 0x80, C8913::AMPLITUDE_B, 0x07);
  EXPECT_EQ(card->Psg(0).GetRegister(C8913::AMPLITUDE_A), 0x0C);
  EXPECT_EQ(card->Psg(2).GetRegister(C8913::AMPLITUDE_B), 0x07);
  for (int n : {1, 3}) EXPECT_EQ(card->Psg(n).GetRegister(C8913::AMPLITUDE_A), 0) << n;
  // Any VIA write offers port A to the bus: with the bus left writing R13, a timer write
  // writes the shape again, which restarts the envelope.
  card->WriteRom(kPage + C6522::ORA, C8913::ENV_SHAPE);
  card->WriteRom(kPage + C6522::ORB, 0x07);
  card->WriteRom(kPage + C6522::ORB, 0x04);
  card->WriteRom(kPage + C6522::ORA, 0x08);
  card->WriteRom(kPage + C6522::ORB, 0x06);
  card->Psg(0).Render(50);
  EXPECT_LT(card->Psg(0).m_nEnvStep, 31);
  card->WriteRom(kPage + C6522::T1L_L, 0x00);
  EXPECT_EQ(card->Psg(0).m_nEnvStep, 31);
}

TEST_F(PhasorTest, ResetLineResetsOnlyOnAChange) {
  Outputs(kPage);
  SetRegister(kPage, C8913::AMPLITUDE_A, 0x0C);
  card->WriteRom(kPage + C6522::ORB, 0x00);  // PB2 falls: reset
  EXPECT_EQ(card->Psg(0).GetRegister(C8913::AMPLITUDE_A), 0);
  EXPECT_EQ(card->Psg(0).GetRegister(C8913::ENABLE), 0x38);
  card->Psg(0).WriteRegister(C8913::AMPLITUDE_A, 5);
  card->WriteRom(kPage + C6522::ORB, 0x00);  // unchanged pins: no reset
  EXPECT_EQ(card->Psg(0).GetRegister(C8913::AMPLITUDE_A), 5);
}

TEST_F(PhasorTest, NativePortBSelectsTheGenerators) {
  struct Case {
    BYTE sel;  // PB3/PB4 levels
    bool first, second;
  };
  for (const Case& c :
       {Case{0x18, false, false}, Case{0x10, true, false}, Case{0x08, false, true}, Case{0x00, true, true}}) {
    SCOPED_TRACE(int(c.sel));
    card->Reset();
    card->ReadIo(kIo + 1);
    Outputs(kPage + 0x10);
    SetRegister(kPage + 0x10, C8913::AMPLITUDE_C, 0x0B, c.sel);
    EXPECT_EQ(card->Psg(0).GetRegister(C8913::AMPLITUDE_C), c.first ? 0x0B : 0);
    EXPECT_EQ(card->Psg(1).GetRegister(C8913::AMPLITUDE_C), c.second ? 0x0B : 0);
  }
}

TEST_F(PhasorTest, IoAccessesSwitchTheModeUnlessLocked) {
  struct Case {
    WORD addr;
    BYTE mode;
    int clockFactor;
  };
  const Case unlocked[] = {{kIo + 1, 1, 1}, {kIo + 3, 1, 1}, {kIo + 9, 1, 1}, {kIo + 0xB, 1, 1},
                           {kIo + 4, 4, 2}, {kIo + 5, 5, 2}, {kIo + 0, 0, 1}, {kIo + 0xE, 4, 2}};
  for (const Case& c : unlocked) {
    SCOPED_TRACE(c.addr);
    EXPECT_EQ(card->ReadIo(c.addr), 0);
    EXPECT_EQ(card->GetPhasorMode(), c.mode);
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(card->Psg(n).m_nClock, static_cast<UINT>(c.clockFactor * g_nCpuClock));
    card->WriteIo(kIo, 0xFF);  // a write switches the same way; the value is ignored
    EXPECT_EQ(card->GetPhasorMode(), 0);
  }
  card->ReadIo(kIo + 4);
  card->SetMode(2);  // locked: the mode stays and the clock is the CPU's
  for (WORD a : {kIo + 1, kIo + 4, kIo + 5}) {
    card->ReadIo(a);
    card->WriteIo(a, 0);
    EXPECT_EQ(card->GetPhasorMode(), 2);
    EXPECT_EQ(card->Psg(3).m_nClock, static_cast<UINT>(g_nCpuClock));
  }
}

TEST_F(PhasorTest, SetModeNamesResetsAndLocks) {
  card->WriteRom(kPage + C6522::DDRA, 0x12);
  card->SetMode(0);  // the current mode: no reset
  EXPECT_EQ(card->Via(0).PeekRegister(C6522::DDRA), 0x12);
  struct Case {
    int mode;
    const char* name;
    BYTE byte;
  };
  for (const Case& c : {Case{2, "Phasor : MB", 2}, Case{3, "Phasor : ECHO", 3}, Case{1, "Phasor", 0},
                        Case{6, "Phasor : MB", 2}, Case{0, "Phasor", 0}}) {
    card->WriteRom(kPage + 0x13, 0x12);
    card->WriteRom(kPage + 0x03, 0x12);
    card->SetMode(c.mode);
    EXPECT_EQ(card->GetName(), CString(c.name)) << c.mode;
    EXPECT_EQ(card->GetPhasorMode(), c.byte) << c.mode;
    EXPECT_EQ(card->GetMode(), c.mode);
    EXPECT_EQ(card->Via(0).PeekRegister(C6522::DDRA), 0) << c.mode;  // reset
  }
  // Mode 1 is unlocked, so the reset that SetMode runs returns the mode byte to 0.
}

TEST_F(PhasorTest, ResetReturnsAnUnlockedCardToMode0) {
  card->ReadIo(kIo + 5);
  Outputs(kPage + 0x10);
  ASSERT_EQ(card->Via(0).PeekRegister(C6522::DDRA), 0xFF);
  card->Reset();
  EXPECT_EQ(card->GetPhasorMode(), 0);
  EXPECT_EQ(card->Via(0).PeekRegister(C6522::DDRA), 0);
  EXPECT_EQ(card->Psg(0).m_nClock, static_cast<UINT>(g_nCpuClock));
  card->SetMode(3);
  card->Reset();
  EXPECT_EQ(card->GetPhasorMode(), 3);
  card->OnStop();  // the end of the emulation thread resets too
  EXPECT_EQ(card->GetPhasorMode(), 3);
}

TEST_F(PhasorTest, OnStartAppliesTheClockOfTheMode) {
  card->ReadIo(kIo + 4);
  SetTimingGlobals(TRUE);
  card->OnStart();
  EXPECT_EQ(card->Psg(2).m_nClock, 2u * PAL_CPU_CLOCK);
  card->SetMode(2);
  card->OnStart();
  EXPECT_EQ(card->Psg(2).m_nClock, static_cast<UINT>(PAL_CPU_CLOCK));
  SetTimingGlobals(FALSE);
}

TEST_F(PhasorTest, TimerOfEitherViaInterruptsOncePerUnderflow) {
  for (WORD base : {kPage, static_cast<WORD>(kPage + 0x80)}) {
    card->WriteRom(base + C6522::ACR, C6522::ACR_T1_FREE_RUN);
    card->WriteRom(base + C6522::IER, 0xC0);
    card->WriteRom(base + C6522::T1C_L, 0xE8);
    card->WriteRom(base + C6522::T1C_H, 0x03);  // 1000 cycles
  }
  for (int i = 0; i < 2501; ++i) card->Update(4);
  EXPECT_EQ(cpu.m_nIrqs, 2 * 10);
}

TEST_F(PhasorTest, ConfigureAppliesTheDialogResult) {
  card->Configure();  // no dialog installed: nothing happens
  static PhasorSettings shown;
  static BOOL ok;
  CPhasor::SetDialog([](PhasorSettings& s) {
    shown = s;
    if (ok) s = {TRUE, 11, 22, 1};
    return ok;
  });
  card->Psg(0).m_bMute = card->Psg(3).m_bMute = TRUE;
  card->Psg(0).SetVolume(25);
  card->Psg(2).SetVolume(15);
  card->ReadIo(kIo + 4);
  ok = FALSE;
  card->Configure();
  EXPECT_EQ(shown.bMute, TRUE);
  EXPECT_EQ(shown.nRightVolume, 25);
  EXPECT_EQ(shown.nLeftVolume, 15);
  EXPECT_EQ(shown.nMode, 4);
  EXPECT_EQ(card->Psg(1).m_bMute, FALSE);  // cancelled: unchanged
  ok = TRUE;
  card->Configure();
  CPhasor::SetDialog(nullptr);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(card->Psg(n).m_bMute, TRUE);
    EXPECT_EQ(card->Psg(n).m_nVolume, n < 2 ? 11 : 22);
  }
  EXPECT_EQ(card->GetMode(), 1);
  EXPECT_EQ(card->GetPhasorMode(), 0);  // unlocked: reset to mode 0
}

TEST_F(PhasorTest, SerializeRoundTrip) {
  card->SetMode(2);
  Outputs(kPage);
  SetRegister(kPage, C8913::TONE_A_COARSE, 0x02);
  SetRegister(kPage, C8913::ENABLE, 0x3E);
  SetRegister(kPage, C8913::AMPLITUDE_A, 0x0F);
  card->WriteRom(kPage + C6522::ACR, C6522::ACR_T1_FREE_RUN);
  card->WriteRom(kPage + C6522::IER, 0xC0);
  card->WriteRom(kPage + C6522::T1C_H, 0x02);
  card->Psg(3).SetVolume(9);
  for (int i = 0; i < 100; ++i) card->Update(3);
  for (int n = 0; n < 4; ++n) card->Psg(n).ResetTiming();  // the timing a load restarts from

  const std::vector<BYTE> bytes = Save(*card);
  CSoundMixer mixer2;
  CPhasor copy(&mixer2);
  {
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    copy.Serialize(ar);
  }
  EXPECT_EQ(Save(copy), bytes);
  EXPECT_EQ(copy.GetName(), CString("Phasor : MB"));
  EXPECT_EQ(copy.GetMode(), 2);
  for (int i = 0; i < 1000; ++i) card->Update(3);
  CFakeCpu cpu2;
  machine.SetCpu(&cpu2);
  for (int i = 0; i < 1000; ++i) copy.Update(3);
  EXPECT_GT(cpu.m_nIrqs, 0);
  EXPECT_EQ(cpu2.m_nIrqs, cpu.m_nIrqs);
  card->Psg(0).Render(2000);
  copy.Psg(0).Render(2000);
  EXPECT_EQ(std::vector<WORD>(copy.Psg(0).Samples(0), copy.Psg(0).Samples(0) + 2000),
            std::vector<WORD>(card->Psg(0).Samples(0), card->Psg(0).Samples(0) + 2000));
  EXPECT_EQ(Save(copy), Save(*card));
}

// The card on a playing mixer: VIA 0's generators on the right, VIA 1's on the left.
TEST(PhasorSoundTest, ViaZeroIsHeardRightAndViaOneLeft) {
  SoundRig rig;
  CFakeCpu cpu;
  CFakeMachine machine{&cpu};
  machine.SetCycleCounter(&rig.cycles);
  CPhasor card(&rig.mixer);
  card.SetMode(2);
  for (WORD base : {kPage, static_cast<WORD>(kPage + 0x80)}) {
    card.WriteRom(base + C6522::DDRA, 0xFF);
    card.WriteRom(base + C6522::DDRB, 0xFF);
  }
  auto set = [&](WORD base, BYTE reg, BYTE value) {
    card.WriteRom(base + C6522::ORA, reg);
    card.WriteRom(base + C6522::ORB, 0x07);
    card.WriteRom(base + C6522::ORB, 0x04);
    card.WriteRom(base + C6522::ORA, value);
    card.WriteRom(base + C6522::ORB, 0x06);
    card.WriteRom(base + C6522::ORB, 0x04);
  };
  set(kPage, C8913::ENABLE, 0x3F);  // generator 0: A a DC level
  set(kPage, C8913::AMPLITUDE_A, 0x0F);
  rig.Run(204096);  // 0.2 s; the first 6000 frames hold what was queued before
  std::vector<int> right = SoundRig::Channel(1, 6000), left = SoundRig::Channel(0, 6000);
  EXPECT_GT(*std::min_element(right.begin(), right.end()), 0);
  EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0);
  // Generators 1 and 3 are never addressed in this mode but are rendered all the same.
  EXPECT_LT(rig.cycles - card.Psg(1).m_nStampCycle, 2126u * 8);
  EXPECT_LT(rig.cycles - card.Psg(3).m_nStampCycle, 2126u * 8);

  set(kPage, C8913::AMPLITUDE_A, 0x00);
  set(kPage + 0x80, C8913::ENABLE, 0x3F);
  set(kPage + 0x80, C8913::AMPLITUDE_A, 0x0F);
  HeadlessSound().ClearCapture();
  rig.Run(204096);
  right = SoundRig::Channel(1, 6000);
  left = SoundRig::Channel(0, 6000);
  EXPECT_EQ(*std::max_element(right.begin(), right.end()), 0);
  EXPECT_GT(*std::min_element(left.begin(), left.end()), 0);
}

}  // namespace
