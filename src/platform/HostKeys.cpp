#include "platform/HostKeys.h"

#include "platform/Accel.h"
#include "platform/RawInputData.h"

namespace {

// USB HID keyboard usages (page 7) and their scan code set 1 make codes (e0: sent with
// the E0 prefix). A to Z, 1 to 0 and F1 to F10 are runs; every other key is a row.
enum Usage {
  HID_A = 4,
  HID_Z = 29,
  HID_1 = 30,
  HID_0 = 39,
  HID_F1 = 58,
  HID_F12 = 69,
  HID_PAUSE = 72,
};

struct KeyCode {
  BYTE make;
  bool e0;
};

constexpr KeyCode kLetters[26] = {{0x1E, 0}, {0x30, 0}, {0x2E, 0}, {0x20, 0}, {0x12, 0}, {0x21, 0}, {0x22, 0},
                                  {0x23, 0}, {0x17, 0}, {0x24, 0}, {0x25, 0}, {0x26, 0}, {0x32, 0}, {0x31, 0},
                                  {0x18, 0}, {0x19, 0}, {0x10, 0}, {0x13, 0}, {0x1F, 0}, {0x14, 0}, {0x16, 0},
                                  {0x2F, 0}, {0x11, 0}, {0x2D, 0}, {0x15, 0}, {0x2C, 0}};

struct NamedKey {
  const char* pszName;
  int nUsage;
  KeyCode code;
};

// clang-format off
constexpr NamedKey kKeys[] = {
  {"Return",              40,      {0x1C, false}},
  {"Escape",              41,      {0x01, false}},
  {"Backspace",           42,      {0x0E, false}},
  {"Tab",                 43,      {0x0F, false}},
  {"Space",               44,      {0x39, false}},
  {"- _",                 45,      {0x0C, false}},
  {"= +",                 46,      {0x0D, false}},
  {"[ {",                 47,      {0x1A, false}},
  {"] }",                 48,      {0x1B, false}},
  {"backslash |",         49,      {0x2B, false}},
  {"non-US # ~",          50,      {0x2B, false}},
  {"; :",                 51,      {0x27, false}},
  {"' \"",                52,      {0x28, false}},
  {"` ~",                 53,      {0x29, false}},
  {", <",                 54,      {0x33, false}},
  {". >",                 55,      {0x34, false}},
  {"/ ?",                 56,      {0x35, false}},
  {"Caps Lock",           57,      {0x3A, false}},
  {"F11",                 68,      {0x57, false}},
  {"F12",                 69,      {0x58, false}},
  {"Print Screen",        70,      {0x37, true}},
  {"Scroll Lock",         71,      {0x46, false}},
  {"Insert",              73,      {0x52, true}},
  {"Home",                74,      {0x47, true}},
  {"Page Up",             75,      {0x49, true}},
  {"Delete",              76,      {0x53, true}},
  {"End",                 77,      {0x4F, true}},
  {"Page Down",           78,      {0x51, true}},
  {"Right",               79,      {0x4D, true}},
  {"Left",                80,      {0x4B, true}},
  {"Down",                81,      {0x50, true}},
  {"Up",                  82,      {0x48, true}},
  {"Num Lock",            83,      {0x45, false}},
  {"keypad /",            84,      {0x35, true}},
  {"keypad *",            85,      {0x37, false}},
  {"keypad -",            86,      {0x4A, false}},
  {"keypad +",            87,      {0x4E, false}},
  {"keypad Enter",        88,      {0x1C, true}},
  {"keypad 1",            89,      {0x4F, false}},
  {"keypad 2",            90,      {0x50, false}},
  {"keypad 3",            91,      {0x51, false}},
  {"keypad 4",            92,      {0x4B, false}},
  {"keypad 5",            93,      {0x4C, false}},
  {"keypad 6",            94,      {0x4D, false}},
  {"keypad 7",            95,      {0x47, false}},
  {"keypad 8",            96,      {0x48, false}},
  {"keypad 9",            97,      {0x49, false}},
  {"keypad 0",            98,      {0x52, false}},
  {"keypad .",            99,      {0x53, false}},
  {"non-US backslash",    100,     {0x56, false}},
  {"Application",         101,     {0x5D, true}},
  {"left Ctrl",           224,     {0x1D, false}},
  {"left Shift",          225,     {0x2A, false}},
  {"left Alt",            226,     {0x38, false}},
  {"left GUI",            227,     {0x5B, true}},
  {"right Ctrl",          228,     {0x1D, true}},
  {"right Shift",         229,     {0x36, false}},
  {"right Alt",           230,     {0x38, true}},
  {"right GUI",           231,     {0x5C, true}},
};
// clang-format on

KeyCode Lookup(int nUsage, bool bCtrl) {
  if (nUsage >= HID_A && nUsage <= HID_Z) return kLetters[nUsage - HID_A];
  if (nUsage >= HID_1 && nUsage <= HID_0) return {static_cast<BYTE>(0x02 + nUsage - HID_1), false};
  if (nUsage >= HID_F1 && nUsage <= HID_F1 + 9) return {static_cast<BYTE>(0x3B + nUsage - HID_F1), false};
  // Pause is Break (E0 46) with Ctrl, as the host keyboard sends it.
  if (nUsage == HID_PAUSE) return bCtrl ? KeyCode{0x46, true} : KeyCode{0x45, false};
  for (const NamedKey& key : kKeys)
    if (key.nUsage == nUsage) return key.code;
  return {0, false};
}

}  // namespace

BOOL HidUsageToMakeCode(int nUsage, BOOL bCtrl, WORD* pMakeCode, WORD* pFlags) {
  const KeyCode k = Lookup(nUsage, bCtrl != FALSE);
  if (!k.make) return FALSE;
  if (pMakeCode) *pMakeCode = k.make;
  if (pFlags) *pFlags = k.e0 ? RI_KEY_E0 : 0;
  return TRUE;
}

int HidUsageToKeyIndex(int nUsage, BOOL bCtrl) {
  const KeyCode k = Lookup(nUsage, bCtrl != FALSE);
  return k.make ? (k.make | (k.e0 ? 0x80 : 0)) : -1;
}

WORD HidUsageToVirtualKey(int nUsage, BOOL bCtrl) {
  if (nUsage >= HID_F1 && nUsage <= HID_F12) return static_cast<WORD>(VK_F1 + nUsage - HID_F1);
  if (nUsage == HID_PAUSE) return bCtrl ? VK_CANCEL : VK_PAUSE;
  return 0;
}
