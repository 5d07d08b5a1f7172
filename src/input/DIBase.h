// CDIBase: the host input layer's DirectInput object: the DirectInput interface, the one
// device made from it and the window for its cooperative level. Polling is left to the
// derived class (CDIJoystick, the only one).
//
// Every failure is quiet: without the interface or a device each operation answers FALSE.
// There is no device enumeration (the joystick is made directly from its GUID) and no wait
// cursor while acquiring (the acquisition runs on the emulation thread, and the host's
// cursor belongs to the user-interface thread).
#pragma once

#include <memory>

#include "platform/DirectInput.h"
#include "platform/types.h"

class CDIBase {
 public:
  CDIBase();
  virtual ~CDIBase();
  CDIBase(const CDIBase&) = delete;
  CDIBase& operator=(const CDIBase&) = delete;

  // The window the device belongs to while it is in the foreground.
  virtual void SetHWnd(HWND hWnd) { m_hWnd = hWnd; }
  virtual void SetWindow(CWnd* pWnd) { SetHWnd(pWnd); }
  // Acquires (retrying while the input is lost) or releases the device.
  virtual BOOL Acquire(BOOL bAcquire);
  // Creates the DirectInput interface; on failure everything is released.
  virtual BOOL CreateDirectInput();
  // Releases the device (unacquired first) and the interface.
  virtual void ReleaseAll();
  virtual BOOL Poll() = 0;
  // Releases everything and creates the interface again, from the backend now installed.
  virtual void Reinitialize();

  BOOL IsCreated() const { return m_bCreated; }
  BOOL HasDevice() const { return m_pDevice != nullptr; }

 protected:
  BYTE m_bCreated = FALSE;                         // the DirectInput interface exists
  HWND m_hWnd = nullptr;                           // cooperative-level window; none until SetHWnd
  std::unique_ptr<IDirectInput8> m_pDI;            // null when not created
  std::unique_ptr<IDirectInputDevice8> m_pDevice;  // the one device; null when none
};
