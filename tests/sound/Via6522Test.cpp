#include <gtest/gtest.h>

#include "platform/Archive.h"
#include "sound/Via6522.h"
#include "support/ArchiveBytes.h"

namespace {

class Via6522Test : public ::testing::Test {
 protected:
  // Starts timer 1 with a latch value and the given ACR and IER.
  void StartTimer(WORD latch, BYTE acr, BYTE ier) {
    via.Write(C6522::ACR, acr);
    via.Write(C6522::IER, ier);
    via.Write(C6522::T1C_L, LOBYTE(latch));
    via.Write(C6522::T1C_H, HIBYTE(latch));
  }
  WORD Counter() const { return static_cast<WORD>(via.PeekRegister(4) | via.PeekRegister(5) << 8); }
  // Runs nCycles in instructions of 4 cycles and counts the interrupts taken.
  int RunAndCountIrqs(int nCycles) {
    int n = 0;
    for (int c = 0; c < nCycles; c += 4) {
      via.Update(4);
      n += via.PollIrq();
    }
    return n;
  }

  C6522 via;
};

TEST_F(Via6522Test, PortPinsFollowOutputsAndKeepInputs) {
  via.Write(C6522::DDRB, 0xFF);
  via.Write(C6522::ORB, 0x07);
  EXPECT_EQ(via.GetPortB(), 0x07);

  C6522 in;  // all inputs: the write leaves the pins, a later DDRB write drives them
  in.m_byPinsB = 0xA0;
  in.Write(C6522::ORB, 0x07);
  EXPECT_EQ(in.GetPortB(), 0xA0);
  in.Write(C6522::DDRB, 0x0F);
  EXPECT_EQ(in.GetPortB(), 0xA7);
  in.Write(C6522::DDRB, 0xFF);
  EXPECT_EQ(in.GetPortB(), 0x07);

  // Port A: mixed directions; the read merges outputs with pins, or with the input latch
  // while ACR bit 0 is set.
  via.m_byPinsA = 0xF0;
  via.m_byLatchA = 0x30;
  via.Write(C6522::DDRA, 0x0F);
  via.Write(C6522::ORA, 0x5A);
  EXPECT_EQ(via.GetPortA(), 0xFA);
  EXPECT_EQ(via.Read(C6522::ORA), 0xFA);
  via.Write(C6522::ACR, C6522::ACR_LATCH_A);
  EXPECT_EQ(via.Read(C6522::ORA), 0x3A);
  EXPECT_EQ(via.Read(C6522::ORA_NH), 0x3A);
}

TEST_F(Via6522Test, Register15WritesPortAWithoutTouchingFlags) {
  via.Write(C6522::DDRA, 0xFF);
  via.m_abyReg[C6522::IFR] = 0x83;  // CA1 and CA2
  via.Write(C6522::ORA_NH, 0x42);
  EXPECT_EQ(via.GetPortA(), 0x42);
  EXPECT_EQ(via.PeekRegister(C6522::ORA), 0x42);
  EXPECT_EQ(via.PeekRegister(C6522::ORA_NH), 0x42);
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0x83);
  via.Write(C6522::ORA, 0x43);  // register 1 clears them
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0x00);
  EXPECT_EQ(via.PeekRegister(C6522::ORA_NH), 0x42);
}

TEST_F(Via6522Test, AccessesClearTheirFlags) {
  struct Case {
    const char* name;
    bool write;
    BYTE reg;
    BYTE cleared;
  };
  const Case cases[] = {
      {"read ORB", false, 0, 0x18},   {"write ORB", true, 0, 0x18},   {"read ORA", false, 1, 0x03},
      {"write ORA", true, 1, 0x03},   {"read T1C-L", false, 4, 0x40}, {"write T1C-H", true, 5, 0x40},
      {"write T1L-H", true, 7, 0x40}, {"read T2C-L", false, 8, 0x20}, {"write T2C-H", true, 9, 0x20},
      {"read SR", false, 10, 0x04},   {"write SR", true, 10, 0x04},   {"read ORA'", false, 15, 0x00},
      {"write ORA'", true, 15, 0x00}, {"read T1L-H", false, 7, 0x00}, {"write T1C-L", true, 4, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C6522 v;
    v.m_abyReg[C6522::IFR] = 0xFF;
    if (c.write)
      v.Write(c.reg, 0x00);
    else
      v.Read(c.reg);
    EXPECT_EQ(v.PeekRegister(C6522::IFR), static_cast<BYTE>(0xFF & ~c.cleared));
  }
}

TEST_F(Via6522Test, IfrWriteClearsBitsAndBit7FollowsTheRest) {
  via.m_abyReg[C6522::IFR] = 0xC0;
  via.Write(C6522::IFR, 0x40);
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0x00);
  via.m_abyReg[C6522::IFR] = 0xE0;
  via.Write(C6522::IFR, 0x40);
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0xA0);
}

