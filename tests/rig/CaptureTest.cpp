// Keyboard capture as the user meets it: power-on takes the keyboard for the //e, left Ctrl
// with left Alt gives it back, a click in the picture takes it again; another window taking
// the focus releases it and the main window's return resumes it (only when it was on at the
// loss). While it is released, keys typed do not reach the //e (the test ROM echoes keys on
// row 3, caps lock down).
#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

class RigCaptureTest : public RigTest {
 protected:
  // "<keyboard> <mouse>": 1 while that capture is on.
  bool WaitForCapture(const std::string& state) {
    std::string now;
    const bool bOk = WaitFor(
        [&] {
          now = Query("capture");
          return now == state;
        },
        10s);
    EXPECT_TRUE(bOk) << "capture \"" << now << "\", expected \"" << state << "\"";
    return bOk;
  }
  // Row 3 starts with text, a letter repeated counting once (a slowed program may see a
  // key held past the repeat delay; the texts here hold no doubled letter).
  bool WaitForEcho(const std::string& text) {
    std::string row;
    const bool bOk = WaitFor(
        [&] {
          row = TextRow(3);
          std::string once;
          for (char c : row)
            if (once.empty() || once.back() != c) once += c;
          return once.rfind(text + " ", 0) == 0;
        },
        10s);
    EXPECT_TRUE(bOk) << "expected \"" << text << "\" echoed, row 3 shows \"" << row << "\"";
    return bOk;
  }
  void ClickInPicture() {
    const RigWindow w = Window();
    ClickHeld(w.picX + w.picCx / 2, w.picY + w.picCy / 2);
  }
  void LeftCtrlLeftAlt() {
    Xdotool({"keydown", "Control_L", "keydown", "Alt_L", "sleep", "0.06", "keyup", "Alt_L", "keyup",
             "Control_L"});
  }
};

}  // namespace

TEST_F(RigCaptureTest, LeftCtrlWithLeftAltReleasesTheKeyboardAClickInThePictureTakesItAgain) {
  Start();
  PowerOnToBanner();
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Type("a", 30, 30);
  ASSERT_TRUE(WaitForEcho("A"));
  LeftCtrlLeftAlt();
  ASSERT_TRUE(WaitForCapture("0 0"));
  // Released: this key is not the //e's.
  Type("q", 30, 30);
  ClickInPicture();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Type("z", 30, 30);
  EXPECT_TRUE(WaitForEcho("AZ"));
}

TEST_F(RigCaptureTest, FocusToAnotherWindowReleasesTheKeyboardItsReturnResumesIt) {
  Start();
  PowerOnToBanner();
  const unsigned long other = OtherClientWindow();
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Focus(other);
  ASSERT_TRUE(WaitForCapture("0 0"));
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Type("a", 30, 30);
  ASSERT_TRUE(WaitForEcho("A"));
  // Released by the user before the focus goes: the return leaves it released.
  LeftCtrlLeftAlt();
  ASSERT_TRUE(WaitForCapture("0 0"));
  Focus(other);
  Focus();
  const unsigned long passes = std::stoul(Query("passes"));
  ASSERT_TRUE(WaitFor([&] { return std::stoul(Query("passes")) > passes + 20; }, 10s));
  EXPECT_EQ(Query("capture"), "0 0");
  Type("q", 30, 30);
  ClickInPicture();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Type("z", 30, 30);
  EXPECT_TRUE(WaitForEcho("AZ"));
}
