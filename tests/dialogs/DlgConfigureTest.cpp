/*
 * Drives the configuration dialog headlessly against a CAppleClock the fixture owns. Each test
 * queues a script with HeadlessDialogs().Push, and DoModal runs that script inside the dialog's
 * modal loop. The sound mixer, keyboard repeat and joystick settings are globals, so the fixture
 * sets them to fixed values before each test, and the assertions compare against those values.
 * Scripts read the controls to check what the dialog shows, then click OK or Cancel, and the test
 * body checks what reached the machine. A slot choice stays a pending card in the dialog until OK
 * installs it; Cancel deletes it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cards/DiskInterface.h"
#include "cards/MouseCard.h"
#include "cards/Quillon.h"
#include "core/AppleClock.h"
#include "dialogs/DlgColor.h"
#include "dialogs/DlgConfigure.h"
#include "input/DIKeyboard.h"
#include "input/DIMouse.h"
#include "platform/Button.h"
#include "platform/DialogHost.h"
#include "sound/SoundMixer.h"
#include "sound/Speaker.h"

namespace {

using ConfigDlg = CDlgConfigure;

// Gives each test a fresh machine and screen, and clears the shared dialog queue before and after
// it.
class DlgConfigureTest : public ::testing::Test {
 protected:
  // Fixed starting values that OpensWithTheMachinesSettings expects; for example, master volume 20
  // shows as slider position -15.
  DlgConfigureTest() {
    HeadlessDialogs().Clear();
    g_SoundMixer.SetMasterVolume(20);
    g_SoundMixer.SetBalance(-3);
    g_SoundMixer.m_bMute = FALSE;
    g_DIKeyboard.SetRepeat(40, 500);
    machine.m_joystick.SetMode(JOYSTICK_NUMPAD);
    machine.m_joystick.SetDeadZone(10);
    machine.m_joystick.SetSaturation(95);
  }
  // Clears any scripts still queued and the disk card configure hook, so neither carries into the
  // next test.
  ~DlgConfigureTest() override {
    HeadlessDialogs().Clear();
    CDiskInterface::SetConfigureProc(nullptr);
  }
  // Queues the script for the next modal loop and returns DoModal's result; dlg outlives the loop,
  // so the cast reference the script gets stays valid.
  int Run(const std::function<void(ConfigDlg&)>& script) {
    ConfigDlg dlg(&machine);
    HeadlessDialogs().Push([&](CDialog& d) { script(static_cast<ConfigDlg&>(d)); });
    return dlg.DoModal();
  }
  // Slot combo IDs run on from IDC_SLOT1, so slot s is IDC_SLOT1 + s; the tests address Setup
  // buttons the same way from IDC_SETUP1.
  static CComboBox* Slot(ConfigDlg& d, int s) {
    return d.GetItem<CComboBox>(ConfigDlg::IDC_SLOT1 + static_cast<UINT>(s));
  }
  static CButton* Button(ConfigDlg& d, UINT id) { return d.GetItem<CButton>(id); }
  static void Ok(ConfigDlg& d) { Button(d, IDOK)->Click(); }

  CScreen screen;
  CAppleClock machine;
};

TEST_F(DlgConfigureTest, OpensWithTheMachinesSettings) {
  machine.m_slots.InsertCard(5, new CDiskInterface);
  machine.m_bPal = TRUE;
  Run([](ConfigDlg& d) {
    EXPECT_EQ(Slot(d, 5)->GetCurSel(), CARD_DISK2);
    EXPECT_EQ(Slot(d, 0)->GetCurSel(), CARD_EMPTY);
    EXPECT_EQ(Slot(d, 0)->GetLBText(3), CString("Mocking B./Phasor"));
    // Setup is enabled for the slot that holds a card and disabled for the empty one.
    EXPECT_TRUE(Button(d, ConfigDlg::IDC_SETUP1 + 5)->IsWindowEnabled());
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_SETUP1)->IsWindowEnabled());
    EXPECT_TRUE(Slot(d, 0)->IsWindowEnabled());  // power off
    EXPECT_TRUE(d.IsDlgButtonChecked(ConfigDlg::IDC_APPLE2E));
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_APPLE2PLUS)->IsWindowEnabled());
    EXPECT_TRUE(d.IsDlgButtonChecked(ConfigDlg::IDC_PAL));
    EXPECT_FALSE(d.IsDlgButtonChecked(ConfigDlg::IDC_NTSC));
    EXPECT_EQ(d.m_boxRepeat.m_nValue, 40);
    EXPECT_EQ(std::string(d.m_boxDelay.GetWindowText()), "500");
    EXPECT_TRUE(d.IsDlgButtonChecked(ConfigDlg::IDC_JOYSTICK_NUMPAD));
    // The fixture's dead zone 10 and saturation 95 are item 1 of their lists, and the dead zone
    // list is disabled in NumPad mode.
    EXPECT_EQ(d.m_comboDeadZone.GetCurSel(), 1);
    EXPECT_EQ(d.m_comboSaturation.GetCurSel(), 1);
    EXPECT_FALSE(d.m_comboDeadZone.IsWindowEnabled());
    EXPECT_EQ(d.m_sliderMaster.GetPos(), -15);
    EXPECT_EQ(d.m_sliderBalance.GetPos(), -3);
    EXPECT_EQ(d.m_sliderSpeaker.GetPos(), ConfigDlg::VolumeToPos(CSpeaker::DEFAULT_VOLUME));
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_DEFAULT)->IsWindowEnabled());
  });
}

// Volumes 0 to 5 all map to position 0, which maps back to 0; above that the position is 5 minus
// the volume, so 20 gives -15 and -15 gives 20 again.
TEST_F(DlgConfigureTest, VolumeRuleBothWays) {
  const struct {
    int volume, pos, back;
  } cases[] = {{0, 0, 0}, {3, 0, 0}, {5, 0, 0}, {6, -1, 6}, {20, -15, 20}, {31, -26, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConfigDlg::VolumeToPos(c.volume), c.pos);
    EXPECT_EQ(ConfigDlg::PosToVolume(c.pos), c.back);
  }
}

TEST_F(DlgConfigureTest, OkAppliesVolumesJoystickKeyboardAndTiming) {
  // Volume 3 shares position 0 with volumes 0 to 5, so OK writes back 0 even though the master
  // slider is never moved.
  g_SoundMixer.SetMasterVolume(3);
  Run([](ConfigDlg& d) {
    d.m_sliderBalance.DragTo(6);
    Button(d, ConfigDlg::IDC_MASTER_MUTE)->Click();
    Button(d, ConfigDlg::IDC_PAL)->Click();
    d.m_boxRepeat.SetValue(80);
    d.m_boxDelay.SetValue(750);
    Button(d, ConfigDlg::IDC_JOYSTICK_NONE)->Click();
    // Position -1 becomes speaker volume 6 on OK.
    d.m_sliderSpeaker.DragTo(-1);
    Button(d, ConfigDlg::IDC_SPEAKER_MUTE)->Click();
    Ok(d);
  });
  EXPECT_EQ(machine.m_speaker.m_nVolume, 6);
  EXPECT_TRUE(machine.m_speaker.m_bMute);
  EXPECT_EQ(g_SoundMixer.GetMasterVolume(), 0);  // index 3 has no position
  EXPECT_EQ(g_SoundMixer.GetBalance(), 6);
  EXPECT_TRUE(g_SoundMixer.m_bMute);
  EXPECT_TRUE(machine.m_bPal);
  int nRepeat = 0, nDelay = 0;
  g_DIKeyboard.GetRepeat(nRepeat, nDelay);
  EXPECT_EQ(nRepeat, 80);
  EXPECT_EQ(nDelay, 750);
  EXPECT_EQ(machine.m_joystick.GetMode(), JOYSTICK_NONE);
}

// The balance and PAL choice made in the dialog reach the machine only through OK.
TEST_F(DlgConfigureTest, CancelAppliesNothing) {
  Run([](ConfigDlg& d) {
    d.m_sliderBalance.DragTo(6);
    Button(d, ConfigDlg::IDC_PAL)->Click();
    Button(d, IDCANCEL)->Click();
  });
  EXPECT_EQ(g_SoundMixer.GetBalance(), -3);
  EXPECT_FALSE(machine.m_bPal);
}

// Dead zone 15 and saturation 60 match no item, so each list falls back to item 0; OK then writes
// item 0's dead zone, 0, and saturation item 4 writes 50.
TEST_F(DlgConfigureTest, UnlistedDeadZoneAndSaturationShowTheFirstItem) {
  machine.m_joystick.SetPcJoystick(TRUE);
  machine.m_joystick.SetMode(JOYSTICK_PC);
  machine.m_joystick.SetDeadZone(15);
  machine.m_joystick.SetSaturation(60);
  Run([](ConfigDlg& d) {
    EXPECT_EQ(std::string(d.m_comboDeadZone.GetLBText(d.m_comboDeadZone.GetCurSel())), "0");
    EXPECT_EQ(std::string(d.m_comboSaturation.GetLBText(d.m_comboSaturation.GetCurSel())), "100");
    EXPECT_TRUE(d.m_comboDeadZone.IsWindowEnabled());
    // NumPad disables the dead zone list, and going back to PC enables the lists again.
    Button(d, ConfigDlg::IDC_JOYSTICK_NUMPAD)->Click();
    EXPECT_FALSE(d.m_comboDeadZone.IsWindowEnabled());
    Button(d, ConfigDlg::IDC_JOYSTICK_PC)->Click();
    EXPECT_TRUE(d.m_comboSaturation.IsWindowEnabled());
    d.m_comboSaturation.Select(4);
    Ok(d);
  });
  EXPECT_EQ(machine.m_joystick.GetDeadZone(), 0);
  EXPECT_EQ(machine.m_joystick.GetSaturation(), 50);
  EXPECT_EQ(machine.m_joystick.GetMode(), JOYSTICK_PC);
}

// Without a PC joystick the PC radio is disabled, and a stored PC mode is shown as NumPad and
// saved as NumPad on OK.
TEST_F(DlgConfigureTest, WithoutAPcJoystickItsModeShowsAsNumPad) {
  machine.m_joystick.SetMode(JOYSTICK_PC);
  Run([](ConfigDlg& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(ConfigDlg::IDC_JOYSTICK_NUMPAD));
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_JOYSTICK_PC)->IsWindowEnabled());
    Ok(d);
  });
  EXPECT_EQ(machine.m_joystick.GetMode(), JOYSTICK_NUMPAD);
}

TEST_F(DlgConfigureTest, ChoosingEmptyAndOkRemovesTheCard) {
  machine.m_slots.InsertCard(5, new CDiskInterface);
  machine.m_slots.ScanCards();
  Run([](ConfigDlg& d) {
    Slot(d, 5)->Select(CARD_EMPTY);
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_SETUP1 + 5)->IsWindowEnabled());
    Ok(d);
  });
  // After OK both the slot and the disk-card lookup show the card gone.
  EXPECT_EQ(machine.m_slots.GetCard(5), nullptr);
  EXPECT_FALSE(machine.m_slots.HasDiskCard());
}

TEST_F(DlgConfigureTest, ReturningToTheInstalledTypeKeepsTheInstalledCard) {
  CDiskInterface* pCard = new CDiskInterface;
  // Marks the installed card's drive so the check after OK can tell this card from a newly made
  // one.
  pCard->m_pDrive[0]->m_bEnhanced = 0;
  machine.m_slots.InsertCard(5, pCard);
  Run([](ConfigDlg& d) {
    // Choosing another type and then the installed type again leaves the installed card in place
    // rather than a new pending one.
    Slot(d, 5)->Select(CARD_MOUSE);
    Slot(d, 5)->Select(CARD_DISK2);
    EXPECT_TRUE(Button(d, ConfigDlg::IDC_SETUP1 + 5)->IsWindowEnabled());
    Ok(d);
  });
  EXPECT_EQ(machine.m_slots.GetCard(5), pCard);
  EXPECT_EQ(pCard->m_pDrive[0]->m_bEnhanced, 0);
}

TEST_F(DlgConfigureTest, ANewCardIsInstalledByOkAndDroppedByCancel) {
  Run([](ConfigDlg& d) {
    Slot(d, 2)->Select(CARD_DISK2);
    // Choosing a type creates a pending card at once, and Cancel deletes it before the dialog has
    // closed.
    EXPECT_NE(d.m_pPendingCard[2], nullptr);
    Button(d, IDCANCEL)->Click();
    EXPECT_EQ(d.m_pPendingCard[2], nullptr);
  });
  EXPECT_EQ(machine.m_slots.GetCard(2), nullptr);
  // The same choice confirmed by OK installs the card, and the slots report 2 as the disk slot.
  Run([](ConfigDlg& d) {
    Slot(d, 2)->Select(CARD_DISK2);
    Ok(d);
  });
  ASSERT_NE(machine.m_slots.GetCard(2), nullptr);
  EXPECT_EQ(machine.m_slots.GetCard(2)->GetType(), CARD_DISK2);
  EXPECT_EQ(machine.m_slots.GetDiskSlot(), 2);
}

TEST_F(DlgConfigureTest, SetupRunsTheCardsOwnDialogAndAnEmptySlotDisablesIt) {
  // Static so the capture-less lambda given to SetConfigureProc can record which card Setup
  // configured.
  static CDiskInterface* s_pConfigured = nullptr;
  CDiskInterface::SetConfigureProc([](CDiskInterface* p) { s_pConfigured = p; });
  Run([](ConfigDlg& d) {
    Slot(d, 3)->Select(CARD_DISK2);
    Button(d, ConfigDlg::IDC_SETUP1 + 3)->Click();
    // Setup on a slot with a pending card configures that pending card.
    EXPECT_EQ(s_pConfigured, d.m_pPendingCard[3]);
    // Called directly because slot 1's Setup button is disabled; with no card there, the handler
    // leaves it disabled.
    d.OnSetupSlot(ConfigDlg::IDC_SETUP1 + 1);  // no card there
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_SETUP1 + 1)->IsWindowEnabled());
  });
}

// A Quillon card has no item in the slot list, so the combo shows no selection, yet Setup stays
// enabled and OK keeps the card.
TEST_F(DlgConfigureTest, AQuillonCardShowsNoItemAndStays) {
  CQuillon* pCard = new CQuillon;
  machine.m_slots.InsertCard(6, pCard);
  Run([](ConfigDlg& d) {
    EXPECT_EQ(Slot(d, 6)->GetCurSel(), CB_ERR);
    EXPECT_TRUE(Button(d, ConfigDlg::IDC_SETUP1 + 6)->IsWindowEnabled());
    Ok(d);
  });
  EXPECT_EQ(machine.m_slots.GetCard(6), pCard);
}

TEST_F(DlgConfigureTest, WithThePowerOnSlotsAndTimingAreLocked) {
  machine.m_slots.InsertCard(5, new CDiskInterface);
  // The dialog opens with the machine powered on; slot lists and the NTSC/PAL radios are then
  // disabled, while Setup stays enabled.
  machine.Suspend(FALSE);
  ASSERT_TRUE(machine.PowerOn());
  machine.Suspend(TRUE);
  Run([](ConfigDlg& d) {
    EXPECT_FALSE(Slot(d, 5)->IsWindowEnabled());
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_NTSC)->IsWindowEnabled());
    EXPECT_FALSE(Button(d, ConfigDlg::IDC_PAL)->IsWindowEnabled());
    EXPECT_TRUE(Button(d, ConfigDlg::IDC_SETUP1 + 5)->IsWindowEnabled());
    Slot(d, 5)->Select(CARD_EMPTY);  // ignored: the list is disabled
    Button(d, ConfigDlg::IDC_PAL)->Click();
    Ok(d);
  });
  EXPECT_NE(machine.m_slots.GetCard(5), nullptr);
  EXPECT_FALSE(machine.m_bPal);
  // Switches the machine back off before the fixture tears it down.
  machine.PowerOff();
}

TEST_F(DlgConfigureTest, ColorSettingRunsTheColourDialogInside) {
  machine.SetScreen(&screen);
  // Two scripts run in queue order: the first runs in the configure dialog and opens the colour
  // dialog, the second runs in that nested colour dialog.
  HeadlessDialogs().Push(
      [](CDialog& d) { Button(static_cast<ConfigDlg&>(d), ConfigDlg::IDC_COLOR_SETTING)->Click(); });
  HeadlessDialogs().Push([](CDialog& d) { d.GetItem<CButton>(CDlgColor::IDC_MONITOR_GREEN)->Click(); });
  ConfigDlg dlg(&machine);
  dlg.DoModal();
  // Opened records each dialog's IDD in the order the dialogs opened.
  EXPECT_EQ(HeadlessDialogs().Opened(), (std::vector<UINT>{ConfigDlg::IDD, CDlgColor::IDD}));
  EXPECT_EQ(screen.GetMonitorType(), MONITOR_COLOR);  // the colour dialog was cancelled (Esc)
}

// Only the installed card receives the host mouse: a pending Mouse Interface card, dropped
// by Cancel or by another choice for its slot, neither takes the mouse nor undoes the
// running program's clamp.
TEST_F(DlgConfigureTest, InstalledMouseCardKeepsTheHostMouseThroughPendingCards) {
  ASSERT_TRUE(machine.m_slots.CreateCard(3, CARD_MOUSE));
  machine.m_slots.ScanCards();
  CCard* pInstalled = machine.m_slots.GetCard(3);
  g_DIMouse.SetRangeX(48, 1533);  // the program's clamp
  g_DIMouse.SetPosition(600, 900);
  // Checks that the host mouse still reports to the installed card, with the clamp and position
  // set above.
  auto expectUntouched = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(g_DIMouse.GetCallbackData(), pInstalled);
    EXPECT_EQ(g_DIMouse.GetMinX(), 48);
    EXPECT_EQ(g_DIMouse.GetMaxX(), 1533);
    EXPECT_EQ(g_DIMouse.GetX(), 600);
    EXPECT_EQ(g_DIMouse.GetY(), 900);
  };
  Run([&](ConfigDlg& d) {
    Slot(d, 1)->Select(CARD_MOUSE);  // a second card, pending
    ASSERT_NE(d.m_pPendingCard[1], nullptr);
    expectUntouched("pending");
    Slot(d, 1)->Select(CARD_DISK2);  // dropped by another choice
    expectUntouched("changed");
    Slot(d, 1)->Select(CARD_MOUSE);
    Button(d, IDCANCEL)->Click();
  });
  expectUntouched("cancelled");
  // Choosing a new slot for the mouse card and then cancelling leaves slot 3's card and the host
  // mouse as they were.
  Run([&](ConfigDlg& d) {
    Slot(d, 3)->Select(CARD_EMPTY);  // moved to slot 6
    Slot(d, 5)->Select(CARD_MOUSE);
    expectUntouched("moving");
    Button(d, IDCANCEL)->Click();
  });
  expectUntouched("move cancelled");
  EXPECT_EQ(machine.m_slots.GetCard(3), pInstalled);
  // The move confirmed: the new card is installed and receives, starting from a reset host.
  Run([&](ConfigDlg& d) {
    Slot(d, 3)->Select(CARD_EMPTY);
    Slot(d, 5)->Select(CARD_MOUSE);
    Ok(d);
  });
  // The card now in slot 5 receives the mouse with its range reset to HOST_MAX, and removing the
  // card clears the callback.
  ASSERT_NE(machine.m_slots.GetCard(5), nullptr);
  EXPECT_EQ(g_DIMouse.GetCallbackData(), machine.m_slots.GetCard(5));
  EXPECT_EQ(g_DIMouse.GetMaxX(), CMouseCard::HOST_MAX);
  machine.m_slots.RemoveCard(5);
  EXPECT_EQ(g_DIMouse.GetCallbackData(), nullptr);
}

}  // namespace
