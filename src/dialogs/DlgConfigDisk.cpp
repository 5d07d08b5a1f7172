#include "dialogs/DlgConfigDisk.h"

#include "cards/DiskInterface.h"
#include "dialogs/ImageOpenReason.h"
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
  const BOOL bInsert1 = bDisk1 && !m_strPath1.IsEmpty();
  const BOOL bInsert2 = bDisk2 && !m_strPath2.IsEmpty();
  // Both drives or neither: each disk to insert is tried first, and a refusal leaves both
  // drives as they are (their disks and unwritten tracks).
  if (bInsert1 && !CheckDrive(0, m_strPath1)) return;
  if (bInsert2) {
    if (bInsert1 && SameFile(m_strPath1, m_strPath2)) {
      Report("The image is in the other drive already.\nDisk2: %s", m_strPath2);
      return;
    }
    if (!CheckDrive(1, m_strPath2)) return;
  }
  CDiskDrive* pDrive1 = m_pCard->m_pDrive[0];
  CDiskDrive* pDrive2 = m_pCard->m_pDrive[1];
  const CString strFormer1 = pDrive1->GetFileName();
  const CString strFormer2 = pDrive2->GetFileName();
  // The two disks swapped under the names shown: the images change drives as they are,
  // open, with their tracks not yet written (or held after a failed write).
  if (bInsert1 && bInsert2 && m_strPath1 == strFormer2 && m_strPath2 == strFormer1 &&
      pDrive2->HoldsPath(m_strPath1) && pDrive1->HoldsPath(m_strPath2)) {
    pDrive1->SwapImages(*pDrive2);
    if (pDrive1->IsWriteProtected()) Report("Open write protected disk.\nDisk1: %s", m_strPath1);
    if (pDrive2->IsWriteProtected()) Report("Open write protected disk.\nDisk2: %s", m_strPath2);
    EndDialog(IDOK);
    return;
  }
  // Otherwise drive 2 lets go of drive 1's new disk first, since it gets another one (or
  // none) next.
  if (bInsert1 && pDrive2->HoldsPath(m_strPath1) && !(bInsert2 && pDrive2->HoldsPath(m_strPath2)))
    pDrive2->Eject();
  // A file that changed since it was tried can still be refused: both drives get their
  // former disks back (drive 1 first, as it may hold drive 2's).
  if (!ApplyDrive(0, bDisk1, m_strPath1) || !ApplyDrive(1, bDisk2, m_strPath2)) {
    Restore(0, strFormer1);
    Restore(1, strFormer2);
    return;
  }
  EndDialog(IDOK);
}

BOOL CDlgConfigDisk::CheckDrive(int nDrive, const CString& strPath) {
  int nError;
  const int nResult = m_pCard->m_pDrive[nDrive]->CheckImage(strPath, nError);
  if (nResult == OPEN_OK) return TRUE;
  Refuse(nDrive, nResult, nError, strPath);
  return FALSE;
}

void CDlgConfigDisk::Refuse(int nDrive, int nResult, int nError, const CString& strPath) {
  // Each drive would keep its own copy of the track under its head.
  if (nResult == OPEN_IN_OTHER_DRIVE)
    Report(nDrive == 0 ? "The image is in the other drive already.\nDisk1: %s"
                       : "The image is in the other drive already.\nDisk2: %s",
           strPath);
  else
    ReportRefusal(nDrive + 1, CImageOpenReason::Text(nResult, nError, false), strPath);
}

void CDlgConfigDisk::Restore(int nDrive, const CString& strFormer) {
  CDiskDrive* pDrive = m_pCard->m_pDrive[nDrive];
  if (pDrive->GetFileName() == strFormer) return;
  if (strFormer.IsEmpty()) {
    pDrive->Eject();
    return;
  }
  int nError;
  const int nResult = pDrive->OpenImage(strFormer, nError);
  if (nResult != OPEN_OK) Refuse(nDrive, nResult, nError, strFormer);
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
  int nError;
  const int nResult = pDrive->OpenImage(strPath, nError);
  if (nResult != OPEN_OK) {
    Refuse(nDrive, nResult, nError, strPath);
    return FALSE;
  }
  if (pDrive->IsWriteProtected())
    Report(nDrive == 0 ? "Open write protected disk.\nDisk1: %s" : "Open write protected disk.\nDisk2: %s",
           strPath);
  return TRUE;
}
