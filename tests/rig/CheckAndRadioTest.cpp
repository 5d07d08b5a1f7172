// Check boxes and radio buttons take a click anywhere in their rectangle, their text and
// the blank after it included, as the desktop's dialogs do (the control panel's).
#include <algorithm>

#include "rig/Rig.h"
#include "rig/RigIds.h"

using namespace std::chrono_literals;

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

// While the machine runs the timing radios are disabled: their labels are drawn greyed, a light
// grey where an enabled radio's (the joystick's None) is black.
TEST_F(RigTest, DisabledRadiosShowTheirTextGreyed) {
  Start();
  Command(ID_POWER_ON);
  ASSERT_TRUE(MachineRuns());
  Focus();
  Key("F10");
  const RigDialog d = WaitForDialog(IDD_CONFIGURE);
  ASSERT_NE(d.xid, 0u);
  // The darkest grey level of a radio's text: its rectangle past the circle.
  auto darkest = [&](const RigImage& shot, unsigned id) {
    const RigControl* c = d.Find(id);
    int level = 255;
    if (!c || shot.cx < c->r || shot.cy < c->b) return level;
    for (int y = c->t; y < c->b; ++y)
      for (int x = c->l + (c->b - c->t) + 2; x < c->r; ++x) {
        const uint32_t rgb = shot.At(x, y);
        level = std::min<int>(
            level, (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100);
      }
    return level;
  };
  ASSERT_NE(d.Find(IDC_NTSC), nullptr);
  ASSERT_FALSE(d.Find(IDC_NTSC)->enabled);
  ASSERT_FALSE(d.Find(IDC_PAL)->enabled);
  ASSERT_TRUE(d.Find(IDC_JOYSTICK_NONE)->enabled);
  int enabled = 255, ntsc = 0, pal = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        const RigImage shot = Screenshot(d.xid);
        if (shot.cx < 4 || shot.cy < 4 || (shot.At(2, 2) & 0xFF) < 0xE0) return false;  // drawn: the face
        enabled = darkest(shot, IDC_JOYSTICK_NONE);
        ntsc = darkest(shot, IDC_NTSC);
        pal = darkest(shot, IDC_PAL);
        return enabled < 40 && ntsc < 255 && pal < 255;
      },
      5s))
      << "enabled text at grey " << enabled;
  EXPECT_GT(ntsc, 140) << "NTSC's text is as dark as an enabled one's (" << enabled << ")";
  EXPECT_GT(pal, 140) << "PAL's text is as dark as an enabled one's (" << enabled << ")";
}
