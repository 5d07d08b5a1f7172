#include "dialogs/DlgConfigure.h"

#include "core/AppleClock.h"
#include "core/CardKinds.h"
#include "dialogs/DlgColor.h"
#include "input/DIKeyboard.h"
#include "platform/Button.h"
#include "platform/DataExchange.h"
#include "sound/SoundMixer.h"

const int g_deadZoneTable[3] = {0, 10, 20};
const int g_saturationTable[5] = {100, 95, 85, 70, 50};

namespace {

DialogItem Item(ControlKind kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0) {
  return {kind, id, text, {x, y, cx, cy}, style};
}

// A slot list offers "Empty" and then the kinds shown in the panel, in table order.
int KindAtIndex(int nIndex) {
  if (nIndex == 0) return CARD_EMPTY;
  int i = 0;
  for (const CardKind& kind : CardKinds())
    if (kind.bInPanel && ++i == nIndex) return kind.nType;
  return -1;
}

// The list index of a kind; -1 for a kind the panel does not offer.
int IndexOfKind(int nType) {
  if (nType == CARD_EMPTY) return 0;
  int i = 0;
  for (const CardKind& kind : CardKinds()) {
    if (!kind.bInPanel) continue;
    ++i;
    if (kind.nType == nType) return i;
  }
  return -1;
}

std::vector<DialogItem> ConfigureItems() {
  using K = ControlKind;
  std::vector<DialogItem> v;
  v.push_back(Item(K::GroupBox, IDC_STATIC, "Slots", 7, 7, 130, 126));
  for (UINT s = 0; s < 7; ++s) {
    const int y = 19 + static_cast<int>(s) * 16;
    static const char* kLabels[7] = {"Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5", "Slot 6", "Slot 7"};
    v.push_back(Item(K::Static, IDC_STATIC, kLabels[s], 13, y + 2, 24, 8));
    DialogItem list = Item(K::ComboBox, CDlgConfigure::IDC_SLOT1 + s, "", 40, y, 64, 60);
    list.items = {"Empty"};
    for (const CardKind& kind : CardKinds())
      if (kind.bInPanel) list.items.emplace_back(kind.pszName);
    v.push_back(list);
    v.push_back(Item(K::PushButton, CDlgConfigure::IDC_SETUP1 + s, "Setup", 107, y, 26, 13));
  }
  v.push_back(Item(K::GroupBox, IDC_STATIC, "Machine", 7, 136, 130, 40));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_APPLE2PLUS, "Apple ][+", 13, 147, 55, 10,
                   WS_GROUP | WS_DISABLED));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_APPLE2E, "Apple //e", 13, 157, 55, 10));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_APPLE2C, "Apple IIc", 13, 167, 55, 8, WS_DISABLED));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_NTSC, "NTSC", 80, 147, 40, 10, WS_GROUP));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_PAL, "PAL", 80, 157, 40, 10));
  v.push_back(Item(K::GroupBox, IDC_STATIC, "Joystick", 7, 179, 130, 50));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_JOYSTICK_NONE, "None", 13, 190, 50, 10, WS_GROUP));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_JOYSTICK_NUMPAD, "NumPad", 13, 201, 50, 10));
  v.push_back(Item(K::RadioButton, CDlgConfigure::IDC_JOYSTICK_PC, "PC Joystick", 13, 212, 55, 10));
  v.push_back(Item(K::Static, IDC_STATIC, "Dead Zone", 72, 190, 36, 8));
  v.push_back(Item(K::ComboBox, CDlgConfigure::IDC_DEADZONE, "", 108, 188, 25, 50));
  v.push_back(Item(K::Static, IDC_STATIC, "Saturation", 72, 208, 36, 8));
  v.push_back(Item(K::ComboBox, CDlgConfigure::IDC_JOY_SATURATION, "", 108, 206, 25, 60));
  v.push_back(Item(K::PushButton, CDlgConfigure::IDC_COLOR_SETTING, "Color Setting", 145, 7, 119, 14));
  v.push_back(Item(K::GroupBox, IDC_STATIC, "Master Vol.", 145, 25, 58, 104));
  v.push_back(Item(K::Static, IDC_STATIC, "Balance:", 150, 35, 30, 8));
  v.push_back(Item(K::Trackbar, CDlgConfigure::IDC_BALANCE, "", 150, 44, 48, 13, TBS_AUTOTICKS));
  v.push_back(Item(K::Static, IDC_STATIC, "Volume:", 150, 59, 30, 8));
  v.push_back(
      Item(K::Trackbar, CDlgConfigure::IDC_MASTER_VOLUME, "", 165, 68, 15, 45, TBS_VERT | TBS_AUTOTICKS));
  v.push_back(Item(K::CheckBox, CDlgConfigure::IDC_MASTER_MUTE, "Mute", 152, 115, 40, 10));
  v.push_back(Item(K::GroupBox, IDC_STATIC, "Speaker Vol.", 206, 25, 58, 104));
  v.push_back(Item(K::Static, IDC_STATIC, "Volume:", 211, 59, 30, 8));
  v.push_back(
      Item(K::Trackbar, CDlgConfigure::IDC_SPEAKER_VOLUME, "", 226, 68, 15, 45, TBS_VERT | TBS_AUTOTICKS));
  v.push_back(Item(K::CheckBox, CDlgConfigure::IDC_SPEAKER_MUTE, "Mute", 213, 115, 40, 10));
  v.push_back(Item(K::GroupBox, IDC_STATIC, "Keyboard", 145, 132, 119, 32));
  v.push_back(Item(K::Static, IDC_STATIC, "Delay", 150, 146, 20, 8));
  v.push_back(Item(K::Edit, CDlgConfigure::IDC_KEY_DELAY, "", 171, 144, 32, 12));
  v.push_back(Item(K::Static, IDC_STATIC, "Repeat", 207, 146, 24, 8));
  v.push_back(Item(K::Edit, CDlgConfigure::IDC_KEY_REPEAT, "", 232, 144, 28, 12));
  v.push_back(Item(K::Static, IDC_STATIC, "Some settings can be changed", 145, 170, 119, 8));
  v.push_back(Item(K::Static, IDC_STATIC, "only when the power is off.", 145, 179, 119, 8));
  v.push_back(Item(K::PushButton, CDlgConfigure::IDC_DEFAULT, "Default", 145, 215, 36, 14, WS_DISABLED));
  v.push_back(Item(K::PushButton, IDOK, "OK", 186, 215, 36, 14, BS_DEFPUSHBUTTON));
  v.push_back(Item(K::PushButton, IDCANCEL, "Cancel", 227, 215, 37, 14));
  return v;
}

}  // namespace

