// IScreenStatusBar: what the video object tells the status bar: the message line while the
// display is a window, the frame rate and the machine's clock rate once a second (or that
// the machine is stopped), and a
// redraw of the disk lights into the full-screen light surface after a display creation.
// The shell's status bar implements it; the video object skips it while none is set.
#pragma once

#include "platform/types.h"

class IScreenStatusBar {
 public:
  virtual ~IScreenStatusBar() = default;
  virtual void SetMessageText(LPCSTR text) = 0;  // pane 0
  virtual void SetFrameRate(double dFramesPerSecond) = 0;
  virtual void SetClockRate(double dMHz) = 0;
  // The machine is off or suspended: no rates to show.
  virtual void ShowStopped() = 0;
  // nGroup 0 or 1 sets a light group; -1 only redraws.
  virtual void SetDiskLed(int nGroup, int nState) = 0;
};
