// The "&" letter of a menu's or a control's text, which ImGui does not know: the letter a key
// chooses it by, and the line drawn under it.
#pragma once

#include <string>

#include "imgui.h"

// The letter after the first single "&" ("&&" is a plain "&"), lower case; 0 when none.
char MnemonicLetter(const std::string& text);
// A line under the character at nIndex of label, drawn at textPos (screen pixels) with the
// current font, in the text colour; nothing when nIndex is outside label.
void UnderlineLetter(ImDrawList* pList, ImVec2 textPos, const std::string& label, int nIndex);
