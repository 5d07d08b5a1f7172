// "status.dat": the settings a user changed come back after a quit, by the window's close
// box or by File > Exit; a damaged file gives the two messages and exit status 1.
#include <fstream>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

enum class Quit { CloseBox, FileExit };

class RigQuitTest : public RigTest, public ::testing::WithParamInterface<Quit> {
 protected:
  void QuitProgram() {
    if (GetParam() == Quit::CloseBox)
      CloseWindow();
    else
      Command(ID_APP_EXIT);  // what File > Exit sends
    EXPECT_EQ(WaitForExit(30s), 0) << ProgramErrors();
  }
};

}  // namespace

TEST_P(RigQuitTest, SettingsComeBackAfterAQuit) {
  Start();
  PowerOnToBanner();
  Command(ID_SETTING_CHANGEMONITOR);  // Setting > Change Monitor (F8 is the display scenario's)
  ASSERT_TRUE(WaitFor([&] { return MonitorType() == 1; }, 10s));
  Command(ID_SETTING_2XSCREENMODE);
  ASSERT_TRUE(WaitFor([&] { return Window().b2x; }, 10s));
  QuitProgram();

  Start();
  EXPECT_EQ(MonitorType(), 1);
  EXPECT_TRUE(Window().b2x);
  EXPECT_EQ(Window().picCx, 1152);
  // Changed back, quit the same way, and the defaults return.
  Command(ID_SETTING_2XSCREENMODE);
  ASSERT_TRUE(WaitFor([&] { return !Window().b2x; }, 10s));
  QuitProgram();
  Start();
  EXPECT_FALSE(Window().b2x);
}

INSTANTIATE_TEST_SUITE_P(Rig, RigQuitTest, ::testing::Values(Quit::CloseBox, Quit::FileExit),
                         [](const auto& info) {
                           return info.param == Quit::CloseBox ? "CloseBox" : "FileExit";
                         });

TEST_F(RigTest, DamagedStatusFileGivesTheTwoMessagesAndExitStatus1) {
  {
    std::ofstream bad(Folder() + "/status.dat", std::ios::binary);
    bad << "not a status file at all";
  }
  StartNoWait();
  ASSERT_TRUE(AnswerMessageBox(60s)) << "no first message box: " << ProgramErrors();
  ASSERT_TRUE(AnswerMessageBox(30s)) << "no second message box: " << ProgramErrors();
  EXPECT_EQ(WaitForExit(30s), 1) << ProgramErrors();
  const auto boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u) << ProgramErrors();
  EXPECT_EQ(boxes[0].caption, "Error - Brimwick");
  EXPECT_EQ(boxes[0].text, "Fail to load last state");
  EXPECT_EQ(boxes[1].caption, "Error - Brimwick");
  EXPECT_EQ(boxes[1].text, "Remove status file to fix this error:\n" + Folder() + "/status.dat");
}
