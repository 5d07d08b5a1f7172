// libFuzzer target: "status.dat" through the program's own load path (the main frame's load:
// header, the machine with its processor, memory map, every card's section, speaker,
// paddles and video object, then the mixer and keyboard settings) on a headless main frame
// made as the program makes it. Built and run by scripts/fuzz.sh (clang), not by the
// normal build.
//
// Seeds: with BRIMWICK_STATUS_SEEDS=folder set, the start writes real saved states there
// with the program's own store (the default machine; every kind of card in the slots, 2x
// mode, running), then fuzzing starts from them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/AppleClock.h"
#include "platform/MessageBox.h"
#include "shell/Apple2App.h"
#include "shell/MainFrame.h"
#include "shell/Resource.h"

namespace {

CMainFrame* g_pFrame = nullptr;

std::string StatusPath() {
  static const std::string path = "/tmp/brimwick_status_fuzz_" + std::to_string(::getpid()) + ".dat";
  return path;
}

void StoreSeed(const std::string& folder, const char* name) {
  CMainFrame::SetStatusFilePath((folder + "/" + name).c_str());
  g_pFrame->StoreStatus();
  CMainFrame::SetStatusFilePath(StatusPath().c_str());
}

void WriteSeeds(const std::string& folder) {
  CAppleClock& machine = *g_pAppleClock;
  StoreSeed(folder, "default.dat");
  CSlots& slots = machine.m_slots;
  slots.CreateCard(0, CARD_MOUSE);
  slots.CreateCard(1, CARD_HDD);
  slots.CreateCard(2, CARD_PHASOR | (1 << 8));
  slots.CreateCard(4, CARD_DISK2);
  slots.ScanCards();
  g_pFrame->m_b2xMode = TRUE;
  StoreSeed(folder, "every_card.dat");
  machine.PowerOn();
  machine.Resume();
  machine.Reset();
  StoreSeed(folder, "running.dat");
  machine.PowerOff();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterShellResources();
  std::remove(StatusPath().c_str());
  CMainFrame::SetStatusFilePath(StatusPath().c_str());
  g_pFrame = new CMainFrame;
  theApp.m_pMainWnd = g_pFrame;
  if (!g_pFrame->LoadFrame()) std::abort();
  if (const char* pszSeeds = std::getenv("BRIMWICK_STATUS_SEEDS")) WriteSeeds(pszSeeds);
  HeadlessMessageBoxes().Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(StatusPath().c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  g_pFrame->LoadStatus();
  if (g_pAppleClock->IsRunning()) g_pAppleClock->PowerOff();
  HeadlessMessageBoxes().Clear();
  return 0;
}
