// The save made when the display goes away in the middle of a window-system call that
// cannot be returned to: the host's display layer runs it, on whichever thread met the
// loss, and then ends the process. It needs no window: the machine, the disks and the
// saved state are written without one. The shell sets it once the state is loaded and
// clears it when its own close has written everything.
#pragma once

using DISPLAYLOSSPROC = void (*)(void* pContext);

// nullptr: nothing to save.
void SetDisplayLossSave(DISPLAYLOSSPROC pfn, void* pContext);
// Runs the save set, if any (once per loss: the caller sees to it).
void RunDisplayLossSave();