TEST_F(Via6522Test, TimerStartLoadsLatchAndCounter) {
  via.m_abyReg[C6522::IFR] = 0xC0;
  via.Write(C6522::T1C_L, 0x34);
  EXPECT_EQ(via.PeekRegister(C6522::T1C_L), 0x00);  // a low write goes to the latch only
  via.Write(C6522::T1C_H, 0x12);
  EXPECT_EQ(Counter(), 0x1234);
  EXPECT_EQ(via.PeekRegister(C6522::T1L_L), 0x34);
  EXPECT_EQ(via.PeekRegister(C6522::T1L_H), 0x12);
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0x00);
  via.Update(0x100);
  EXPECT_EQ(Counter(), 0x1134);
  EXPECT_EQ(via.Read(C6522::T1L_H), 0x12);  // register 7 is the latch, not the counter
  EXPECT_EQ(via.Read(C6522::T1C_H), 0x11);
}

TEST_F(Via6522Test, FreeRunningTimerInterruptsEveryLatchCycles) {
  StartTimer(1000, C6522::ACR_T1_FREE_RUN, 0xC0);
  // The first underflow is in the instruction that takes the counter below 0 (cycle 1004),
  // then one every 1000 cycles.
  EXPECT_EQ(RunAndCountIrqs(1000), 0);
  EXPECT_EQ(RunAndCountIrqs(4), 1);
  EXPECT_EQ(RunAndCountIrqs(9000), 9);
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0xC0);

  C6522 quiet;  // IER without bit 7: the flag rises, no interrupt is requested
  quiet.Write(C6522::ACR, C6522::ACR_T1_FREE_RUN);
  quiet.Write(C6522::IER, 0x40);
  quiet.Write(C6522::T1C_H, 0x01);
  for (int i = 0; i < 100; ++i) quiet.Update(4);
  EXPECT_EQ(quiet.PeekRegister(C6522::IFR), 0xC0);
  EXPECT_FALSE(quiet.PollIrq());
}

TEST_F(Via6522Test, OneShotTimerFlagsAtEachWrapAndDrivesPb7) {
  StartTimer(100, C6522::ACR_T1_PB7, 0xC0);
  via.Update(98);
  EXPECT_FALSE(via.PollIrq());
  via.Update(4);  // passes zero: no reload, counts on from $FFFE
  EXPECT_TRUE(via.PollIrq());
  EXPECT_EQ(Counter(), 0xFFFE);
  EXPECT_EQ(via.GetPortB() & C6522::PB7, C6522::PB7);
  via.Read(C6522::T1C_L);  // clears the flag
  EXPECT_EQ(via.PeekRegister(C6522::IFR), 0x00);
  EXPECT_EQ(RunAndCountIrqs(65536), 1);  // once more at the next wrap
  EXPECT_EQ(via.GetPortB() & C6522::PB7, 0);
}

TEST_F(Via6522Test, EnabledFlagRequestsAgainOnEveryIfrUpdate) {
  StartTimer(10, C6522::ACR_T1_FREE_RUN, 0xC0);
  via.Update(12);
  EXPECT_TRUE(via.PollIrq());
  EXPECT_FALSE(via.PollIrq());  // taken once
  via.Read(C6522::ORB);         // UpdateIfr with the timer flag still set
  EXPECT_TRUE(via.PollIrq());
  via.Write(C6522::IER, 0xC0);  // an IER write with an enabled flag set
  EXPECT_TRUE(via.PollIrq());
  via.Write(C6522::IER, 0x40);  // bit 7 clear: everything disabled
  via.Read(C6522::ORB);
  EXPECT_FALSE(via.PollIrq());
}

TEST_F(Via6522Test, IerReadsAlways80AndKeepsTheByteWritten) {
  for (BYTE v : {0x00, 0x7F, 0xC0, 0xFF}) {
    via.Write(C6522::IER, v);
    EXPECT_EQ(via.Read(C6522::IER), 0x80);
    EXPECT_EQ(via.PeekRegister(C6522::IER), v);
  }
}

TEST_F(Via6522Test, ResetClearsEverything) {
  StartTimer(10, 0xC3, 0xFF);
  via.Write(C6522::DDRA, 0xFF);
  via.Write(C6522::ORA, 0x55);
  via.Update(20);
  via.Reset();
  for (int r = 0; r < 16; ++r) EXPECT_EQ(via.PeekRegister(static_cast<BYTE>(r)), 0) << r;
  EXPECT_EQ(via.GetPortA(), 0);
  EXPECT_EQ(via.GetPortB(), 0);
  EXPECT_FALSE(via.PollIrq());
}

TEST_F(Via6522Test, SerializeRoundTrip) {
  StartTimer(300, C6522::ACR_T1_FREE_RUN | C6522::ACR_T1_PB7, 0xC0);
  via.Write(C6522::DDRB, 0x1F);
  via.Write(C6522::ORB, 0x17);
  via.m_byLatchA = 0x12;
  via.m_byLatchB = 0x34;
  via.m_anReserved[2] = 7;
  via.Update(310);
  const std::vector<BYTE> bytes = Save(via);
  ASSERT_EQ(bytes.size(), 1u + 1 + 4 + 1 + 1 + 16 + 16);
  EXPECT_EQ(bytes[0], 0x12);  // latch A first
  EXPECT_EQ(bytes[1], 0x34);

  C6522 copy;
  CMemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  copy.Serialize(ar);
  EXPECT_EQ(Save(copy), bytes);
  for (int i = 0; i < 1000; ++i) {
    via.Update(3);
    copy.Update(3);
    ASSERT_EQ(via.PollIrq(), copy.PollIrq());
  }
  EXPECT_EQ(Save(copy), Save(via));
}

}  // namespace
