// CSdlFrameBars: the frame's menu bar, toolbar and status bar, drawn with Dear ImGui from
// the window model (menus as trees, toolbar buttons with their update state and their
// pictures from the toolbar's strip, the status bar's picture as a texture). A chosen menu item or toolbar
// button goes to the frame as its command. UI thread only, inside an ImGui frame.
#pragma once

#include <SDL.h>

#include "platform/types.h"

class CBitmap;
class CFrameWnd;

class CSdlFrameBars {
 public:
  explicit CSdlFrameBars(SDL_Renderer* pRenderer) : m_pRenderer(pRenderer) {}
  ~CSdlFrameBars();
  CSdlFrameBars(const CSdlFrameBars&) = delete;
  CSdlFrameBars& operator=(const CSdlFrameBars&) = delete;

  void DrawMenu(CFrameWnd* pFrame);
  void DrawBars(CFrameWnd* pFrame);

 private:
  // The texture of the toolbar's picture strip, greyed for disabled buttons.
  SDL_Texture* StripFor(const CBitmap* pStrip, bool bGrey);

  SDL_Renderer* m_pRenderer;
  const CBitmap* m_pStrip = nullptr;
  SDL_Texture* m_pStripTextures[2] = {};
  SDL_Texture* m_pStatusTexture = nullptr;
  SIZE m_sizeStatus = {};
};
