// The save made when the display goes away in the middle of a window-system call that
// cannot be returned to: the host's display layer runs it, on the user-interface thread
// that met the loss, and then ends the process. It needs no window: the machine, the disks
// and the saved state are written without one. The shell sets it once the state is loaded
// and clears it when its own close has written everything.
//
// The save notes each step it has completed; the host's lines (the loss, and the watchdog's
// if the save does not end in time) say from these what was saved and what was not. One
// result line ends every loss: the save's, the watchdog's, or the close's when the loss was
// found between window-system calls and the ordinary close saved; whoever claims it first
// says it, and the process ends only once it is said. The state, the steps and the claim
// are read inside signal handlers: lock-free atomics only.
#pragma once

using DISPLAYLOSSPROC = void (*)(void* pContext);

// Where the program stands for a loss: nothing to save yet (before the state is loaded), a
// save set, or everything already saved by the close.
enum DisplayLossState { LOSS_NOTHING_YET = 0, LOSS_SAVE_SET = 1, LOSS_CLOSE_ENDED = 2 };

// Steps of the save, noted as each completes.
enum DisplayLossStep : unsigned {
  LOSS_DISKS_WRITTEN = 1,  // every changed track written into its image file
  LOSS_STATE_STORED = 2,   // "status.dat" stored
  LOSS_DISKS_SYNCED = 4,   // every image closed with its data on the medium
};

// A save to run (the state becomes LOSS_SAVE_SET); nullptr: none, and after one was set,
// LOSS_CLOSE_ENDED.
void SetDisplayLossSave(DISPLAYLOSSPROC pfn, void* pContext);
// Runs the save set, if any (once per loss: the caller sees to it).
void RunDisplayLossSave();
// Async-signal-safe.
DisplayLossState GetDisplayLossState();
void NoteDisplayLossStep(DisplayLossStep step);
unsigned DisplayLossSteps();
// The host found the display gone (any way); never undone.
void NoteDisplayLost();
bool IsDisplayLost();

// The loss's result line: not claimed yet, being said, said.
enum DisplayLossResult { LOSS_RESULT_OPEN = 0, LOSS_RESULT_SAYING = 1, LOSS_RESULT_SAID = 2 };
// True for the first caller only, who then says the line (and what it names) and calls
// DisplayLossResultSaid.
bool ClaimDisplayLossResult();
void DisplayLossResultSaid();
DisplayLossResult GetDisplayLossResult();
