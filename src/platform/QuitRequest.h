// A request from outside to end the program: the desktop's logout, SIGTERM, SIGINT or SIGHUP
// (QuitSignals.h), or the main window closed while a modal window is open. It may be set from any thread. A
// request ends every modal loop (dialogs, message boxes) open at the time as cancelled, and the main loop
// closes the main window, which stores the state and ends the program. A box that the close raises after the
// request is still shown, for a while (the quit's grace, one for all the boxes, counted from the first
// request), and is written to the standard error stream too; a further request insists: it
// ends such a box, and the boxes after it are answered at once without waiting for anyone.
#pragma once

#include "platform/types.h"

class IClock;

// How long the boxes that the close raises after a first request may wait for an answer,
// all of them together: the user may be there to read them, but a logout must not wait.
constexpr DWORD QUIT_GRACE_MS = 10000;

// Async-signal-safe.
void RequestQuit();
BOOL IsQuitRequested();
// The requests so far: a modal window ends when one comes after it opened.
unsigned QuitRequestCount();
// Milliseconds left of the quit's grace: QUIT_GRACE_MS before the first request, 0 once over.
DWORD QuitGraceLeft();
// Forgets the requests (tests).
void ResetQuitRequest();
// The clock the requests are timed on (tests; nullptr: the real one).
void SetQuitRequestClock(IClock* pClock);
