// Keyboard capture as the user meets it: power-on takes the keyboard for the //e, left Ctrl
// with left Alt gives it back, a click in the picture takes it again; another window taking
// the focus releases it and the main window's return resumes it (only when it was on at the
// loss). While it is released, keys typed do not reach the //e (the test ROM echoes keys on
// row 3, caps lock down).
#include <csignal>
#include <functional>
#include <string>

#include "rig/Rig.h"
#include "rig/RigIds.h"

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
  WaitPasses(21, "after the focus came back");
  EXPECT_EQ(Query("capture"), "0 0");
  Type("q", 30, 30);
  ClickInPicture();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Type("z", 30, 30);
  EXPECT_TRUE(WaitForEcho("AZ"));
}

// The program's own windows take the focus while they are open; when the last closes, the
// keyboard is the //e's again if it was at the opening (no click needed), and stays the
// host's if it was released.
TEST_F(RigCaptureTest, CaptureOnWhenOneOfTheProgramsWindowsOpenedIsOnAgainWhenItCloses) {
  Start();
  PowerOnToBanner();
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  struct Case {
    const char* name;
    const char* key;  // opens the window
    unsigned tmpl;
    std::function<void(const RigDialog&)> close;
  };
  const Case cases[] = {
      {"disk dialog, Esc", "F9", IDD_CONFIG_DISK,
       [&](const RigDialog& d) {
         Focus(d.xid);
         Key("Escape");
       }},
      {"control panel, Return", "F10", IDD_CONFIGURE,
       [&](const RigDialog& d) {
         Focus(d.xid);
         Key("Return");
       }},
      {"message box over the disk dialog, Return, then Esc", "F9", IDD_CONFIG_DISK,
       [&](const RigDialog& d) {
         ClickControl(d, IDC_DISK1_PATH);
         Type("nope.dsk", 20, 20);
         ClickControl(d, IDOK);
         const RigDialog box = WaitForDialog(0);
         Focus(box.xid);
         Key("Return");
         const RigDialog again = WaitForDialog(IDD_CONFIG_DISK);
         Focus(again.xid);
         Key("Escape");
       }},
  };
  std::string echoed;
  char letter = 'a';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Key(c.key);
    const RigDialog d = WaitForDialog(c.tmpl);
    ASSERT_NE(d.xid, 0u);
    c.close(d);
    ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the window stayed open";
    // The focus loss the closed window held back is handled a few passes later.
    WaitPasses(21, "after the window closed");
    ASSERT_TRUE(WaitForCapture("1 0"));
    Type(std::string(1, letter), 30, 30);
    echoed += static_cast<char>(letter - 'a' + 'A');
    ++letter;
    ASSERT_TRUE(WaitForEcho(echoed));
  }

  // Released before the dialog: released after it.
  LeftCtrlLeftAlt();
  ASSERT_TRUE(WaitForCapture("0 0"));
  Focus();
  Key("F9");
  const RigDialog d = WaitForDialog(IDD_CONFIG_DISK);
  ASSERT_NE(d.xid, 0u);
  Focus(d.xid);
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s));
  WaitPasses(21, "after the window closed");
  EXPECT_EQ(Query("capture"), "0 0");
  Type("q", 30, 30);
  ClickInPicture();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Type("z", 30, 30);
  EXPECT_TRUE(WaitForEcho(echoed + "Z"));
}

