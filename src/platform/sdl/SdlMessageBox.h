// CSdlMessageBox: the message-box service of the SDL host. A box is a modal window of
// the dialog host (RunSdlModalWindow), centred on the main window; in a quiet run (no one to answer) it is
// written to the standard error stream and answered with its first button.
#pragma once

#include <SDL.h>

#include "platform/MessageBox.h"

class CSdlMessageBox final : public IMessageBoxService {
 public:
  CSdlMessageBox(SDL_Window* pWindow, BOOL bQuiet) : m_pWindow(pWindow), m_bQuiet(bQuiet) {}
  int Show(HWND hWnd, const char* text, const char* caption, UINT type) override;

 private:
  SDL_Window* m_pWindow;
  BOOL m_bQuiet;
};
