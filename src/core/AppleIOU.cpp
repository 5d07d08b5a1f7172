/*
 * Serves every processor access to the //e's 64 KB address space from 128 KB of RAM and a 16 KB
 * ROM image. Switch changes update the state word m_nState, and the Map* helpers rewrite the page
 * tables that ReadByte and WriteByte look up inline. A page left null goes to ReadDecoded or
 * WriteDecoded, which handle I/O, slot and expansion ROM, and the 80STORE and video pages. The
 * language-card remap compares m_nPrevState with m_nState, so every caller that changes those bits
 * first saves the old word into m_nPrevState.
 */
#include "core/AppleIOU.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Joystick.h"
#include "core/Keyboard.h"
#include "core/Slots.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "sound/Speaker.h"
#include "video/Screen.h"

IMPLEMENT_SERIAL(CAppleIOU, CObject, 1)

namespace {
constexpr const char* MSG_NO_ROM = "There is no ROM file.";
constexpr const char* MSG_BAD_ROM_SIZE = "The size of the ROM file is not valid.";

constexpr int PAGE_SIZE = 256;
// The page index is the address's high byte: $C054 gives $C0.
constexpr int Page(DWORD addr) { return static_cast<int>(addr >> 8); }

// Display pages that 80STORE redirects: text page 1 and hi-res page 1.
constexpr bool IsTextDisplay(WORD addr) { return addr >= 0x0400 && addr <= 0x07FF; }
constexpr bool IsHiresDisplay(WORD addr) { return addr >= 0x2000 && addr <= 0x3FFF; }
// Pages whose writes the video object is told of: $0400-$0BFF and $2000-$5FFF.
constexpr bool IsVideoWritePage(int nPage) {
  // These write entries stay null, so each write reaches WriteDecoded and the video object is
  // notified.
  return (nPage >= 0x04 && nPage <= 0x0B) || (nPage >= 0x20 && nPage <= 0x5F);
}
constexpr bool IsDisplayReadPage(int nPage) {
  // The hi-res pages are always included; whether they really go to the PAGE2 bank is decided per
  // access by IsAuxDisplay.
  return (nPage >= 0x04 && nPage <= 0x07) || (nPage >= 0x20 && nPage <= 0x3F);
}
}  // namespace

// RAM and ROM start zero-filled, and the tables are built at once, so the bus works before
// PowerOn.
CAppleIOU::CAppleIOU() : m_pRam(new BYTE[RAM_SIZE]()), m_pRom(new BYTE[ROM_SIZE]()) { RebuildMap(); }

// ---------------------------------------------------------------------------------------
// Life cycle

void CAppleIOU::PowerOn(const char* pszRomPath) {
  std::memset(m_pRam.get(), 0, RAM_SIZE);
  // A failed load still leaves a zeroed ROM, and power-on goes on regardless.
  LoadRom(pszRomPath);
  ResetMemoryMap();
  if (m_pScreen) m_pScreen->SetMemory(m_pRam.get());
}

void CAppleIOU::ResetMemoryMap() {
  // State $01 reads ROM and writes bank 2 RAM at $D000-$FFFF, with every other switch off.
  m_nState = m_nPrevState = IOU_LCBIT0;
  RebuildMap();
  if (m_pScreen) m_pScreen->ResetVideoMode();
  if (m_pSlots) m_pSlots->Reset();
}

void CAppleIOU::ColdReset() {
  // The ROM is not read again.
  std::memset(m_pRam.get(), 0, RAM_SIZE);
  ResetMemoryMap();
}

// Opened without blocking and read only when it is a regular file: a named pipe or a device
// under that name would otherwise hold start-up in the open or the read.
BOOL CAppleIOU::LoadRom(const char* pszPath) {
  BYTE* pRom = m_pRom.get();
  std::memset(pRom, 0, ROM_SIZE);
  const int fd = ::open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  // A missing file, a failed fstat or a non-regular file all give the "no ROM" message.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    AfxMessageBox(MSG_NO_ROM, MB_OK);
    return FALSE;
  }
  // Only an exact 16384-byte size starts the read loop; any other size goes straight to the size
  // message.
  bool bRead = st.st_size == static_cast<off_t>(ROM_SIZE);
  for (std::size_t done = 0; bRead && done < ROM_SIZE;) {
    const ssize_t n = ::read(fd, pRom + done, ROM_SIZE - done);
    // A read cut short by a signal is retried; end of file before 16384 bytes fails the load.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      bRead = false;  // an unreadable file is reported as one of the wrong size
    else
      done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (bRead) return TRUE;
  // A partial image is wiped, so the ROM is either complete or all zero.
  std::memset(pRom, 0, ROM_SIZE);
  AfxMessageBox(MSG_BAD_ROM_SIZE, MB_OK);
  return FALSE;
}

