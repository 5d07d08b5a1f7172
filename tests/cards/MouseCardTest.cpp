/*
 * Drives the mouse card directly through its I/O and ROM reads, with no processor running
 * firmware. A fixture inserts the card and sets up its PIA so that port A carries data and port B
 * carries the handshake. Helpers send command bytes on strobe pulses and collect reply bytes on
 * acknowledge pulses. The host mouse g_DIMouse is global and shared by every test: SetUp releases
 * its buttons, and OnInsert makes the card its receiver and resets the host's range. Interrupt
 * requests land in a recording processor, which each test polls and clears through TakeIrq.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/Cpu.h"
#include "base/Timing.h"
#include "cards/MouseCard.h"
#include "input/DIMouse.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "support/ArchiveBytes.h"
#include "support/FakeMachine.h"
#include "video/Screen.h"

namespace {

// A processor that only records interrupt requests.
class CIrqRecorder final : public CCpu {
 public:
  int Step() override { return 2; }
  // Whether an interrupt was requested since the last call.
  bool TakeIrq() { return m_dwSignals.fetch_and(~CPU_IRQ) & CPU_IRQ; }
};

// The card in slot 4, driven through its I/O addresses the way the firmware drives it.
// Each register is reached through a different one of its four mirrors.
class MouseCardTest : public ::testing::Test {
 protected:
  // Slot 4's registers sit at $C0C0-$C0CF, with the low two address bits choosing PA, CRA, PB or
  // CRB. Offsets 0, 5, 10 and 15 give those four in order, each through a different mirror.
  static constexpr WORD PA = 0xC0C0, CRA = 0xC0C5, PB = 0xC0CA, CRB = 0xC0CF;
  // Slot 4's ROM page, the base for the ReadRom checks below.
  static constexpr WORD ROM = 0xC400;

  void SetUp() override {
    // Saved sections are written as version 6, which includes the mode and host-mouse block. This
    // is set on every SetUp so that the version-five test's lowered value does not leak into later
    // tests.
    g_nStatusVersion = 6;
    // Releases both buttons so that a press left by an earlier test does not show as a button
    // change in this one.
    g_DIMouse.OnRawMouse(0, 0, RI_MOUSE_LEFT_BUTTON_UP | RI_MOUSE_RIGHT_BUTTON_UP);
    card = std::make_unique<CMouseCard>();
    machine.SetCpu(&cpu);
    card->OnInsert();  // as the slots do when they take it
    SetUpPia();
  }
  // Deleting the receiving card clears g_DIMouse's receiver, as the last ownership test checks, so
  // the next test starts with none.
  void TearDown() override { card.reset(); }

  // Port A drives the controller, port B bits 1-5 are outputs, data registers selected.
  void SetUpPia() {
    // With CRA or CRB bit 2 clear, data writes reach the data-direction register: 0xFF makes every
    // port A pin an output, and 0x3E makes port B bits 1-5 outputs. Setting bit 2 (0x04) then
    // selects the data registers that later reads and writes use.
    card->WriteIo(CRA, 0x00);
    card->WriteIo(PA, 0xFF);
    card->WriteIo(CRB, 0x00);
    card->WriteIo(PB, 0x3E);
    card->WriteIo(CRA, 0x04);
    card->WriteIo(CRB, 0x04);
  }
  // Send calls this with 0xFF and Receive with 0x00 before touching port A, and it leaves the data
  // register selected again.
  void PortADirection(BYTE ddr) {
    card->WriteIo(CRA, 0x00);
    card->WriteIo(PA, ddr);
    card->WriteIo(CRA, 0x04);
  }
  // One byte to the controller: on port A, strobe up, strobe down.
  void Put(BYTE value) {
    card->WriteIo(PA, value);
    // The status strobe bit must follow the pulse up and then down. m_page is written with every
    // pulse so the selected ROM page stays the same during the handshake.
    card->WriteIo(PB, m_page | CMouseCard::PORTB_STROBE);
    EXPECT_TRUE(card->ReadIo(PB) & CMouseCard::STATUS_STROBE);
    card->WriteIo(PB, m_page);
    EXPECT_FALSE(card->ReadIo(PB) & CMouseCard::STATUS_STROBE);
  }
  void Send(std::initializer_list<BYTE> bytes) {
    PortADirection(0xFF);
    for (BYTE b : bytes) Put(b);
  }
  // The waiting reply byte, then an acknowledge pulse for the next.
  BYTE Get() {
    // The reply bit must be set before port A is read. The acknowledge pulse clears it and moves
    // the card on to the next byte.
    EXPECT_TRUE(card->ReadIo(PB) & CMouseCard::STATUS_REPLY);
    const BYTE value = card->ReadIo(PA);
    card->WriteIo(PB, m_page | CMouseCard::PORTB_ACK);
    EXPECT_FALSE(card->ReadIo(PB) & CMouseCard::STATUS_REPLY);
    card->WriteIo(PB, m_page);
    return value;
  }
  std::vector<BYTE> Receive(int n) {
    PortADirection(0x00);
    std::vector<BYTE> reply;
    for (int i = 0; i < n; ++i) reply.push_back(Get());
    return reply;
  }
  // A read reply is five bytes: X low, X high, Y low, Y high, then the button status, as the tests
  // below check.
  std::vector<BYTE> ReadMouse() {
    Send({MOUSECMD_READ});
    return Receive(5);
  }
  BYTE Status() {
    Send({MOUSECMD_STATUS});
    return Receive(1)[0];
  }
  // Always sends an up or a down for both buttons, so each call fully defines the button state.
  static void Buttons(bool left, bool right) {
    g_DIMouse.OnRawMouse(0, 0,
                         (left ? RI_MOUSE_LEFT_BUTTON_DOWN : RI_MOUSE_LEFT_BUTTON_UP) |
                             (right ? RI_MOUSE_RIGHT_BUTTON_DOWN : RI_MOUSE_RIGHT_BUTTON_UP));
  }

  CIrqRecorder cpu;
  CFakeMachine machine;
  std::unique_ptr<CMouseCard> card;
  BYTE m_page = 0;  // port-B page bits kept during the handshake
};

// The saved section: card header ("Mouse Interface" as a one-byte-length string, type,
// mode), PIA, status, host byte, count, interrupt status, five ints, the version-6 block,
// the message.
constexpr std::size_t kHeader = 1 + 15 + 4 + 4;
// kHeader is 1 + 15 + 4 + 4 = 24. The count follows the 16 PIA bytes, the status byte and the host
// byte: 24 + 16 + 2 = 42.
constexpr std::size_t kCountOffset = kHeader + 16 + 2;
// The 7 covers status, host byte, the 4-byte count and the interrupt status, and the 20 covers the
// five 4-byte ints: 24 + 16 + 7 + 20 = 67.
constexpr std::size_t kVersion6Offset = kHeader + 16 + 7 + 20;
// A one-byte mode and six 4-byte ints: 25 bytes.
constexpr std::size_t kVersion6Size = 1 + 6 * 4;
// The 8-byte message follows, so the whole section is 67 + 25 + 8 = 100 bytes.
constexpr std::size_t kSectionSize = kVersion6Offset + kVersion6Size + 8;

TEST_F(MouseCardTest, ConstructedCardAndHostMouse) {
  EXPECT_STREQ(card->GetName().GetString(), "Mouse Interface");
  EXPECT_EQ(card->GetType(), CARD_MOUSE);
  EXPECT_STREQ(card->GetRuntimeClass()->m_lpszClassName, "CMouseCard");
  // A new card shows only the reply bit, which reads back as 0x40 on port B below.
  EXPECT_EQ(card->GetStatus(), CMouseCard::STATUS_REPLY);
  EXPECT_EQ(card->GetMsgLength(), 1);
  EXPECT_EQ(card->GetMsgCount(), 0);
  EXPECT_EQ(card->GetMouseMode(), 0);
  EXPECT_EQ(g_DIMouse.GetMinX(), 0);
  // The host range is 0-3069: card units 0-1023 at three host units each.
  EXPECT_EQ(g_DIMouse.GetMaxX(), 3069);
  EXPECT_EQ(g_DIMouse.GetMinY(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxY(), 3069);
  EXPECT_EQ(g_DIMouse.GetX(), 0);
  EXPECT_EQ(g_DIMouse.GetY(), 0);
  EXPECT_EQ(card->ReadIo(PB), 0x40) << "status on port B's input pins";
  EXPECT_EQ(card->ReadRom(ROM + 0xFB), g_mouseRom[0xFB]);
}

TEST_F(MouseCardTest, ReadPresentsFiveReplyBytesOnAcknowledgeEdges) {
  // 3069 / 3 = 1023 = 0x03FF gives FF 03, and 5 / 3 = 1 gives 01 00; the final 0x80 is button 0
  // down.
  g_DIMouse.SetPosition(3069, 5);
  Buttons(true, false);
  Send({MOUSECMD_READ});
  EXPECT_EQ(card->GetMsgCount(), 1);
  PortADirection(0x00);
  const BYTE expect[] = {0xFF, 0x03, 0x01, 0x00, 0x80};
  // The count runs from 1 to 5 across the reply and drops to 0 at the last acknowledge, ending the
  // message.
  const int countAfter[] = {2, 3, 4, 5, 0};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Get(), expect[i]);
    EXPECT_EQ(card->GetMsgCount(), countAfter[i]);
  }
  EXPECT_EQ(card->GetX(), 1023);
  EXPECT_EQ(card->GetY(), 1);
}

TEST_F(MouseCardTest, ReadReportsButtonsNowAndAtThePreviousRead) {
  struct Step {
    bool left, right;
    BYTE status;
  };
  // 0x80 and 0x10 are buttons 0 and 1 now, and 0x40 and 0x01 are the same buttons at the previous
  // read. For example, step 2 is 0x80 | 0x10 | 0x40 = 0xD0.
  const Step steps[] = {
      {true, false, 0x80},   // button 0 down
      {true, true, 0xD0},    // both down, button 0 was down
      {false, false, 0x41},  // both up, both were down
      {false, true, 0x10},  {false, false, 0x01},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.status));
    Buttons(s.left, s.right);
    EXPECT_EQ(ReadMouse()[4], s.status);
  }
}

TEST_F(MouseCardTest, StatusAnswersTheInterruptCausesWithoutClearingThem) {
  // Mode 0x07 turns the card on and asks for both movement and button interrupts.
  Send({MOUSECMD_SETMODE | 0x07});
  EXPECT_EQ(card->GetMouseMode(), 0x07);
  g_DIMouse.SetPosition(300, 0);
  Buttons(true, false);
  // ServeEvent runs the card's callback, which records both causes: 300 host units is 100 card
  // units of movement.
  g_DIMouse.ServeEvent();
  EXPECT_EQ(card->GetIrqStatus(), MOUSEIRQ_MOVE | MOUSEIRQ_BUTTON);
  EXPECT_EQ(Status(), MOUSEIRQ_MOVE | MOUSEIRQ_BUTTON);
  EXPECT_EQ(card->GetMsgCount(), 0) << "a one-byte reply ends at its acknowledge";
  EXPECT_EQ(Status(), MOUSEIRQ_MOVE | MOUSEIRQ_BUTTON) << "still set";
  ReadMouse();
  EXPECT_EQ(Status(), MOUSEIRQ_BUTTON0) << "a read clears the causes and leaves its buttons";
}

TEST_F(MouseCardTest, SetPositionStoresItAsLastReported) {
  Send({MOUSECMD_SETMODE | 0x03});
  // The bytes are X low, X high, Y low, Y high: X = 0x0200 = 512 and Y = 0x0080 = 128. The host
  // gets three times each.
  Send({MOUSECMD_SETPOS, 0x00, 0x02, 0x80, 0x00});
  EXPECT_EQ(g_DIMouse.GetX(), 1536);
  EXPECT_EQ(g_DIMouse.GetY(), 384);
  EXPECT_EQ(card->GetX(), 512);
  EXPECT_EQ(card->GetY(), 128);
  EXPECT_EQ(card->GetMsgCount(), 0);
  g_DIMouse.ServeEvent();
  EXPECT_FALSE(cpu.TakeIrq()) << "no movement since the position was set";
}

TEST_F(MouseCardTest, ClampSetsOneAxisRangeInHostUnits) {
  struct Case {
    BYTE command;
    std::initializer_list<BYTE> data;
    int minX, maxX, minY, maxY, x, y;
  };
  // The data bytes are min low, max low, min high, max high, and command bit 0 picks the axis. For
  // example, 0x0010 = 16 and 0x01FF = 511 become host 48 and 1533, which pulls the position 3000
  // down to 1533.
  const Case cases[] = {
      {0x60, {0x10, 0xFF, 0x00, 0x01}, 48, 1533, 0, 3069, 1533, 3000},
      {0x61, {0x10, 0xFF, 0x00, 0x01}, 0, 3069, 48, 1533, 3000, 1533},
      {0x60, {0x00, 0x00, 0x02, 0x01}, 0, 3069, 0, 3069, 3000, 3000},  // min 512 > max 256: ignored
      {0x6E, {0x00, 0x01, 0x00, 0x00}, 0, 3, 0, 3069, 3, 3000},        // argument bits but 0 ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.command));
    // Each case starts from reset ranges and a host position of 3000, 3000.
    card->Reset();
    g_DIMouse.SetPosition(3000, 3000);
    std::vector<BYTE> message = {c.command};
    message.insert(message.end(), c.data);
    PortADirection(0xFF);
    for (BYTE b : message) Put(b);
    EXPECT_EQ(card->GetMsgCount(), 0);
    EXPECT_EQ(g_DIMouse.GetMinX(), c.minX);
    EXPECT_EQ(g_DIMouse.GetMaxX(), c.maxX);
    EXPECT_EQ(g_DIMouse.GetMinY(), c.minY);
    EXPECT_EQ(g_DIMouse.GetMaxY(), c.maxY);
    EXPECT_EQ(g_DIMouse.GetX(), c.x);
    EXPECT_EQ(g_DIMouse.GetY(), c.y);
  }
}

TEST_F(MouseCardTest, ClearClampRepliesFFAndResetsRangesAtItsEnd) {
  g_DIMouse.SetRangeX(300, 600);
  g_DIMouse.SetRangeY(300, 600);
  Send({MOUSECMD_SETPOS, 0x80, 0x00, 0x80, 0x00});
  // The 0xFF reply is on port A at once, but the command takes two more bytes before the ranges
  // and the position reset.
  Send({MOUSECMD_CLEARCLAMP});
  PortADirection(0x00);
  EXPECT_EQ(card->ReadIo(PA), 0xFF);
  EXPECT_EQ(g_DIMouse.GetMinX(), 300) << "nothing until the message is complete";
  Send({0x12, 0x34});
  EXPECT_EQ(card->GetMsgCount(), 0);
  EXPECT_EQ(g_DIMouse.GetMinX(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxX(), 3069);
  EXPECT_EQ(g_DIMouse.GetMinY(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxY(), 3069);
  EXPECT_EQ(g_DIMouse.GetX(), 0);
  EXPECT_EQ(g_DIMouse.GetY(), 0);
  EXPECT_EQ(card->GetX(), 0);
  EXPECT_EQ(card->GetY(), 0);
}

TEST_F(MouseCardTest, HomeMovesTheHostToTheRangeMinimums) {
  Send({MOUSECMD_SETPOS, 0x2C, 0x01, 0x2C, 0x01});  // 300, 300
  // The X clamp is 16-511 and the Y clamp is 32-511, so home puts the host at 16 * 3 = 48 and 32 *
  // 3 = 96.
  Send({MOUSECMD_CLAMP | 0, 0x10, 0xFF, 0x00, 0x01});
  Send({MOUSECMD_CLAMP | 1, 0x20, 0xFF, 0x00, 0x01});
  Send({MOUSECMD_HOME});
  EXPECT_EQ(g_DIMouse.GetX(), 48);
  EXPECT_EQ(g_DIMouse.GetY(), 96);
  EXPECT_EQ(card->GetX(), 300) << "the last reported position stays";
  EXPECT_EQ(card->GetMsgCount(), 0);
  // The next read reports the homed position in card units.
  const std::vector<BYTE> reply = ReadMouse();
  EXPECT_EQ(reply[0] | reply[1] << 8, 16);
  EXPECT_EQ(reply[2] | reply[3] << 8, 32);
}

TEST_F(MouseCardTest, ResetCommandResetsTheController) {
  Send({MOUSECMD_SETMODE | 0x0F});
  Send({MOUSECMD_CLAMP | 0, 0x10, 0xFF, 0x00, 0x01});
  Send({MOUSECMD_SETPOS, 0x20, 0x00, 0x20, 0x00});
  Send({MOUSECMD_RESET});
  EXPECT_EQ(card->GetMouseMode(), 0);
  EXPECT_EQ(card->GetMsgCount(), 0);
  EXPECT_EQ(card->GetMsgLength(), 1);
  EXPECT_EQ(card->GetX(), 0);
  EXPECT_EQ(g_DIMouse.GetMinX(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxX(), 3069);
  EXPECT_EQ(g_DIMouse.GetX(), 0);
}

TEST_F(MouseCardTest, EveryCommandNibbleHasItsLength) {
  struct Case {
    BYTE command;
    int length;
  };
  // Nibble 0x9 splits on bits 2-3: 0x90 takes one byte, 0x94 three, 0x98 two and 0x9C four. Every
  // length includes the command byte.
  const Case cases[] = {{0x00, 1}, {0x10, 6}, {0x20, 2}, {0x30, 1}, {0x40, 5}, {0x50, 3}, {0x60, 5},
                        {0x70, 1}, {0x80, 1}, {0x90, 1}, {0x94, 3}, {0x98, 2}, {0x9C, 4}, {0xA0, 2},
                        {0xB0, 1}, {0xC0, 1}, {0xD0, 1}, {0xE0, 1}, {0xF0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.command));
    Send({c.command});
    EXPECT_EQ(card->GetMsgLength(), c.length);
    // Each extra zero byte advances the count until the last one completes the message and the
    // count returns to 0.
    for (int i = 1; i < c.length; ++i) {
      EXPECT_EQ(card->GetMsgCount(), i);
      Put(0);
    }
    EXPECT_EQ(card->GetMsgCount(), 0);
  }
}

TEST_F(MouseCardTest, ReplyAcknowledgedWithNoMessagePresentsByteZero) {
  Send({MOUSECMD_HOME});
  PortADirection(0x00);
  // With no reply pending, an acknowledge presents the message byte at count 0, which is still the
  // HOME command byte.
  card->WriteIo(PB, CMouseCard::PORTB_ACK);
  card->WriteIo(PB, 0);
  EXPECT_EQ(card->ReadIo(PA), MOUSECMD_HOME);
  EXPECT_EQ(card->GetMsgCount(), 0);
}

TEST_F(MouseCardTest, PortBWriteOfOtherBitsDoesNothing) {
  card->WriteIo(CRB, 0x00);
  // Every port B pin becomes an output. The values then written touch only bits 0, 6 and 7, and
  // none of them may change the status or start a message.
  card->WriteIo(PB, 0xFF);  // every pin an output
  card->WriteIo(CRB, 0x04);
  for (BYTE value : {0x01, 0x40, 0x80, 0xC1, 0x00}) {
    SCOPED_TRACE(int(value));
    card->WriteIo(PB, value);
    EXPECT_EQ(card->GetStatus(), CMouseCard::STATUS_REPLY);
    EXPECT_EQ(card->GetMsgCount(), 0);
  }
}

TEST_F(MouseCardTest, PortBBitsOneToThreeSelectTheRomPage) {
  ASSERT_EQ(g_mouseRom_size, static_cast<std::size_t>(CMouseCard::ROM_SIZE));
  for (int page = 7; page >= 0; --page) {
    SCOPED_TRACE(page);
    // Writing page << 1 selects the page, and each of its 256 bytes maps to firmware offset page *
    // 256 + offset.
    card->WriteIo(PB, static_cast<BYTE>(page << 1));
    for (int offset = 0; offset < 256; ++offset)
      ASSERT_EQ(card->ReadRom(static_cast<WORD>(ROM + offset)), g_mouseRom[page * 256 + offset]) << offset;
  }
  // Page 5 is firmware bytes 1280-1535, whatever the slot.
  card->WriteIo(PB, 5 << 1);
  // Only the address's low byte counts, so 0xC100, 0xC7FF and 0xC4A7 read offsets 0x00, 0xFF and
  // 0xA7 of page 5.
  for (WORD addr : {0xC100, 0xC7FF, 0xC4A7}) EXPECT_EQ(card->ReadRom(addr), g_mouseRom[1280 + (addr & 0xFF)]);
}

// Interrupt checks run from the host mouse's callback.
TEST_F(MouseCardTest, InterruptsOnMovementAndButtonsByMode) {
  struct Case {
    const char* name;
    BYTE mode;
    int dx;
    bool left;
    bool irq;
    BYTE causes;
  };
  // Mode bit 0 turns the card on, and bits 1 and 2 ask for movement and button interrupts. 2 host
  // units divided by three is 0 card units, so that case raises nothing.
  const Case cases[] = {
      {"movement", 0x03, 30, false, true, MOUSEIRQ_MOVE},
      {"movement below one card unit", 0x03, 2, false, false, 0},
      {"movement, card off", 0x02, 30, false, false, 0},
      {"movement not asked for", 0x05, 30, false, false, 0},
      {"button", 0x05, 0, true, true, MOUSEIRQ_BUTTON},
      {"button not asked for", 0x03, 0, true, false, 0},
      {"both", 0x0F, 30, true, true, MOUSEIRQ_MOVE | MOUSEIRQ_BUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card->Reset();
    Buttons(false, false);
    // Discards any request left over from the previous case.
    cpu.TakeIrq();
    Send({static_cast<BYTE>(MOUSECMD_SETMODE | c.mode)});
    g_DIMouse.OnRawMouse(c.dx, 0, c.left ? RI_MOUSE_LEFT_BUTTON_DOWN : 0);
    // Every check until the read raises it again.
    for (int i = 0; i < 2; ++i) {
      g_DIMouse.ServeEvent();
      EXPECT_EQ(cpu.TakeIrq(), c.irq);
      EXPECT_EQ(card->GetIrqStatus(), c.causes);
    }
    // The read clears the causes, so the following check raises nothing.
    ReadMouse();
    g_DIMouse.ServeEvent();
    EXPECT_FALSE(cpu.TakeIrq()) << "read: nothing new";
  }
}

TEST_F(MouseCardTest, VerticalBlankInterruptAtEachStart) {
  SetTimingGlobals(FALSE);
  std::vector<BYTE> ram(0x20000);
  CFakeClock clock;
  CScreen screen;
  screen.SetMemory(ram.data());
  screen.SetClock(&clock);
  machine.SetScreen(&screen);
  Send({MOUSECMD_SETMODE | 0x09});

  // Vertical blank is the last g_nVblCycles of each frame. Stepping 4 cycles at a time, the
  // request must appear in the first step at or after its start.
  const int vblankStart = g_nFrameCycles - g_nVblCycles;
  int irqs = 0;
  for (int frame = 0; frame < 3; ++frame) {
    for (int cycle = 0; cycle < g_nFrameCycles; cycle += 4) {
      screen.AdvanceCycles(4);
      // The card looks for the start of blanking in Update, after the screen has already advanced.
      card->Update(4);
      if (cpu.TakeIrq()) {
        ++irqs;
        const int frameCycle = static_cast<int>(screen.GetBeam().GetFrameCycle());
        EXPECT_GE(frameCycle, vblankStart);
        EXPECT_LT(frameCycle, vblankStart + 4);
      }
    }
  }
  EXPECT_EQ(irqs, 3);
  // The cause stays set after the third interrupt, so STATUS answers with the vertical-blank cause
  // alone.
  EXPECT_EQ(Status(), MOUSEIRQ_VBL);

  // Without the vertical-blank bit, or with the card off, blanking raises nothing.
  for (BYTE mode : {0x03, 0x08}) {
    Send({static_cast<BYTE>(MOUSECMD_SETMODE | mode)});
    for (int cycle = 0; cycle < g_nFrameCycles; cycle += 4) {
      screen.AdvanceCycles(4);
      card->Update(4);
    }
    EXPECT_FALSE(cpu.TakeIrq()) << int(mode);
  }
}

TEST_F(MouseCardTest, CardResetKeepsThePiaAndTheMessageBytes) {
  Send({MOUSECMD_SETMODE | 0x0B});
  Send({MOUSECMD_CLAMP | 1, 0x10, 0xFF, 0x00, 0x01});
  // Page 3 is carried in every port B write of the handshake below.
  m_page = 3 << 1;
  // Leaves a READ message in progress, so reset has a nonzero count to clear.
  Send({MOUSECMD_READ});
  const BYTE ddrb = card->GetPia().GetDDRB();
  card->Reset();
  EXPECT_EQ(card->GetMouseMode(), 0);
  EXPECT_EQ(card->GetMsgCount(), 0);
  EXPECT_EQ(g_DIMouse.GetMinY(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxY(), 3069);
  // Reset clears the mode, the count and the Y clamp but keeps the PIA, so the ROM page and port
  // B's directions survive.
  EXPECT_EQ(card->GetStatus() & CMouseCard::STATUS_PAGE, 3 << 1) << "page kept";
  EXPECT_EQ(card->GetPia().GetDDRB(), ddrb);
  EXPECT_EQ(card->ReadRom(ROM), g_mouseRom[3 * 256]);
}

TEST_F(MouseCardTest, SerializeRoundTripMidMessage) {
  Send({MOUSECMD_SETMODE | 0x0B});
  Send({MOUSECMD_CLAMP | 0, 0x10, 0xFF, 0x00, 0x01});
  g_DIMouse.SetPosition(900, 1200);
  Buttons(true, false);
  m_page = 2 << 1;
  Send({MOUSECMD_READ});
  PortADirection(0x00);
  // Two acknowledges move the count to 3: X has been read, and Y low, Y high and the status
  // remain.
  Get();
  Get();
  const std::vector<BYTE> saved = Save(*card);
  ASSERT_EQ(saved.size(), kSectionSize);

  auto fresh = std::make_unique<CMouseCard>();
  fresh->OnInsert();  // as the slots' load does before the card's section: resets the host
  Load(*fresh, saved);
  // Saving the loaded card gives identical bytes, so every saved field was restored.
  EXPECT_EQ(Save(*fresh), saved);
  EXPECT_EQ(fresh->GetMouseMode(), 0x0B);
  EXPECT_EQ(g_DIMouse.GetMinX(), 48);
  EXPECT_EQ(g_DIMouse.GetX(), 900);
  EXPECT_EQ(g_DIMouse.GetY(), 1200);
  EXPECT_EQ(fresh->ReadRom(ROM + 0x40), g_mouseRom[2 * 256 + 0x40]);

  // Both finish the reply alike and take the next command.
  std::vector<BYTE> rest[2];
  for (int i = 0; i < 2; ++i) {
    // The first pass uses the loaded card and the second swaps the original back in; both must
    // give the same three bytes.
    std::swap(card, fresh);
    rest[i] = Receive(3);
    EXPECT_EQ(card->GetMsgCount(), 0) << "the reply ends at the loaded command's length";
    Send({MOUSECMD_SETMODE | 0x01});
    EXPECT_EQ(card->GetMouseMode(), 0x01);
  }
  EXPECT_EQ(rest[0], rest[1]);
  // 1200 / 3 = 400 = 0x0190, followed by the status with button 0 down.
  EXPECT_EQ(rest[0], (std::vector<BYTE>{1200 / 3 & 0xFF, 1200 / 3 >> 8, MOUSEIRQ_BUTTON0}));
}

TEST_F(MouseCardTest, VersionFiveLeavesModeAndHostMouseAtReset) {
  Send({MOUSECMD_SETMODE | 0x0F});
  Send({MOUSECMD_CLAMP | 0, 0x10, 0xFF, 0x00, 0x01});
  g_DIMouse.SetPosition(600, 600);
  Send({0x9C, 0xA1, 0xA2, 0xA3});  // leaves recognisable message bytes
  std::vector<BYTE> saved = Save(*card);
  // Cutting out the 25-byte version-6 block leaves the layout that a version-5 load reads.
  saved.erase(saved.begin() + kVersion6Offset, saved.begin() + kVersion6Offset + kVersion6Size);

  g_nStatusVersion = 5;
  CMouseCard fresh;
  fresh.OnInsert();
  Load(fresh, saved);
  // Without the block, the mode and the host range stay at the values OnInsert set.
  EXPECT_EQ(fresh.GetMouseMode(), 0);
  EXPECT_EQ(g_DIMouse.GetMinX(), 0);
  EXPECT_EQ(g_DIMouse.GetMaxX(), 3069);
  EXPECT_EQ(g_DIMouse.GetX(), 0);
  EXPECT_EQ(g_DIMouse.GetY(), 0);
  // The message bytes came from the right place: a reply presents byte 1 onwards.
  fresh.WriteIo(CRA, 0x00);
  fresh.WriteIo(PA, 0x00);
  fresh.WriteIo(CRA, 0x04);
  fresh.WriteIo(CRB, 0x00);
  fresh.WriteIo(PB, 0x3E);
  fresh.WriteIo(CRB, 0x04);
  // With count 0 and no reply pending, the acknowledge presents message byte 0. Seeing 0x9C shows
  // that the message was read from its place after the removed block.
  fresh.WriteIo(PB, CMouseCard::PORTB_ACK);
  fresh.WriteIo(PB, 0);
  EXPECT_EQ(fresh.ReadIo(PA), 0x9C) << "count 0: byte 0";
}

TEST_F(MouseCardTest, LoadedMessageCountOutsideTheMessageIsZero) {
  // Each value lies outside 0-7, the eight message positions, and the load replaces it with 0.
  // memcpy writes the int in the host's own byte order.
  for (int count : {-1, 8, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    std::vector<BYTE> saved = Save(*card);
    std::memcpy(&saved[kCountOffset], &count, 4);
    CMouseCard fresh;
    Load(fresh, saved);
    EXPECT_EQ(fresh.GetMsgCount(), 0);
  }
  std::vector<BYTE> saved = Save(*card);
  // A section one byte short makes Load throw instead of reading past its end.
  saved.pop_back();
  CMouseCard fresh;
  EXPECT_THROW(Load(fresh, saved), CArchiveException);
}

// Only the card the slots took receives the host mouse. A card that is only made (the
// control panel's pending card) neither takes the mouse nor resets the host's clamp, and
// deleting it leaves the receiver in place.
TEST_F(MouseCardTest, OnlyTheInsertedCardReceivesTheHostMouse) {
  Send({MOUSECMD_SETMODE | 0x03});
  Send({MOUSECMD_CLAMP, 0x10, 0xFF, 0x00, 0x01});  // X: 16 to 511 card units
  g_DIMouse.OnRawMouse(300, 0, 0);
  g_DIMouse.ServeEvent();
  EXPECT_TRUE(cpu.TakeIrq());
  const int x = g_DIMouse.GetX();

  // This card is only constructed, never inserted, so the host keeps its clamp, position and
  // receiver.
  auto pending = std::make_unique<CMouseCard>();
  EXPECT_EQ(g_DIMouse.GetCallbackData(), card.get());
  EXPECT_EQ(g_DIMouse.GetMinX(), 48);
  EXPECT_EQ(g_DIMouse.GetMaxX(), 1533);
  EXPECT_EQ(g_DIMouse.GetX(), x);
  pending.reset();
  g_DIMouse.OnRawMouse(30, 0, 0);
  g_DIMouse.ServeEvent();
  EXPECT_TRUE(cpu.TakeIrq()) << "the installed card still has it";

  // A second card taken into a slot receives it, and the first one's end leaves it there.
  auto second = std::make_unique<CMouseCard>();
  second->OnInsert();
  EXPECT_EQ(g_DIMouse.GetCallbackData(), second.get());
  EXPECT_EQ(g_DIMouse.GetMaxX(), CMouseCard::HOST_MAX);
  // Deleting a card that is no longer the receiver leaves the receiver unchanged.
  card.reset();
  EXPECT_EQ(g_DIMouse.GetCallbackData(), second.get());
  second.reset();
  // Deleting the receiving card leaves no receiver, so the event below reaches no card.
  EXPECT_EQ(g_DIMouse.GetCallbackData(), nullptr);
  g_DIMouse.OnRawMouse(30, 0, 0);
  g_DIMouse.ServeEvent();  // reaches no deleted card
}

// The host mouse's thread checks for interrupts while the emulation thread runs the
// protocol; the shared lock keeps both consistent (run under ThreadSanitizer in CI).
TEST_F(MouseCardTest, MouseThreadAndProtocolShareTheLock) {
  Send({MOUSECMD_SETMODE | 0x03});
  // 3000 one-unit host moves at three host units per card unit add up to 1000 card units of X.
  std::thread mouseThread([] {
    for (int i = 0; i < 3000; ++i) {
      g_DIMouse.OnRawMouse(1, 0, 0);
      g_DIMouse.ServeEvent();
    }
  });
  for (int i = 0; i < 300; ++i) {
    const std::vector<BYTE> reply = ReadMouse();
    // Y never moves, so the Y bytes must read 0 whatever the interleaving with the mouse thread.
    EXPECT_EQ(reply[2] | reply[3] << 8, 0);
    Status();
  }
  mouseThread.join();
  const std::vector<BYTE> reply = ReadMouse();
  EXPECT_EQ(reply[0] | reply[1] << 8, 1000);
  // Mode 0x03 asks for movement interrupts, so the moves leave a request pending.
  EXPECT_TRUE(cpu.TakeIrq());
}

}  // namespace
