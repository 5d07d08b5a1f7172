// The machine on its real thread, changed by the user-interface side right after a queued
// command: every change must find the loop parked with no pass left to run. Rounds of
// suspend, reset or reboot, then a card change (through the control panel's hook) or a
// state load (which deletes and remakes every card), then resume. A pass that still ran
// the command would reset a card the change has just deleted (AddressSanitizer reports it;
// the hook also checks the parked state directly, so the fault shows in every build).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/Timing.h"
#include "core/AppleClock.h"
#include "platform/Archive.h"
#include "sound/Phasor.h"
#include "support/SmallRom.h"

namespace {

// A Suspend that returns before the loop is parked shows in the first rounds; a round makes
// a new sound card and reloads every card (about 3 ms on two cores, 20 ms under
// AddressSanitizer). ThreadSanitizer slows both threads by two orders of magnitude here (a
// round takes about 100 ms on two busy cores): fewer rounds there.
#if defined(__SANITIZE_THREAD__)
constexpr int kRounds = 200;
#else
constexpr int kRounds = 1000;
#endif
constexpr int kSoundSlot = 3;  // slot 4

std::atomic<int> g_nNotParked{0};
std::atomic<int> g_nPanels{0};

// What the control panel's OK does to a slot: the installed card goes, a new one comes.
void SwapSoundCard(CAppleClock& machine) {
  ++g_nPanels;
  if (!machine.IsPaused() || machine.IsWakeUpPending()) ++g_nNotParked;
  machine.m_slots.RemoveCard(kSoundSlot);
  CPhasor* pCard = new CPhasor;
  pCard->SetMode(2);
  machine.m_slots.InsertCard(kSoundSlot, pCard);
  machine.m_slots.ScanCards();
}

TEST(AppleClockSuspendThreadTest, CommandThenCardChangeOrLoadFindsTheLoopParked) {
  CFakeClock clock{1000};
  CAppleClock machine;
  machine.SetClock(&clock);
  // INC $00, JMP $D000: the loop runs freely between the rounds.
  machine.Initialize(WriteSmallRom("suspend_race.rom", {0xE6, 0x00, 0x4C, 0x00, 0xD0}).c_str());
  SetTimingGlobals(FALSE);
  g_nStatusVersion = 6;
  ASSERT_TRUE(machine.PowerOn());

  CMemFile saved;
  {
    CArchive ar(&saved, CArchive::store);
    machine.Serialize(ar);  // a running machine: the load keeps it running
    ar.Close();
  }
  const std::vector<BYTE> state = saved.Data();

  CAppleClock::SetControlPanelProc(&SwapSoundCard);
  g_nNotParked = 0;
  g_nPanels = 0;
  for (int i = 0; i < kRounds; ++i) {
    machine.Suspend(TRUE);
    if (i % 2 == 0) {
      machine.Reset();
      machine.ShowControlPanel();  // parks, changes the card, resumes
      continue;
    }
    machine.Reboot();
    CMemFile in(state);
    CArchive ar(&in, CArchive::load);
    machine.Serialize(ar);  // parks, replaces every card, resumes
    machine.Resume();
  }
  CAppleClock::SetControlPanelProc(nullptr);

  EXPECT_EQ(g_nPanels.load(), kRounds / 2);
  EXPECT_EQ(g_nNotParked.load(), 0);
  EXPECT_TRUE(machine.IsRunning());
  ASSERT_NE(machine.m_slots.GetCard(kSoundSlot), nullptr);
  EXPECT_EQ(machine.m_slots.GetCard(kSoundSlot)->GetType(), CARD_PHASOR);
  machine.PowerOff();
}

}  // namespace
