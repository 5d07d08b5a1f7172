// CSdlCommonDialogs: the common dialogs of the SDL host, each a modal ImGui window
// (RunSdlModalWindow): the file-open dialog lists the current folder (folders first, files
// through the chosen filter) under an editable path; the colour picker is ImGui's.
// MessageBeep plays the sound backend's warning tone through the program's sound output.
#pragma once

#include "platform/CommonDialogs.h"

class CSdlCommonDialogs final : public ICommonDialogs {
 public:
  BOOL GetOpenFileName(const char* pszFilter, CString& strPath) override;
  COLORREF ChooseColor(COLORREF crInitial) override;
  void MessageBeep(UINT nType) override;
};
