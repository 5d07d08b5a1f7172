#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/Timing.h"
#include "core/AppleClock.h"
#include "platform/Archive.h"
#include "support/SmallRom.h"
#include "support/WaitUntil.h"

namespace {

// A ROM whose reset vector enters a loop at $D000: INC $00 (5 cycles), JMP $D000
// (3 cycles), so 100 instructions are exactly 400 cycles.
std::string WriteLoopRom() { return WriteSmallRom("machine_loop.rom", {0xE6, 0x00, 0x4C, 0x00, 0xD0}); }

class AppleClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_machine.SetClock(&m_clock);
    m_machine.Initialize(WriteLoopRom().c_str());
    SetTimingGlobals(FALSE);
    g_nStatusVersion = 6;
  }
  // Runs batches until at least ms emulated milliseconds have passed (no pacing).
  void RunEmulatedMs(UINT ms) { m_machine.ExecuteCycles(ms * 1020); }

  CFakeClock m_clock{1000};
  CAppleClock m_machine;
};

TEST_F(AppleClockTest, InitializeBuildsAnOffMachineResetToTheRom) {
  EXPECT_EQ(m_machine.GetState(), MACHINE_POWER_OFF);
  EXPECT_EQ(m_machine.m_cpu.GetPC(), 0xD000);
  EXPECT_FALSE(m_machine.IsRunning());
  EXPECT_EQ(m_machine.GetCycles(), 0u);
}

TEST_F(AppleClockTest, BatchAdvancesCyclesByEachInstruction) {
  m_machine.ExecuteBatch();
  EXPECT_EQ(m_machine.GetCycles(), 400u);
  EXPECT_EQ(m_machine.m_iou.GetRam()[0], 50);  // 50 INC $00
  EXPECT_EQ(m_machine.m_keyboard.GetMachineTime(), 400u) << "the keyboard learns the machine's time";
}