// Saved order: RAM (131072 bytes, main then auxiliary), switch word (4 bytes).
void CAppleIOU::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.Write(m_pRam.get(), RAM_SIZE);
    ar << m_nState;
    return;
  }
  // Both fields are read before the live RAM is replaced.
  std::unique_ptr<BYTE[]> ram(new BYTE[RAM_SIZE]);
  DWORD nState;
  ar.Read(ram.get(), RAM_SIZE);
  ar >> nState;
  std::memcpy(m_pRam.get(), ram.get(), RAM_SIZE);
  // Bits above the twelve switches are dropped.
  m_nState = nState & IOU_ALL_SWITCHES;
  // The old table pointers reflect the previous switches, so every page is remapped.
  RebuildMap();
}

// ---------------------------------------------------------------------------------------
// Page tables

void CAppleIOU::RebuildMap() {
  // $C000-$CFFF is always decoded: I/O, slot ROM and expansion ROM.
  for (int p = 0xC0; p <= 0xCF; ++p) {
    m_pReadPage[p] = nullptr;
    m_pWritePage[p] = nullptr;
  }
  MapZeroPage();
  MapRamRead();
  MapRamWrite();
  // With the previous word set to the complement, the XOR in UpdateLanguageCardMap is all ones and
  // both halves are remapped.
  m_nPrevState = ~m_nState;  // every language-card page is recomputed
  UpdateLanguageCardMap();
}

// $0000-$01FF: main or auxiliary by ALTZP.
void CAppleIOU::MapZeroPage() {
  BYTE* pBank = m_pRam.get() + ((m_nState & IOU_ALTZP) ? AUX_RAM : 0);
  for (int p = 0x00; p <= 0x01; ++p) {
    m_pReadPage[p] = pBank + p * PAGE_SIZE;
    m_pWritePage[p] = pBank + p * PAGE_SIZE;
  }
}

// $0200-$BFFF reads by RAMRD; the display pages are decoded while 80STORE is on.
void CAppleIOU::MapRamRead() {
  const BYTE* pBank = m_pRam.get() + ((m_nState & IOU_RAMRD) ? AUX_RAM : 0);
  const bool b80Store = m_nState & IOU_80STORE;
  // While 80STORE is on, the display read pages are left null so ReadRam can pick the bank by
  // PAGE2.
  for (int p = 0x02; p <= 0xBF; ++p)
    m_pReadPage[p] = (b80Store && IsDisplayReadPage(p)) ? nullptr : pBank + p * PAGE_SIZE;
}

// $0200-$BFFF writes by RAMWRT; the video pages are decoded, so the video object hears
// of each write and 80STORE can redirect them.
void CAppleIOU::MapRamWrite() {
  BYTE* pBank = m_pRam.get() + ((m_nState & IOU_RAMWRT) ? AUX_RAM : 0);
  for (int p = 0x02; p <= 0xBF; ++p) m_pWritePage[p] = IsVideoWritePage(p) ? nullptr : pBank + p * PAGE_SIZE;
}

