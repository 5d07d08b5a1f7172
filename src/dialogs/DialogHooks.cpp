#include "dialogs/DialogHooks.h"

#include "cards/DiskInterface.h"
#include "cards/Quillon.h"
#include "core/AppleClock.h"
#include "dialogs/DlgConfigDisk.h"
#include "dialogs/DlgConfigMockingBoard.h"
#include "dialogs/DlgConfigQuillon.h"
#include "dialogs/DlgConfigure.h"
#include "dialogs/DlgDebug.h"
#include "sound/Phasor.h"

void CDialogHooks::Install() {
  CAppleClock::SetControlPanelProc(&RunControlPanel);
  CAppleClock::SetDebuggerProc(&RunDebugger);
  CDiskInterface::SetConfigureProc([](CDiskInterface* pCard) {
    CDlgConfigDisk dlg(pCard);
    dlg.DoModal();
  });
  CQuillon::SetConfigureProc([](CQuillon* pCard) {
    CDlgConfigQuillon dlg(pCard);
    dlg.DoModal();
  });
  CPhasor::SetDialog([](PhasorSettings& settings) -> BOOL {
    CDlgConfigMockingBoard dlg;
    dlg.m_bMute = settings.bMute;
    dlg.SetRightVolume(settings.nRightVolume);
    dlg.SetLeftVolume(settings.nLeftVolume);
    dlg.SetMode(settings.nMode);
    if (dlg.DoModal() != IDOK) return FALSE;
    settings.bMute = dlg.m_bMute;
    settings.nRightVolume = dlg.GetRightVolume();
    settings.nLeftVolume = dlg.GetLeftVolume();
    settings.nMode = dlg.GetMode();
    return TRUE;
  });
}

void CDialogHooks::RunControlPanel(CAppleClock& machine) {
  CDlgConfigure dlg(&machine);
  dlg.DoModal();
}

void CDialogHooks::RunDebugger(CAppleClock& machine) {
  CDlgDebug dlg(&machine.m_cpu, &machine.m_iou);
  dlg.DoModal();
}
