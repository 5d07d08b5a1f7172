#include <gtest/gtest.h>

#include <vector>

#include "cards/Pia6821.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/ArchiveBytes.h"

namespace {

// A PIA with both port callbacks recording (port, value).
class Pia6821Test : public ::testing::Test {
 protected:
  struct Output {
    char port;
    int value;
    bool operator==(const Output&) const = default;
  };

  Pia6821Test() {
    pia.SetPortACallback(this, &RecordA);
    pia.SetPortBCallback(this, &RecordB);
  }
  static void RecordA(C6821*, void* p, int, int v) { static_cast<Pia6821Test*>(p)->log.push_back({'A', v}); }
  static void RecordB(C6821*, void* p, int, int v) { static_cast<Pia6821Test*>(p)->log.push_back({'B', v}); }

  // The direction register, then the data register selected.
  void SetDirection(int port, BYTE ddr) {
    const int ctrl = port + 1;
    pia.Write(ctrl, 0x00);
    pia.Write(port, ddr);
    pia.Write(ctrl, C6821::CR_DATA_SELECT);
  }

  C6821 pia;
  std::vector<Output> log;
};

TEST_F(Pia6821Test, PowerUpStateIsAllZero) {
  for (int reg = 0; reg < 4; ++reg) EXPECT_EQ(pia.Read(reg), 0) << reg;
  EXPECT_EQ(Save(pia), std::vector<BYTE>(16, 0));
  EXPECT_TRUE(log.empty());
}

TEST_F(Pia6821Test, OutputRegisterWriteNotifiesTheOutputPins) {
  pia.Write(C6821::CTRLA, 0x04);
  pia.Write(C6821::PORTA, 0xFF);  // ORA, while every pin is an input
  EXPECT_EQ(pia.GetORA(), 0xFF);
  EXPECT_TRUE(log.empty()) << "no outputs yet";

  SetDirection(C6821::PORTA, 0xFF);
  log.clear();
  pia.Write(C6821::PORTA, 0x5A);
  EXPECT_EQ(log, (std::vector<Output>{{'A', 0x5A}}));
  EXPECT_EQ(pia.Read(C6821::PORTA), 0x5A);

  // Port B: only the output pins reach the callback.
  SetDirection(C6821::PORTB, 0x3E);
  log.clear();
  pia.Write(C6821::PORTB, 0xFF);
  EXPECT_EQ(log, (std::vector<Output>{{'B', 0x3E}}));
}

TEST_F(Pia6821Test, PinsMixInputsAndOutputsByDirection) {
  pia.Write(C6821::CTRLB, 0x04);
  pia.Write(C6821::PORTB, 0xFF);
  SetDirection(C6821::PORTB, 0x3E);
  pia.SetPortBInput(0xC0);
  EXPECT_EQ(pia.Read(C6821::PORTB), 0xFE);
  pia.SetPortBInput(0x01);
  EXPECT_EQ(pia.Read(C6821::PORTB), 0x3F);
  // With the direction register selected the port address reads it.
  pia.Write(C6821::CTRLB, 0x00);
  EXPECT_EQ(pia.Read(C6821::PORTB), 0x3E);
}

TEST_F(Pia6821Test, DirectionWritesNotifyOnlyRealChangesToOutputs) {
  pia.Write(C6821::CTRLA, 0x04);
  pia.Write(C6821::PORTA, 0x96);  // stored, no outputs: nothing
  EXPECT_TRUE(log.empty());
  pia.Write(C6821::CTRLA, 0x00);

  struct Case {
    BYTE ddr;
    std::vector<Output> expect;
  };
  const Case cases[] = {
      {0x0F, {{'A', 0x06}}},  // new outputs: output register AND direction
      {0x0F, {}},             // same value: nothing
      {0xF0, {{'A', 0x90}}},
      {0x00, {}},  // no outputs left: stored, nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ddr);
    log.clear();
    pia.Write(C6821::PORTA, c.ddr);
    EXPECT_EQ(pia.GetDDRA(), c.ddr);
    EXPECT_EQ(log, c.expect);
  }
}

TEST_F(Pia6821Test, ControlWriteKeepsTheFlagBitsAndDrivesC2) {
  struct Case {
    int reg;
    BYTE value;
    BYTE stored;
    BYTE c2;
  };
  const Case cases[] = {
      {C6821::CTRLA, 0xFF, 0x3F, 1},                                 // output, manual, high
      {C6821::CTRLA, 0x30, 0x30, 0},                                 // output, manual, low
      {C6821::CTRLA, 0x08, 0x08, 0},                                 // C2 an input: its level stays
      {C6821::CTRLB, 0x3C, 0x3C, 1}, {C6821::CTRLB, 0x24, 0x24, 0},  // write strobe set up: level 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.reg << " " << int(c.value));
    pia.Write(c.reg, c.value);
    EXPECT_EQ(pia.Read(c.reg), c.stored);
    EXPECT_EQ(c.reg == C6821::CTRLA ? pia.GetCA2() : pia.GetCB2(), c.c2);
  }
}

TEST_F(Pia6821Test, StrobesPulseC2AndRestoreByBit3) {
  struct Case {
    BYTE ctrl;
    BYTE c2After;
  };
  const Case cases[] = {
      {0x2C, 1},  // strobe with restore: back high at once
      {0x24, 0},  // strobe without restore: stays low
      {0x3C, 1},  // manual output: no pulse, level from bit 3
      {0x34, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ctrl));
    // CA2: a read of the port A pins.
    pia.Write(C6821::CTRLA, 0x38);  // CA2 high first
    pia.Write(C6821::CTRLA, c.ctrl);
    pia.Read(C6821::PORTA);
    EXPECT_EQ(pia.GetCA2(), c.c2After);
    // CB2: a write of the port B output register.
    pia.Write(C6821::CTRLB, 0x38);
    pia.Write(C6821::CTRLB, c.ctrl);
    pia.Write(C6821::PORTB, 0x00);
    EXPECT_EQ(pia.GetCB2(), c.c2After);
  }
  // Port B reads and port A writes strobe nothing.
  pia.Write(C6821::CTRLA, 0x2C);  // strobe mode with level bit 3: CA2 = 1
  pia.Write(C6821::PORTA, 0x00);
  EXPECT_EQ(pia.GetCA2(), 1);
  pia.Write(C6821::CTRLB, 0x2C);
  pia.Read(C6821::PORTB);
  EXPECT_EQ(pia.GetCB2(), 1);
}

