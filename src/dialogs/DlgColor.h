// CDlgColor: "Color Setting": the monitor type, the hue, saturation and brightness of the
// computed colour palette, the 16 custom colours, the mono and green colours and the
// scan-line option. Every edit goes into the video object's monitor at once; "Preview"
// decides whether the picture follows (the palette is converted after each edit) or keeps
// the colours found at open until OK. A new monitor type and the scan-line option take
// effect at once either way. OK keeps the edits; Cancel restores everything found at open.
//
// Colours: the monitor keeps 0x00RRGGBB; swatches and the colour picker take the platform
// value (red in the low byte), so red and blue are swapped at that boundary. The hue box
// shows the stored hue (0-359) as an angle of -90..90.
#pragma once

#include "dialogs/ColorButton.h"
#include "dialogs/SliderButton.h"
#include "platform/Dialog.h"

class CScreen;
class CMonitor;

class CDlgColor : public CDialog {
 public:
  enum : UINT {
    IDD = 135,
    IDC_DEFAULT = 3,
    IDC_COLOR0 = 1090,
    IDC_MONITOR_COLOR = 1110,
    IDC_MONITOR_CUSTOM = 1111,
    IDC_MONITOR_MONO = 1112,
    IDC_MONITOR_GREEN = 1113,
    IDC_PREVIEW = 1114,
    IDC_HUE = 1121,
    IDC_SATURATION = 1122,
    IDC_BRIGHTNESS = 1123,
    IDC_SCANLINE = 1124,
  };
  static const DialogTemplate s_template;

  explicit CDlgColor(CScreen* pScreen, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnMonitorType(UINT nID);
  void OnHsbChange();
  void OnColorButton(UINT nID);
  void OnDefault();
  void OnPreview();
  void OnScanLine();
  void UpdateColorButtons();

  // Stored hue (0-359) <-> shown hue (-90..90).
  static int ShownHue(int nHue);
  static int StoredHue(int nShown) { return ((nShown % 360) + 360) % 360; }
  // 0x00RRGGBB <-> platform colour value.
  static COLORREF SwapRedBlue(DWORD cr) { return ((cr & 0xFF) << 16) | (cr & 0xFF00) | ((cr >> 16) & 0xFF); }

  DWORD m_dwSavedHSB = 0;
  DWORD m_savedCustomPalette[16] = {};
  DWORD m_dwSavedMono = 0;
  DWORD m_dwSavedGreen = 0;
  int m_nMonitorType = 0;
  int m_nSavedMonitorType = 0;
  BOOL m_bSavedScanLine = FALSE;
  int m_bPreview = 0;
  int m_bScanLine = 0;
  CColorButton m_btnColor[16];
  wcSliderButton m_boxSaturation;
  wcSliderButton m_boxBrightness;
  wcSliderButton m_boxHue;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(UINT nID, UINT nCode) override;

 private:
  CMonitor& Monitor();
  // The video object's palette conversion.
  void UpdatePalette();
  void ShowHsb(DWORD dwHSB);
  void EnableHsbBoxes();

  CScreen* m_pScreen;
};
