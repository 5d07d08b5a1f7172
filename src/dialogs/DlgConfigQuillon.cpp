#include "dialogs/DlgConfigQuillon.h"

#include "cards/Quillon.h"
#include "dialogs/ImageOpenReason.h"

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
  const BOOL bOpen1 = bDisk1 && !m_strPath1.IsEmpty();
  const BOOL bOpen2 = bDisk2 && !m_strPath2.IsEmpty();
  CHDDImage* pUnit1 = m_pCard->GetUnit(0);
  CHDDImage* pUnit2 = m_pCard->GetUnit(1);
  // Both units or neither: each image to open is tried first, and a refusal leaves both
  // units as they are. One file in both units is in use by the other.
  if (bOpen1 && !CheckUnit(0, m_strPath1, pUnit2)) return;
  if (bOpen2) {
    if (bOpen1 && SameFile(m_strPath1, m_strPath2)) {
      Refuse(1, 2, 0, m_strPath2);
      return;
    }
    if (!CheckUnit(1, m_strPath2, pUnit1)) return;
  }
  const CString strFormer1 = pUnit1->GetPath();
  const CString strFormer2 = pUnit2->GetPath();
  // Unit 2 lets go of the file that unit 1 is to hold (the images swapped), since it gets
  // another one (or none) next.
  if (bOpen1 && pUnit2->HoldsPath(m_strPath1) && !(bOpen2 && pUnit2->HoldsPath(m_strPath2))) pUnit2->Close();
  // A file that changed since it was tried can still be refused: both units get their
  // former images back (unit 1 first, as it may hold unit 2's).
  if (!ApplyUnit(0, bDisk1, m_strPath1) || !ApplyUnit(1, bDisk2, m_strPath2)) {
    Restore(0, strFormer1);
    Restore(1, strFormer2);
    return;
  }
  EndDialog(IDOK);
}

BOOL CDlgConfigQuillon::CheckUnit(int nUnit, const CString& strPath, CHDDImage* pOther) {
  int nError;
  const int nResult = m_pCard->GetUnit(nUnit)->Check(strPath, nError, pOther);
  if (nResult == 0) return TRUE;
  Refuse(nUnit, nResult, nError, strPath);
  return FALSE;
}

void CDlgConfigQuillon::Refuse(int nUnit, int nResult, int nError, const CString& strPath) {
  ReportRefusal(nUnit + 1, CImageOpenReason::Text(nResult, nError, true), strPath);
}

void CDlgConfigQuillon::Restore(int nUnit, const CString& strFormer) {
  CHDDImage* pUnit = m_pCard->GetUnit(nUnit);
  if (pUnit->GetPath() == strFormer) return;
  if (strFormer.IsEmpty()) {
    pUnit->Close();
    return;
  }
  int nError;
  const int nResult = pUnit->Open(strFormer, nError);
  if (nResult != 0) Refuse(nUnit, nResult, nError, strFormer);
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
  int nError;
  const int nResult = pUnit->Open(strPath, nError);
  if (nResult != 0) {
    Refuse(nUnit, nResult, nError, strPath);
    return FALSE;
  }
  return TRUE;
}
