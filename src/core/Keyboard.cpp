#include "core/Keyboard.h"

#include "base/Commands.h"
#include "core/Slots.h"
#include "platform/KeyState.h"
#include "platform/MessageQueue.h"

namespace {

struct KeyEntry {
  BYTE nKey;     // host key index
  BYTE byPlain;  // without Shift (and with Ctrl)
  BYTE byShift;  // with Shift
};

// The letter keys at their PC positions, A to Z.
constexpr BYTE kLetterKeys[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr KeyEntry kOtherKeys[] = {
    {0x01, 0x9B, 0x9B},  // Esc
    {0x02, 0xB1, 0xA1},  // 1 !
    {0x03, 0xB2, 0xC0},  // 2 @
    {0x04, 0xB3, 0xA3},  // 3 #
    {0x05, 0xB4, 0xA4},  // 4 $
    {0x06, 0xB5, 0xA5},  // 5 %
    {0x07, 0xB6, 0xDE},  // 6 ^
    {0x08, 0xB7, 0xA6},  // 7 &
    {0x09, 0xB8, 0xAA},  // 8 *
    {0x0A, 0xB9, 0xA8},  // 9 (
    {0x0B, 0xB0, 0xA9},  // 0 )
    {0x0C, 0xAD, 0xDF},  // - _
    {0x0D, 0xBD, 0xAB},  // = +
    {0x0E, 0xFF, 0xFF},  // Backspace: DELETE
    {0x0F, 0x89, 0x89},  // Tab
    {0x1A, 0xDB, 0xFB},  // [ {
    {0x1B, 0xDD, 0xFD},  // ] }
    {0x1C, 0x8D, 0x8D},  // Enter
    {0x27, 0xBB, 0xBA},  // ; :
    {0x28, 0xA7, 0xA2},  // ' "
    {0x29, 0xE0, 0xFE},  // ` ~
    {0x2B, 0xDC, 0xFC},  // \ |
    {0x33, 0xAC, 0xBC},  // , <
    {0x34, 0xAE, 0xBE},  // . >
    {0x35, 0xAF, 0xBF},  // / ?
    {0x39, 0xA0, 0xA0},  // Space
    {0xC8, 0x8B, 0x8B},  // Up
    {0xCB, 0x88, 0x88},  // Left
    {0xCD, 0x95, 0x95},  // Right
    {0xD0, 0x8A, 0x8A},  // Down
};

// Keypad digits, present while the keypad does not drive the paddles.
constexpr KeyEntry kNumPadKeys[] = {
    {0x47, 0xB7, 0x00}, {0x48, 0xB8, 0x9F}, {0x49, 0xB9, 0x00}, {0x4B, 0xB4, 0x9D}, {0x4C, 0xB5, 0x00},
    {0x4D, 0xB6, 0x9E}, {0x4F, 0xB1, 0x00}, {0x50, 0xB2, 0x9C}, {0x51, 0xB3, 0x00}, {0x52, 0xB0, 0x00},
};

constexpr std::array<BYTE, 256> BuildTable(bool bShift) {
  std::array<BYTE, 256> t{};
  for (int i = 0; i < 26; ++i) t[kLetterKeys[i]] = static_cast<BYTE>((bShift ? 0xE1 : 0xC1) + i);
  for (const KeyEntry& e : kOtherKeys) t[e.nKey] = bShift ? e.byShift : e.byPlain;
  return t;
}

}  // namespace

constinit CKeyTable g_byKeyTable(BuildTable(false));
constinit CKeyTable g_byShiftKeyTable(BuildTable(true));

void CKeyboard::SetNumPadKeys(BOOL bOn) {
  for (const KeyEntry& e : kNumPadKeys) {
    g_byKeyTable.Set(e.nKey, bOn ? e.byPlain : 0);
    g_byShiftKeyTable.Set(e.nKey, bOn ? e.byShift : 0);
  }
}

BOOL CKeyboard::IsDown(BYTE nKey) const { return m_pKeys && m_pKeys->IsKeyDown(nKey); }

void CKeyboard::PostCommand(UINT nId) const { PostMessage(m_hMainWnd, WM_COMMAND, nId, 0); }

void CKeyboard::OnKeyDown(int nKey, BOOL bRepeat) {
  Translate(nKey, bRepeat, IsDown(HK_CTRL_LEFT) || IsDown(HK_CTRL_RIGHT),
            IsDown(HK_SHIFT_LEFT) || IsDown(HK_SHIFT_RIGHT));
}

void CKeyboard::OnKeyPress(int nKey, BOOL bCtrl, BOOL bShift) { Translate(nKey, FALSE, bCtrl, bShift); }

void CKeyboard::Translate(int nKey, BOOL bRepeat, BOOL bCtrl, BOOL bShift) {
  if (nKey < 0 || nKey > 0xFF) return;
  if (!bRepeat && DoSpecialKey(nKey, bCtrl, bShift)) return;

  BYTE code = (bShift && !bCtrl) ? g_byShiftKeyTable[nKey] : g_byKeyTable[nKey];
  if (bCtrl) code &= 0xBF;  // letters become control codes
  if (code == 0) return;
  code |= 0x80;
  if (m_bCapsInvert) {
    if (code >= 0xC1 && code <= 0xDA)
      code |= 0x20;
    else if (code >= 0xE1 && code <= 0xFA)
      code &= ~0x20;
  }
  m_byLatch.store(code, std::memory_order_relaxed);
}

// The keys that act on the system; TRUE when the key was one of them.
BOOL CKeyboard::DoSpecialKey(int nKey, BOOL bCtrl, BOOL bShift) {
  switch (nKey) {
    case HK_CAPSLOCK:
      m_bCapsInvert = !m_bCapsInvert;
      return TRUE;
    case HK_F8:
      if (bCtrl)
        PostCommand(ID_SETTING_FULLSCREEN);
      else if (!m_pActions)
        return TRUE;
      else if (bShift)
        m_pActions->ToggleMessage();
      else
        m_pActions->NextMonitorType();
      return TRUE;
    case HK_F9:
      if (bCtrl) {
        if (m_pSlots && m_pSlots->HasHddCard()) PostCommand(ID_SETTING_HARDDISK);
      } else if (m_pSlots && m_pSlots->HasDiskCard()) {
        PostCommand(ID_SETTING_DISKETTE);
      }
      return TRUE;
    case HK_F10:
      PostCommand(ID_SETTING_CONTROLPANEL);
      return TRUE;
    case HK_F11:
      if (!bCtrl) return FALSE;  // types nothing, as an ordinary key
      if (!m_pActions) return TRUE;
      if (bShift || m_pActions->IsRunning())
        m_pActions->PowerOff();
      else
        m_pActions->PowerOn();
      return TRUE;
    case HK_CTRL_BREAK:
      if (m_pActions) m_pActions->Reset();
      return TRUE;
    default:
      return FALSE;
  }
}
