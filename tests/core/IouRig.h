// The memory map wired to every device it drives, with a test ROM on disk: the machine's
// wiring without the processor.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeCard.h"
#include "core/AppleIOU.h"
#include "core/Joystick.h"
#include "core/Keyboard.h"
#include "core/Slots.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "sound/Speaker.h"
#include "video/Screen.h"

// A path in the temporary folder owned by this test process (ctest runs tests in parallel).
inline std::string TestPath(const std::string& name) {
  return ::testing::TempDir() + "brimwick_" + std::to_string(::getpid()) + "_" + name;
}

// Removes every file and folder made through TestPath.
inline void RemoveTestPaths() {
  const std::string prefix = "brimwick_" + std::to_string(::getpid()) + "_";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(::testing::TempDir(), ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove_all(entry.path(), ec);
}

// Writes n bytes of a ROM whose byte at offset i is RomByte(i).
inline BYTE RomByte(std::size_t i) { return static_cast<BYTE>((i * 7 + (i >> 8) + 0x31) & 0xFF); }
inline std::string WriteRomFile(const std::string& name, std::size_t n) {
  std::string path = TestPath(name);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < n; ++i) f.put(static_cast<char>(RomByte(i)));
  return path;
}

struct IouRig {
  CScreen screen;
  CKeyboard keyboard;
  CJoystick joystick;
  CSlots slots;
  CSpeaker speaker;
  CHeadlessKeyState keys;
  DWORD cycles = 0;
  CAppleIOU iou;

  IouRig() {
    iou.SetScreen(&screen);
    iou.SetKeyboard(&keyboard);
    iou.SetJoystick(&joystick);
    iou.SetSlots(&slots);
    iou.SetSpeaker(&speaker);
    keyboard.SetKeyState(&keys);
    keyboard.SetSlots(&slots);
    joystick.SetCycleCounter(&cycles);
    joystick.SetKeyState(&keys);
    joystick.SetIou(&iou);
    slots.SetIou(&iou);
    slots.SetCardFactory(&CreateFakeCard);
  }
  // Powers on with a good 16 KB test ROM.
  void PowerOn() {
    const std::string path = WriteRomFile("iou_rig.rom", CAppleIOU::ROM_SIZE);
    HeadlessMessageBoxes().Clear();
    iou.PowerOn(path.c_str());
    std::remove(path.c_str());
  }

  BYTE Main(DWORD addr) const { return iou.GetRam()[addr]; }
  BYTE Aux(DWORD addr) const { return iou.GetRam()[CAppleIOU::AUX_RAM + addr]; }
  void SetMain(DWORD addr, BYTE v) { iou.GetRam()[addr] = v; }
  void SetAux(DWORD addr, BYTE v) { iou.GetRam()[CAppleIOU::AUX_RAM + addr] = v; }
  static BYTE Rom(WORD addr) { return RomByte(addr - 0xC000u); }

  // Text page 1 filled with distinct bytes, bit 7 set in each, and the beam run from the top
  // of the frame to just after its fetch at line 75, column 11 (text row 9): the floating
  // bus is the byte fetched one cycle before, at column 10 of that row.
  static constexpr WORD BUS_ADDR = 0x400 + 0x80 * (9 % 8) + 0x28 * (9 / 8) + 10;  // $4B2
  BYTE RunBeamOverText() {
    for (WORD a = 0x400; a < 0x800; ++a) SetMain(a, static_cast<BYTE>(0x80 | (a & 0x7F)));
    screen.AdvanceCycles(65 * 75 + 25 + 12);
    return Main(BUS_ADDR);
  }
};
