// The end of the process without the usual way out, when threads are still at work that the
// way out would wait for or whose objects it would destroy (a disk's sync that a further
// quit no longer waits for): the host's hook lets the window system go first (its windows
// vanish at once, even when the system holds the process until a sync returns), then the
// standard streams are flushed and the process ends with the status given.
#pragma once

// The host's: what to let go of before the end (async-signal-safe; nullptr: nothing).
void SetProcessEndHook(void (*pfnHook)());
[[noreturn]] void EndProcessNow(int nStatus);
