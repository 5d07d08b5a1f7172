// CSdlMessageBox: the message-box service of the SDL host. A box is a modal window of its
// own run by the same modal loop as the dialogs (RunSdlModalWindow), so that a quit request
// (logout, SIGTERM, SIGINT) ends it like a dialog; SDL's own message box runs a loop of its
// own that nothing can end from outside. In a quiet run (no one to answer) the box is
// written to the standard error stream and answered OK at once. A box raised after a quit
// request (the close's last messages) is written there too and shown for the modal loop's
// grace; after a second request it is answered at once. A box that a quit ends is answered
// as Esc would: OK, or the answer that declines (Cancel, No).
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
