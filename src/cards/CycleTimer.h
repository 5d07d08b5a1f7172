// CountDownCycles: the countdown of a card's cycle timer (motor spin-down, busy and
// write lights), run from the card's Update.
#pragma once

// Takes nCycles off nTimer; true when it runs out now (it is then 0). A timer at 0 is
// stopped and stays there.
inline bool CountDownCycles(int& nTimer, int nCycles) {
  if (nTimer == 0) return false;
  if (nTimer > nCycles) {
    nTimer -= nCycles;
    return false;
  }
  nTimer = 0;
  return true;
}
