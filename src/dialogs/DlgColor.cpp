#include "dialogs/DlgColor.h"

#include <algorithm>
#include <cstring>

#include "platform/CommonDialogs.h"
#include "platform/DataExchange.h"
#include "video/Screen.h"

namespace {

std::vector<DialogItem> ColorItems() {
  using K = ControlKind;
  static const char* kLabels[16] = {"00.black",      "01.magenta",   "02.dark blue",  "03.purple",
                                    "04.dark green", "05.dark grey", "06.blue",       "07.light blue",
                                    "08.brown",      "09.orange",    "10.light gray", "11.pink",
                                    "12.green",      "13.yellow",    "14.aqua",       "15.white"};
  std::vector<DialogItem> v;
  v.push_back({K::GroupBox, IDC_STATIC, "Color", {7, 4, 150, 126}});
  for (UINT i = 0; i < 16; ++i) {
    const int x = i < 8 ? 13 : 85, y = 15 + static_cast<int>(i % 8) * 14;
    v.push_back({K::OwnerDraw, CDlgColor::IDC_COLOR0 + i, "", {x, y, 20, 12}});
    v.push_back({K::Static, IDC_STATIC, kLabels[i], {x + 24, y + 2, 44, 8}});
  }
  v.push_back({K::GroupBox, IDC_STATIC, "HSB", {7, 133, 150, 30}});
  v.push_back({K::Static, IDC_STATIC, "H", {13, 147, 6, 8}});
  v.push_back({K::Edit, CDlgColor::IDC_HUE, "", {20, 145, 38, 12}});
  v.push_back({K::Static, IDC_STATIC, "S", {62, 147, 6, 8}});
  v.push_back({K::Edit, CDlgColor::IDC_SATURATION, "", {69, 145, 38, 12}});
  v.push_back({K::Static, IDC_STATIC, "B", {111, 147, 6, 8}});
  v.push_back({K::Edit, CDlgColor::IDC_BRIGHTNESS, "", {118, 145, 36, 12}});
  v.push_back({K::RadioButton, CDlgColor::IDC_MONITOR_COLOR, "Color", {165, 10, 62, 10}, WS_GROUP});
  v.push_back({K::RadioButton, CDlgColor::IDC_MONITOR_CUSTOM, "Custom Color", {165, 23, 62, 10}});
  v.push_back({K::RadioButton, CDlgColor::IDC_MONITOR_MONO, "Mono", {165, 36, 62, 10}});
  v.push_back({K::RadioButton, CDlgColor::IDC_MONITOR_GREEN, "Green", {165, 49, 62, 10}});
  v.push_back({K::CheckBox, CDlgColor::IDC_PREVIEW, "Preview", {165, 70, 62, 10}, WS_GROUP});
  v.push_back({K::CheckBox, CDlgColor::IDC_SCANLINE, "Scan line", {165, 84, 62, 10}});
  v.push_back({K::PushButton, CDlgColor::IDC_DEFAULT, "&Default", {170, 130, 58, 14}});
  v.push_back({K::PushButton, IDOK, "&OK", {170, 150, 58, 14}, BS_DEFPUSHBUTTON});
  v.push_back({K::PushButton, IDCANCEL, "&Cancel", {170, 168, 58, 14}});
  return v;
}

}  // namespace

const DialogTemplate CDlgColor::s_template = {IDD, "Color Setting", 235, 187, "MS Sans Serif",
                                              8,   ColorItems()};

CDlgColor::CDlgColor(CScreen* pScreen, CWnd* pParent) : CDialog(s_template, pParent), m_pScreen(pScreen) {}

CMonitor& CDlgColor::Monitor() { return m_pScreen->GetMonitor(); }
void CDlgColor::UpdatePalette() { m_pScreen->UpdatePalette(); }

int CDlgColor::ShownHue(int nHue) {
  int h = ((nHue % 360) + 360) % 360;
  if (h > 180) h -= 360;
  return std::clamp(h, -90, 90);
}

void CDlgColor::DoDataExchange(CDataExchange* pDX) {
  for (UINT i = 0; i < 16; ++i) DDX_Control(pDX, IDC_COLOR0 + i, m_btnColor[i]);
  DDX_Check(pDX, IDC_PREVIEW, m_bPreview);
  DDX_Check(pDX, IDC_SCANLINE, m_bScanLine);
  DDX_SliderButton(pDX, IDC_SATURATION, m_boxSaturation, 0);
  DDX_SliderButton(pDX, IDC_BRIGHTNESS, m_boxBrightness, 0);
  DDX_SliderButton(pDX, IDC_HUE, m_boxHue, 0);
}

