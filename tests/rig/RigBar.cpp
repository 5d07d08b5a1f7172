// RigTest::StatusBarShows: the status bar on the screen against the program's own status
// bar class painting the expected texts and lights (a bar of this process, not the
// program's: what the program's model holds plays no part).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

#include "platform/MessageQueue.h"
#include "rig/Rig.h"
#include "shell/AppleStatusBar.h"
#include "shell/Resource.h"

namespace {

// Expected texts searched whole, each painted; a longer list only for the texts the
// program's model held.
constexpr std::size_t kWholeSearch = 16;

// A light pair as the DiskLedState that shows it.
int GroupState(int first, int second) {
  if (first) return 1 | (second ? 2 : 0) | (first == 2 ? 4 : 0);
  if (second) return 2 | (second == 2 ? 4 : 0);
  return 0;
}

// A status bar of the given width, painted headless.
class ExpectedBar {
 public:
  explicit ExpectedBar(int cx) {
    static const bool bResources = (RegisterShellResources(), true);
    (void)bResources;
    m_parent.Create(nullptr, nullptr, WS_VISIBLE, RECT{0, 0, cx, CStatusBar::DEFAULT_HEIGHT}, nullptr, 0);
    m_bar.CreateStatusBar(&m_parent, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM);
    m_bar.MoveWindow(0, 0, cx, CStatusBar::DEFAULT_HEIGHT);
    m_bar.SendMessage(WM_SIZE);
  }
  ~ExpectedBar() {
    m_bar.DestroyWindow();
    m_parent.DestroyWindow();
    CMessageQueue::Ui().Clear();  // the lights' wake-ups
  }
  void SetLeds(const int (&leds)[4]) {
    m_bar.SetDiskLed(0, GroupState(leds[0], leds[1]));
    m_bar.SetDiskLed(1, GroupState(leds[2], leds[3]));
  }
  void SetText(int nPane, const std::string& text) { m_bar.SetPaneText(nPane, text.c_str()); }
  RigImage Picture() {
    m_bar.Invalidate();
    m_bar.UpdateWindow();
    const CBitmap pic = m_bar.GetPicture();
    RigImage img;
    img.cx = pic.Width();
    img.cy = pic.Height();
    for (int y = 0; y < img.cy; ++y)
      for (int x = 0; x < img.cx; ++x) img.pixels.push_back(pic.GetPixel(x, y) & 0xFFFFFF);
    return img;
  }
  RECT Pane(int nPane) const {
    RECT rc;
    m_bar.GetItemRect(nPane, &rc);
    return rc;
  }

 private:
  CWnd m_parent;
  CAppleStatusBar m_bar;
};

// The pixels inside rc of a bar picture (the shot's bar: its bottom rows).
std::vector<uint32_t> PaneOf(const RigImage& img, int cyBar, const RECT& rc) {
  std::vector<uint32_t> px;
  const int top = img.cy - cyBar;
  if (top < 0) return px;
  for (LONG y = rc.top; y < rc.bottom; ++y)
    for (LONG x = rc.left; x < rc.right && x < img.cx; ++x) px.push_back(img.At(x, top + y));
  return px;
}

}  // namespace

std::vector<std::string> RigBar::Rates(double lo, double hi, const char* unit) {
  std::vector<std::string> texts;
  for (long n = std::lround(lo * 100); n <= std::lround(hi * 100); ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3.2f %s", static_cast<double>(n) / 100, unit);
    texts.emplace_back(buf);
  }
  return texts;
}

::testing::AssertionResult RigTest::StatusBarShows(const RigBar& expected,
                                                   std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout * BRIMWICK_RIG_SLOWDOWN;
  const int cyBar = CStatusBar::DEFAULT_HEIGHT;
  RigImage shot;
  std::string why;
  // Each pane's expected pictures, painted once (the width does not change).
  std::map<std::pair<int, std::string>, std::vector<uint32_t>> painted;
  // The texts the program's model held for each pane during this call.
  std::vector<std::string> held[4];
  int cxPainted = 0;
  Clock::time_point shotTime;
  do {
    shotTime = Clock::now();
    shot = Screenshot();
    if (shot.Empty()) {
      why = "no screenshot";
      continue;
    }
    if (shot.cx != cxPainted) painted.clear();
    cxPainted = shot.cx;
    ExpectedBar bar(shot.cx);
    bar.SetLeds(expected.leds);
    why.clear();
    // The texts the program means to show (now or earlier in this call: the screen may lag
    // its model by a pass) go first in the search, so that a pane with many possible texts
    // (the rates) costs a painting or two, not thousands: a slowed build painting all ten
    // thousand frame rates spent minutes on one look. A short list is searched whole; the
    // pixels alone decide.
    const RigStatus model = Status();
    for (std::size_t i = 0; i < 4 && i < model.panes.size(); ++i)
      if (std::find(held[i].begin(), held[i].end(), model.panes[i]) == held[i].end())
        held[i].push_back(model.panes[i]);
    const RECT rcDisk = bar.Pane(CAppleStatusBar::DISK_PANE);
    if (PaneOf(shot, cyBar, rcDisk) != PaneOf(bar.Picture(), cyBar, rcDisk)) why = "the disk lights differ; ";
    for (int i = 0; i < 4; ++i) {
      if (i == CAppleStatusBar::DISK_PANE || expected.texts[i].empty()) continue;
      const RECT rc = bar.Pane(i);
      const std::vector<uint32_t> seen = PaneOf(shot, cyBar, rc);
      bool bFound = false;
      std::vector<std::string> order;
      if (i < static_cast<int>(model.panes.size()) &&
          std::find(expected.texts[i].begin(), expected.texts[i].end(), model.panes[i]) !=
              expected.texts[i].end())
        order.push_back(model.panes[i]);
      for (auto it = held[i].rbegin(); it != held[i].rend(); ++it)
        if (std::find(expected.texts[i].begin(), expected.texts[i].end(), *it) != expected.texts[i].end())
          order.push_back(*it);
      if (expected.texts[i].size() <= kWholeSearch)
        order.insert(order.end(), expected.texts[i].begin(), expected.texts[i].end());
      for (const std::string& text : order) {
        auto it = painted.find({i, text});
        if (it == painted.end()) {
          bar.SetText(i, text);
          it = painted.emplace(std::make_pair(i, text), PaneOf(bar.Picture(), cyBar, rc)).first;
        }
        if ((bFound = seen == it->second)) break;
      }
      if (!bFound)
        why += "pane " + std::to_string(i) + " does not read \"" + expected.texts[i][0] + "\"" +
               (expected.texts[i].size() > 1 ? " or the like" : "") + "; ";
    }
    if (why.empty()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (shotTime < end);  // the last look is at the deadline, however long a look takes
  if (!shot.Empty()) {
    shot.WritePng(Folder() + "/bar-shot.png");
    ExpectedBar bar(shot.cx);
    bar.SetLeds(expected.leds);
    for (int i = 0; i < 4; ++i)
      if (!expected.texts[i].empty()) bar.SetText(i, expected.texts[i][0]);
    bar.Picture().WritePng(Folder() + "/bar-expected.png");
  }
  return ::testing::AssertionFailure() << why << "(bar-shot.png and bar-expected.png in " << Folder() << ")";
}
