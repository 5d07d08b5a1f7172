// CHostKeyboard: the host's key presses and releases as raw keyboard records. A release
// carries the make code its press carried, even where the code depends on a modifier
// (Pause is Break, E0 46, while Ctrl is down) and the modifier changed in between, so that
// a key never stays down for the capture that reads the records.
#pragma once

#include <array>

#include "platform/RawInputData.h"
#include "platform/types.h"

class CHostKeyboard {
 public:
  static constexpr int MAX_USAGE = 512;

  // The record for a press (bDown) or release of HID usage nUsage, with Ctrl as the host
  // reads it now; FALSE for keys without a make code.
  BOOL ToRawRecord(int nUsage, BOOL bDown, BOOL bCtrl, RAWINPUT* pRaw);
  // The release record of one key still down, which then counts as up; FALSE when none is:
  // for keys whose releases will go to another window.
  BOOL TakeHeldRelease(RAWINPUT* pRaw);

 private:
  // Per usage while down: the make code, and the record's flags in the high word; 0 up.
  std::array<DWORD, MAX_USAGE> m_down = {};
};
