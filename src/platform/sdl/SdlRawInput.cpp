/*
 * Holds, under one mutex, the window that the keyboard and the window that the mouse are
 * registered to for raw records, so capture threads can register while the host's loop reads.
 */
#include "platform/sdl/SdlRawInput.h"

BOOL CSdlRawInput::Register(const RAWINPUTDEVICE& device) {
  std::lock_guard lock(m_mutex);
  // Devices other than the generic keyboard and mouse are refused with FALSE, and RIDEV_REMOVE
  // clears the target instead of setting it.
  HWND* pTarget = device.usUsage == HID_USAGE_GENERIC_KEYBOARD ? &m_hKeyboard
                  : device.usUsage == HID_USAGE_GENERIC_MOUSE  ? &m_hMouse
                                                               : nullptr;
  if (!pTarget) return FALSE;
  *pTarget = (device.dwFlags & RIDEV_REMOVE) ? nullptr : device.hwndTarget;
  return TRUE;
}

HWND CSdlRawInput::Keyboard() const {
  std::lock_guard lock(m_mutex);
  return m_hKeyboard;
}

HWND CSdlRawInput::Mouse() const {
  std::lock_guard lock(m_mutex);
  return m_hMouse;
}
