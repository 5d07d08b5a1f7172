// A request from outside to end the program: the desktop's logout, SIGTERM or SIGINT (which
// the host turns into a quit event), or the main window closed while a modal window is
// open. It may be set from any thread. While it is set every modal loop (dialogs, message
// boxes) ends as cancelled, message boxes are answered at once without waiting for anyone,
// and the main loop closes the main window, which stores the state and ends the program.
#pragma once

#include "platform/types.h"

void RequestQuit();
BOOL IsQuitRequested();
// Forgets the request (tests).
void ResetQuitRequest();