const DialogTemplate CDlgConfigure::s_template = {IDD, "Configure",     271, 236, "MS Sans Serif",
                                                  8,   ConfigureItems()};

CDlgConfigure::CDlgConfigure(CAppleClock* pMachine, CWnd* pParent)
    : CDialog(s_template, pParent), m_pMachine(pMachine) {}

CDlgConfigure::~CDlgConfigure() { DeletePendingCards(); }

void CDlgConfigure::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_DEADZONE, m_comboDeadZone);
  DDX_Control(pDX, IDC_JOY_SATURATION, m_comboSaturation);
  DDX_Control(pDX, IDC_BALANCE, m_sliderBalance);
  DDX_Control(pDX, IDC_MASTER_VOLUME, m_sliderMaster);
  DDX_Control(pDX, IDC_SPEAKER_VOLUME, m_sliderSpeaker);
  DDX_SliderButton(pDX, IDC_KEY_DELAY, m_boxDelay, 0);
  DDX_SliderButton(pDX, IDC_KEY_REPEAT, m_boxRepeat, 0);
  DDX_Check(pDX, IDC_MASTER_MUTE, m_bMasterMute);
  DDX_Check(pDX, IDC_SPEAKER_MUTE, m_bSpeakerMute);
}

BOOL CDlgConfigure::OnInitDialog() {
  CDialog::OnInitDialog();
  const BOOL bPowerOff = !m_pMachine->IsRunning();
  CSlots& slots = m_pMachine->m_slots;
  for (int s = 0; s < NUM_SLOTS; ++s) {
    CCard* pCard = slots.GetCard(s);
    m_pPendingCard[s] = pCard;
    SlotList(s)->SetCurSel(IndexOfKind(pCard ? pCard->GetType() : CARD_EMPTY));
    SetupButton(s)->EnableWindow(pCard != nullptr);
    SlotList(s)->EnableWindow(bPowerOff);
  }

  CheckRadioButton(IDC_APPLE2PLUS, IDC_APPLE2C, IDC_APPLE2E);
  GetDlgItem(IDC_NTSC)->EnableWindow(bPowerOff);
  GetDlgItem(IDC_PAL)->EnableWindow(bPowerOff);
  CheckRadioButton(IDC_NTSC, IDC_PAL, m_pMachine->m_bPal == 1 ? IDC_PAL : IDC_NTSC);

  int nRepeat = 0, nDelay = 0;
  g_DIKeyboard.GetRepeat(nRepeat, nDelay);
  m_boxRepeat.m_nMin = 15;
  m_boxRepeat.m_nMax = 100;
  m_boxRepeat.SetValue(nRepeat);
  m_boxDelay.m_nMin = 250;
  m_boxDelay.m_nMax = 1000;
  m_boxDelay.SetValue(nDelay);

  CJoystick& joystick = m_pMachine->m_joystick;
  int nMode = joystick.GetMode();
  if (!joystick.HasPcJoystick()) {
    GetDlgItem(IDC_JOYSTICK_PC)->EnableWindow(FALSE);
    if (nMode == JOYSTICK_PC) nMode = JOYSTICK_NUMPAD;
  }
  CheckRadioButton(IDC_JOYSTICK_NONE, IDC_JOYSTICK_PC, IDC_JOYSTICK_NONE + static_cast<UINT>(nMode));

  CString str;
  int nSel = 0;
  for (int i = 0; i < 3; ++i) {
    str.Format("%d", g_deadZoneTable[i]);
    m_comboDeadZone.AddString(str);
    if (g_deadZoneTable[i] == joystick.GetDeadZone()) nSel = i;
  }
  m_comboDeadZone.SetCurSel(nSel);
  nSel = 0;
  for (int i = 0; i < 5; ++i) {
    str.Format("%d", g_saturationTable[i]);
    m_comboSaturation.AddString(str);
    if (g_saturationTable[i] == joystick.GetSaturation()) nSel = i;
  }
  m_comboSaturation.SetCurSel(nSel);
  OnJoystickType();

  m_sliderMaster.SetRange(-26, 0);
  m_sliderMaster.SetTicFreq(2);
  m_sliderMaster.SetPageSize(4);
  m_sliderBalance.SetRange(-6, 6);
  m_sliderBalance.SetTicFreq(3);
  m_sliderBalance.SetPageSize(3);
  m_sliderBalance.SetPos(g_SoundMixer.GetBalance());
  m_bMasterMute = g_SoundMixer.m_bMute ? 1 : 0;
  m_sliderMaster.SetPos(VolumeToPos(g_SoundMixer.GetMasterVolume()));

  m_sliderSpeaker.SetRange(-26, 0);
  m_sliderSpeaker.SetTicFreq(2);
  m_sliderSpeaker.SetPageSize(2);
  m_sliderSpeaker.SetPos(VolumeToPos(m_pMachine->m_speaker.m_nVolume));
  m_bSpeakerMute = m_pMachine->m_speaker.m_bMute ? 1 : 0;

  UpdateData(FALSE);
  return TRUE;
}

