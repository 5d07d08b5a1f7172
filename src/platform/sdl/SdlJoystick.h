// CSdlJoystick: the first joystick SDL finds feeds the DirectInput joystick port, which
// the host input objects read (no stick: no PC joystick). SDL's axes run -32768..32767,
// the port's -10000..10000; buttons go across as they are.
#pragma once

#include <SDL.h>

#include "platform/types.h"

class CSdlJoystick {
 public:
  void Init();
  void Shutdown();
  // Device, axis and button events; FALSE for any other event.
  BOOL OnEvent(const SDL_Event& e);

 private:
  void Open();

  SDL_Joystick* m_pJoystick = nullptr;
  LONG m_nX = 0, m_nY = 0;
};
