// The X connection under SDL's X11 video driver: the user-interface thread is the only one
// that uses it, and its loss ends the program in order.
//
// Waiting: SDL wakes a thread waiting for events by sending it an X message, from the thread
// that pushes an event. Here the user-interface thread waits for its X connection and for an
// eventfd instead, and other threads wake it through the eventfd: no other thread ever
// writes to the X connection, so none can find it broken.
//
// Loss: when the X server goes away (a logout, a crash, a dropped remote display) Xlib calls
// its I/O error handler from inside the call that met it, on whichever thread made it, and
// would end the process from there with the user's work unsaved. Returning into Xlib is no
// better: the interrupted call goes on over the dead connection (it loops waiting for an
// event, or crashes on what it was given). Instead the handler marks the display lost, says
// so on the standard error stream (a line made beforehand, written with write(2): whether
// there is anything to save yet), runs the save that needs no window (platform/
// DisplayLoss.h: the disks' tracks written, the state stored, the disks synced) and ends the
// process with status 1 without returning, running no exit handler (the GL library's would
// wait on the dead display); a watchdog ends it within LOSS_END_MS if the save cannot
// finish, saying which of the save's steps were done. The GL library's own requests
// (through XCB) meet the loss as empty replies and crash on them: a SIGSEGV or SIGBUS on the
// user-interface thread (the one WatchLoss ran on) while the connection is closed is taken
// for the loss met there, and ends the same way; any other fault, and any fault on another
// thread, goes to the handler before (a core dump, a sanitizer's report) and saves nothing. A loss
// found by CheckAlive, where returning is safe, requests a quit instead: the main loop
// closes the frame as after any quit, drawing nothing, and the host ends the process with
// status 1. SIGPIPE is ignored from WatchLoss on: a write to the closed connection fails into
// the handler instead of ending the process.
//
// A failed X request is reported on the standard error stream and ends nothing.
//
// Without the X11 driver (or an eventfd) Wait is SDL's own and Wake returns FALSE.
#pragma once

#include "platform/types.h"

struct SDL_Window;
union SDL_Event;

namespace SdlXConnection {

// The bound on the save after a loss met inside Xlib, from the loss to the end.
constexpr int LOSS_END_MS = 4500;

// The user-interface thread, before SDL opens the display and once it has: the error and
// fault handlers.
void WatchLoss();
// Once SDL's window exists: its display is the one the thread waits for. Undone by Detach
// (before SDL closes the display).
void Attach(SDL_Window* pWindow);
void Detach();
// Any thread: wakes the waiting user-interface thread. FALSE when Wait is not this
// connection's (the caller pushes an SDL event instead).
BOOL Wake();
// User-interface thread: the next event, waiting up to ms for one (SDL_WaitEventTimeout).
// FALSE once the display is lost: SDL's pump reads the X connection.
BOOL Wait(SDL_Event* pEvent, int ms);
// User-interface thread: the next queued event (SDL_PollEvent), none once the display is lost.
BOOL Poll(SDL_Event* pEvent);
// The X server went away: no X or SDL video call may be made any more.
BOOL IsLost();
// User-interface thread, before a frame goes to the server: FALSE when the display is lost,
// or the server has closed the connection (then marked lost as by Xlib's handler). Xlib goes
// on with a picture it was sending when its handler returns, and fails inside it.
BOOL CheckAlive();
// Any thread, async-signal-safe: the connection is shut down, so that the server destroys
// the program's windows now (the process may end later: a sync the system does not cut
// short holds it). No X call may follow.
void Disconnect();
// The end after a lost display: standard streams flushed, the process ended with status 1.
[[noreturn]] void EndProcess();

}  // namespace SdlXConnection
