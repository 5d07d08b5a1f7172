// CAppleIOU: the Apple //e's memory map and I/O decoder, the processor's only bus.
//
// Holds 128 KB of RAM (main at $00000-$0FFFF, auxiliary at $10000-$1FFFF; the video
// object reads the picture straight from it) and the 16 KB system ROM for $C000-$FFFF,
// read once from "apple2e.rom".
//
// | address       | read                                  | write                          |
// |---------------|---------------------------------------|--------------------------------|
// | $0000-$01FF   | main or aux RAM by ALTZP              | the same                       |
// | $0200-$BFFF   | main or aux RAM by RAMRD              | by RAMWRT                      |
// |  with 80STORE | $0400-$07FF, and $2000-$3FFF while hi-res is on: main or aux by PAGE2  |
// | $C000-$C00F   | keyboard latch                        | memory switches (below)        |
// | $C010-$C01F   | latch (and $C010 clears the strobe)   | clear the strobe               |
// |               | with the status bit in bit 7          |                                |
// | $C030-$C03F   | speaker toggle                        | speaker toggle                 |
// | $C050-$C05F   | video switches; $C054/$C055 PAGE2     | the same                       |
// | $C060-$C06F   | buttons and paddles                   | -                              |
// | $C070         | paddle timers start                   | the same                       |
// | $C080-$C08F   | language card (address bits 0-3)      | the same                       |
// | $C090-$C0FF   | slot 1-7 registers                    | the same                       |
// | $C100-$C7FF   | slot ROM, or internal ROM with INTCXROM; $C300 page by SLOTC3ROM       |
// | $C800-$CFFF   | internal ROM with INTCXROM or INTC8ROM, else the floating bus;         |
// |               | an access to $CFFF clears INTC8ROM                                     |
// | $D000-$FFFF   | ROM or language-card RAM              | language-card RAM if enabled   |
//
// Memory switches (writes): $C000/1 80STORE, $C002/3 RAMRD, $C004/5 RAMWRT, $C006/7
// INTCXROM, $C008/9 ALTZP, $C00A/B SLOTC3ROM (off/on); $C00C-$C00F go to the video object.
// Status reads: $C011 bank 2, $C012 language-card RAM read, $C013 RAMRD, $C014 RAMWRT,
// $C015 INTCXROM, $C016 ALTZP, $C017 SLOTC3ROM, $C018 80STORE; $C019-$C01F the video's.
//
// Mapping: 256-byte pages. m_pReadPage/m_pWritePage give each page's host memory, so
// RAM and ROM accesses are one table lookup inline; a null entry sends the access to
// the decoder: the I/O and slot ROM pages, the 80STORE display pages (reads, while
// 80STORE is on) and the video pages (writes, which the video object is told of).
//
// Driven by: the processor (ReadByte, WriteByte, ReadWord, WriteWord; direct calls
// through the final class), the machine (PowerOn, ResetMemoryMap, ColdReset,
// Serialize), the debugger and the disk drive (PeekCode: no side effect anywhere).
// Collaborators are wired once by the machine; the video object may be absent.
#pragma once

#include <memory>

#include "base/Iou.h"
#include "platform/types.h"

class CScreen;
class CKeyboard;
class CJoystick;
class CSlots;
class CSpeaker;

// The switches in CAppleIOU's state word.
enum IouSwitch : DWORD {
  IOU_LCBIT0 = 0x01,      // address bit 0 of the last $C08x access: language-card RAM writable
  IOU_LCBIT1 = 0x02,      // address bit 1: with LCBIT0, reads from RAM or ROM
  IOU_LCBIT2 = 0x04,      // address bit 2 (no effect)
  IOU_LCBANK1 = 0x08,     // address bit 3: $D000-$DFFF is bank 1 (else bank 2)
  IOU_RAMRD = 0x10,       // $0200-$BFFF read from auxiliary RAM
  IOU_RAMWRT = 0x20,      // $0200-$BFFF written to auxiliary RAM
  IOU_ALTZP = 0x40,       // $0000-$01FF and the language card in auxiliary RAM
  IOU_80STORE = 0x80,     // PAGE2 selects the bank of display memory
  IOU_PAGE2 = 0x100,      // display page 2 / auxiliary display memory
  IOU_INTCXROM = 0x200,   // $C100-$CFFF from the internal ROM
  IOU_SLOTC3ROM = 0x400,  // $C300-$C3FF from the card in slot 3
  IOU_INTC8ROM = 0x800,   // $C800-$CFFF from the internal ROM
  IOU_ALL_SWITCHES = 0xFFF,
};

class CAppleIOU final : public CIou {
  DECLARE_SERIAL(CAppleIOU)

 public:
  static constexpr DWORD RAM_SIZE = 0x20000;
  static constexpr DWORD AUX_RAM = 0x10000;  // offset of auxiliary RAM in m_pRam
  static constexpr DWORD ROM_SIZE = 0x4000;
  static constexpr const char* ROM_FILE_NAME = "apple2e.rom";

  CAppleIOU();
  ~CAppleIOU() override = default;
  CAppleIOU(const CAppleIOU&) = delete;
  CAppleIOU& operator=(const CAppleIOU&) = delete;

  // Wiring, set once by the machine. Accesses of an unwired device read the floating
  // bus and ignore writes.
  void SetScreen(CScreen* pScreen) { m_pScreen = pScreen; }
  void SetKeyboard(CKeyboard* pKeyboard) { m_pKeyboard = pKeyboard; }
  void SetJoystick(CJoystick* pJoystick) { m_pJoystick = pJoystick; }
  void SetSlots(CSlots* pSlots) { m_pSlots = pSlots; }
  void SetSpeaker(CSpeaker* pSpeaker) { m_pSpeaker = pSpeaker; }

