#include "platform/sdl/SdlMessageBox.h"

#include <cstdio>
#include <vector>

int CSdlMessageBox::Show(HWND, const char* text, const char* caption, UINT type) {
  if (m_bQuiet) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
  }
  std::vector<SDL_MessageBoxButtonData> buttons;
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
      break;
    case MB_YESNO:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
      break;
    default:
      buttons = {
          {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
      break;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  const SDL_MessageBoxData data = {
      flags,          m_pWindow, caption ? caption : "", text ? text : "", static_cast<int>(buttons.size()),
      buttons.data(), nullptr};
  int answer = buttons.front().buttonid;
  if (SDL_ShowMessageBox(&data, &answer) != 0) std::fprintf(stderr, "%s: %s\n", caption, text);
  return answer < 0 ? IDCANCEL : answer;
}
