/*
 * Opens the first joystick SDL reports and turns its device, axis and button events into the state
 * of the headless DirectInput joystick port. Open attaches the port, and Shutdown or the removal
 * of that same stick detaches it. The last X and Y values are kept here, so each axis event hands
 * both axes to the port at once.
 */
#include "platform/sdl/SdlJoystick.h"

#include <algorithm>

#include "platform/HeadlessDirectInput.h"

void CSdlJoystick::Init() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) Open();
}

void CSdlJoystick::Shutdown() {
  if (m_pJoystick) {
    SDL_JoystickClose(m_pJoystick);
    HeadlessDirectInput().Joystick().Detach();
  }
  m_pJoystick = nullptr;
}

void CSdlJoystick::Open() {
  // Only device index 0 is ever opened, and an added stick is ignored while one is already open.
  if (m_pJoystick || SDL_NumJoysticks() < 1) return;
  m_pJoystick = SDL_JoystickOpen(0);
  if (!m_pJoystick) return;
  // A newly opened stick starts centred, so values left from an earlier stick never reach the
  // port.
  m_nX = m_nY = 0;
  HeadlessDirectInput().Joystick().Attach();
}

BOOL CSdlJoystick::OnEvent(const SDL_Event& e) {
  CHeadlessJoystick& port = HeadlessDirectInput().Joystick();
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
      Open();
      return TRUE;
    case SDL_JOYDEVICEREMOVED:
      // Only the removal of the opened stick detaches the port; removals of other devices are
      // still reported as handled.
      if (m_pJoystick && e.jdevice.which == SDL_JoystickInstanceID(m_pJoystick)) {
        SDL_JoystickClose(m_pJoystick);
        m_pJoystick = nullptr;
        port.Detach();
      }
      return TRUE;
    case SDL_JOYAXISMOTION: {
      // Only axes 0 and 1 (X and Y) reach the port; other axes are consumed and dropped.
      if (e.jaxis.axis > 1) return TRUE;
      // Integer division scales the value, so 16384 gives 5000, and the clamp holds the result
      // within the port's range.
      const LONG v = std::clamp<LONG>(e.jaxis.value * CHeadlessJoystick::RAW_AXIS_MAX / 32767,
                                      -CHeadlessJoystick::RAW_AXIS_MAX, CHeadlessJoystick::RAW_AXIS_MAX);
      (e.jaxis.axis == 0 ? m_nX : m_nY) = v;
      port.SetAxes(m_nX, m_nY);
      return TRUE;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      // Buttons numbered 128 or above are consumed without reaching the port.
      if (e.jbutton.button < 128) port.SetButton(e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
      return TRUE;
    default:
      return FALSE;
  }
}
