// CDlgConfigure: the control panel "Configure": the card of each slot (and each card's
// own settings through its "Setup" button), NTSC or PAL timing, the joystick mode with
// its dead zone and saturation, master volume, balance and mute, speaker volume and mute,
// and the keyboard's delay and repeat; "Color Setting" opens the colour dialog.
//
// The machine runs it with its emulation thread parked or not running. Nothing is applied
// while it is open except what the card dialogs, the colour dialog and a new card's
// construction do; OK applies the rest in one pass. A card chosen for a slot is made at
// once and belongs to the dialog (m_pPendingCard) until OK hands it to the slots; Cancel
// and the destructor delete every pending card that is not installed.
//
// Volume trackbars stand vertically with the loudest (-26) at the top: a volume index v
// shows at 5 - v when v > 5, else at 0 (bottom, silence); position p reads back as 5 - p,
// 0 for p = 0.
#pragma once

#include "base/Card.h"
#include "dialogs/SliderButton.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/SliderCtrl.h"

class CAppleClock;

class CDlgConfigure : public CDialog {
 public:
  enum : UINT {
    IDD = 157,
    IDC_DEFAULT = 3,
    IDC_MASTER_VOLUME = 1023,
    IDC_MASTER_MUTE = 1028,
    IDC_SPEAKER_MUTE = 1029,
    IDC_SPEAKER_VOLUME = 1032,
    IDC_BALANCE = 1059,
    IDC_KEY_REPEAT = 1067,
    IDC_KEY_DELAY = 1068,
    IDC_JOYSTICK_NONE = 1070,
    IDC_JOYSTICK_NUMPAD = 1071,
    IDC_JOYSTICK_PC = 1072,
    IDC_APPLE2PLUS = 1081,
    IDC_APPLE2E = 1082,
    IDC_APPLE2C = 1083,
    IDC_COLOR_SETTING = 1109,
    IDC_DEADZONE = 1121,
    IDC_JOY_SATURATION = 1122,
    IDC_NTSC = 1126,
    IDC_PAL = 1127,
    IDC_SLOT1 = 33010,
    IDC_SETUP1 = 33020,
  };
  static constexpr int NUM_SLOTS = 7;
  static const DialogTemplate s_template;

  explicit CDlgConfigure(CAppleClock* pMachine, CWnd* pParent = nullptr);
  ~CDlgConfigure() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSlotChange(UINT nID);
  void OnSetupSlot(UINT nID);
  void OnColorSetting();
  void OnJoystickType();

  // Volume index (0-31) <-> trackbar position.
  static int VolumeToPos(int nVolume) { return nVolume > 5 ? 5 - nVolume : 0; }
  static int PosToVolume(int nPos) { return nPos != 0 ? 5 - nPos : 0; }

  CCard* m_pPendingCard[NUM_SLOTS] = {};
  int m_bMasterMute = 0;
  int m_bSpeakerMute = 0;
  CComboBox m_comboDeadZone;
  CComboBox m_comboSaturation;
  CSliderCtrl m_sliderBalance;
  CSliderCtrl m_sliderMaster;
  CSliderCtrl m_sliderSpeaker;
  wcSliderButton m_boxDelay;
  wcSliderButton m_boxRepeat;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(UINT nID, UINT nCode) override;

 private:
  void DeletePendingCards();
  CComboBox* SlotList(int s) const { return GetItem<CComboBox>(IDC_SLOT1 + static_cast<UINT>(s)); }
  CWnd* SetupButton(int s) const { return GetDlgItem(IDC_SETUP1 + static_cast<UINT>(s)); }

  CAppleClock* m_pMachine;
};

extern const int g_deadZoneTable[3];
extern const int g_saturationTable[5];
