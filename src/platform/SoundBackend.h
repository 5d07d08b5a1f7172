// ISoundBackend: what the sound device needs from the host: whether a device can be opened,
// and who plays the rings made on it. A backend consumes an attached ring's bytes at its
// own pace (CSoundRing::Consume) and sets the ring's write lead. The headless backend
// (CHeadlessSound) is the default; the SDL host installs its own. A backend outlives the
// devices made on it (the global mixer releases its device at process exit).
#pragma once

#include "platform/types.h"

class CSoundRing;

class ISoundBackend {
 public:
  virtual ~ISoundBackend() = default;
  // FALSE when no sound device can be opened; creating a sound device then fails.
  virtual BOOL IsAvailable() = 0;
  // A ring was created on a device of this backend: play it from now on.
  virtual void Attach(CSoundRing* pRing) = 0;
  // The ring is about to be destroyed: never touch it again.
  virtual void Detach(CSoundRing* pRing) = 0;
  // The program's short warning tone (MessageBeep), played over the rings; none by default.
  virtual void Beep() {}
};

// The backend in use; returns the previous one. nullptr restores the headless backend.
ISoundBackend* SetSoundBackend(ISoundBackend* pBackend);
ISoundBackend& GetSoundBackend();