  // Bus operations.
  BYTE ReadByte(WORD addr) override {
    if (const BYTE* p = m_pReadPage[addr >> 8]) [[likely]]
      return p[addr & 0xFF];
    return ReadDecoded(addr);
  }
  void WriteByte(WORD addr, BYTE value) override {
    if (BYTE* p = m_pWritePage[addr >> 8]) [[likely]] {
      p[addr & 0xFF] = value;
      return;
    }
    WriteDecoded(addr, value);
  }
  // The high byte first; $FFFF is followed by $0000.
  WORD ReadWord(WORD addr) override {
    const BYTE hi = ReadByte(static_cast<WORD>(addr + 1));
    const BYTE lo = ReadByte(addr);
    return static_cast<WORD>(lo | (hi << 8));
  }
  void WriteWord(WORD addr, WORD value) override {
    WriteByte(addr, LOBYTE(value));
    WriteByte(static_cast<WORD>(addr + 1), HIBYTE(value));
  }
  // What a read would give, with no side effect on any switch, latch or card: $C000-$C0FF
  // read 0, slot ROM pages come from the card's ROM image, INTC8ROM stays as it is.
  BYTE PeekCode(WORD addr) override;

  // Life cycle.
  // RAM cleared, the ROM read (from pszRomPath), the map reset, the RAM given to the video.
  void PowerOn(const char* pszRomPath = ROM_FILE_NAME);
  // All switches off (language card: ROM read, bank 2 RAM write), text mode, cards reset.
  void ResetMemoryMap();
  // RAM cleared, then ResetMemoryMap.
  void ColdReset();
  // Reads the 16384-byte ROM image; on any failure the message box says why, the ROM
  // area is left zero-filled and the result is FALSE.
  BOOL LoadRom(const char* pszPath = ROM_FILE_NAME);

  // The video circuit's last fetched byte: bit 7 cleared (nMode 0), set (1) or kept.
  BYTE ReadFloatingBus(int nMode) const;
  static constexpr BYTE FloatingBusByte(DWORD dwBus, int nMode) {
    const BYTE by = static_cast<BYTE>(dwBus & 0xFF);
    return nMode == 0 ? static_cast<BYTE>(by & 0x7F) : nMode == 1 ? static_cast<BYTE>(by | 0x80) : by;
  }
  // Bit 7 of the status reads $C011-$C01F; 0 elsewhere.
  BYTE ReadStatusSwitch(WORD addr) const;

  // While set, reads of $C000-$C0FF give 0 and have no effect.
  void SetPeek(BOOL bPeek) { m_bPeek = bPeek; }
  BOOL IsPeek() const { return m_bPeek; }

  DWORD GetState() const { return m_nState; }
  BYTE* GetRam() { return m_pRam.get(); }
  const BYTE* GetRam() const { return m_pRam.get(); }
  const BYTE* GetRom() const { return m_pRom.get(); }

  // The memory map's section of the saved state: the 128 KB of RAM (main, then
  // auxiliary), then the switch word. Loading rebuilds every page mapping.
  void Serialize(CArchive& ar) override;

 private:
  static constexpr int NUM_PAGES = 256;

  BYTE ReadDecoded(WORD addr);
  void WriteDecoded(WORD addr, BYTE value);
  BYTE ReadIo(WORD addr);
  void WriteIo(WORD addr, BYTE value);
  BYTE ReadSlotRom(WORD addr);
  void WriteSlotRom(WORD addr, BYTE value);
  BYTE ReadExpansionRom(WORD addr);
  void WriteSoftSwitch(WORD addr);
  void SwitchPage2(WORD addr);
  void SwitchLanguageCard(WORD addr);
  BYTE InternalRom(WORD addr) const { return m_pRom[addr - 0xC000u]; }
  BYTE SlotRom(WORD addr);
  BYTE ReadRam(WORD addr) const { return m_pRam[(IsAuxDisplay(addr, IOU_RAMRD) ? AUX_RAM : 0) + addr]; }
  // Whether a display-page access at addr goes to auxiliary RAM; bBankSwitch is the
  // switch that decides outside the 80STORE ranges (RAMRD or RAMWRT).
  bool IsAuxDisplay(WORD addr, DWORD bBankSwitch) const;
  bool IsHiresOn() const;

  void SetSwitch(DWORD nSwitch, bool bOn) { m_nState = bOn ? (m_nState | nSwitch) : (m_nState & ~nSwitch); }
  void RebuildMap();
  void MapZeroPage();
  void MapRamRead();
  void MapRamWrite();
  void UpdateLanguageCardMap();

  // Page tables: host memory of each 256-byte page; nullptr = decoded access.
  const BYTE* m_pReadPage[NUM_PAGES] = {};
  BYTE* m_pWritePage[NUM_PAGES] = {};
  std::unique_ptr<BYTE[]> m_pRam;   // 128 KB: main, then auxiliary
  std::unique_ptr<BYTE[]> m_pRom;   // 16 KB: $C000-$FFFF
  BOOL m_bPeek = FALSE;             // reads of $C000-$C0FF give 0 without effect
  DWORD m_nState = IOU_LCBIT0;      // IouSwitch bits
  DWORD m_nPrevState = IOU_LCBIT0;  // m_nState before the last language-card or ALTZP change
  BYTE m_byDiscard[256] = {};       // where writes to write-protected pages go

  // Wiring.
  CScreen* m_pScreen = nullptr;
  CKeyboard* m_pKeyboard = nullptr;
  CJoystick* m_pJoystick = nullptr;
  CSlots* m_pSlots = nullptr;
  CSpeaker* m_pSpeaker = nullptr;
};
