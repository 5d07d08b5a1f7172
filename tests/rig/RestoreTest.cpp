// A running machine stored at the quit comes back at the next start as the user left it:
// the text typed is on the screen (the test ROM's echo, row 3, caps lock down) and the
// machine goes on where it was, still echoing what is typed.
#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

constexpr unsigned ID_APP_EXIT = 57665;

}  // namespace

class RigRestoreTest : public RigTest {
 protected:
  bool WaitForEcho(const std::string& text) {
    std::string row;
    const bool bOk = WaitFor(
        [&] {
          row = TextRow(3);
          return StartsWithTyped(row, text + " ");
        },
        10s);
    EXPECT_TRUE(bOk) << "expected \"" << text << "\" on row 3, the screen shows \"" << row << "\"";
    return bOk;
  }
};

TEST_F(RigRestoreTest, TypedTextIsBackOnTheScreenAfterAQuitAndTheMachineStillEchoes) {
  Start();
  PowerOnToBanner();
  Focus();
  Type("hello", 30, 30);
  ASSERT_TRUE(WaitForEcho("HELLO"));
  Command(ID_APP_EXIT);
  ASSERT_EQ(WaitForExit(30s), 0) << ProgramErrors();

  Start();
  EXPECT_TRUE(WaitFor([&] { return Query("state") == "4"; }, 10s)) << "not running after the start";
  EXPECT_TRUE(WaitForEcho("HELLO"));
  EXPECT_TRUE(PictureMatches(10s));
  // The user clicks into the picture and types on.
  Focus();
  const RigWindow w = Window();
  ClickHeld(w.picX + w.picCx / 2, w.picY + w.picCy / 2);
  ASSERT_TRUE(WaitFor([&] { return Query("capture").rfind('1', 0) == 0; }, 10s)) << "no keyboard capture";
  Type("x", 30, 30);
  EXPECT_TRUE(WaitForEcho("HELLOX"));
}
