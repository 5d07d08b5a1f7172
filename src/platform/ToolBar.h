// CToolBar: a row of buttons loaded from a toolbar resource: command buttons and
// separators. Each button is enabled, checked or hidden by the frame's update handlers
// whenever the user interface is idle; a click on an enabled, visible button sends its
// command to the frame with the bar as the control. The host draws the buttons from the
// bar's picture strip, the picture resource of the toolbar's number (one column of
// cxButton pixels per button, in button order).
#pragma once

#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ControlBar.h"

class CFrameWnd;

struct ToolBarButton {
  UINT nID = 0;     // 0 for a separator
  int iImage = -1;  // column of the picture strip; -1 for a separator
  BOOL bEnabled = TRUE;
  BOOL bChecked = FALSE;
  BOOL bHidden = FALSE;
};

class CToolBar : public CControlBar {
 public:
  static constexpr int DEFAULT_HEIGHT = 32;

  BOOL CreateEx(CWnd* pParent, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID = AFX_IDW_TOOLBAR);
  // Buttons and picture size of the toolbar resource nID, and the picture strip of that
  // number when there is one; FALSE when there is no such toolbar.
  BOOL LoadToolBar(UINT nID);
  // The picture strip; nullptr when the toolbar has none.
  const CBitmap* GetBitmap() const { return m_pBitmap.get(); }
  void SetHeight(int cyHeight) { SetBarHeight(cyHeight); }
  UINT GetResourceID() const { return m_nResourceID; }
  // Picture size of one button, and the button's size (7 pixels more each way).
  SIZE GetImageSize() const { return m_sizeImage; }
  SIZE GetButtonSize() const { return {m_sizeImage.cx + 7, m_sizeImage.cy + 7}; }

  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  const ToolBarButton& GetButton(int nIndex) const { return m_buttons[static_cast<std::size_t>(nIndex)]; }
  // The index of the button of command nID, or -1.
  int CommandToIndex(UINT nID) const;
  BOOL HideButton(UINT nID, BOOL bHide = TRUE);
  BOOL IsButtonHidden(UINT nID) const;
  BOOL IsButtonEnabled(UINT nID) const;

  // Asks pTarget's update handlers about every button and applies the answers.
  void OnUpdateCmdUI(CFrameWnd* pTarget);
  // A click on button nID: its command to the parent frame when it is enabled and shown.
  BOOL ClickButton(UINT nID);

 private:
  std::vector<ToolBarButton> m_buttons;
  SIZE m_sizeImage = {};
  UINT m_nResourceID = 0;
  std::unique_ptr<CBitmap> m_pBitmap;
};
