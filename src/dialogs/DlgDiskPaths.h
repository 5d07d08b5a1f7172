// CDlgDiskPaths: what the disk drive dialog and the hard-disk dialog share: two "Disk n"
// check boxes, each enabling its path box and ".." button; the two path texts; and the
// browse step, a file-open dialog whose chosen path goes into the path member and then
// to the controls. The two dialogs' templates use the same control ids.
#pragma once

#include "platform/Button.h"
#include "platform/Dialog.h"

class CDlgDiskPaths : public CDialog {
 public:
  enum : UINT {
    IDC_DISK2_PATH = 1001,
    IDC_DISK1 = 1008,
    IDC_DISK1_PATH = 1010,
    IDC_DISK1_BROWSE = 1013,
    IDC_DISK2_BROWSE = 1016,
    IDC_DISK2 = 1019,
  };

  void OnDisk1Check();
  void OnDisk2Check();

  CButton m_btnDisk2;
  CButton m_btnDisk1;
  CButton m_btnBrowse2;
  CButton m_btnBrowse1;
  CString m_strPath1;
  CString m_strPath2;

 protected:
  using CDialog::CDialog;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(UINT nID, UINT nCode) override;
  // The file-open dialog with pszFilter; a confirmed file becomes strPath and all members
  // are shown in the controls.
  void Browse(const char* pszFilter, CString& strPath);
  virtual void OnBrowseDisk1() = 0;
  virtual void OnBrowseDisk2() = 0;
  // The failure message box over the main window, caption "zelt information".
  static void Report(const char* pszFormat, const CString& strPath);
  // "Could not open the image." with the reason under it and "Disk<n>: <path>".
  static void ReportRefusal(int nDisk, const CString& strReason, const CString& strPath);
  // TRUE when both paths name one file (under any names).
  static BOOL SameFile(const char* pszPath1, const char* pszPath2);
};