TEST_F(AppleClockTest, PacingRules) {
  struct Case {
    const char* name;
    DWORD startTick;
    UINT emulatedMs;  // cycles run before the pacing step, in ms of 1020 cycles
    DWORD realMs;     // real time passed meanwhile
    unsigned sleeps;  // expected 1 ms sleeps
    bool resync;      // reference restarted at now
  };
  const Case cases[] = {
      {"small lead sleeps it off", 1000, 10, 0, 10, false},
      {"small lag runs on", 1000, 10, 100, 0, false},
      {"large lag is dropped", 1000, 10, 600, 1, true},
      {"large lead is dropped", 1000, 1100, 0, 1, true},
      {"tick wrap reads as elapsed time", 0xFFFFFFF0u, 10, 30, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_clock.Set(c.startTick);
    m_machine.BeginRun();
    const auto before = m_machine.GetPaceState();
    RunEmulatedMs(c.emulatedMs);
    m_clock.Advance(c.realMs);
    const DWORD now = m_clock.GetTickCount();
    const unsigned sleeps0 = m_clock.Sleeps();
    m_machine.PaceBatch();
    const auto& after = m_machine.GetPaceState();
    EXPECT_EQ(m_clock.Sleeps() - sleeps0, c.sleeps);
    const UINT emuMs = (m_machine.GetCycles() - before.baseCycles) / 1020;
    if (c.resync) {
      EXPECT_EQ(after.baseTick, now);
      EXPECT_EQ(after.baseCycles, before.baseCycles + emuMs * 1020);
    } else if (c.sleeps) {
      EXPECT_EQ(after.baseTick, before.baseTick + emuMs);
      EXPECT_EQ(m_clock.GetTickCount(), before.baseTick + emuMs);
      EXPECT_EQ(after.baseCycles, before.baseCycles + emuMs * 1020);
    } else {
      EXPECT_EQ(after.baseTick, before.baseTick);
      EXPECT_EQ(after.baseCycles, before.baseCycles);
    }
  }
}

// The loop's own passes on a clock that moves only when the pacing sleeps: the rate
// measured after the first second is the machine's clock, 1020484 Hz paced as 1020
// cycles per millisecond.
TEST_F(AppleClockTest, PacedPassesRunAtTheMachineClock) {
  m_machine.BeginRun();
  int passes = 0;
  while (m_machine.GetMHz() == 0.0 && passes < 10000) {
    m_machine.RunPass();
    ++passes;
  }
  ASSERT_GT(m_machine.GetMHz(), 0.0);
  EXPECT_NEAR(m_machine.GetMHz(), 1.020, 0.002);
  EXPECT_NEAR(m_clock.GetTickCount() - 1000, 1001, 1);  // the first rate interval
}

TEST_F(AppleClockTest, RestartAfterParkForgetsTheLag) {
  m_machine.BeginRun();
  RunEmulatedMs(10);
  m_clock.Advance(10000);  // parked for ten seconds
  m_machine.RestartReferences();
  const auto& p = m_machine.GetPaceState();
  EXPECT_EQ(p.baseTick, m_clock.GetTickCount());
  EXPECT_EQ(p.rateTick, m_clock.GetTickCount());
  EXPECT_EQ(p.baseCycles, m_machine.GetCycles());
  EXPECT_EQ(p.rateCycles, m_machine.GetCycles());
}

TEST_F(AppleClockTest, ClockRateIsMeasuredAfterMoreThanASecond) {
  m_machine.BeginRun();
  m_machine.ExecuteCycles(1020000);
  m_clock.Advance(1000);
  m_machine.PaceBatch();
  EXPECT_EQ(m_machine.GetMHz(), 0.0);  // exactly 1000 ms is not yet "more than"
  m_clock.Advance(1);
  const UINT cycles = m_machine.GetCycles();
  const DWORD ms = m_clock.GetTickCount() - m_machine.GetPaceState().rateTick;
  ASSERT_GT(ms, 1000u);
  m_machine.PaceBatch();
  EXPECT_NEAR(m_machine.GetMHz(), cycles / static_cast<double>(ms) / 1000.0, 1e-9);
  EXPECT_EQ(m_machine.GetPaceState().rateCycles, cycles);
}

TEST_F(AppleClockTest, FullSpeedBudgetIsSpentUnpacedThenPacedBeyond) {
  m_machine.BeginRun();
  m_machine.BeginFullSpeed();
  m_machine.ExecuteBatch();
  const unsigned sleeps0 = m_clock.Sleeps();
  m_machine.PaceBatch();
  EXPECT_EQ(m_machine.GetFullSpeedCycles(), FULL_SPEED_CYCLES - 400);
  EXPECT_EQ(m_machine.GetPaceState().baseCycles, m_machine.GetCycles());
  EXPECT_EQ(m_clock.Sleeps(), sleeps0);  // nothing paced

  // The budget ends inside the next run: only the cycles beyond it are left to pace.
  const UINT start = m_machine.GetCycles();
  m_machine.ExecuteCycles(FULL_SPEED_CYCLES);
  const UINT run = m_machine.GetCycles() - start;
  m_machine.PaceBatch();
  EXPECT_EQ(m_machine.GetFullSpeedCycles(), 0);
  const UINT beyond = run - (FULL_SPEED_CYCLES - 400);
  EXPECT_EQ(m_machine.GetPaceState().baseCycles, m_machine.GetCycles() - beyond);

  m_machine.BeginFullSpeed();
  EXPECT_EQ(m_machine.GetFullSpeedCycles(), FULL_SPEED_CYCLES);  // refilled on every call
  m_machine.EndFullSpeed();
  EXPECT_EQ(m_machine.GetFullSpeedCycles(), 0);
}

TEST_F(AppleClockTest, ResetKeepsMemoryRebootClearsItBothResetTheProcessor) {
  m_machine.ExecuteBatch();
  m_machine.m_iou.GetRam()[0x1234] = 0x5A;
  m_machine.m_iou.GetRam()[0x10000 + 0x1234] = 0xA5;  // auxiliary bank
  m_machine.Reset();
  EXPECT_TRUE(m_machine.ProcessCommand());
  EXPECT_EQ(m_machine.m_cpu.GetPC(), 0xD000);
  EXPECT_EQ(m_machine.m_iou.GetRam()[0x1234], 0x5A);
  m_machine.ExecuteBatch();
  m_machine.Reboot();
  EXPECT_TRUE(m_machine.ProcessCommand());
  EXPECT_EQ(m_machine.m_cpu.GetPC(), 0xD000);
  EXPECT_EQ(m_machine.m_iou.GetRam()[0x1234], 0);
  EXPECT_EQ(m_machine.m_iou.GetRam()[0x10000 + 0x1234], 0);
  EXPECT_FALSE(m_machine.ProcessCommand());  // queue empty
}

TEST_F(AppleClockTest, SavedStateRoundTripAndVersionGate) {
  m_machine.ExecuteBatch();
  m_machine.SetPal(TRUE);
  CMemFile out;
  {
    g_nStatusVersion = 6;
    CArchive ar(&out, CArchive::store);
    m_machine.Serialize(ar);
    ar.Close();
  }
  const auto bytes = out.Data();
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 400);  // cycles
  EXPECT_EQ(bytes[4], MACHINE_POWER_OFF);    // state
  EXPECT_EQ(bytes[8], 1);                    // PAL

  CFakeClock clock;
  CAppleClock copy;
  copy.SetClock(&clock);
  {
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    copy.Serialize(ar);
  }
  EXPECT_EQ(copy.GetCycles(), 400u);
  EXPECT_TRUE(copy.IsPal());
  EXPECT_EQ(copy.m_cpu.GetPC(), m_machine.m_cpu.GetPC());
  EXPECT_EQ(copy.m_iou.GetRam()[0], 50);
  CMemFile again;
  {
    CArchive ar(&again, CArchive::store);
    copy.Serialize(ar);
    ar.Close();
  }
  EXPECT_EQ(again.Data(), bytes);

  // A version-5 file has no PAL flag: the field is not read and the flag stays.
  std::vector<BYTE> v5(bytes);
  v5.erase(v5.begin() + 8, v5.begin() + 12);
  CAppleClock old;
  old.SetClock(&clock);
  g_nStatusVersion = 5;
  {
    CMemFile in(v5);
    CArchive ar(&in, CArchive::load);
    old.Serialize(ar);
  }
  g_nStatusVersion = 6;
  EXPECT_FALSE(old.IsPal());
  EXPECT_EQ(old.m_iou.GetRam()[0], 50);
}

