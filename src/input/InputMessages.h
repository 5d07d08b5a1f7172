// Messages the capture threads post to the main frame. lParam is always the sending
// object (the keyboard or the mouse object).
#pragma once

#include "platform/MessageQueue.h"
#include "platform/RawInput.h"

// wParam TRUE: a capture thread has started (its raw input is registered); FALSE: it is
// ending. The frame itself posts it with (0, 0) when it loses the focus.
constexpr UINT UM_INPUTCAPTURE = WM_USER + 1;
// wParam: the host key index of a key press (bits 0-7), with KEYDOWN_CTRL and
// KEYDOWN_SHIFT for the modifiers that were held when the key went down.
constexpr UINT UM_KEYDOWN = WM_USER + 2;
constexpr WPARAM KEYDOWN_CTRL = 0x100;
constexpr WPARAM KEYDOWN_SHIFT = 0x200;
// wParam: the host key index of a held typing key to repeat.
constexpr UINT UM_KEYREPEAT = WM_USER + 4;

// What both capture threads do with the main frame: take a HID device's raw input for it
// (RIDEV_REMOVE with no window gives it back), and post it one of the messages above.
inline BOOL RegisterCapture(WORD wUsage, DWORD dwFlags, HWND hWndTarget) {
  const RAWINPUTDEVICE device{HID_USAGE_PAGE_GENERIC, wUsage, dwFlags, hWndTarget};
  return RegisterRawInputDevices(&device, 1, sizeof device);
}
inline void PostCapture(HWND hWnd, UINT message, WPARAM wParam, const void* pSender) {
  PostMessage(hWnd, message, wParam, reinterpret_cast<LPARAM>(pSender));
}
