#include "base/Timing.h"

// PAL until the first power-on sets them.
int g_nCpuClock = PAL_CPU_CLOCK;
int g_nFrameCycles = PAL_FRAME_CYCLES;
int g_nVblCycles = PAL_VBL_CYCLES;

void SetTimingGlobals(BOOL bPal) {
  g_nCpuClock = bPal ? PAL_CPU_CLOCK : NTSC_CPU_CLOCK;
  g_nFrameCycles = bPal ? PAL_FRAME_CYCLES : NTSC_FRAME_CYCLES;
  g_nVblCycles = bPal ? PAL_VBL_CYCLES : NTSC_VBL_CYCLES;
}