// $D000-$FFFF by the language-card bits and ALTZP. By the low two bits of the last
// $C08x access: 0 read RAM, no write; 1 read ROM, write RAM; 2 read ROM, no write;
// 3 read and write RAM. Bank 1 of $D000 lives in the RAM under $C000-$CFFF.
void CAppleIOU::UpdateLanguageCardMap() {
  const DWORD changed = m_nPrevState ^ m_nState;
  // Switches that do not affect $D000-$FFFF leave the tables alone.
  if (!(changed & (IOU_LCBIT0 | IOU_LCBIT1 | IOU_LCBANK1 | IOU_ALTZP))) return;

  BYTE* pHalf = m_pRam.get() + ((m_nState & IOU_ALTZP) ? AUX_RAM : 0);
  const bool bWrite = m_nState & IOU_LCBIT0;
  // Example: $0B (bits 0, 1, bank 1) reads and writes RAM, and $D000 maps to offset $C000 of the
  // bank; $02 reads ROM with writes discarded.
  const bool bReadRam = bool(m_nState & IOU_LCBIT0) == bool(m_nState & IOU_LCBIT1);
  auto mapPages = [&](int nFirst, int nLast, BYTE* pRam) {
    for (int p = nFirst; p <= nLast; ++p) {
      BYTE* pPage = pRam + (p - nFirst) * PAGE_SIZE;
      // ROM offsets start at $C000, so page $D0 reads ROM offset $1000.
      m_pReadPage[p] = bReadRam ? pPage : m_pRom.get() + (p - 0xC0) * PAGE_SIZE;
      // Every write-protected page shares the one 256-byte discard buffer.
      m_pWritePage[p] = bWrite ? pPage : m_byDiscard;
    }
  };
  mapPages(0xD0, 0xDF, pHalf + ((m_nState & IOU_LCBANK1) ? 0xC000 : 0xD000));
  // $E000-$FFFF is not banked, so a change of LCBANK1 alone skips it.
  if (changed & (IOU_LCBIT0 | IOU_LCBIT1 | IOU_ALTZP)) mapPages(0xE0, 0xFF, pHalf + 0xE000);
}

// ---------------------------------------------------------------------------------------
// Decoded accesses

bool CAppleIOU::IsHiresOn() const { return m_pScreen && (m_pScreen->ReadStatusSwitch(0xC01D) & 0x80); }

bool CAppleIOU::IsAuxDisplay(WORD addr, DWORD nBankSwitch) const {
  // Hi-res pages follow PAGE2 only while hi-res is on; otherwise RAMRD or RAMWRT decides.
  if ((m_nState & IOU_80STORE) && (IsTextDisplay(addr) || (IsHiresDisplay(addr) && IsHiresOn())))
    return m_nState & IOU_PAGE2;
  return m_nState & nBankSwitch;
}

BYTE CAppleIOU::ReadDecoded(WORD addr) {
  // Below $C000 only the null 80STORE display pages reach here.
  if (addr < 0xC000) return ReadRam(addr);  // 80STORE display pages
  if (addr < 0xC100) return ReadIo(addr);
  if (addr < 0xC800) return ReadSlotRom(addr);
  if (addr < 0xD000) return ReadExpansionRom(addr);
  // Pages $D0-$FF are never null after a rebuild, so this is a plain lookup.
  return m_pReadPage[Page(addr)][addr & 0xFF];
}

void CAppleIOU::WriteDecoded(WORD addr, BYTE value) {
  if (addr < 0xC000) {  // video pages
    const bool bAux = IsAuxDisplay(addr, IOU_RAMWRT);
    // The byte lands in the bank that IsAuxDisplay chose, and the video object is told that bank.
    m_pRam[(bAux ? AUX_RAM : 0) + addr] = value;
    if (m_pScreen) m_pScreen->NotifyWrite(addr, value, bAux);
    return;
  }
  if (addr < 0xC100) return WriteIo(addr, value);
  if (addr < 0xC800) return WriteSlotRom(addr, value);
  // Other writes to $C800-$CFFF are dropped.
  if (addr == 0xCFFF) SetSwitch(IOU_INTC8ROM, false);
}

BYTE CAppleIOU::ReadIo(WORD addr) {
  // Peek mode returns 0 before any switch, latch or card is touched.
  if (m_bPeek) return 0;
  switch (addr & 0xFFF0) {
    case 0xC000:
      return m_pKeyboard ? m_pKeyboard->ReadLatch(addr) : 0;
    case 0xC010: {
      const BYTE byKey = m_pKeyboard ? m_pKeyboard->ReadLatch(addr) : 0;
      // For $C010 the status part is 0, since ReadStatusSwitch has no case for it.
      return byKey | ReadStatusSwitch(addr);
    }
    case 0xC030:
      if (m_pSpeaker) m_pSpeaker->Toggle();
      // Mode 2 leaves bit 7 of the floating bus as it is.
      return ReadFloatingBus(2);
    case 0xC050:
      SwitchPage2(addr);
      return ReadFloatingBus(2);
    case 0xC060:
      return m_pJoystick ? m_pJoystick->ReadInput(addr) : ReadFloatingBus(2);
    case 0xC070:
      // Only $C070 itself starts the paddle timers; $C071-$C07F just read the bus.
      if (addr == 0xC070 && m_pJoystick) m_pJoystick->TriggerPaddles();
      return ReadFloatingBus(2);
    case 0xC080:
      SwitchLanguageCard(addr);
      return ReadFloatingBus(2);
    case 0xC020:
    case 0xC040:
      return ReadFloatingBus(2);
    default:  // $C090-$C0FF
      // With no slots wired, bit 7 of the floating bus is cleared.
      return m_pSlots ? m_pSlots->ReadIo(addr) : ReadFloatingBus(0);
  }
}

