#include "platform/sdl/SdlMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imgui.h"
#include "platform/QuitRequest.h"
#include "platform/sdl/SdlDialogHost.h"
#include "platform/sdl/SdlXConnection.h"

namespace {

struct Button {
  int id;
  const char* label;
};

// The window's size for the text: about 60 characters a line, 16 pixels a line.
void BoxSize(const char* text, int& cx, int& cy) {
  int nLines = 0, nWidest = 0, nLength = 0;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      nLines += 1 + nLength / 60;
      nWidest = std::max(nWidest, std::min(nLength, 60));
      nLength = 0;
      if (*p == '\0') break;
    } else {
      ++nLength;
    }
  }
  cx = std::max(260, nWidest * 7 + 40);
  cy = 16 * nLines + 70;
}

}  // namespace

int CSdlMessageBox::Show(HWND, const char* text, const char* caption, UINT type) {
  text = text ? text : "";
  caption = caption ? caption : "";
  std::vector<Button> buttons;
  int nEnter = IDOK, nEscape = IDOK;
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
      nEscape = IDCANCEL;
      break;
    case MB_YESNO:
      buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
      nEnter = IDYES;
      nEscape = IDNO;
      break;
    default:
      buttons = {{IDOK, "OK"}};
      break;
  }
  // After a quit request the box is written to the log too; after a second one, once the
  // quit's grace is over or with the display gone it is not shown.
  const unsigned nQuits = QuitRequestCount();
  if (m_bQuiet || nQuits > 1 || (nQuits && QuitGraceLeft() == 0) || SdlXConnection::IsLost()) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    return m_bQuiet ? nEnter : nEscape;
  }
  if (nQuits) std::fprintf(stderr, "[%s] %s\n", caption, text);
  (void)m_pWindow;  // the dialog host makes the box modal for the innermost window

  int nAnswer = 0;
  SdlModalWindow wnd;
  wnd.pszTitle = caption;
  BoxSize(text, wnd.cx, wnd.cy);
  wnd.draw = [&](SDL_Renderer*) {
    ImGui::SetCursorPos(ImVec2(16, 14));
    ImGui::PushTextWrapPos(ImGui::GetWindowWidth() - 16);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    const float cxButton = 72, gap = 8;
    const float cxAll =
        cxButton * static_cast<float>(buttons.size()) + gap * static_cast<float>(buttons.size() - 1);
    ImGui::SetCursorPos(ImVec2(ImGui::GetWindowWidth() - cxAll - 16, ImGui::GetWindowHeight() - 34));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i) ImGui::SameLine(0, gap);
      if (ImGui::Button(buttons[i].label, ImVec2(cxButton, 0))) nAnswer = buttons[i].id;
    }
    return nAnswer == 0;
  };
  wnd.onCancel = [&] { nAnswer = nEscape; };
  wnd.onEnter = [&] { nAnswer = nEnter; };
  RunSdlModalWindow(wnd);
  if (!nQuits && IsQuitRequested()) std::fprintf(stderr, "[%s] %s\n", caption, text);
  return nAnswer ? nAnswer : nEscape;
}
