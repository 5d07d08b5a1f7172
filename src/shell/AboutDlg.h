// CAboutDlg: the About box (dialog 100): a modal dialog titled "Brimwick" that shows icon
// 128, one line with the product name and the version number, and "&OK", which closes it.
#pragma once

#include "platform/Dialog.h"
#include "platform/IconButton.h"
#include "platform/types.h"
#include "shell/Resource.h"

class CAboutDlg : public CDialog {
 public:
  enum : UINT {
    IDD = IDD_ABOUTBOX,
    IDC_ABOUT_ICON = 1000,
    IDC_ABOUT_TEXT = 1001,
  };
  static constexpr const char* VERSION = "0.1";
  static const DialogTemplate s_template;

  explicit CAboutDlg(CWnd* pParent = nullptr);
  ~CAboutDlg() override = default;

  BOOL OnInitDialog() override;
  // "Brimwick Version 0.1".
  static const char* GetText();

  CIconButton m_icon;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