// Nothing in the chip sets the interrupt flags; a loaded state can, and shows how they
// are read, cleared and turned into the interrupt lines.
TEST_F(Pia6821Test, InterruptFlagsFromALoadedState) {
  std::vector<BYTE> state(16, 0);
  state[6] = 0xC5;   // CRA: both flags, flag-7 enable, data selected
  state[14] = 0x6C;  // CRB: flag 6, C2 output (strobe, restore), data selected
  Load(pia, state);
  EXPECT_EQ(pia.GetIRQA(), 0) << "loading recomputes nothing";
  EXPECT_EQ(pia.Read(C6821::CTRLA), 0xC5);
  EXPECT_EQ(pia.Read(C6821::CTRLB), 0x2C) << "bit 6 reads 0 while C2 is an output";

  // The next control write recomputes the lines.
  pia.Write(C6821::CTRLA, 0x05);
  EXPECT_EQ(pia.GetIRQA(), 1);  // flag 7 with enable
  pia.Write(C6821::CTRLA, 0x04);
  EXPECT_EQ(pia.GetIRQA(), 0) << "enable cleared";
  EXPECT_EQ(pia.GetCRA() & 0xC0, 0xC0) << "flags keep through control writes";
  pia.Write(C6821::CTRLA, 0x0C);
  EXPECT_EQ(pia.GetIRQA(), 1) << "flag 6 with bit 3";

  // A read of the pins clears the port's own flags and drops its line.
  pia.Read(C6821::PORTA);
  EXPECT_EQ(pia.GetCRA() & 0xC0, 0);
  EXPECT_EQ(pia.GetIRQA(), 0);
  EXPECT_EQ(pia.GetCRB() & 0x40, 0x40) << "port B untouched";
}

TEST_F(Pia6821Test, SerializeRoundTripAndLayout) {
  pia.SetPortAInput(0x11);
  pia.SetPortBInput(0x22);
  SetDirection(C6821::PORTA, 0xF0);
  SetDirection(C6821::PORTB, 0x3E);
  pia.Write(C6821::PORTA, 0x33);
  pia.Write(C6821::PORTB, 0x44);
  pia.Write(C6821::CTRLA, 0x3C);
  pia.Write(C6821::CTRLB, 0x2D);

  const std::vector<BYTE> saved = Save(pia);
  const std::vector<BYTE> expect = {0x11, 0, 0, 0x33, 1, 0xF0, 0x3C, 0,  //
                                    0x22, 0, 0, 0x44, 1, 0x3E, 0x2D, 0};
  EXPECT_EQ(saved, expect);

  C6821 fresh;
  log.clear();
  fresh.SetPortACallback(this, &RecordA);
  fresh.SetPortBCallback(this, &RecordB);
  Load(fresh, saved);
  EXPECT_TRUE(log.empty()) << "loading notifies nothing";
  EXPECT_EQ(Save(fresh), saved);

  // Both behave alike afterwards.
  for (C6821* p : {&pia, &fresh}) {
    p->SetPortBInput(0xC1);
    EXPECT_EQ(p->Read(C6821::PORTB), (0xC1 & ~0x3E) | (0x44 & 0x3E));
    EXPECT_EQ(p->Read(C6821::PORTA), (0x11 & 0x0F) | (0x33 & 0xF0));
  }
}

TEST_F(Pia6821Test, ShortStateIsAnArchiveError) {
  CMemFile file(std::vector<BYTE>(15, 0));
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(pia.Serialize(ar), CArchiveException);
}

}  // namespace
