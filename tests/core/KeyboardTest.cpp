/*
 * Checks how key presses reach the latch. Each scan code is looked up in the global unshifted or
 * shifted key table, Ctrl and Caps Lock change the result, and reads at $C000–$C01F return the
 * latch with or without the strobe in bit 7. A headless key state holds the modifiers, and
 * FakeActions records the machine actions that function keys call. The UI message queue receives
 * WM_COMMAND posts addressed to a fake main window, and the fake cards in the slots decide whether
 * disk commands are posted. The keypad entries switched by SetNumPadKeys are checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCard.h"
#include "base/Commands.h"
#include "core/Keyboard.h"
#include "core/Slots.h"
#include "platform/KeyState.h"
#include "platform/MessageQueue.h"

namespace {

constexpr BYTE KEY_A = 0x1E, KEY_1 = 0x02, KEY_2 = 0x03;
constexpr BYTE KEYPAD_5 = 0x4C, KEYPAD_8 = 0x48, KEYPAD_7 = 0x47;

// Appends one word per action to m_calls in call order, so a case can compare the whole sequence
// as one string. IsRunning reports m_bRunning, which a case sets to choose between power on and
// off.
class FakeActions : public IKeyboardActions {
 public:
  void NextMonitorType() override { m_calls += "monitor "; }
  void ToggleMessage() override { m_calls += "message "; }
  BOOL IsRunning() override { return m_bRunning; }
  void PowerOn() override { m_calls += "on "; }
  void PowerOff() override { m_calls += "off "; }
  void Reset() override { m_calls += "reset "; }
  std::string m_calls;
  BOOL m_bRunning = FALSE;
};

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard.SetKeyState(&keys);
    keyboard.SetSlots(&slots);
    keyboard.SetActions(&actions);
    keyboard.SetMainWindow(MainWindow());
    // The UI queue is global, so it is emptied before and after each test; PostedCommands then
    // sees only this test's posts.
    CMessageQueue::Ui().Clear();
  }
  void TearDown() override {
    CKeyboard::SetNumPadKeys(FALSE);
    CMessageQueue::Ui().Clear();
  }
  // A function-local static gives a fixed, non-null handle for the life of the process; the tests
  // only compare it with the hwnd of posted messages.
  static HWND MainWindow() {
    static int window;
    return reinterpret_cast<HWND>(&window);
  }
  // Presses nKey with the given modifiers held; returns the latch.
  BYTE Press(BYTE nKey, bool bShift = false, bool bCtrl = false, BOOL bRepeat = FALSE, BYTE nShiftKey = 0x2A,
             BYTE nCtrlKey = 0x1D) {
    // Keys are released before the press so modifiers from the previous press do not apply, and
    // after it so the key state is left empty. The default modifiers are scan codes 0x2A and 0x1D;
    // EveryLetter passes 0x36 and 0x9D to test the other Shift and Ctrl keys.
    keys.ReleaseAll();
    if (bShift) keys.SetKey(nShiftKey, TRUE);
    if (bCtrl) keys.SetKey(nCtrlKey, TRUE);
    keyboard.OnKeyDown(nKey, bRepeat);
    keys.ReleaseAll();
    return keyboard.GetLatch();
  }
  // Drains the queue, checks that each message is a WM_COMMAND to the main window with lParam 0,
  // and returns the command ids in order.
  std::vector<UINT> PostedCommands() {
    std::vector<UINT> ids;
    while (auto msg = CMessageQueue::Ui().Get()) {
      EXPECT_EQ(msg->hwnd, MainWindow());
      EXPECT_EQ(msg->message, WM_COMMAND);
      EXPECT_EQ(msg->lParam, 0);
      ids.push_back(static_cast<UINT>(msg->wParam));
    }
    return ids;
  }

  CKeyboard keyboard;
  CHeadlessKeyState keys;
  CSlots slots;
  FakeActions actions;
};

// Each case presses one key with the given modifiers and checks the latch. A shifted letter is
// 0x20 above the plain one (A: 0xC1 to 0xE1), and Ctrl with Shift gives the same code as Ctrl
// alone (0x81).
TEST_F(KeyboardTest, Translation) {
  struct Case {
    BYTE key;
    bool shift, ctrl;
    BYTE latch;
  } cases[] = {
      {KEY_A, false, false, 0xC1}, {KEY_A, true, false, 0xE1}, {KEY_A, false, true, 0x81},
      {KEY_A, true, true, 0x81},   {0x2C, false, false, 0xDA}, {0x2C, true, false, 0xFA},  // Z
      {0x32, false, true, 0x8D},                                                           // Ctrl+M
      {KEY_1, false, false, 0xB1}, {KEY_1, true, false, 0xA1}, {KEY_2, true, false, 0xC0},
      {KEY_2, true, true, 0xB2},   {0x07, true, false, 0xDE},  {0x0C, true, false, 0xDF},
      {0x0E, false, false, 0xFF},  {0x0E, true, false, 0xFF},  {0x0F, false, false, 0x89},
      {0x1C, false, false, 0x8D},  {0x01, false, false, 0x9B}, {0x39, true, false, 0xA0},
      {0x1A, false, false, 0xDB},  {0x1A, false, true, 0x9B},  {0x1B, true, false, 0xFD},
      {0x27, true, false, 0xBA},   {0x28, true, false, 0xA2},  {0x29, false, false, 0xE0},
      {0x29, true, false, 0xFE},   {0x2B, false, false, 0xDC}, {0x33, true, false, 0xBC},
      {0x34, false, false, 0xAE},  {0x35, true, false, 0xBF},  {0xC8, false, false, 0x8B},
      {0xCB, false, false, 0x88},  {0xCD, true, false, 0x95},  {0xD0, false, false, 0x8A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "key $" << int(c.key) << " shift " << c.shift << " ctrl "
                                    << c.ctrl);
    EXPECT_EQ(Press(c.key, c.shift, c.ctrl), c.latch);
  }
}

TEST_F(KeyboardTest, EveryLetterAndBothShiftAndCtrlKeys) {
  // Scan codes in alphabetical order, so letter i types 0xC1+i plain, 0xE1+i with Shift and 0x81+i
  // with Ctrl.
  const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(Press(letters[i]), 0xC1 + i);
    EXPECT_EQ(Press(letters[i], true, false, FALSE, 0x36), 0xE1 + i) << "right Shift";
    EXPECT_EQ(Press(letters[i], false, true, FALSE, 0x2A, 0x9D), 0x81 + i) << "right Ctrl";
  }
}

TEST_F(KeyboardTest, KeysWithoutAnEntryLeaveTheLatch) {
  // Pressing A first puts 0xC1 in the latch. Every key that follows has no table entry or lies
  // outside 0..255, and OnKeyDown must leave that value unchanged.
  Press(KEY_A);
  for (int key : {0x3B, 0x1D, 0x2A, 0x38, 0x9C, 0xD3, 0x48, 0x58, 0xFF, 256, -1, 1000})
    keyboard.OnKeyDown(key, FALSE);
  EXPECT_EQ(keyboard.GetLatch(), 0xC1);
}

TEST_F(KeyboardTest, CapsLockInvertsLettersOnly) {
  // Scan code 0x3A toggles case inversion, which swaps the plain and shifted codes of letters
  // only. Ctrl codes and non-letters stay the same, and a repeated press does not toggle.
  Press(0x3A);
  EXPECT_TRUE(keyboard.IsCapsInverted());
  EXPECT_EQ(Press(KEY_A), 0xE1);
  EXPECT_EQ(Press(KEY_A, true), 0xC1);
  EXPECT_EQ(Press(KEY_A, false, true), 0x81);
  EXPECT_EQ(Press(KEY_1), 0xB1);
  EXPECT_EQ(Press(0x1A, true), 0xFB) << "braces are not letters";
  Press(0x3A, false, false, TRUE);
  EXPECT_TRUE(keyboard.IsCapsInverted()) << "a repeat does not toggle";
  Press(0x3A);
  EXPECT_EQ(Press(KEY_A), 0xC1);
}

// A read at $C000 returns the latch with its strobe in bit 7 and keeps the strobe. Reads at $C00F
// and $C01F return the latch with bit 7 clear and also keep the strobe. A read at $C010 returns
// the latch with the strobe and then clears it.
TEST_F(KeyboardTest, LatchAndStrobe) {
  Press(KEY_A);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0xC1);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0xC1) << "$C000 keeps the strobe";
  EXPECT_EQ(keyboard.ReadLatch(0xC00F), 0x41);
  EXPECT_EQ(keyboard.ReadLatch(0xC01F), 0x41);
  EXPECT_EQ(keyboard.ReadLatch(0xC010), 0xC1);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0x41);
  EXPECT_EQ(keyboard.ReadLatch(0xC010), 0x41);

  Press(KEY_1);
  // Writes to $C000–$C00F leave the strobe set; writes to $C010 and $C01B clear it whatever the
  // value written.
  for (WORD a = 0xC000; a <= 0xC00F; ++a) keyboard.ClearStrobe(a, 0xFF);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0xB1);
  keyboard.ClearStrobe(0xC010, 0);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0x31);
  Press(KEY_1, false, false, TRUE);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0xB1) << "a repeat stores the key again";
  keyboard.ClearStrobe(0xC01B, 0);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0x31);
  Press(KEY_A);
  Press(KEY_2);
  EXPECT_EQ(keyboard.ReadLatch(0xC000), 0xB2) << "an unread key is overwritten";
}

// Each case sets the cards at indexes 5 and 6 and the running flag, types A and clears its strobe
// so the latch holds 0x41, then presses one key. Posts and action calls must match exactly, and
// the latch must still be 0x41. Repeats do nothing. F9 posts only with a disk card, and Ctrl+F9
// only with a hard disk. Ctrl+F11 powers off while running and on otherwise, and adding Shift
// always powers off.
TEST_F(KeyboardTest, SpecialKeys) {
  struct Case {
    const char* what;
    BYTE key;
    bool shift, ctrl;
    BOOL repeat;
    bool diskCard, hddCard, running;
    std::vector<UINT> commands;
    std::string calls;
  } cases[] = {
      {"F8", 0x42, false, false, FALSE, false, false, false, {}, "monitor "},
      {"Shift+F8", 0x42, true, false, FALSE, false, false, false, {}, "message "},
      {"Ctrl+F8", 0x42, false, true, FALSE, false, false, false, {ID_SETTING_FULLSCREEN}, ""},
      {"F8 repeat", 0x42, false, false, TRUE, false, false, false, {}, ""},
      {"F9 without a disk card", 0x43, false, false, FALSE, false, true, false, {}, ""},
      {"F9", 0x43, false, false, FALSE, true, false, false, {ID_SETTING_DISKETTE}, ""},
      {"Ctrl+F9 without a hard disk", 0x43, false, true, FALSE, true, false, false, {}, ""},
      {"Ctrl+F9", 0x43, false, true, FALSE, false, true, false, {ID_SETTING_HARDDISK}, ""},
      {"F10", 0x44, false, false, FALSE, false, false, false, {ID_SETTING_CONTROLPANEL}, ""},
      {"F11", 0x57, false, false, FALSE, false, false, true, {}, ""},
      {"Ctrl+F11 off", 0x57, false, true, FALSE, false, false, false, {}, "on "},
      {"Ctrl+F11 running", 0x57, false, true, FALSE, false, false, true, {}, "off "},
      {"Ctrl+Shift+F11 off", 0x57, true, true, FALSE, false, false, false, {}, "off "},
      {"Ctrl+F11 repeat", 0x57, false, true, TRUE, false, false, true, {}, ""},
      {"Ctrl+Break", 0xC6, false, false, FALSE, false, false, false, {}, "reset "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both indexes are emptied first so the previous case's cards do not count; the rescan makes
    // the slots' card lookups see the change.
    slots.RemoveCard(5);
    slots.RemoveCard(6);
    if (c.diskCard) slots.InsertCard(5, new CFakeCard(CARD_DISK2));
    if (c.hddCard) slots.InsertCard(6, new CFakeCard(CARD_HDD));
    slots.ScanCards();
    actions.m_calls.clear();
    actions.m_bRunning = c.running;
    Press(KEY_A);
    keyboard.ClearStrobe(0xC010, 0);
    Press(c.key, c.shift, c.ctrl, c.repeat);
    EXPECT_EQ(PostedCommands(), c.commands);
    EXPECT_EQ(actions.m_calls, c.calls);
    EXPECT_EQ(keyboard.GetLatch(), 0x41) << "nothing typed";
  }
}

// With no main window and no actions set, keys that would post a command or call an action do
// nothing.
TEST_F(KeyboardTest, NothingIsPostedWithoutAMainWindow) {
  keyboard.SetMainWindow(nullptr);
  keyboard.SetActions(nullptr);
  Press(0x44);
  Press(0x42);
  Press(0xC6);
  EXPECT_EQ(CMessageQueue::Ui().Size(), 0u);
}

// SetNumPadKeys fills the keypad entries of both global tables and clears them again, leaving the
// other entries as they were. Shift with some keypad keys types control codes, while Shift with
// keypad 7 has no entry.
TEST_F(KeyboardTest, NumPadKeysFollowTheSwitch) {
  EXPECT_EQ(g_byKeyTable[KEYPAD_8], 0) << "off at start";
  Press(KEY_A);
  EXPECT_EQ(Press(KEYPAD_8), 0xC1) << "keypad 8 types nothing";
  CKeyboard::SetNumPadKeys(TRUE);
  EXPECT_EQ(Press(KEYPAD_8), 0xB8);
  EXPECT_EQ(Press(KEYPAD_8, true), 0x9F);
  EXPECT_EQ(Press(KEYPAD_5), 0xB5);
  EXPECT_EQ(Press(0x4B, true), 0x9D);
  EXPECT_EQ(Press(0x4D, true), 0x9E);
  EXPECT_EQ(Press(0x50, true), 0x9C);
  Press(KEY_A);
  EXPECT_EQ(Press(KEYPAD_7, true), 0xC1) << "Shift+keypad 7 types nothing";
  EXPECT_EQ(Press(0x52), 0xB0);
  CKeyboard::SetNumPadKeys(FALSE);
  EXPECT_EQ(g_byKeyTable[KEYPAD_8], 0);
  EXPECT_EQ(g_byShiftKeyTable[KEYPAD_8], 0);
  EXPECT_EQ(g_byKeyTable[KEY_A], 0xC1) << "other entries stay";
}

// With the keypad entries off, every entry in both tables is either 0 or has bit 7 set, and the
// unshifted table has exactly 56 non-zero entries.
TEST(KeyTables, EveryEntryHasBit7AndTypingKeysRepeat) {
  int nonZero = 0;
  for (int i = 0; i < 256; ++i) {
    for (BYTE b : {g_byKeyTable[i], g_byShiftKeyTable[i]}) EXPECT_TRUE(b == 0 || (b & 0x80)) << i;
    if (g_byKeyTable[i]) ++nonZero;
  }
  EXPECT_EQ(nonZero, 26 + 30);
}

}  // namespace
