#include "dialogs/DlgConfigDisk.h"

#include "cards/DiskInterface.h"
#include "platform/DataExchange.h"

namespace {
using K = ControlKind;
}

const DialogTemplate CDlgConfigDisk::s_template = {
    IDD,
    "Configure Disk Drives",
    187,
    98,
    "MS Sans Serif",
    8,
    {
        {K::Static, IDC_STATIC, "Disk Images :", {7, 5, 51, 8}},
        {K::CheckBox, IDC_DISK1, "Disk 1", {7, 17, 37, 10}},
        {K::CheckBox, IDC_ENHANCED1, "Enhanced", {60, 17, 48, 10}},
        {K::Edit, IDC_DISK1_PATH, "", {7, 28, 154, 12}, ES_AUTOHSCROLL},
        {K::PushButton, IDC_DISK1_BROWSE, "..", {165, 28, 12, 12}},
        {K::CheckBox, IDC_DISK2, "Disk 2", {7, 45, 37, 10}},
        {K::CheckBox, IDC_ENHANCED2, "Enhanced", {60, 45, 48, 10}},
        {K::Edit, IDC_DISK2_PATH, "", {7, 57, 153, 12}, ES_AUTOHSCROLL},
        {K::PushButton, IDC_DISK2_BROWSE, "..", {165, 56, 12, 12}},
        {K::PushButton, IDOK, "&OK", {68, 75, 50, 14}, BS_DEFPUSHBUTTON},
        {K::PushButton, IDCANCEL, "&Cancel", {127, 75, 50, 14}},
    },
};

CDlgConfigDisk::CDlgConfigDisk(CDiskInterface* pCard, CWnd* pParent)
    : CDlgDiskPaths(s_template, pParent), m_pCard(pCard) {}

void CDlgConfigDisk::DoDataExchange(CDataExchange* pDX) {
  CDlgDiskPaths::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_ENHANCED1, m_bEnhanced1);
  DDX_Check(pDX, IDC_ENHANCED2, m_bEnhanced2);
}

BOOL CDlgConfigDisk::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnDisk1.SetCheck(BST_CHECKED);
  m_btnDisk2.SetCheck(BST_CHECKED);
  m_strPath1 = m_pCard->m_pDrive[0]->GetFileName();
  m_strPath2 = m_pCard->m_pDrive[1]->GetFileName();
  m_bEnhanced1 = m_pCard->m_pDrive[0]->m_bEnhanced ? 1 : 0;
  m_bEnhanced2 = m_pCard->m_pDrive[1]->m_bEnhanced ? 1 : 0;
  UpdateData(FALSE);
  return TRUE;
}

void CDlgConfigDisk::OnOK() {
  UpdateData(TRUE);
  m_pCard->m_pDrive[0]->m_bEnhanced = m_bEnhanced1;
  m_pCard->m_pDrive[1]->m_bEnhanced = m_bEnhanced2;
  const BOOL bDisk1 = m_btnDisk1.GetCheck() == BST_CHECKED;
  const BOOL bDisk2 = m_btnDisk2.GetCheck() == BST_CHECKED;
  // Disks swapped between the drives: drive 2 lets go of drive 1's new disk first, since
  // it gets another one (or none) next; should drive 1 refuse it, drive 2 takes it back.
  CDiskDrive* pDrive2 = m_pCard->m_pDrive[1];
  CString strLent;
  if (bDisk1 && !m_strPath1.IsEmpty() && pDrive2->HoldsPath(m_strPath1) &&
      !(bDisk2 && !m_strPath2.IsEmpty() && pDrive2->HoldsPath(m_strPath2))) {
    strLent = pDrive2->GetFileName();
    pDrive2->Eject();
  }
  if (!ApplyDrive(0, bDisk1, m_strPath1)) {
    if (!strLent.IsEmpty()) pDrive2->OpenImage(strLent);
    return;
  }
  if (!ApplyDrive(1, bDisk2, m_strPath2)) return;
  EndDialog(IDOK);
}

BOOL CDlgConfigDisk::ApplyDrive(int nDrive, BOOL bChecked, const CString& strPath) {
  CDiskDrive* pDrive = m_pCard->m_pDrive[nDrive];
  // An empty path on an empty drive ejects nothing: a saved disk that did not open at the
  // start keeps its name for the next start. Unchecked, the drive forgets it too.
  if (!bChecked || (strPath.IsEmpty() && !pDrive->GetFileName().IsEmpty())) {
    pDrive->Eject();
    return TRUE;
  }
  if (strPath.IsEmpty()) return TRUE;
  const int nResult = pDrive->OpenImage(strPath);
  if (nResult == OPEN_IN_OTHER_DRIVE) {
    // Each drive would keep its own copy of the track under its head.
    Report(nDrive == 0 ? "The image is in the other drive already.\nDisk1: %s"
                       : "The image is in the other drive already.\nDisk2: %s",
           strPath);
    return FALSE;
  }
  if (nResult == OPEN_IN_USE) {
    Report(nDrive == 0
               ? "Could not open the image.\nThe image is in use by another drive or program.\nDisk1: %s"
               : "Could not open the image.\nThe image is in use by another drive or program.\nDisk2: %s",
           strPath);
    return FALSE;
  }
  if (nResult != OPEN_OK) {
    Report(nDrive == 0 ? "Could not open the image.\nDisk1: %s" : "Could not open the image.\nDisk2: %s",
           strPath);
    return FALSE;
  }
  if (pDrive->IsWriteProtected())
    Report(nDrive == 0 ? "Open write protected disk.\nDisk1: %s" : "Open write protected disk.\nDisk2: %s",
           strPath);
  return TRUE;
}
