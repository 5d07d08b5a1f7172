// The render thread's cost per frame as the program runs it: one conversion of a page of
// text and its presentation through the SDL host's display backend (the presentation slot;
// no SDL call is made on the render thread, so none is needed here), in a window at 1x and
// 2x and in full screen on desktops of 1920 x 1080 and 3840 x 2160. The user-interface
// thread's side (texture upload and composition) is not counted: it runs on the GPU's
// behalf in the host loop.
//
//   RenderFrame/<mode>   real time per frame (goal: under 1 ms in every mode)
#include <benchmark/benchmark.h>

#include <algorithm>

#include "base/Timing.h"
#include "core/AppleClock.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/DisplayBackend.h"
#include "platform/Wnd.h"
#include "platform/sdl/SdlDisplay.h"
#include "video/Screen.h"

namespace {

enum Mode { kWindow1x, kWindow2x, kFull1080, kFull2160 };

void RenderFrame(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  CSdlDisplay display;
  const bool full = mode == kFull1080 || mode == kFull2160;
  if (mode == kFull2160)
    display.SetDesktop(3840, 2160);
  else
    display.SetDesktop(1920, 1080);
  IDisplayBackend* old = SetDisplayBackend(&display);
  RegisterBitmapResource(MAKEINTRESOURCEA(IDB_DISK_LIGHTS), CBitmap(72, 16));
  SetTimingGlobals(FALSE);
  {
    CFakeClock clock{1000};
    CWnd frame;
    CScreen screen;
    CAppleClock machine;
    screen.SetClock(&clock);
    machine.SetClock(&clock);
    machine.SetScreen(&screen);
    frame.Create(nullptr, "Brimwick", WS_VISIBLE, {100, 50, 1400, 1000}, nullptr, 0);
    const LONG cx = mode == kWindow2x ? 1152 : 576, cy = mode == kWindow2x ? 784 : 392;
    screen.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 20, 12 + cx, 22 + cy}, &frame, 1);
    if (full) screen.SetFullScreen(TRUE);
    machine.BeginRun();
    std::fill(machine.m_iou.GetRam() + 0x400, machine.m_iou.GetRam() + 0x800, BYTE{0xC1});
    screen.AdvanceCycles(g_nFrameCycles);
    screen.BeginRendering();
    for (auto _ : state) screen.RenderFrame();
    state.counters["presented"] = display.PresentCount();
    machine.PowerOff();
  }
  UnregisterBitmapResource(MAKEINTRESOURCEA(IDB_DISK_LIGHTS));
  SetDisplayBackend(old);
}
BENCHMARK(RenderFrame)
    ->ArgName("mode")
    ->Arg(kWindow1x)
    ->Arg(kWindow2x)
    ->Arg(kFull1080)
    ->Arg(kFull2160)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
