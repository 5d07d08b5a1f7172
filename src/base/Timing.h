// Machine timing, set at power-on for NTSC or PAL: processor clock in Hz, cycles per
// frame, and cycles of vertical blanking at the end of each frame (65 cycles per line).
#pragma once

#include "platform/types.h"

extern int g_nCpuClock;
extern int g_nFrameCycles;
extern int g_nVblCycles;

constexpr int CYCLES_PER_LINE = 65;
constexpr int VISIBLE_LINES = 192;

constexpr int NTSC_CPU_CLOCK = 1020484;
constexpr int NTSC_FRAME_CYCLES = 17030;
constexpr int NTSC_VBL_CYCLES = 4550;
constexpr int PAL_CPU_CLOCK = 1015657;
constexpr int PAL_FRAME_CYCLES = 20280;
constexpr int PAL_VBL_CYCLES = 7800;

// Sets the three globals for PAL (bPal) or NTSC timing.
void SetTimingGlobals(BOOL bPal);
