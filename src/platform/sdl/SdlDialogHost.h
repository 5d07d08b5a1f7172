// The SDL dialog host: each modal dialog of the window model (CDialog) runs in an SDL
// window of its own with its own nested loop, drawn by its own Dear ImGui context and
// opened centred on the main window. The controls sit at their template places (dialog
// units: 4 x 8 units are 9 x 13 pixels, room for the texts of the templates in ImGui's
// font) and the host lays each control's window out there (MoveWindow); clicks, typing and
// choices become the model's calls (CButton::Click, CEdit::Type, CComboBox::Select, ...),
// Esc or the window's close box is IDCANCEL and Enter IDOK. What the model draws itself is
// shown as it draws it: owner-drawn buttons and an edit box's non-client strip through a
// canvas, trackbars from their geometry, and every top-level popup window of the model
// (WS_POPUP) in a borderless SDL window of its own, from its canvas (WM_PRINTCLIENT).
// Mouse presses on trackbars and on an edit box's non-client strip, and every mouse event
// while a window of the model holds the capture, go to the model as mouse messages; keys
// go to a popup window of the model while it has the focus.
//
// While a dialog is open the windows beneath it get no input; their window events are
// handed back to the outer loop when the dialog ends. The main window goes on drawing:
// each pass of a modal loop calls the main window's drawing given at installation.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

// Installs the SDL dialog host and the common dialogs. Call once, on the user-interface
// thread, after the main SDL window and the main ImGui context exist. Dialog windows are
// modal for pMainWindow; drawMain draws one picture of the main window without input;
// releaseKeys, called as each opens, releases the keys held in the main window.
void InstallSdlDialogs(SDL_Window* pMainWindow, std::function<void()> drawMain,
                       std::function<void()> releaseKeys = {});

// A control of an open dialog, as GetSdlDialogs lists it.
struct SdlDialogControl {
  UINT nID;
  int nKind;
  RECT rc;
  BOOL bEnabled;
  std::string state;
};

// A modal SDL window drawn with ImGui (the dialogs, the common dialogs and the message
// boxes): draw is called once per frame inside a full-window ImGui window with the
// window's renderer and answers false once the window is to close; onCancel runs for Esc
// and the close box (onCloseBox instead for the close box when it is set), onEnter for
// Enter, onClose just before the renderer goes (to free textures), onMouse for each mouse
// event of the window (with the pointer in screen coordinates) before ImGui sees it,
// answering true when it took it; any may be empty.
struct SdlModalWindow {
  const char* pszTitle = "";
  int cx = 320, cy = 200;
  std::function<bool(SDL_Renderer*)> draw;
  std::function<void()> onCancel;
  std::function<void()> onCloseBox;
  std::function<void()> onEnter;
  std::function<void()> onClose;
  std::function<bool(const SDL_Event&, POINT)> onMouse;
  std::function<void()> afterFrame;  // after each picture, outside the ImGui frame
  // Alt and a letter or digit (lower case): true when a control with that "&" letter took it.
  std::function<bool(char)> onMnemonic;
  UINT nTemplate = 0;                                            // a dialog's template id; 0 for the others
  std::function<void(std::vector<SdlDialogControl>&)> describe;  // a dialog's controls
  // True once the window's work is done (it closes at its next picture): it takes no more
  // input, which is left queued for the window beneath.
  std::function<bool()> isEnded;
};
void RunSdlModalWindow(const SdlModalWindow& wnd);

// The open modal windows, outermost first, for test control: each with its SDL window, its
// dialog's template id (0 for the common dialogs and message boxes) and a dialog's controls:
// id, kind (ControlKind), place in window pixels, enabled, and state (a trackbar's position,
// a button's check, a list's selection, otherwise the text).
struct SdlDialogInfo {
  SDL_Window* pWindow;
  UINT nTemplate;
  std::vector<SdlDialogControl> controls;
};
std::vector<SdlDialogInfo> GetSdlDialogs();

// Called at every pass of a window's loop: for a short while after a modal window closed,
// the window beneath takes the keyboard back if a window manager handed it elsewhere.
void KeepFocusAfterSdlModalWindow();