BOOL CDlgConfigure::OnCommand(UINT nID, UINT nCode) {
  if (nID >= IDC_SLOT1 && nID < IDC_SLOT1 + NUM_SLOTS && nCode == CBN_SELCHANGE) {
    OnSlotChange(nID);
    return TRUE;
  }
  if (nCode != BN_CLICKED) return CDialog::OnCommand(nID, nCode);
  if (nID >= IDC_SETUP1 && nID < IDC_SETUP1 + NUM_SLOTS) {
    OnSetupSlot(nID);
    return TRUE;
  }
  if (nID == IDC_COLOR_SETTING) {
    OnColorSetting();
    return TRUE;
  }
  if (nID >= IDC_JOYSTICK_NONE && nID <= IDC_JOYSTICK_PC) {
    OnJoystickType();
    return TRUE;
  }
  return CDialog::OnCommand(nID, nCode);
}

void CDlgConfigure::OnSlotChange(UINT nID) {
  if (nID < IDC_SLOT1 || nID >= IDC_SLOT1 + NUM_SLOTS) return;
  const int s = static_cast<int>(nID - IDC_SLOT1);
  const int t = KindAtIndex(SlotList(s)->GetCurSel());
  CCard*& pPending = m_pPendingCard[s];
  if (pPending && pPending->GetType() == t) {
    SetupButton(s)->EnableWindow(TRUE);
    return;
  }
  CCard* pInstalled = m_pMachine->m_slots.GetCard(s);
  if (pPending && pPending != pInstalled) delete pPending;
  pPending = nullptr;
  if (pInstalled && pInstalled->GetType() == t) {
    pPending = pInstalled;
    SetupButton(s)->EnableWindow(TRUE);
    return;
  }
  if (t == CARD_EMPTY) {
    SetupButton(s)->EnableWindow(FALSE);
  } else if (FindCardKind(t)) {
    pPending = CreateCardOfType(t);
    // A card this program cannot build leaves the slot empty.
    SetupButton(s)->EnableWindow(pPending != nullptr);
  }
}

