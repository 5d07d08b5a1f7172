#include "dialogs/DlgDiskPaths.h"

#include <sys/stat.h>

#include "platform/CommonDialogs.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"

void CDlgDiskPaths::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_DISK2, m_btnDisk2);
  DDX_Control(pDX, IDC_DISK1, m_btnDisk1);
  DDX_Control(pDX, IDC_DISK2_BROWSE, m_btnBrowse2);
  DDX_Control(pDX, IDC_DISK1_BROWSE, m_btnBrowse1);
  DDX_Text(pDX, IDC_DISK1_PATH, m_strPath1);
  DDX_Text(pDX, IDC_DISK2_PATH, m_strPath2);
}

BOOL CDlgDiskPaths::OnCommand(UINT nID, UINT nCode) {
  if (nCode == BN_CLICKED) {
    switch (nID) {
      case IDC_DISK1_BROWSE:
        OnBrowseDisk1();
        return TRUE;
      case IDC_DISK2_BROWSE:
        OnBrowseDisk2();
        return TRUE;
      case IDC_DISK1:
        OnDisk1Check();
        return TRUE;
      case IDC_DISK2:
        OnDisk2Check();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::OnCommand(nID, nCode);
}

void CDlgDiskPaths::OnDisk1Check() {
  const BOOL bOn = m_btnDisk1.GetCheck() == BST_CHECKED;
  GetDlgItem(IDC_DISK1_PATH)->EnableWindow(bOn);
  m_btnBrowse1.EnableWindow(bOn);
}

void CDlgDiskPaths::OnDisk2Check() {
  const BOOL bOn = m_btnDisk2.GetCheck() == BST_CHECKED;
  GetDlgItem(IDC_DISK2_PATH)->EnableWindow(bOn);
  m_btnBrowse2.EnableWindow(bOn);
}

void CDlgDiskPaths::Browse(const char* pszFilter, CString& strPath) {
  CString strChosen;
  if (!GetCommonDialogs().GetOpenFileName(pszFilter, strChosen)) return;
  strPath = strChosen;
  UpdateData(FALSE);
}

void CDlgDiskPaths::Report(const char* pszFormat, const CString& strPath) {
  CString strText;
  strText.Format(pszFormat, strPath.GetString());
  MessageBox(nullptr, strText, "zelt information", MB_OK);
}

void CDlgDiskPaths::ReportRefusal(int nDisk, const CString& strReason, const CString& strPath) {
  CString strText;
  strText.Format("Could not open the image.\n%s\nDisk%d: %s", strReason.GetString(), nDisk,
                 strPath.GetString());
  MessageBox(nullptr, strText, "zelt information", MB_OK);
}

BOOL CDlgDiskPaths::SameFile(const char* pszPath1, const char* pszPath2) {
  struct stat st1, st2;
  return ::stat(pszPath1, &st1) == 0 && ::stat(pszPath2, &st2) == 0 && st1.st_dev == st2.st_dev &&
         st1.st_ino == st2.st_ino;
}
