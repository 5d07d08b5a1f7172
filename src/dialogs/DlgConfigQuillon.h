// CDlgConfigQuillon: "Configure Quillon HDD" of one Quillon card: each image unit's ".hdv"
// path. OK opens (or re-opens) each checked unit's file for reading and writing, or closes
// the unit when unchecked or its path emptied; a file that cannot be opened read-write
// stops OK there with a message, the unit keeps its image and the dialog stays open.
#pragma once

#include "dialogs/DlgDiskPaths.h"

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
};
