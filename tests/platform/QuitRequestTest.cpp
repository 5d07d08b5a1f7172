// The quit's grace: one deadline for every box the close raises, counted from the first
// request; later requests neither restart nor extend it.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/QuitRequest.h"

class QuitRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQuitRequest();
    SetQuitRequestClock(&m_clock);
  }
  void TearDown() override {
    SetQuitRequestClock(nullptr);
    ResetQuitRequest();
  }
  // Near the tick count's wrap: the grace is counted by difference.
  CFakeClock m_clock{0xFFFFF000u};
};

TEST_F(QuitRequestTest, TheGraceIsWholeUntilTheFirstRequest) {
  m_clock.Advance(60000);
  EXPECT_EQ(QuitGraceLeft(), QUIT_GRACE_MS);
}

TEST_F(QuitRequestTest, TheGraceRunsFromTheFirstRequestWhateverComesAfter) {
  RequestQuit();
  EXPECT_EQ(QuitGraceLeft(), QUIT_GRACE_MS);
  m_clock.Advance(4000);
  EXPECT_EQ(QuitGraceLeft(), QUIT_GRACE_MS - 4000);
  RequestQuit();  // a second request does not start a new grace
  EXPECT_EQ(QuitRequestCount(), 2u);
  EXPECT_EQ(QuitGraceLeft(), QUIT_GRACE_MS - 4000);
  m_clock.Advance(QUIT_GRACE_MS - 4000 - 1);
  EXPECT_EQ(QuitGraceLeft(), 1u);
  m_clock.Advance(1);
  EXPECT_EQ(QuitGraceLeft(), 0u);
  m_clock.Advance(QUIT_GRACE_MS);
  EXPECT_EQ(QuitGraceLeft(), 0u) << "the grace is over for good";
}

TEST_F(QuitRequestTest, AResetForgetsTheGrace) {
  RequestQuit();
  m_clock.Advance(QUIT_GRACE_MS);
  ResetQuitRequest();
  EXPECT_EQ(QuitGraceLeft(), QUIT_GRACE_MS);
  RequestQuit();
  EXPECT_EQ(QuitGraceLeft(), QUIT_GRACE_MS);
}