void CDlgConfigure::OnSetupSlot(UINT nID) {
  if (nID < IDC_SETUP1 || nID >= IDC_SETUP1 + NUM_SLOTS) return;
  const int s = static_cast<int>(nID - IDC_SETUP1);
  if (m_pPendingCard[s])
    m_pPendingCard[s]->Configure();
  else
    SetupButton(s)->EnableWindow(FALSE);
}

void CDlgConfigure::OnColorSetting() {
  if (!m_pMachine->m_pScreen) return;  // no video object: nothing to set
  CDlgColor dlg(m_pMachine->m_pScreen);
  dlg.DoModal();
}

void CDlgConfigure::OnJoystickType() {
  const BOOL bPc = IsDlgButtonChecked(IDC_JOYSTICK_PC) == BST_CHECKED;
  m_comboDeadZone.EnableWindow(bPc);
  m_comboSaturation.EnableWindow(bPc);
}

void CDlgConfigure::OnOK() {
  UpdateData(TRUE);
  CSlots& slots = m_pMachine->m_slots;
  for (int s = 0; s < NUM_SLOTS; ++s) {
    if (m_pPendingCard[s] == slots.GetCard(s)) continue;
    slots.RemoveCard(s);
    if (m_pPendingCard[s] && !slots.InsertCard(s, m_pPendingCard[s])) {
      delete m_pPendingCard[s];
      m_pPendingCard[s] = nullptr;
    }
  }
  slots.ScanCards();
  if (m_pMachine->m_pScreen) m_pMachine->m_pScreen->SetMouseCardPresent(slots.HasMouseCard());

  g_DIKeyboard.SetRepeat(m_boxRepeat.m_nValue, m_boxDelay.m_nValue);

  CJoystick& joystick = m_pMachine->m_joystick;
  if (const UINT nChecked = GetCheckedRadioButton(IDC_JOYSTICK_NONE, IDC_JOYSTICK_PC))
    joystick.SetMode(static_cast<int>(nChecked - IDC_JOYSTICK_NONE));
  if (const int i = m_comboDeadZone.GetCurSel(); i >= 0) joystick.SetDeadZone(g_deadZoneTable[i]);
  if (const int i = m_comboSaturation.GetCurSel(); i >= 0) joystick.SetSaturation(g_saturationTable[i]);

  g_SoundMixer.SetMasterVolume(PosToVolume(m_sliderMaster.GetPos()));
  g_SoundMixer.SetBalance(m_sliderBalance.GetPos());
  g_SoundMixer.m_bMute = m_bMasterMute;

  m_pMachine->m_speaker.SetVolume(PosToVolume(m_sliderSpeaker.GetPos()));
  m_pMachine->m_speaker.m_bMute = m_bSpeakerMute;

  m_pMachine->m_bPal = IsDlgButtonChecked(IDC_PAL) == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}

void CDlgConfigure::OnCancel() {
  DeletePendingCards();
  CDialog::OnCancel();
}

void CDlgConfigure::DeletePendingCards() {
  for (int s = 0; s < NUM_SLOTS; ++s) {
    if (m_pPendingCard[s] && m_pPendingCard[s] != m_pMachine->m_slots.GetCard(s)) delete m_pPendingCard[s];
    m_pPendingCard[s] = nullptr;
  }
}
