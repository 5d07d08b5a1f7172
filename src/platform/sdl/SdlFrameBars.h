// CSdlFrameBars: the frame's menu bar, toolbar and status bar, drawn with Dear ImGui from
// the window model (menus as trees, toolbar buttons with their update state, the status
// bar's picture as a texture). A chosen menu item or toolbar button goes to the frame as
// its command once the ImGui frame has ended (RunChosen), since a command may run a modal
// dialog whose loop goes on drawing this window. UI thread only, inside an ImGui frame.
#pragma once

#include <SDL.h>

#include "platform/types.h"

class CFrameWnd;
class CWnd;

class CSdlFrameBars {
 public:
  explicit CSdlFrameBars(SDL_Renderer* pRenderer) : m_pRenderer(pRenderer) {}
  ~CSdlFrameBars();
  CSdlFrameBars(const CSdlFrameBars&) = delete;
  CSdlFrameBars& operator=(const CSdlFrameBars&) = delete;

  void DrawMenu(CFrameWnd* pFrame);
  void DrawBars(CFrameWnd* pFrame);
  // The command chosen in the last frame, if any; call after the frame's Render.
  void RunChosen(CFrameWnd* pFrame);

 private:
  SDL_Renderer* m_pRenderer;
  SDL_Texture* m_pStatusTexture = nullptr;
  SIZE m_sizeStatus = {};
  UINT m_nChosen = 0;   // a menu item
  UINT m_nClicked = 0;  // a toolbar button
  CWnd* m_pToolBar = nullptr;
};
