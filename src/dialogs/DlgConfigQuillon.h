// CDlgConfigQuillon: "Configure Quillon HDD" of one Quillon card: each image unit's ".hdv"
// path. OK opens (or re-opens) each checked unit's file for reading and writing, or closes
// the unit when unchecked or its path emptied. Both units change or neither: a file that
// cannot be opened read-write stops OK with a message saying why, both units keep their
// images and the dialog stays open.
#pragma once

#include "dialogs/DlgDiskPaths.h"

class CHDDImage;
class CQuillon;

class CDlgConfigQuillon : public CDlgDiskPaths {
 public:
  enum : UINT { IDD = 158 };
  static const DialogTemplate s_template;
  static constexpr const char* FILTER = "DSK Files (*.hdv)|*.hdv|All Files (*.*)|*.*||";

  explicit CDlgConfigQuillon(CQuillon* pCard, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBrowseDisk1() override { Browse(FILTER, m_strPath1); }
  void OnBrowseDisk2() override { Browse(FILTER, m_strPath2); }

  CQuillon* m_pCard;

 private:
  BOOL ApplyUnit(int nUnit, BOOL bChecked, const CString& strPath);
  // FALSE, with the message, when the unit would refuse the image (pOther: the other unit).
  BOOL CheckUnit(int nUnit, const CString& strPath, CHDDImage* pOther);
  // The message for an image the unit refused (a CHDDImage::Open result).
  void Refuse(int nUnit, int nResult, int nError, const CString& strPath);
  // Puts back the image the unit held before OK; one that does not open again is shown.
  void Restore(int nUnit, const CString& strFormer);
};
