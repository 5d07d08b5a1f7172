/*
 * Finds the letter marked by a single "&" in a label, and draws its underline by measuring the
 * label's prefix with ImGui's current font.
 */
#include "platform/sdl/SdlMnemonic.h"

#include <cmath>

char MnemonicLetter(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    const char c = text[i + 1];
    // A doubled ampersand is skipped as a literal one: for "A&&B&c" the result is 'c'.
    if (c == '&') {
      ++i;
      continue;
    }
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return 0;
}

void UnderlineLetter(ImDrawList* pList, ImVec2 textPos, const std::string& label, int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(label.size())) return;
  const char* psz = label.c_str();
  // The line runs from the width of the text before the character to the width through it, less
  // one pixel, just below the font's ascent.
  const float x0 = std::floor(textPos.x + ImGui::CalcTextSize(psz, psz + nIndex).x);
  const float x1 = std::floor(textPos.x + ImGui::CalcTextSize(psz, psz + nIndex + 1).x) - 1;
  const float y = std::floor(textPos.y + ImGui::GetFont()->Ascent) + 1;
  pList->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 1), ImGui::GetColorU32(ImGuiCol_Text));
}
