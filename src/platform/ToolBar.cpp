#include "platform/ToolBar.h"

#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"

BOOL CToolBar::CreateEx(CWnd* pParent, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  return CreateBar(pParent, dwStyle | dwCtrlStyle, nID, DEFAULT_HEIGHT);
}

BOOL CToolBar::LoadToolBar(UINT nID) {
  const ToolBarResource* pRes = FindToolBarResource(nID);
  if (!pRes) return FALSE;
  m_buttons.clear();
  int iImage = 0;
  for (UINT id : pRes->buttons) {
    ToolBarButton b;
    b.nID = id;
    b.iImage = id ? iImage++ : -1;
    m_buttons.push_back(b);
  }
  m_sizeImage = {pRes->cxButton, pRes->cyButton};
  m_nResourceID = nID;
  m_pBitmap.reset(LoadImageA(MAKEINTRESOURCEA(static_cast<WORD>(nID)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  return TRUE;
}

int CToolBar::CommandToIndex(UINT nID) const {
  if (!nID) return -1;
  for (std::size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i].nID == nID) return static_cast<int>(i);
  return -1;
}

BOOL CToolBar::HideButton(UINT nID, BOOL bHide) {
  const int i = CommandToIndex(nID);
  if (i < 0) return FALSE;
  m_buttons[static_cast<std::size_t>(i)].bHidden = bHide ? TRUE : FALSE;
  return TRUE;
}

BOOL CToolBar::IsButtonHidden(UINT nID) const {
  const int i = CommandToIndex(nID);
  return i >= 0 && m_buttons[static_cast<std::size_t>(i)].bHidden;
}

BOOL CToolBar::IsButtonEnabled(UINT nID) const {
  const int i = CommandToIndex(nID);
  return i >= 0 && m_buttons[static_cast<std::size_t>(i)].bEnabled;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget) {
  if (!pTarget) return;
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    const UINT nID = m_buttons[i].nID;
    if (!nID) continue;
    CCmdUI ui(nID);
    // The handler may hide or show buttons of this bar itself; apply by index afterwards.
    if (!pTarget->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &ui)) continue;
    if (ui.m_bEnableSet) m_buttons[i].bEnabled = ui.m_bEnabled;
    if (ui.m_bCheckSet) m_buttons[i].bChecked = ui.m_nCheck != 0;
  }
}

BOOL CToolBar::ClickButton(UINT nID) {
  const int i = CommandToIndex(nID);
  if (i < 0) return FALSE;
  const ToolBarButton& b = m_buttons[static_cast<std::size_t>(i)];
  if (!b.bEnabled || b.bHidden) return FALSE;
  CWnd* pParent = GetParent();
  if (!pParent) return FALSE;
  pParent->SendMessage(WM_COMMAND, nID, reinterpret_cast<LPARAM>(this));
  return TRUE;
}
