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
  HeadlessDialogs().Push([](CDialog& d) {
    auto& dlg = static_cast<CDlgConfigMockingBoard&>(d);
    dlg.m_btnPhasor.Click();  // the machine is off: the mode may change
    d.GetItem<CButton>(CDlgConfigMockingBoard::IDC_MB_MUTE)->Click();
    d.GetItem<CButton>(IDOK)->Click();
  });
  card.Configure();
  EXPECT_EQ(card.GetMode(), CDlgConfigMockingBoard::MODE_PHASOR);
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
  machine.PowerOff();
}

}  // namespace