void CAppleIOU::WriteIo(WORD addr, BYTE value) {
  switch (addr & 0xFFF0) {
    case 0xC000:
      // A write to $C000-$C00F sets a memory switch and also reaches the keyboard.
      WriteSoftSwitch(addr);
      if (m_pKeyboard) m_pKeyboard->ClearStrobe(addr, value);
      return;
    case 0xC010:
      if (m_pKeyboard) m_pKeyboard->ClearStrobe(addr, value);
      return;
    case 0xC030:
      if (m_pSpeaker) m_pSpeaker->Toggle();
      return;
    case 0xC050:
      SwitchPage2(addr);
      return;
    case 0xC070:
      if (addr == 0xC070 && m_pJoystick) m_pJoystick->TriggerPaddles();
      return;
    case 0xC080:
      SwitchLanguageCard(addr);
      return;
    case 0xC020:
    case 0xC040:
    case 0xC060:
      return;
    default:  // $C090-$C0FF
      if (m_pSlots) m_pSlots->WriteIo(addr, value);
      return;
  }
}

// $C054/$C055 choose the display bank here; every $C05x goes on to the video object.
void CAppleIOU::SwitchPage2(WORD addr) {
  if (addr == 0xC054) SetSwitch(IOU_PAGE2, false);
  if (addr == 0xC055) SetSwitch(IOU_PAGE2, true);
  if (m_pScreen) m_pScreen->SetSoftSwitch(addr);
}

void CAppleIOU::SwitchLanguageCard(WORD addr) {
  // The old word is saved first so UpdateLanguageCardMap sees which bits changed.
  m_nPrevState = m_nState;
  // The address's low nibble replaces bits 0-3: $C08B gives $0B, which reads and writes bank 1
  // RAM.
  m_nState = (m_nState & ~0x0Fu) | (addr & 0x0Fu);
  UpdateLanguageCardMap();
}

void CAppleIOU::WriteSoftSwitch(WORD addr) {
  switch (addr) {
    case 0xC000:
    case 0xC001:
      if (m_pScreen) addr == 0xC001 ? m_pScreen->Set80Store() : m_pScreen->Clear80Store();
      SetSwitch(IOU_80STORE, addr & 1);
      // 80STORE changes which read pages are null, so the read tables are rebuilt.
      MapRamRead();
      return;
    case 0xC002:
    case 0xC003:
      SetSwitch(IOU_RAMRD, addr & 1);
      MapRamRead();
      return;
    case 0xC004:
    case 0xC005:
      SetSwitch(IOU_RAMWRT, addr & 1);
      MapRamWrite();
      return;
    case 0xC006:
    case 0xC007:
      // Pages $C1-$CF are always decoded, so only the flag changes.
      SetSwitch(IOU_INTCXROM, addr & 1);
      return;
    case 0xC008:
    case 0xC009:
      // The old word is saved before ALTZP flips, so the diff includes ALTZP and the language card
      // moves to the other bank.
      m_nPrevState = m_nState;
      SetSwitch(IOU_ALTZP, addr & 1);
      UpdateLanguageCardMap();
      MapZeroPage();
      return;
    case 0xC00A:
    case 0xC00B:
      SetSwitch(IOU_SLOTC3ROM, addr & 1);
      return;
    default:  // $C00C-$C00F: 80 columns, alternate character set
      if (m_pScreen) m_pScreen->SetSoftSwitch(addr);
      return;
  }
}

BYTE CAppleIOU::SlotRom(WORD addr) { return m_pSlots ? m_pSlots->ReadRom(addr) : ReadFloatingBus(0); }

