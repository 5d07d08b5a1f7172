// DRAWITEMSTRUCT: what an owner-drawn item is drawn with: an owner-drawn button draws its
// rectangle on a canvas, an owner-drawn status-bar pane on its bar's drawing surface.
#pragma once

#include "platform/types.h"

class CCanvas;
class CDeviceContext;

// Item states of an owner-draw record.
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
  CCanvas* pCanvas = nullptr;  // a button's canvas
  RECT rcItem = {};
  UINT itemState = 0;             // ODS_ bits
  UINT itemID = 0;                // a status bar's pane index
  CDeviceContext* hDC = nullptr;  // a status-bar pane's drawing surface
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
