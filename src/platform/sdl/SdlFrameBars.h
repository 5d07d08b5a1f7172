// CSdlFrameBars: the frame's menu bar, toolbar and status bar, drawn with Dear ImGui from
// the window model (menus as trees, toolbar buttons with their update state and their
// pictures from the toolbar's strip, the status bar's picture as a texture). A chosen menu
// item or toolbar button goes to the frame as its command once the ImGui frame has ended
// (RunChosen), since a command may run a modal dialog whose loop goes on drawing this
// window. The keyboard reaches the menus: Alt with a text's "&" letter opens a menu, and
// while one is open the letters choose its entries (arrows, Enter and Esc are ImGui's
// keyboard navigation). UI thread only, inside an ImGui frame.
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
