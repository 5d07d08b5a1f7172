// CSdlFrameBars: the frame's menu bar, toolbar and status bar, drawn with Dear ImGui from
// the window model (menus as trees, toolbar buttons with their update state and their
// pictures from the toolbar's strip, the status bar's picture as a texture). A chosen menu
// item or toolbar button goes to the frame as its command once the ImGui frame has ended
// (RunChosen), since a command may run a modal dialog whose loop goes on drawing this
// window. The keyboard reaches the menus: Alt with a text's "&" letter (underlined) opens a
// menu, and while one is open the letters choose its entries, Up, Down and Enter are
// ImGui's keyboard navigation, Left and Right open the neighbouring menu and Esc closes the
// drop-down, leaving its title highlighted: the bar keeps the keys until a second Esc. UI
// thread only, inside an ImGui frame.
#pragma once

#include <SDL.h>

#include "platform/types.h"

class CBitmap;
class CFrameWnd;
class CWnd;

class CSdlFrameBars {
 public:
  explicit CSdlFrameBars(SDL_Renderer* pRenderer) : m_pRenderer(pRenderer) {}
  ~CSdlFrameBars();
  CSdlFrameBars(const CSdlFrameBars&) = delete;
  CSdlFrameBars& operator=(const CSdlFrameBars&) = delete;

  void DrawMenu(CFrameWnd* pFrame);
  // bNoHover: the pointer is the emulation's (mouse capture): no button is hovered and no
  // tool tip shows.
  void DrawBars(CFrameWnd* pFrame, BOOL bNoHover = FALSE);

  // A menu was open at the last frame: keys are the menu's.
  BOOL IsMenuOpen() const { return m_bMenuOpen; }
  // A menu is open or a title highlighted: keys are the menu bar's.
  BOOL HasKeys() const { return m_bMenuOpen || m_nBarIndex >= 0; }
  // Left (-1) / Right (+1): the neighbouring menu opens, or its title is highlighted.
  void MoveToNeighbour(CFrameWnd* pFrame, int nStep);
  // Esc: the open drop-down closes, its title stays highlighted; else the bar is left.
  void CloseToBar();
  // Down or Enter on a highlighted title: its menu opens.
  void OpenHighlighted() { m_nOpenRequest = m_nBarIndex; }
  void LeaveBar() { m_nBarIndex = -1; }
  // A menu asked for from the keyboard opens at the next frame: the keys after it wait.
  BOOL IsMenuOpenPending() const { return m_nOpenRequest >= 0; }
  // Alt with a letter: opens the menu whose text has that letter after "&"; FALSE when none.
  BOOL OpenMenuByKey(CFrameWnd* pFrame, char chKey);
  // A letter while a menu is open: chooses its enabled entry with that "&" letter.
  void ChooseByKey(char chKey) { m_chChoose = chKey; }
  // The command chosen in the last frame, if any; call after the frame's Render.
  void RunChosen(CFrameWnd* pFrame);

 private:
  int m_nOpenRequest = -1;  // the menu to open at the next frame
  char m_chChoose = 0;      // the entry letter to choose at the next frame
  BOOL m_bMenuOpen = FALSE;
  int m_nOpenIndex = -1;  // the menu open at the last frame
  int m_nBarIndex = -1;   // the title highlighted while no menu is open
  bool m_bCloseRequest = false;
  // The texture of the toolbar's picture strip, greyed for disabled buttons.
  SDL_Texture* StripFor(const CBitmap* pStrip, bool bGrey);

  SDL_Renderer* m_pRenderer;
  const CBitmap* m_pStrip = nullptr;
  SDL_Texture* m_pStripTextures[2] = {};
  SDL_Texture* m_pStatusTexture = nullptr;
  SIZE m_sizeStatus = {};
  UINT m_nChosen = 0;      // a menu item
  UINT m_nClicked = 0;     // a toolbar button
  int m_nNoTipIndex = -1;  // the toolbar button clicked last, without its tip while hovered
  CWnd* m_pToolBar = nullptr;
};
