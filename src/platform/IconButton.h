// CIconButton: an icon shown in a dialog: the template's owner-drawn entry, made inert with
// WS_DISABLED so that it takes neither clicks nor the focus, as a picture label does. It
// draws the icon's 32 x 32 image centred on the dialog's face colour.
#pragma once

#include "platform/Button.h"
#include "platform/Icon.h"

class CIconButton : public CButton {
 public:
  static constexpr int ICON_SIZE = 32;
  static constexpr COLORREF FACE_COLOR = RGB(240, 240, 240);  // the dialogs' background

  void SetIcon(HICON hIcon) { m_hIcon = hIcon; }
  HICON GetIcon() const { return m_hIcon; }
  void DrawItem(const DRAWITEMSTRUCT& dis) override;

 private:
  HICON m_hIcon = nullptr;
};
