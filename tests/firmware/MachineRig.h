// The whole machine on the test ROM, headless: the ROM written as "apple2e.rom" into a
// temporary folder of its own, the machine with its video object, and one fake clock for
// the machine's pacing and the beam's once-per-frame sleep. Driven through the machine's
// synchronous API only (the emulation thread is never started). Used by the integration
// tests and by the whole-machine benchmark, so it needs no test framework.
#pragma once

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "base/Timing.h"
#include "core/AppleClock.h"
#include "firmware/TestRom.h"
#include "platform/Clock.h"
#include "video/Screen.h"

// A folder of its own under the system's temporary folder with the test ROM in it as
// "apple2e.rom"; removed with the object.
class TestRomFolder {
 public:
  TestRomFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "brimwick_machine_XXXXXX").string();
    if (!::mkdtemp(dir.data())) throw std::runtime_error("cannot create a temporary folder");
    m_dir = dir;
    std::ofstream rom(RomPath(), std::ios::binary);
    rom.write(reinterpret_cast<const char*>(g_testRom), static_cast<std::streamsize>(g_testRom_size));
    if (!rom) throw std::runtime_error("cannot write " + RomPath());
  }
  ~TestRomFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  TestRomFolder(const TestRomFolder&) = delete;
  TestRomFolder& operator=(const TestRomFolder&) = delete;

  std::string RomPath() const { return (m_dir / CAppleIOU::ROM_FILE_NAME).string(); }

 private:
  std::filesystem::path m_dir;
};

class TestMachine {
 public:
  // Cycles the ROM may take from reset to its keyboard loop (it needs about 40,000).
  static constexpr UINT BOOT_CYCLES = 500000;
  // Cycles a test program may take (the double high-resolution one needs about 600,000).
  static constexpr UINT PROGRAM_CYCLES = 3000000;

  // An NTSC machine, initialized on the test ROM and standing at its reset vector.
  TestMachine() {
    SetTimingGlobals(FALSE);
    screen.SetClock(&clock);
    machine.SetClock(&clock);
    machine.SetScreen(&screen);
    machine.Initialize(m_rom.RomPath().c_str());
    // The default machine's Disk II card in slot 6 would take the ROM's slot scan into a
    // boot with no disk; these tests are about the ROM itself (disk boots have their own).
    machine.m_slots.RemoveCard(5);
    machine.m_slots.ScanCards();
  }

  // Runs whole instructions until pred() holds after one of them, at most maxCycles
  // cycles; true when it held.
  template <class Pred>
  bool RunUntil(Pred pred, UINT maxCycles) {
    const UINT start = machine.GetCycles();
    while (!pred()) {
      if (machine.GetCycles() - start >= maxCycles) return false;
      machine.ExecuteInstruction();
    }
    return true;
  }

  // From reset to the keyboard loop: true once the cursor stands at row 1, column 0.
  bool Boot() {
    const WORD cursor = TextRowAddress(0x0400, TESTROM_ECHO_ROW);
    return RunUntil([&] { return Main(cursor) == TESTROM_CURSOR_CHAR; }, BOOT_CYCLES);
  }

  // One whole frame, so that every visible cycle is drawn again from the current memory
  // and switches.
  void RunFrame() { machine.ExecuteCycles(static_cast<UINT>(g_nFrameCycles)); }

  // Copies a program into main RAM at TESTPROG_START, starts it there and runs it until it
  // reports done; true when it did.
  bool RunProgram(const unsigned char* image, std::size_t size) {
    std::memcpy(Ram() + TESTPROG_START, image, size);
    machine.m_cpu.m_wPC = TESTPROG_START;
    return RunUntil([&] { return Main(TESTPROG_DONE) == TESTPROG_DONE_MAGIC; }, PROGRAM_CYCLES);
  }

  BYTE* Ram() { return machine.m_iou.GetRam(); }
  BYTE Main(WORD addr) { return Ram()[addr]; }
  BYTE Aux(WORD addr) { return Ram()[CAppleIOU::AUX_RAM + addr]; }
  const CVideoBeam& Beam() const { return screen.GetBeam(); }

 private:
  TestRomFolder m_rom;

 public:
  // Declared in this order so the machine goes first: its destructor stops the video.
  CFakeClock clock;
  CScreen screen;
  CAppleClock machine;
  CMachineServicesScope services{machine.Services()};  // the cards reach this machine
};
