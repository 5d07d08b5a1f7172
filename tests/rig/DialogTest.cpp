// The dialogs: opened from the keyboard, the main window keeps presenting frames while
// one is open, and Esc (Cancel) closes it leaving the machine running.
#include <sstream>

#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

struct DialogCase {
  const char* name;
  const char* key;  // the accelerator that opens it
};

class RigDialogTest : public RigTest, public ::testing::WithParamInterface<DialogCase> {
 protected:
  // The newest viewable top-level window other than the main one (the dialog's own).
  unsigned long DialogWindow() {
    const std::string out = Xdotool({"search", "--onlyvisible", "--name", "."});
    unsigned long found = 0;
    std::istringstream in(out);
    for (unsigned long id; in >> id;)
      if (id != MainWindowId()) found = id;
    return found;
  }
};

}  // namespace

TEST_P(RigDialogTest, MainWindowKeepsPresentingWhileOpenAndEscCancels) {
  RIG_KNOWN_FAULT("issue 15: the main window freezes while a dialog is open");
  Start();
  PowerOnToBanner();
  Focus();
  Key(GetParam().key);
  unsigned long dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = DialogWindow()) != 0; }, 20s)) << "no dialog window";
  // The main window's loop passes and the pictures it took from the render thread.
  const unsigned before = std::stoul(Query("presents")), passes = std::stoul(Query("passes"));
  const bool bPresenting = WaitFor(
      [&] {
        return std::stoul(Query("presents")) >= before + 10 && std::stoul(Query("passes")) >= passes + 10;
      },
      5s);
  Focus(dialog);
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return DialogWindow() == 0; }, 20s)) << "the dialog did not close";
  EXPECT_EQ(Query("state"), "4") << "the machine is on after the dialog";
  EXPECT_TRUE(bPresenting) << "the main window presented " << std::stoul(Query("presents")) - before
                           << " pictures in 5 s with the dialog open";
}

INSTANTIATE_TEST_SUITE_P(Rig, RigDialogTest,
                         // The disk dialogs need the Disk II card that PowerOnToBanner takes out
                         // of slot 6 for now: added with the test ROM's change.
                         ::testing::Values(DialogCase{"ControlPanel", "F10"}),
                         [](const auto& info) { return std::string(info.param.name); });