TEST_F(AppleClockTest, LoadedStateOtherThanOnIsOff) {
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    m_machine.Serialize(ar);
    ar.Close();
  }
  auto bytes = out.Data();
  bytes[4] = 7;  // neither on nor off
  CAppleClock copy;
  CMemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  copy.Serialize(ar);
  EXPECT_EQ(copy.GetState(), MACHINE_POWER_OFF);
  EXPECT_FALSE(copy.IsRunning());
}

// The machine on its own thread; pacing sleeps go to the fake clock, so it runs freely.
class AppleClockThreadTest : public AppleClockTest {
 protected:
  void TearDown() override { m_machine.PowerOff(); }
  // Lets one wake-up's pass run and waits until the loop has parked again.
  void OnePass() {
    m_machine.WakeUp();
    ASSERT_TRUE(WaitUntil([&] { return !m_machine.IsWakeUpPending() && m_machine.IsPaused(); }));
  }
};

TEST_F(AppleClockThreadTest, PowerOnRunsPowerOffClearsAndResets) {
  m_machine.m_cpu.m_byA = 0x42;  // power-on continues from the processor's state
  m_machine.Suspend(FALSE);
  EXPECT_FALSE(m_machine.m_keyboard.IsMachineOn());
  ASSERT_TRUE(m_machine.PowerOn());
  EXPECT_EQ(m_machine.GetState(), MACHINE_POWER_ON);
  EXPECT_TRUE(m_machine.m_keyboard.IsMachineOn()) << "the keyboard learns the machine is on";
  m_machine.Suspend(TRUE);
  EXPECT_EQ(m_machine.m_cpu.m_byA, 0x42);
  m_machine.Resume();
  ASSERT_TRUE(WaitUntil([&] { return m_machine.GetMHz() > 0.0; }));
  m_machine.PowerOff();
  EXPECT_EQ(m_machine.GetState(), MACHINE_POWER_OFF);
  EXPECT_FALSE(m_machine.m_keyboard.IsMachineOn());
  EXPECT_EQ(m_machine.m_iou.GetRam()[0], 0);
  EXPECT_EQ(m_machine.m_cpu.GetPC(), 0xD000);
  EXPECT_EQ(m_machine.m_cpu.m_byA, 0);
}