BOOL CDlgColor::OnInitDialog() {
  CDialog::OnInitDialog();
  CMonitor& monitor = Monitor();
  m_nMonitorType = m_nSavedMonitorType = monitor.GetMonitorType();
  CheckRadioButton(IDC_MONITOR_COLOR, IDC_MONITOR_GREEN,
                   IDC_MONITOR_COLOR + static_cast<UINT>(m_nMonitorType));
  UpdateColorButtons();
  std::memcpy(m_savedCustomPalette, monitor.GetCustomPalette(), sizeof m_savedCustomPalette);
  m_dwSavedMono = monitor.GetMonoColor();
  m_dwSavedGreen = monitor.GetGreenColor();
  m_dwSavedHSB = monitor.GetHSB();
  m_bPreview = m_pScreen->GetColorPreview();
  m_bScanLine = m_bSavedScanLine = monitor.GetScanLine();
  m_boxHue.m_nMin = -90;
  m_boxHue.m_nMax = 90;
  m_boxHue.SetValue(ShownHue(static_cast<int>(m_dwSavedHSB >> 16)));
  m_boxSaturation.m_nMin = 0;
  m_boxSaturation.m_nMax = 255;
  m_boxSaturation.SetValue(static_cast<int>((m_dwSavedHSB >> 8) & 0xFF));
  m_boxBrightness.m_nMin = 0;
  m_boxBrightness.m_nMax = 255;
  m_boxBrightness.SetValue(static_cast<int>(m_dwSavedHSB & 0xFF));
  EnableHsbBoxes();
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDlgColor::OnCommand(UINT nID, UINT nCode) {
  if ((nID == IDC_HUE || nID == IDC_SATURATION || nID == IDC_BRIGHTNESS) && nCode == EN_CHANGE) {
    OnHsbChange();
    return TRUE;
  }
  if (nCode != BN_CLICKED) return CDialog::OnCommand(nID, nCode);
  if (nID >= IDC_MONITOR_COLOR && nID <= IDC_MONITOR_GREEN) {
    OnMonitorType(nID);
    return TRUE;
  }
  if (nID >= IDC_COLOR0 && nID < IDC_COLOR0 + 16) {
    OnColorButton(nID);
    return TRUE;
  }
  switch (nID) {
    case IDC_DEFAULT:
      OnDefault();
      return TRUE;
    case IDC_PREVIEW:
      OnPreview();
      return TRUE;
    case IDC_SCANLINE:
      OnScanLine();
      return TRUE;
    default:
      return CDialog::OnCommand(nID, nCode);
  }
}

void CDlgColor::UpdateColorButtons() {
  CMonitor& monitor = Monitor();
  for (int i = 0; i < 16; ++i) {
    CColorButton& swatch = m_btnColor[i];
    switch (m_nMonitorType) {
      case MONITOR_COLOR:
        swatch.SetColor(SwapRedBlue(monitor.GetColorPalette()[i]), CColorButton::SOLID);
        break;
      case MONITOR_CUSTOM_COLOR:
        swatch.SetColor(SwapRedBlue(monitor.GetCustomPalette()[i]), CColorButton::SOLID);
        break;
      case MONITOR_MONO:
        swatch.SetColor(SwapRedBlue(monitor.GetMonoColor()), i + 0x10);
        break;
      default:
        swatch.SetColor(SwapRedBlue(monitor.GetGreenColor()), i);
        break;
    }
    swatch.EnableWindow(m_nMonitorType != MONITOR_COLOR);
  }
}

void CDlgColor::EnableHsbBoxes() {
  const BOOL bColor = m_nMonitorType == MONITOR_COLOR;
  m_boxHue.EnableWindow(bColor);
  m_boxSaturation.EnableWindow(bColor);
  m_boxBrightness.EnableWindow(bColor);
}

void CDlgColor::OnMonitorType(UINT nID) {
  const int nType = static_cast<int>(nID - IDC_MONITOR_COLOR);
  if (nType == m_nMonitorType) return;
  m_nMonitorType = nType;
  EnableHsbBoxes();
  UpdateColorButtons();
  Monitor().SetMonitorType(nType);
}

void CDlgColor::OnHsbChange() {
  const DWORD dwHSB = (static_cast<DWORD>(StoredHue(m_boxHue.m_nValue)) << 16) |
                      (static_cast<DWORD>(m_boxSaturation.m_nValue & 0xFF) << 8) |
                      static_cast<DWORD>(m_boxBrightness.m_nValue & 0xFF);
  Monitor().SetHSB(dwHSB);
  if (m_nMonitorType != MONITOR_COLOR) return;
  UpdateColorButtons();
  if (m_bPreview) UpdatePalette();
}

void CDlgColor::OnColorButton(UINT nID) {
  const int i = static_cast<int>(nID - IDC_COLOR0);
  if (i < 0 || i >= 16 || m_nMonitorType == MONITOR_COLOR) return;
  CMonitor& monitor = Monitor();
  DWORD crInitial = 0;
  switch (m_nMonitorType) {
    case MONITOR_CUSTOM_COLOR:
      crInitial = monitor.GetCustomPalette()[i];
      break;
    case MONITOR_MONO:
      crInitial = monitor.GetMonoColor();
      break;
    default:
      crInitial = monitor.GetGreenColor();
      break;
  }
  const DWORD cr = SwapRedBlue(GetCommonDialogs().ChooseColor(SwapRedBlue(crInitial)));
  switch (m_nMonitorType) {
    case MONITOR_CUSTOM_COLOR: {
      DWORD palette[16];
      std::memcpy(palette, monitor.GetCustomPalette(), sizeof palette);
      palette[i] = cr;
      monitor.SetCustomPalette(palette);
      break;
    }
    case MONITOR_MONO:
      monitor.SetMonoColor(cr);
      break;
    default:
      monitor.SetGreenColor(cr);
      break;
  }
  UpdateColorButtons();
  if (m_bPreview) UpdatePalette();
}

void CDlgColor::ShowHsb(DWORD dwHSB) {
  m_boxHue.SetValue(ShownHue(static_cast<int>(dwHSB >> 16)));
  m_boxSaturation.SetValue(static_cast<int>((dwHSB >> 8) & 0xFF));
  m_boxBrightness.SetValue(static_cast<int>(dwHSB & 0xFF));
}

void CDlgColor::OnDefault() {
  Monitor().SetDefaultColors();
  ShowHsb(Monitor().GetHSB());
  UpdateColorButtons();
  if (m_bPreview) UpdatePalette();
}

void CDlgColor::OnScanLine() {
  UpdateData(TRUE);
  Monitor().SetScanLine(m_bScanLine);
  if (m_bPreview) UpdatePalette();
}

void CDlgColor::OnPreview() {
  UpdateData(TRUE);
  if (m_bPreview) {
    UpdatePalette();
    return;
  }
  CMonitor& monitor = Monitor();
  DWORD custom[16];
  std::memcpy(custom, monitor.GetCustomPalette(), sizeof custom);
  const DWORD dwMono = monitor.GetMonoColor(), dwGreen = monitor.GetGreenColor(), dwHSB = monitor.GetHSB();
  monitor.SetCustomPalette(m_savedCustomPalette);
  monitor.SetMonoColor(m_dwSavedMono);
  monitor.SetGreenColor(m_dwSavedGreen);
  monitor.SetHSB(m_dwSavedHSB);
  UpdatePalette();
  monitor.SetCustomPalette(custom);
  monitor.SetMonoColor(dwMono);
  monitor.SetGreenColor(dwGreen);
  monitor.SetHSB(dwHSB);
}

void CDlgColor::OnOK() {
  if (!m_bPreview) {
    Monitor().SetMonitorType(m_nMonitorType);
    UpdatePalette();
  }
  m_pScreen->SetColorPreview(m_bPreview);
  CDialog::OnOK();
}

void CDlgColor::OnCancel() {
  CMonitor& monitor = Monitor();
  monitor.SetScanLine(m_bSavedScanLine);
  monitor.SetCustomPalette(m_savedCustomPalette);
  monitor.SetMonoColor(m_dwSavedMono);
  monitor.SetGreenColor(m_dwSavedGreen);
  monitor.SetHSB(m_dwSavedHSB);
  monitor.SetMonitorType(m_nSavedMonitorType);
  UpdatePalette();
  CDialog::OnCancel();
}
