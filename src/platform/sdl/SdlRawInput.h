// CSdlRawInput: the raw-input registration of the SDL host. Which window gets the
// keyboard and the mouse as raw records; changed by the capture threads, read by the
// host's loop.
#pragma once

#include <mutex>

#include "platform/RawInput.h"

class CSdlRawInput final : public IRawInputBackend {
 public:
  BOOL Register(const RAWINPUTDEVICE& device) override;
  HWND Keyboard() const;
  HWND Mouse() const;

 private:
  mutable std::mutex m_mutex;
  HWND m_hKeyboard = nullptr;
  HWND m_hMouse = nullptr;
};
