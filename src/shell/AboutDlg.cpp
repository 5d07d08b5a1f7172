#include "shell/AboutDlg.h"

#include <string>

#include "platform/DataExchange.h"

const char* CAboutDlg::GetText() {
  static const std::string text = std::string("Brimwick Version ") + VERSION;
  return text.c_str();
}

const DialogTemplate CAboutDlg::s_template = {
    IDD,
    "Brimwick",
    186,
    46,
    "MS Sans Serif",
    8,
    {
        {ControlKind::OwnerDraw, IDC_ABOUT_ICON, "", {8, 8, 20, 24}, WS_DISABLED},
        {ControlKind::Static, IDC_ABOUT_TEXT, GetText(), {40, 19, 84, 8}},
        {ControlKind::PushButton, IDOK, "&OK", {130, 16, 46, 14}, BS_DEFPUSHBUTTON},
    },
};

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(s_template, pParent) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_ABOUT_ICON, m_icon); }

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_icon.SetIcon(LoadIcon(IDR_MAINFRAME));
  return TRUE;
}