// $C100-$C7FF. The internal $C3xx page switches the internal $C800-$CFFF ROM in.
BYTE CAppleIOU::ReadSlotRom(WORD addr) {
  if ((addr & 0xFF00) == 0xC300) {
    if (m_nState & IOU_SLOTC3ROM) return SlotRom(addr);
    // Reading the internal $C3 page switches the internal $C800 ROM in.
    SetSwitch(IOU_INTC8ROM, true);
    return InternalRom(addr);
  }
  return (m_nState & IOU_INTCXROM) ? InternalRom(addr) : SlotRom(addr);
}

void CAppleIOU::WriteSlotRom(WORD addr, BYTE value) {
  if ((addr & 0xFF00) == 0xC300) {
    if ((m_nState & IOU_SLOTC3ROM) && m_pSlots) m_pSlots->WriteRom(addr, value);
    // A write to $C3xx sets INTC8ROM whatever SLOTC3ROM says.
    SetSwitch(IOU_INTC8ROM, true);
    return;
  }
  if (!(m_nState & IOU_INTCXROM) && m_pSlots) m_pSlots->WriteRom(addr, value);
}

// $C800-$CFFF: no card offers an expansion ROM here.
BYTE CAppleIOU::ReadExpansionRom(WORD addr) {
  if (!(m_nState & (IOU_INTCXROM | IOU_INTC8ROM))) return ReadFloatingBus(2);
  // The $CFFF access still returns the internal byte; INTC8ROM is cleared for later accesses.
  if (addr == 0xCFFF) SetSwitch(IOU_INTC8ROM, false);
  return InternalRom(addr);
}

BYTE CAppleIOU::PeekCode(WORD addr) {
  // Mapped pages are read directly; null pages below $C000 go through ReadRam, which changes
  // nothing.
  if (const BYTE* p = m_pReadPage[Page(addr)]) return p[addr & 0xFF];
  if (addr < 0xC000) return ReadRam(addr);
  if (addr < 0xC100) return 0;
  if (addr < 0xC800) {
    // This repeats ReadSlotRom's choice but never sets INTC8ROM.
    const bool bInternal =
        ((addr & 0xFF00) == 0xC300) ? !(m_nState & IOU_SLOTC3ROM) : (m_nState & IOU_INTCXROM);
    if (bInternal) return InternalRom(addr);
    return m_pSlots ? m_pSlots->PeekRom(addr) : ReadFloatingBus(0);
  }
  return (m_nState & (IOU_INTCXROM | IOU_INTC8ROM)) ? InternalRom(addr) : ReadFloatingBus(2);
}

// ---------------------------------------------------------------------------------------
// Status

BYTE CAppleIOU::ReadFloatingBus(int nMode) const {
  // With no video object the bus value is 0.
  return FloatingBusByte(m_pScreen ? m_pScreen->GetFloatingBus() : 0, nMode);
}

BYTE CAppleIOU::ReadStatusSwitch(WORD addr) const {
  bool bOn;
  switch (addr) {
    case 0xC011:
      // Bit 7 is set for bank 2, that is while LCBANK1 is clear.
      bOn = !(m_nState & IOU_LCBANK1);
      break;
    case 0xC012:
      // The same test as bReadRam in UpdateLanguageCardMap.
      bOn = bool(m_nState & IOU_LCBIT0) == bool(m_nState & IOU_LCBIT1);
      break;
    case 0xC013:
      bOn = m_nState & IOU_RAMRD;
      break;
    case 0xC014:
      bOn = m_nState & IOU_RAMWRT;
      break;
    case 0xC015:
      bOn = m_nState & IOU_INTCXROM;
      break;
    case 0xC016:
      bOn = m_nState & IOU_ALTZP;
      break;
    case 0xC017:
      bOn = m_nState & IOU_SLOTC3ROM;
      break;
    case 0xC018:
      bOn = m_nState & IOU_80STORE;
      break;
    case 0xC019:
    case 0xC01A:
    case 0xC01B:
    case 0xC01C:
    case 0xC01D:
    case 0xC01E:
    case 0xC01F:
      // The video object's byte is masked to bit 7, as for the memory switches.
      return m_pScreen ? (m_pScreen->ReadStatusSwitch(addr) & 0x80) : 0;
    default:
      bOn = false;
      break;
  }
  return bOn ? 0x80 : 0x00;
}
