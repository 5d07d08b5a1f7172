// Check boxes and radio buttons take a click anywhere in their rectangle, their text and
// the blank after it included, as the desktop's dialogs do (the control panel's).
#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

constexpr unsigned IDD_CONFIGURE = 157;
constexpr unsigned IDC_NTSC = 1126, IDC_PAL = 1127, IDC_JOYSTICK_NONE = 1070, IDC_JOYSTICK_NUMPAD = 1071;
constexpr unsigned IDC_MASTER_MUTE = 1028;

}  // namespace

TEST_F(RigTest, CheckAndRadioTakeAClickAnywhereInTheirRectangle) {
  Start();  // powered off: the timing radios are enabled
  Focus();
  Key("F10");
  const RigDialog d = WaitForDialog(IDD_CONFIGURE);
  ASSERT_NE(d.xid, 0u);
  auto stateOf = [&](unsigned id) {
    const std::vector<RigDialog> open = Dialogs();
    const RigControl* c = open.empty() ? nullptr : open.back().Find(id);
    return c ? c->state : std::string("?");
  };
  struct Case {
    unsigned id;
    int percent;  // where across the rectangle the click lands
    unsigned other;
  };
  // The middle and the far end (past the text); the radio's partner loses its check.
  const Case cases[] = {{IDC_PAL, 50, IDC_NTSC},
                        {IDC_NTSC, 95, IDC_PAL},
                        {IDC_JOYSTICK_NONE, 50, IDC_JOYSTICK_NUMPAD},
                        {IDC_JOYSTICK_NUMPAD, 95, IDC_JOYSTICK_NONE},
                        {IDC_MASTER_MUTE, 50, 0},
                        {IDC_MASTER_MUTE, 95, 0}};
  for (const Case& c : cases) {
    const RigControl* ctl = d.Find(c.id);
    ASSERT_NE(ctl, nullptr) << c.id;
    ASSERT_TRUE(ctl->enabled) << c.id;
    const std::string before = stateOf(c.id);
    const std::string want = c.other ? "1" : (before == "1" ? "0" : "1");
    if (c.other) {
      ASSERT_EQ(before, "0") << c.id;
    }
    Click(ctl->l + (ctl->r - ctl->l) * c.percent / 100, ctl->cy(), 1, d.xid);
    EXPECT_TRUE(WaitFor([&] { return stateOf(c.id) == want; }, 5s))
        << "control " << c.id << " clicked at " << c.percent << "% reads " << stateOf(c.id);
    if (c.other) {
      EXPECT_EQ(stateOf(c.other), "0") << c.other;
    }
  }
}