// A letter held as one of the program's windows opens (F9: the disk dialog over the running
// machine; F10: the control panel, the machine suspended) and released inside it stops as
// the window opens: it types nothing while the window is open and nothing once it closed.
TEST_F(RigCaptureTest, ALetterHeldIntoOneOfTheProgramsWindowsStopsAsItOpens) {
  Start();
  PowerOnToBanner();
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  auto echoed = [&] {  // the M's echoed from row 3 on
    const std::vector<uint8_t> page = Peek(0x400, 0x400);
    int n = 0;
    for (int row = 3; row < 24; ++row)
      for (int col = 0; col < 40; ++col) n += (page.at(128 * (row % 8) + 40 * (row / 8) + col) & 0x7F) == 'M';
    return n;
  };
  auto latched = [&] {
    const std::string latch = Query("latch");
    return !latch.empty() && (std::stoul(latch, nullptr, 16) & 0x80) != 0;
  };
  auto cycles = [&] {
    const std::string n = Query("cycles");
    return n.empty() ? 0ULL : std::stoull(n);
  };
  const struct {
    const char* key;
    unsigned tmpl;
    bool bSuspends;
  } cases[] = {{"F9", IDD_CONFIG_DISK, false}, {"F10", IDD_CONFIGURE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const int before = echoed();
    Xdotool({"keydown", "m"});
    ASSERT_TRUE(WaitFor([&] { return echoed() > before; }, 10s)) << "the held letter typed nothing";
    Key(c.key);
    const RigDialog d = WaitForDialog(c.tmpl);
    ASSERT_NE(d.xid, 0u);
    // Typed by the opening: on the screen, or left in the latch of the suspended machine.
    if (!c.bSuspends) {
      ASSERT_TRUE(WaitFor([&] { return !latched(); }, 10s));
      const unsigned long long readAt = cycles();  // and echoed
      ASSERT_TRUE(WaitFor([&] { return cycles() > readAt + 1000; }, 10s));
    }
    const int atOpening = echoed() + (c.bSuspends && latched() ? 1 : 0);
    // Held past the repeat delay, released in the window, which stays open a while.
    Focus(d.xid);
    Xdotool({"sleep", "0.6", "keyup", "m", "sleep", "0.3"});
    Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return Dialogs().empty(); }, 10s)) << "the window stayed open";
    WaitPasses(21, "after the window closed");
    // Past the repeat delay of the //e's time since.
    const unsigned long long closedAt = cycles();
    ASSERT_TRUE(WaitFor([&] { return cycles() > closedAt + 600'000; }, 10s));
    EXPECT_EQ(echoed(), atOpening);
  }
}

// The keyboard released (its capture thread ended), plain or after a switch to 2x, then the
// X server goes away: the program saves and ends with status 1, the ended thread joined
// before (under ThreadSanitizer, no "thread leak" report: the fixture fails on any report).
// Needs the ThreadSanitizer build (.ci/run's build-tsan) to see a thread left unjoined:
// only that build reports it; elsewhere the case checks the status alone.
class RigCaptureGoneTest : public RigCaptureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RigCaptureGoneTest, TheDisplayGoingAwayAfterTheKeyboardWasReleasedEndsCleanly) {
  Start();
  PowerOnToBanner();
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  if (GetParam()) {
    Command(ID_SETTING_2XSCREENMODE);
    ASSERT_TRUE(WaitFor([&] { return Window().b2x; }, 10s));
    Focus();
    ASSERT_TRUE(WaitForCapture("1 0"));
  }
  LeftCtrlLeftAlt();
  ASSERT_TRUE(WaitForCapture("0 0"));
  WaitPasses(5, "after the capture ended");
  KillXServer();
  EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  EXPECT_EQ(ProgramErrors().find("thread leak"), std::string::npos) << ProgramErrors();
}

INSTANTIATE_TEST_SUITE_P(Rig, RigCaptureGoneTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "After2x" : "Plain";
                         });

// The keyboard capture ends by itself while the user-interface thread is held just before it
// draws the main window, after the pass's messages (the control's "hold-draw"), and the X
// server is killed then: the held thread meets the loss inside Xlib with the capture's
// message still queued. The save joins the ended thread. The capture is made to end by
// itself: with the machine suspended, a typed letter stays in the latch, the next one waits
// for it to be read, and left Ctrl + left Alt pressed behind it end the capture a second
// later, with no help from the user-interface thread. Only the ThreadSanitizer build can see
// an unjoined thread (its "thread leak" report, on which the fixture fails); every build
// checks the ending and its one result line.
TEST_F(RigCaptureTest, TheDisplayGoingAwayBeforeTheCapturesEndIsHandledEndsCleanly) {
  Start();
  PowerOnToBanner();
  Focus();
  ASSERT_TRUE(WaitForCapture("1 0"));
  Command(ID_SUSPEND);
  ASSERT_TRUE(WaitForCapture("1 0"));
  Xdotool({"key", "a", "keydown", "b", "keydown", "Control_L", "keydown", "Alt_L"});
  Query("hold-draw");
  ASSERT_TRUE(WaitFor([&] { return Query("held") == "main-draw"; }, 10s)) << "not held";
  ASSERT_EQ(Query("capture"), "1 0") << "the capture ended before the thread was held";
  ASSERT_TRUE(WaitForCapture("0 0"));
  KillXServer(SIGKILL);
  Request("release");
  EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1) << ProgramErrors();
  const std::string errors = ProgramErrors();
  EXPECT_NE(errors.find(" went away; saving and ending.\n"), std::string::npos) << errors;
  std::size_t nResults = 0;
  for (std::size_t at = 0;
       (at = errors.find("Brimwick: saved without the display: ", at)) != std::string::npos; ++at)
    ++nResults;
  EXPECT_EQ(nResults, 1u) << errors;
  EXPECT_EQ(errors.find("thread leak"), std::string::npos) << errors;
}
