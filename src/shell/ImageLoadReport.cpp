/*
 * Builds the one message naming each Disk II drive and Quillon hard-disk unit whose image did not
 * open at the last load, with its reason. Text walks every slot, asks each drive or unit for its
 * load result and error, and adds a two-line entry per failure, counting them to choose the
 * wording.
 */
#include "shell/ImageLoadReport.h"

#include "cards/DiskImage.h"
#include "cards/DiskInterface.h"
#include "cards/HDDImage.h"
#include "cards/Quillon.h"
#include "core/Slots.h"
#include "dialogs/ImageOpenReason.h"

namespace {

// Slots are shown counting from 1; the path goes on the first line and the reason on the second.
CString Line(int nSlot, const char* pszUnit, const CString& strPath, const CString& strReason) {
  CString s;
  s.Format("Slot %d %s: %s\n%s\n", nSlot, pszUnit, strPath.GetString(), strReason.GetString());
  return s;
}

}  // namespace

CString CImageLoadReport::Text(CSlots& slots) {
  CString strLines;
  int nImages = 0;
  for (int i = 0; i < CSlots::NUM_SLOTS; ++i) {
    CCard* pCard = slots.GetCard(i);
    if (!pCard) continue;
    if (pCard->GetType() == CARD_DISK2) {
      auto* pDisk = static_cast<CDiskInterface*>(pCard);
      for (int d = 0; d < 2; ++d) {
        CDiskDrive* pDrive = pDisk->GetDrive(d);
        int nError = 0;
        const int nResult = pDrive->GetLoadResult(nError);
        // A drive is named only when its load result is anything other than OPEN_OK.
        if (nResult == OPEN_OK) continue;
        strLines += Line(i + 1, d == 0 ? "Disk1" : "Disk2", pDrive->GetSavedFileName(),
                         CImageOpenReason::Text(nResult, nError, false));
        ++nImages;
      }
    } else if (pCard->GetType() == CARD_HDD) {
      auto* pHdd = static_cast<CQuillon*>(pCard);
      for (int u = 0; u < 2; ++u) {
        CString strPath;
        int nError = 0;
        const int nResult = pHdd->GetUnit(u)->GetLoadResult(strPath, nError);
        // A unit with a result of 0 is skipped; its path comes back through GetLoadResult rather
        // than from a saved name.
        if (nResult == 0) continue;
        strLines += Line(i + 1, u == 0 ? "Hard Disk1" : "Hard Disk2", strPath,
                         CImageOpenReason::Text(nResult, nError, true));
        ++nImages;
      }
    }
  }
  // Nothing failed gives an empty string; otherwise the count picks singular or plural, so one
  // image reads "Could not open the image." and "It is tried again at the next start."
  if (nImages == 0) return CString();
  return CString(nImages == 1 ? "Could not open the image.\n" : "Could not open the images.\n") + strLines +
         (nImages == 1 ? "It is tried again at the next start." : "They are tried again at the next start.");
}
