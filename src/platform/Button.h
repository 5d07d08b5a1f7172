// CButton: push button, auto check box, auto radio button or owner-drawn button, by the
// kind of its template entry. Click() is the user's click: a disabled button ignores it;
// a check box toggles and a radio button checks itself (clearing the other radios of its
// group) before the parent receives BN_CLICKED.
#pragma once

#include "platform/Canvas.h"
#include "platform/DrawItem.h"
#include "platform/Wnd.h"

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

class CButton : public CWnd {
 public:
  int GetCheck() const { return m_nCheck; }
  void SetCheck(int nCheck);
  // The user's click.
  void Click();
  // Owner drawing (owner-drawn buttons override it).
  virtual void DrawItem(const DRAWITEMSTRUCT& /*dis*/) {}
  // Draws the button into a canvas of the given size in its present state.
  void Paint(CCanvas& canvas);

 private:
  int m_nCheck = BST_UNCHECKED;
};
