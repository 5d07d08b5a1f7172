#include "platform/sdl/SdlMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "imgui.h"
#include "platform/sdl/SdlDialogHost.h"

namespace {

struct Choice {
  int id;
  const char* label;
};

}  // namespace

// A modal window of the dialog host, centred on the main window: the text, and the
// buttons in a row at the bottom right; Enter is the first button, Esc and the close box
// the last.
int CSdlMessageBox::Show(HWND, const char* text, const char* caption, UINT type) {
  if (m_bQuiet) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
  }
  std::vector<Choice> choices;
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      choices = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
      break;
    case MB_YESNO:
      choices = {{IDYES, "Yes"}, {IDNO, "No"}};
      break;
    default:
      choices = {{IDOK, "OK"}};
      break;
  }
  const std::string body = text ? text : "";
  // The window's size from the text: ImGui's font is 7 x 13 pixels a character.
  std::size_t nLines = 1, nLongest = 0, nRun = 0;
  for (char c : body) {
    if (c == '\n') {
      ++nLines;
      nRun = 0;
    } else {
      nLongest = std::max(nLongest, ++nRun);
    }
  }
  constexpr int kMargin = 16, kButton = 80, kRow = 22;
  const int nButtons = static_cast<int>(choices.size());
  int answer = choices.back().id;
  bool bDone = false;
  SdlModalWindow wnd;
  wnd.pszTitle = caption ? caption : "";
  wnd.cx =
      std::clamp(static_cast<int>(nLongest) * 7 + 2 * kMargin, nButtons * (kButton + 8) + 2 * kMargin, 640);
  wnd.cy = static_cast<int>(nLines) * 13 + 3 * kMargin + kRow;
  wnd.onCancel = [&] { bDone = true; };
  wnd.onEnter = [&] {
    answer = choices.front().id;
    bDone = true;
  };
  wnd.draw = [&](SDL_Renderer*) {
    if (bDone) return false;
    const ImVec2 area = ImGui::GetIO().DisplaySize;
    ImGui::SetCursorPos(ImVec2(kMargin, kMargin));
    ImGui::PushTextWrapPos(area.x - kMargin);
    ImGui::TextUnformatted(body.c_str());
    ImGui::PopTextWrapPos();
    float x = area.x - kMargin - static_cast<float>(nButtons * kButton + (nButtons - 1) * 8);
    for (const Choice& c : choices) {
      ImGui::SetCursorPos(ImVec2(x, area.y - kMargin - kRow));
      if (ImGui::Button(c.label, ImVec2(kButton, kRow))) {
        answer = c.id;
        bDone = true;
      }
      x += kButton + 8;
    }
    return !bDone;
  };
  RunSdlModalWindow(wnd);
  return answer;
}
