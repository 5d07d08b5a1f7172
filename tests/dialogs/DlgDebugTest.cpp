/*
 * Tests the debugger dialog over a CFlatBus and a 65C02 core that the fixture owns: memory is
 * filled with Poke, the PC is set, and a script runs inside the dialog's modal loop. The dialog
 * lists ten lines from the PC, with address and bytes in column 0 and disassembly in column 1,
 * plus a register list of PC, A, X, Y, S and P. Trace steps one instruction and moves the
 * selection to the new PC while that PC is among the listed lines. When it is not, Trace rebuilds
 * the list from the PC.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/FlatBus.h"
#include "dialogs/DlgDebug.h"
#include "platform/Button.h"
#include "platform/DialogHost.h"

namespace {

// Clears the dialog queue before and after each test.
class DlgDebugTest : public ::testing::Test {
 protected:
  DlgDebugTest() { HeadlessDialogs().Clear(); }
  ~DlgDebugTest() override { HeadlessDialogs().Clear(); }

  // Runs the dialog at PC with the script inside its modal loop.
  void Run(WORD pc, const std::function<void(CDlgDebug&)>& script) {
    // Set before the dialog is built, so the listing DoModal opens with starts here.
    cpu.m_wPC = pc;
    CDlgDebug dlg(&cpu, &bus);
    HeadlessDialogs().Push([&](CDialog& d) { script(static_cast<CDlgDebug&>(d)); });
    dlg.DoModal();
  }
  // Column 0 holds "$address: bytes" and column 1 holds the mnemonic with its operand.
  static std::string Code(CDlgDebug& d, int row) { return std::string(d.m_listProcess.GetItemText(row, 0)); }
  static std::string Op(CDlgDebug& d, int row) { return std::string(d.m_listProcess.GetItemText(row, 1)); }
  static void Trace(CDlgDebug& d) { d.GetItem<CButton>(CDlgDebug::IDC_TRACE)->Click(); }

  CFlatBus bus;
  C65c02T<CFlatBus> cpu{&bus};
};

TEST_F(DlgDebugTest, ListsTenLinesFromThePcAndTheRegisters) {
  bus.Poke(0x0300, {0xA9, 0x01, 0x03, 0xAD, 0x03, 0x0F});  // LDA #$01; ???; LDA $0F03
  cpu.m_byA = 0x12;
  cpu.m_byX = 0x34;
  cpu.m_byY = 0x56;
  cpu.m_byS = 0xF0;
  cpu.m_byP = 0xA5;
  Run(0x0300, [](CDlgDebug& d) {
    ASSERT_EQ(d.m_listProcess.GetItemCount(), 10);
    EXPECT_EQ(d.m_listProcess.GetSelectedItem(), 0);
    EXPECT_EQ(Code(d, 0), "$0300: A9 01");
    EXPECT_EQ(Op(d, 0), "LDA #$01");
    // $03 is undefined and lists as one byte, so the next line starts at $0303.
    EXPECT_EQ(Code(d, 1), "$0302: 03");
    EXPECT_EQ(Op(d, 1), "???");
    EXPECT_EQ(Code(d, 2), "$0303: AD 03 0F");
    EXPECT_EQ(Code(d, 3), "$0306: 00");
    EXPECT_EQ(d.m_nLineAddress[9], 0x030C);
    // P $A5 shows as $B5 because B and bit 5 read as set.
    const char* values[6] = {"$0300", "$12", "$34", "$56", "$F0", "$B5"};
    const char* names[6] = {"PC", "A", "X", "Y", "S", "P"};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(std::string(d.m_listRegisters.GetItemText(i, 0)), names[i]);
      EXPECT_EQ(std::string(d.m_listRegisters.GetItemText(i, 1)), values[i]);
    }
  });
}

// B and bit 5 are not held in P: the row and the value show them as PHP pushes them.
TEST_F(DlgDebugTest, FlagsAreRedForTheSetBitsAndAsPhpPushesBAndBit5) {
  const struct {
    BYTE p;
    bool red[8];  // N V X B D I Z C
    const char* value;
  } cases[] = {
      {0xA5, {true, false, true, true, false, true, false, true}, "$B5"},
      {0x4A, {false, true, true, true, true, false, true, false}, "$7A"},
  };
  for (const auto& c : cases) {
    cpu.m_byP = c.p;
    Run(0x0300, [&](CDlgDebug& d) {
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.m_flags[i].GetTextColor(), c.red[i] ? RGB(255, 0, 0) : RGB(0, 0, 0)) << i;
      EXPECT_EQ(std::string(d.m_listRegisters.GetItemText(5, 1)), c.value);
    });
  }
  // What the row shows is what a program reads back: PHP; PLA with P = $A5.
  bus.Poke(0x0300, {0x08, 0x68});
  cpu.m_byP = 0xA5;
  cpu.m_wPC = 0x0300;
  cpu.Step();
  cpu.Step();
  // PLA returns $B5, the same value the register row shows.
  EXPECT_EQ(cpu.m_byA, 0xB5);
}

// An undefined opcode lists with the processor's length, so Trace lands on the next line.
TEST_F(DlgDebugTest, UndefinedOpcodesListAndTraceAlike) {
  // $02 lists as two bytes, $5C as three and $03 as one, giving lines at $0300, $0302, $0305 and
  // $0306.
  bus.Poke(0x0300, {0x02, 0x11, 0x5C, 0x34, 0x12, 0x03, 0xEA});
  Run(0x0300, [](CDlgDebug& d) {
    EXPECT_EQ(Code(d, 1), "$0302: 5C 34 12");
    EXPECT_EQ(Code(d, 2), "$0305: 03");
    for (int i = 1; i <= 3; ++i) {
      Trace(d);
      EXPECT_EQ(d.m_listProcess.GetSelectedItem(), i);
    }
    EXPECT_EQ(Code(d, 3), "$0306: EA");
  });
}

TEST_F(DlgDebugTest, TraceMovesTheSelectionThenRebuildsAfterTheTenthLine) {
  // Thirty-two INX bytes, enough for more than the ten one-byte lines that are listed.
  for (WORD a = 0x0300; a < 0x0320; ++a) bus.Poke(a, {0xE8});  // INX ...
  Run(0x0300, [&](CDlgDebug& d) {
    for (int i = 1; i < 10; ++i) {
      Trace(d);
      EXPECT_EQ(d.m_listProcess.GetSelectedItem(), i);
      EXPECT_EQ(Code(d, 0), "$0300: E8");
    }
    // The tenth trace leaves $0300-$0309, so the list is rebuilt from $030A with row 0 selected; X
    // reads $0A, and flag 6 (Z) is black because X is nonzero.
    Trace(d);
    EXPECT_EQ(d.m_listProcess.GetSelectedItem(), 0);
    EXPECT_EQ(Code(d, 0), "$030A: E8");
    EXPECT_EQ(std::string(d.m_listRegisters.GetItemText(2, 1)), "$0A");
    EXPECT_EQ(d.m_flags[6].GetTextColor(), RGB(0, 0, 0));
  });
}

TEST_F(DlgDebugTest, BranchBackIntoTheListOnlyMovesTheSelection) {
  // BRA $FC at $0302 lands at $0304 - 4 = $0300, row 0 of the list, so the list is kept and only
  // the selection moves.
  bus.Poke(0x0300, {0xE8, 0xE8, 0x80, 0xFC});  // INX; INX; BRA $0300
  Run(0x0300, [](CDlgDebug& d) {
    Trace(d);
    Trace(d);
    Trace(d);  // the branch
    EXPECT_EQ(d.m_listProcess.GetSelectedItem(), 0);
    EXPECT_EQ(Code(d, 2), "$0302: 80 FC");
    EXPECT_EQ(Op(d, 2), "BRA $0300");
  });
}

TEST_F(DlgDebugTest, ListingWrapsAtTheTopOfMemory) {
  // The LDA at $FFFF takes its operand from $0000 and $0001, so the next line starts at $0002.
  bus.Poke(0xFFFF, {0xAD});
  bus.Poke(0x0000, {0x34, 0x12, 0xEA});
  Run(0xFFFF, [](CDlgDebug& d) {
    EXPECT_EQ(Code(d, 0), "$FFFF: AD 34 12");
    EXPECT_EQ(Code(d, 1), "$0002: EA");
  });
}

TEST_F(DlgDebugTest, WaitLeavesThePcAfterItAndLaterTracesChangeNothing) {
  // WAI advances the PC to $0301 once; further traces leave both the PC and the selection where
  // they are.
  bus.Poke(0x0300, {0xCB, 0xEA});  // WAI; NOP
  Run(0x0300, [&](CDlgDebug& d) {
    Trace(d);
    EXPECT_EQ(cpu.GetPC(), 0x0301);
    EXPECT_EQ(d.m_listProcess.GetSelectedItem(), 1);
    Trace(d);
    EXPECT_EQ(cpu.GetPC(), 0x0301);
    EXPECT_EQ(d.m_listProcess.GetSelectedItem(), 1);
    EXPECT_EQ(Code(d, 0), "$0300: CB");
  });
}

TEST_F(DlgDebugTest, OkEndsTheDialog) {
  cpu.m_wPC = 0x0300;
  CDlgDebug dlg(&cpu, &bus);
  // DoModal returns IDOK, and the list control's window is gone once the dialog has closed.
  HeadlessDialogs().Push([](CDialog& d) { d.GetItem<CButton>(IDOK)->Click(); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dlg.m_listProcess.IsWindow());
}

}  // namespace
