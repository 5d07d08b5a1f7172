// The window's place on the screen belongs to the user: full screen and back, and 2x mode
// on and off, leave the window where it was, and a move by the user right after each stays
// where the user put it. Under a reparenting window manager (openbox: title bar, frame
// extents), a minimal one (evilwm) and none.
#include <sstream>
#include <string>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

namespace {

enum class Wm { None, Evilwm, Openbox };

class RigPlacementTest : public RigTest, public ::testing::WithParamInterface<Wm> {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam() == Wm::Evilwm) StartWindowManager();
    if (GetParam() == Wm::Openbox) StartOpenbox();
  }
  // The window stands at p (as the X server has it) once the program has taken what led
  // there: it is still there after a few more loop passes.
  void ExpectAt(std::pair<int, int> p, const std::string& what) {
    std::pair<int, int> at;
    EXPECT_TRUE(WaitFor(
        [&] {
          at = ScreenPosition();
          return at == p;
        },
        5s))
        << what << ": the window is at " << Where(at) << ", not at " << Where(p);
    WaitPasses(3, "with the window left alone");
    at = ScreenPosition();
    EXPECT_EQ(at, p) << what << ": the window went on to " << Where(at);
  }
  // The user moves the window by d; it stays there. Returns the new place.
  std::pair<int, int> UserMove(std::pair<int, int> from, std::pair<int, int> d, const std::string& what) {
    MoveWindowBy(d.first, d.second);
    const std::pair<int, int> to = {from.first + d.first, from.second + d.second};
    ExpectAt(to, "the user's move after " + what);
    return to;
  }
  static std::string Where(std::pair<int, int> p) {
    std::ostringstream os;
    os << "(" << p.first << "," << p.second << ")";
    return os.str();
  }
};

TEST_P(RigPlacementTest, FullScreenAnd2xLeaveTheWindowWhereItWasAndTheUsersMovesStay) {
  Start();
  Focus();
  // A place from which the 2x window fits the screen unclamped.
  const std::pair<int, int> start = ScreenPosition();
  std::pair<int, int> at = UserMove(start, {40 - start.first, 60 - start.second}, "the start");
  // Each move goes there and back, so the window stays in the same part of the screen.
  std::pair<int, int> d = {50, 40};
  for (int i = 1; i <= 3; ++i) {
    const std::string what = "full-screen round trip " + std::to_string(i);
    Key("ctrl+F8");
    ASSERT_TRUE(WaitFor([&] { return Window().bFullScreen; }, 10s)) << what << ": no full screen";
    Key("ctrl+F8");
    ASSERT_TRUE(WaitFor(
        [&] {
          const RigWindow w = Window();
          return !w.bFullScreen && w.picCx == 576;
        },
        10s))
        << what << ": not windowed again";
    ExpectAt(at, what);
    at = UserMove(at, d, what);
    d = {-d.first, -d.second};
  }
  for (int i = 1; i <= 3; ++i) {
    for (const bool b2x : {true, false}) {
      const std::string what = std::string("2x mode ") + (b2x ? "on" : "off") + ", time " + std::to_string(i);
      Command(ID_SETTING_2XSCREENMODE);
      ASSERT_TRUE(WaitFor(
          [&] {
            const RigWindow w = Window();
            return w.b2x == b2x && w.picCx == (b2x ? 1152 : 576);
          },
          10s))
          << what << ": the picture is not at that size";
      ExpectAt(at, what);
      at = UserMove(at, d, what);
      d = {-d.first, -d.second};
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rig, RigPlacementTest, ::testing::Values(Wm::None, Wm::Evilwm, Wm::Openbox),
                         [](const ::testing::TestParamInfo<Wm>& info) {
                           switch (info.param) {
                             case Wm::Evilwm:
                               return "Evilwm";
                             case Wm::Openbox:
                               return "Openbox";
                             default:
                               return "NoWindowManager";
                           }
                         });

}  // namespace
