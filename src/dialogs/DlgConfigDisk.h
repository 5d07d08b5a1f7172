// CDlgConfigDisk: "Configure Disk Drives" of one Disk II card: each drive's image path,
// insert / change / eject, and its "Enhanced" read. OK sets both "Enhanced" options, then
// opens (or re-opens) each checked drive's image, or ejects it when unchecked or its path
// emptied. Both drives change or neither: a disk that cannot be opened stops OK with a
// message saying why, both drives keep the disks they had and the dialog stays open.
// The two disks swapped under the names shown change drives as they are (open, with their
// tracks not yet written); nothing is closed.
// The drives' own locks guard the image calls, so the machine may keep running.
#pragma once

#include "dialogs/DlgDiskPaths.h"

class CDiskInterface;

class CDlgConfigDisk : public CDlgDiskPaths {
 public:
  enum : UINT {
    IDD = 132,
    IDC_ENHANCED1 = 1029,
    IDC_ENHANCED2 = 1030,
  };
  static const DialogTemplate s_template;
  static constexpr const char* FILTER =
      "DSK Files (*.dsk;*.do;*.po;*.nib)|*.dsk;*.do;*.po;*.nib|All Files (*.*)|*.*||";

  explicit CDlgConfigDisk(CDiskInterface* pCard, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBrowseDisk1() override { Browse(FILTER, m_strPath1); }
  void OnBrowseDisk2() override { Browse(FILTER, m_strPath2); }

  int m_bEnhanced1 = 0;
  int m_bEnhanced2 = 0;
  CDiskInterface* m_pCard;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  // FALSE when the drive's image could not be opened (the message has been shown).
  BOOL ApplyDrive(int nDrive, BOOL bChecked, const CString& strPath);
  // FALSE, with the message, when the drive would refuse the image.
  BOOL CheckDrive(int nDrive, const CString& strPath);
  // The message for an image the drive refused.
  void Refuse(int nDrive, int nResult, int nError, const CString& strPath);
  // Puts back the disk the drive held before OK; one that does not open again is shown.
  void Restore(int nDrive, const CString& strFormer);
};
