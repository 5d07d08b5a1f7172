#include "platform/IconButton.h"

void CIconButton::DrawItem(const DRAWITEMSTRUCT& dis) {
  CCanvas& canvas = *dis.pCanvas;
  canvas.FillRect(dis.rcItem, FACE_COLOR);
  if (!m_hIcon) return;
  const int x = dis.rcItem.left + (dis.rcItem.right - dis.rcItem.left - ICON_SIZE) / 2;
  const int y = dis.rcItem.top + (dis.rcItem.bottom - dis.rcItem.top - ICON_SIZE) / 2;
  m_hIcon->Draw(canvas, x, y, ICON_SIZE, ICON_SIZE);
}
