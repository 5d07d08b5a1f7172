// The first run as the README tells it: the default machine powered on with Ctrl+F11 shows
// the test ROM's banner and its note about the empty drive in slot 6, typed keys are
// echoed, and the demo disk inserted through the disk dialog boots with Esc, as the screen
// says. BRIMWICK_RIG_README_SHOT=file keeps the window with the demo running as PNG (the
// README's picture: `BRIMWICK_RIG_README_SHOT=$PWD/docs/screenshot.png
// build/brimwick_rig_tests --gtest_filter='*FirstRun*'`).
#include <cstdlib>

#include "rig/Rig.h"

using namespace std::chrono_literals;

TEST_F(RigTest, FirstRunPowerOnTypeAndBootTheDemoAsTheScreenSays) {
  Start();
  Focus();
  Key("ctrl+F11");
  ASSERT_TRUE(WaitFor([&] { return TextRow(2).rfind("PRESS ESC TO BOOT IT.", 0) == 0; }, 20s))
      << "rows: \"" << TextRow(0) << "\" \"" << TextRow(1) << "\" \"" << TextRow(2) << "\"";
  EXPECT_EQ(TextRow(0).substr(0, 17), "BRIMWICK TEST ROM");
  EXPECT_EQ(TextRow(1).substr(0, 33), "NO DISK IN SLOT 6. INSERT ONE AND");
  Type("hello", 30, 30);
  EXPECT_TRUE(WaitFor([&] { return StartsWithTyped(TextRow(3), "HELLO "); }, 10s)) << TextRow(3);

  // Diskette (F9): the demo disk in "Disk 1", OK.
  InsertDemoDisk();

  // The keyboard is the //e's again, as before the dialog (no click needed); Esc boots
  // slot 6.
  ASSERT_NO_FATAL_FAILURE(EscBootsTheDemo());
  if (const char* pszShot = std::getenv("BRIMWICK_RIG_README_SHOT")) {
    ASSERT_TRUE(WaitFor([&] { return Status().panes.size() == 4 && Status().MHz() > 0.9; }, 10s));
    EXPECT_TRUE(Screenshot().WritePng(pszShot));
  }
}
