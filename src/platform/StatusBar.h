// CStatusBar: a bar of panes along the bottom of a frame. Each pane has an indicator id
// (its default text is the string of that id; ID_SEPARATOR has none), a style and a width;
// the pane with SBPS_STRETCH takes whatever width the others leave. Painting draws the bar
// into its own picture, which the host shows as it is: text panes in the program's bitmap
// font, owner-drawn panes (SBPS_OWNERDRAW) by DrawItem.
//
// Invalidate may be called from any thread; painting (OnPaint, through UpdateWindow) and
// every other call belong to the user-interface thread.
#pragma once

#include <vector>

#include "platform/Bitmap.h"
#include "platform/ControlBar.h"
#include "platform/DeviceContext.h"
#include "platform/DrawItem.h"
#include "platform/String.h"

constexpr UINT ID_SEPARATOR = 0;

constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_OWNERDRAW = 0x1000;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CControlBar {
 public:
  static constexpr int DEFAULT_HEIGHT = 22;
  static constexpr int PANE_GAP = 2;  // between panes and at the bar's ends

  BOOL Create(CWnd* pParent, DWORD dwStyle, UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id, each with the id's string as text and its text width; FALSE when an
  // id other than ID_SEPARATOR has no string.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const { return static_cast<int>(m_panes.size()); }
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  // The pane's rectangle in the bar's client coordinates (empty for no such pane).
  void GetItemRect(int nIndex, RECT* pRect) const;

  // The bar as last painted, at its size.
  CBitmap GetPicture() const { return CBitmap(m_sizePicture.cx, m_sizePicture.cy, m_pixels.data()); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  void OnBarSize();
  void OnPaint();

 private:
  struct Pane {
    UINT nID;
    UINT nStyle;
    int cxWidth;
    CString strText;
  };
  BOOL IsIndex(int nIndex) const { return nIndex >= 0 && nIndex < GetCount(); }

  std::vector<Pane> m_panes;
  std::vector<DWORD> m_pixels;  // 0x00RRGGBB, rows top to bottom
  SIZE m_sizePicture = {};
};