TEST_F(AppleClockThreadTest, SuspendedMachineTakesCommandsAndOneBatchPerWakeUp) {
  ASSERT_TRUE(m_machine.PowerOn());
  m_machine.Suspend(TRUE);
  m_machine.m_iou.GetRam()[0x2000] = 0x77;
  m_machine.Reboot();  // carried out at once, and the machine stays suspended
  ASSERT_TRUE(WaitUntil([&] { return !m_machine.IsWakeUpPending() && m_machine.IsPaused(); }));
  EXPECT_EQ(m_machine.m_iou.GetRam()[0x2000], 0);
  EXPECT_EQ(m_machine.m_cpu.GetPC(), 0xD000);

  const UINT c0 = m_machine.GetCycles();
  OnePass();
  EXPECT_EQ(m_machine.GetCycles() - c0, 400u);  // one batch of 100 instructions
  OnePass();
  EXPECT_EQ(m_machine.GetCycles() - c0, 800u);
}

TEST_F(AppleClockThreadTest, TimingGlobalsChangeOnlyAtPowerOn) {
  m_machine.SetPal(TRUE);
  ASSERT_TRUE(m_machine.PowerOn());
  EXPECT_EQ(g_nCpuClock, PAL_CPU_CLOCK);
  EXPECT_EQ(g_nFrameCycles, PAL_FRAME_CYCLES);
  EXPECT_EQ(g_nVblCycles, PAL_VBL_CYCLES);
  m_machine.SetPal(FALSE);
  m_machine.PowerOn();  // already running: the globals stay
  EXPECT_EQ(g_nCpuClock, PAL_CPU_CLOCK);
  m_machine.PowerOff();
  m_machine.PowerOn();
  EXPECT_EQ(g_nCpuClock, NTSC_CPU_CLOCK);
  EXPECT_EQ(g_nFrameCycles, NTSC_FRAME_CYCLES);
  EXPECT_EQ(g_nVblCycles, NTSC_VBL_CYCLES);
}

TEST_F(AppleClockThreadTest, ArchiveErrorStillResumesARunningMachine) {
  ASSERT_TRUE(m_machine.PowerOn());
  std::vector<BYTE> cut = {1, 2, 3};
  CMemFile in(cut);
  CArchive ar(&in, CArchive::load);
  EXPECT_THROW(m_machine.Serialize(ar), CArchiveException);
  ASSERT_TRUE(WaitUntil([&] { return !m_machine.IsPaused(); }));
  EXPECT_TRUE(m_machine.IsRunning());
}

TEST_F(AppleClockThreadTest, LoadedRunningStatePowersOn) {
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    m_machine.Serialize(ar);
    ar.Close();
  }
  auto bytes = out.Data();
  bytes[4] = MACHINE_POWER_ON;
  CMemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  m_machine.Serialize(ar);
  EXPECT_TRUE(m_machine.IsRunning());
  EXPECT_EQ(m_machine.GetState(), MACHINE_POWER_ON);
}

// The real thread on the real clock: the rate is measured and the pacing holds it back.
// A loaded host can only make the rate lower (a lag is caught up within the measured
// interval, never beyond it), so the upper bound is near the machine's 1.02 MHz and the
// lower one is loose; the exact rate is checked on the fake clock.
TEST(AppleClockRealThreadTest, MeasuredRateIsPaced) {
  CAppleClock machine;
  machine.Initialize(WriteLoopRom().c_str());
  ASSERT_TRUE(machine.PowerOn());
  ASSERT_TRUE(WaitUntil([&] { return machine.GetMHz() > 0.0; }));
  const double mhz = machine.GetMHz();
  machine.PowerOff();
  EXPECT_GT(mhz, 0.0);
  EXPECT_LT(mhz, 1.2);
}

}  // namespace
