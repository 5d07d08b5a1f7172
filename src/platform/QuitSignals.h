// The signals that ask a program to end: SIGTERM (kill, a desktop's logout), SIGINT (Ctrl+C in
// the terminal) and SIGHUP (the terminal closed). Each is a quit request (QuitRequest.h) at
// any moment of the process's life: the handlers are installed once, early, and never taken
// away, so no such signal ends the process by its default action. A handler only counts the
// request and wakes the user-interface thread's wait; the loops that see the request do the
// rest (the close stores the state and the disks, a further request while the disks are
// written ends that wait). SIGPIPE is ignored from then on: a write to a pipe or socket whose
// reader has gone (the terminal closed under stderr, the display's connection) fails instead.
#pragma once

// Any thread, before other threads exist; once per process (a further call changes nothing).
void InstallQuitSignals();
// What a handler calls after counting the request: async-signal-safe (nullptr: nothing).
void SetQuitSignalWake(void (*pfnWake)());
// The last of these signals received, 0 when none was.
int LastQuitSignal();
