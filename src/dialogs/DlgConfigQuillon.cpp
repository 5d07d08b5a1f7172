#include "dialogs/DlgConfigQuillon.h"

#include "cards/Quillon.h"

namespace {
using K = ControlKind;
}

const DialogTemplate CDlgConfigQuillon::s_template = {
    IDD,
    "Configure Quillon HDD",
    187,
    98,
    "MS Sans Serif",
    8,
    {
        {K::Static, IDC_STATIC, "Disk Images :", {7, 5, 51, 8}},
        {K::CheckBox, IDC_DISK1, "Disk 1", {7, 17, 37, 10}},
        {K::Edit, IDC_DISK1_PATH, "", {7, 28, 154, 12}, ES_AUTOHSCROLL},
        {K::PushButton, IDC_DISK1_BROWSE, "..", {165, 28, 12, 12}},
        {K::CheckBox, IDC_DISK2, "Disk 2", {7, 45, 37, 10}},
        {K::Edit, IDC_DISK2_PATH, "", {7, 57, 153, 12}, ES_AUTOHSCROLL},
        {K::PushButton, IDC_DISK2_BROWSE, "..", {165, 56, 12, 12}},
        {K::PushButton, IDOK, "&OK", {68, 75, 50, 14}, BS_DEFPUSHBUTTON},
        {K::PushButton, IDCANCEL, "&Cancel", {127, 75, 50, 14}},
    },
};

CDlgConfigQuillon::CDlgConfigQuillon(CQuillon* pCard, CWnd* pParent)
    : CDlgDiskPaths(s_template, pParent), m_pCard(pCard) {}

BOOL CDlgConfigQuillon::OnInitDialog() {
  CDialog::OnInitDialog();
  m_btnDisk1.SetCheck(BST_CHECKED);
  m_btnDisk2.SetCheck(BST_CHECKED);
  m_strPath1 = m_pCard->GetUnit(0)->GetPath();
  m_strPath2 = m_pCard->GetUnit(1)->GetPath();
  UpdateData(FALSE);
  return TRUE;
}

void CDlgConfigQuillon::OnOK() {
  UpdateData(TRUE);
  const BOOL bDisk1 = m_btnDisk1.GetCheck() == BST_CHECKED;
  const BOOL bDisk2 = m_btnDisk2.GetCheck() == BST_CHECKED;
  // Unit 2 lets go of the file that unit 1 is to hold (the images swapped), since it gets
  // another one (or none) next; should unit 1 refuse it, unit 2 takes it back.
  CHDDImage* pUnit2 = m_pCard->GetUnit(1);
  CString strLent;
  if (bDisk1 && !m_strPath1.IsEmpty() && pUnit2->HoldsPath(m_strPath1) &&
      !(bDisk2 && !m_strPath2.IsEmpty() && pUnit2->HoldsPath(m_strPath2))) {
    strLent = pUnit2->GetPath();
    pUnit2->Close();
  }
  if (!ApplyUnit(0, bDisk1, m_strPath1)) {
    if (!strLent.IsEmpty()) pUnit2->Open(strLent);
    return;
  }
  if (!ApplyUnit(1, bDisk2, m_strPath2)) return;
  EndDialog(IDOK);
}

BOOL CDlgConfigQuillon::ApplyUnit(int nUnit, BOOL bChecked, const CString& strPath) {
  CHDDImage* pUnit = m_pCard->GetUnit(nUnit);
  // An empty path on a closed unit closes nothing: a saved image that did not open at the
  // start keeps its name for the next start. Unchecked, the unit forgets it too.
  if (!bChecked || (strPath.IsEmpty() && pUnit->IsOpen())) {
    pUnit->Close();
    return TRUE;
  }
  if (strPath.IsEmpty()) return TRUE;
  const int nResult = pUnit->Open(strPath);
  if (nResult == 2) {
    Report(nUnit == 0
               ? "Could not open the image.\nThe image is in use by another drive or program.\nDisk1: %s"
               : "Could not open the image.\nThe image is in use by another drive or program.\nDisk2: %s",
           strPath);
    return FALSE;
  }
  if (nResult != 0) {
    Report(nUnit == 0 ? "Could not open the image.\nDisk1: %s" : "Could not open the image.\nDisk2: %s",
           strPath);
    return FALSE;
  }
  return TRUE;
}
