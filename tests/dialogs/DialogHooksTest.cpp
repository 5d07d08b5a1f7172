#include <gtest/gtest.h>

#include <vector>

#include "cards/DiskInterface.h"
#include "core/AppleClock.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/DlgConfigDisk.h"
#include "dialogs/DlgConfigMockingBoard.h"
#include "dialogs/DlgConfigure.h"
#include "dialogs/DlgDebug.h"
#include "platform/DialogHost.h"
#include "sound/Phasor.h"
#include "support/SmallRom.h"

namespace {

class DialogHooksTest : public ::testing::Test {
 protected:
  DialogHooksTest() {
    HeadlessDialogs().Clear();
    CDialogHooks::Install();
  }
  ~DialogHooksTest() override {
    CAppleClock::SetControlPanelProc(nullptr);
    CAppleClock::SetDebuggerProc(nullptr);
    CDiskInterface::SetConfigureProc(nullptr);
    CPhasor::SetDialog(nullptr);
    HeadlessDialogs().Clear();
  }
  CAppleClock machine;
};

TEST_F(DialogHooksTest, MachineAndCardsOpenTheirDialogs) {
  machine.m_slots.InsertCard(5, new CDiskInterface);
  HeadlessDialogs().Push([](CDialog& d) {
    d.GetItem<CButton>(CDlgConfigure::IDC_SETUP1 + 5)->Click();  // the card's own dialog inside
  });
  machine.ShowControlPanel();
  EXPECT_EQ(HeadlessDialogs().Opened(), (std::vector<UINT>{CDlgConfigure::IDD, CDlgConfigDisk::IDD}));
}

TEST_F(DialogHooksTest, SoundCardSetupAppliesTheDialogOnOkOnly) {
  CMachineServicesScope services(machine.Services());
  CPhasor card(nullptr);
  card.SetMode(CDlgConfigMockingBoard::MODE_MOCKINGBOARD);
  HeadlessDialogs().Push([](CDialog& d) { d.GetItem<CButton>(IDCANCEL)->Click(); });
  card.Configure();
  EXPECT_EQ(card.GetMode(), CDlgConfigMockingBoard::MODE_MOCKINGBOARD);
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(card.Psg(n).m_bMute) << n;
  HeadlessDialogs().Push([](CDialog& d) {
    auto& dlg = static_cast<CDlgConfigMockingBoard&>(d);
    dlg.m_btnPhasor.Click();  // the machine is off: the mode may change
    d.GetItem<CButton>(CDlgConfigMockingBoard::IDC_MB_MUTE)->Click();
    d.GetItem<CButton>(IDOK)->Click();
  });
  card.Configure();
  EXPECT_EQ(card.GetMode(), CDlgConfigMockingBoard::MODE_PHASOR);
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(card.Psg(n).m_bMute) << n;  // every generator
  EXPECT_EQ(HeadlessDialogs().Opened(),
            (std::vector<UINT>{CDlgConfigMockingBoard::IDD, CDlgConfigMockingBoard::IDD}));
}

TEST_F(DialogHooksTest, DebuggerRunsOnTheParkedMachineAndTracesItsProcessor) {
  HeadlessDialogs().Push([&](CDialog& d) {
    auto& dbg = static_cast<CDlgDebug&>(d);
    EXPECT_TRUE(machine.IsPaused());
    const WORD wPc = machine.m_cpu.GetPC();
    ASSERT_LT(wPc, 0xC000);
    machine.m_iou.GetRam()[wPc] = 0xE8;  // INX
    const BYTE byX = machine.m_cpu.m_byX;
    const UINT nCycles = machine.GetCycles();
    dbg.GetItem<CButton>(CDlgDebug::IDC_TRACE)->Click();
    EXPECT_EQ(machine.m_cpu.GetPC(), static_cast<WORD>(wPc + 1));
    EXPECT_EQ(machine.m_cpu.m_byX, static_cast<BYTE>(byX + 1));
    EXPECT_EQ(machine.GetCycles(), nCycles);  // a traced step is not counted
  });
  machine.ShowDebugger();
  EXPECT_EQ(HeadlessDialogs().Opened(), (std::vector<UINT>{CDlgDebug::IDD}));
  // Powered on by the debugger, the machine runs once it closes; a machine the user had
  // suspended runs again too.
  EXPECT_TRUE(machine.IsRunning());
  EXPECT_FALSE(machine.IsSuspended());
  machine.Suspend(FALSE);
  machine.ShowDebugger();
  EXPECT_TRUE(machine.IsRunning());
  EXPECT_FALSE(machine.IsSuspended());
  machine.PowerOff();
}

// The machine as the program builds it, on a ROM that loops at $D000, published where the
// dialogs look for it.
class RunningMachineDialogTest : public DialogHooksTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Initialize(WriteSmallRom("hooks_loop.rom", {0x4C, 0x00, 0xD0}).c_str()));
    g_pAppleClock = &machine;
    ASSERT_TRUE(machine.PowerOn());
  }
  void TearDown() override {
    machine.PowerOff();
    g_pAppleClock = nullptr;
  }
};

// The control panel parks the machine while it is open and lets it run again afterwards,
// also when the user had suspended it.
TEST_F(RunningMachineDialogTest, ControlPanelResumesTheMachineWhenItCloses) {
  for (bool bUserSuspended : {false, true}) {
    SCOPED_TRACE(bUserSuspended);
    if (bUserSuspended) machine.Suspend(FALSE);  // the Suspend command
    HeadlessDialogs().Push([&](CDialog& d) {
      EXPECT_TRUE(machine.IsPaused());
      d.GetItem<CButton>(IDOK)->Click();
    });
    machine.ShowControlPanel();
    EXPECT_TRUE(machine.IsRunning());
    EXPECT_FALSE(machine.IsSuspended());  // also one the user had suspended
  }
}

// While the machine is powered on, the sound card's mode cannot change.
TEST_F(RunningMachineDialogTest, SoundCardModeIsFixedWhileTheMachineRuns) {
  HeadlessDialogs().Push([](CDialog& d) {
    d.GetItem<CButton>(CDlgConfigure::IDC_SETUP1 + 3)->Click();  // slot 4
    d.GetItem<CButton>(IDCANCEL)->Click();
  });
  HeadlessDialogs().Push([](CDialog& d) {
    auto& dlg = static_cast<CDlgConfigMockingBoard&>(d);
    EXPECT_TRUE(dlg.IsDlgButtonChecked(CDlgConfigMockingBoard::IDC_MB_MOCKINGBOARD));
    EXPECT_FALSE(dlg.m_btnPhasor.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_btnMockingBoard.IsWindowEnabled());
    d.GetItem<CButton>(IDOK)->Click();
  });
  machine.ShowControlPanel();
  EXPECT_EQ(HeadlessDialogs().Opened(), (std::vector<UINT>{CDlgConfigure::IDD, CDlgConfigMockingBoard::IDD}));
  EXPECT_EQ(machine.m_slots.GetCard(3)->GetMode(), CDlgConfigMockingBoard::MODE_MOCKINGBOARD);
}

}  // namespace
