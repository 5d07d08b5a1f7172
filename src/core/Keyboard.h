// CKeyboard: the //e keyboard as the emulated program sees it, and the translation of
// host key presses into Apple key codes.
//
// | address     | read                                   | write          |
// |-------------|----------------------------------------|----------------|
// | $C000       | latch, bit 7 = strobe (key waiting)    | -              |
// | $C001-$C00F | latch without bit 7                    | -              |
// | $C010       | latch with strobe, then strobe cleared | strobe cleared |
// | $C011-$C01F | latch without bit 7 (the memory map    | strobe cleared |
// |             | adds its status bit)                   |                |
//
// Driven by: the memory map (ReadLatch, ClearStrobe) on the emulation thread; the main
// frame (OnKeyDown with a host key index) on the user-interface thread. The latch is one
// atomic byte, so a key stored between the program's read and its strobe clear is kept.
// The machine also publishes its own time here (SetMachineTime after each batch,
// SetMachineOn), by which the keyboard thread measures how long the program leaves a key
// unread.
// F8-F11, Caps Lock and Ctrl+Break act on the system: F8 (Ctrl), F9 and F10 post menu
// commands to the main window, the rest go to the machine through IKeyboardActions.
// Nothing of the keyboard is saved.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

#include "platform/MessageBox.h"
#include "platform/types.h"

class CSlots;
class IKeyState;

// A 256-entry key translation table indexed by the host key index. Entries are read on
// the user-interface and keyboard threads and switched (keypad) on the user-interface
// thread, so each is an atomic byte.
class CKeyTable {
  // Declared before the constructor that delegates to it: clang evaluates the constant
  // initialisation only with the target already seen.
  template <std::size_t... I>
  constexpr CKeyTable(const std::array<BYTE, 256>& init, std::index_sequence<I...>) : m_by{init[I]...} {}

 public:
  constexpr explicit CKeyTable(const std::array<BYTE, 256>& init)
      : CKeyTable(init, std::make_index_sequence<256>()) {}
  BYTE operator[](std::size_t nKey) const { return m_by[nKey & 0xFF].load(std::memory_order_relaxed); }
  void Set(std::size_t nKey, BYTE value) { m_by[nKey & 0xFF].store(value, std::memory_order_relaxed); }

 private:
  std::atomic<BYTE> m_by[256];
};

// Apple key codes (bit 7 set; 0 = the key types nothing): without Shift, and with Ctrl.
extern CKeyTable g_byKeyTable;
// With Shift and without Ctrl.
extern CKeyTable g_byShiftKeyTable;

// What the special keys do outside the latch; implemented by the machine object.
class IKeyboardActions {
 public:
  virtual ~IKeyboardActions() = default;
  virtual void NextMonitorType() = 0;  // F8: the video object's next monitor type
  virtual void ToggleMessage() = 0;    // Shift+F8: the video object's message line
  virtual BOOL IsRunning() = 0;        // the emulation thread runs
  virtual void PowerOn() = 0;          // Ctrl+F11 while off
  virtual void PowerOff() = 0;         // Ctrl+F11 while running, Ctrl+Shift+F11
  virtual void Reset() = 0;            // Ctrl+Break
};

// Host key indexes the latch acts on.
enum HostKey : BYTE {
  HK_CTRL_LEFT = 0x1D,
  HK_CTRL_RIGHT = 0x9D,
  HK_SHIFT_LEFT = 0x2A,
  HK_SHIFT_RIGHT = 0x36,
  HK_CAPSLOCK = 0x3A,
  HK_F8 = 0x42,
  HK_F9 = 0x43,
  HK_F10 = 0x44,
  HK_F11 = 0x57,
  HK_CTRL_BREAK = 0xC6,
};

class CKeyboard {
 public:
  CKeyboard() = default;
  virtual ~CKeyboard() = default;
  CKeyboard(const CKeyboard&) = delete;
  CKeyboard& operator=(const CKeyboard&) = delete;

  // Wiring, set once by the machine; any may stay unset (modifiers then read as up,
  // F9 finds no card, commands and actions go nowhere).
  void SetKeyState(const IKeyState* pKeys) { m_pKeys = pKeys; }
  void SetSlots(const CSlots* pSlots) { m_pSlots = pSlots; }
  void SetMainWindow(HWND hWnd) { m_hMainWnd = hWnd; }
  void SetActions(IKeyboardActions* pActions) { m_pActions = pActions; }

  // Reads of $C000-$C01F.
  BYTE ReadLatch(WORD addr) {
    switch (addr & 0xFF) {
      case 0x00:
        return m_byLatch.load(std::memory_order_relaxed);
      case 0x10:
        return m_byLatch.fetch_and(0x7F, std::memory_order_relaxed);
      default:
        return m_byLatch.load(std::memory_order_relaxed) & 0x7F;
    }
  }
  // Writes of $C000-$C01F: $C010-$C01F clear the strobe.
  void ClearStrobe(WORD addr, BYTE /*value*/) {
    if ((addr & 0xF0) == 0x10) m_byLatch.fetch_and(0x7F, std::memory_order_relaxed);
  }

  // A press (bRepeat FALSE) or auto-repeat of host key nKey, with Ctrl and Shift as the
  // host keys read now; user-interface thread.
  void OnKeyDown(int nKey, BOOL bRepeat);
  // A press with Ctrl and Shift as they were when the key went down (a quick Ctrl+F8 may
  // have been released before the press is handled).
  void OnKeyPress(int nKey, BOOL bCtrl, BOOL bShift);

  // Puts the numeric keypad's digits into both tables (bOn) or takes them out.
  static void SetNumPadKeys(BOOL bOn);

  BYTE GetLatch() const { return m_byLatch.load(std::memory_order_relaxed); }

  // The //e's own time: its cycle count after the last batch, and whether it is on (an off
  // machine reads no key). Written by the emulation thread, read by the keyboard thread.
  void SetMachineTime(UINT nCycles) { m_nMachineTime.store(nCycles, std::memory_order_relaxed); }
  UINT GetMachineTime() const { return m_nMachineTime.load(std::memory_order_relaxed); }
  void SetMachineOn(bool bOn) { m_bMachineOn.store(bOn, std::memory_order_relaxed); }
  bool IsMachineOn() const { return m_bMachineOn.load(std::memory_order_relaxed); }
  BOOL IsCapsInverted() const { return m_bCapsInvert; }

 private:
  BOOL IsDown(BYTE nKey) const;
  void Translate(int nKey, BOOL bRepeat, BOOL bCtrl, BOOL bShift);
  void PostCommand(UINT nId) const;
  BOOL DoSpecialKey(int nKey, BOOL bCtrl, BOOL bShift);

  BOOL m_bCapsInvert = FALSE;      // Caps Lock toggled: letters change case
  std::atomic<BYTE> m_byLatch{0};  // last key; bit 7 = strobe
  std::atomic<UINT> m_nMachineTime{0};
  std::atomic<bool> m_bMachineOn{false};

  // Wiring.
  const IKeyState* m_pKeys = nullptr;
  const CSlots* m_pSlots = nullptr;
  HWND m_hMainWnd = nullptr;
  IKeyboardActions* m_pActions = nullptr;
};
