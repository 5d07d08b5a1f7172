#include <gtest/gtest.h>

#include <functional>

#include "dialogs/DlgConfigMockingBoard.h"
#include "platform/DialogHost.h"
#include "platform/SliderCtrl.h"

namespace {

using BoardDlg = CDlgConfigMockingBoard;

struct Result {
  int balance, volume, left, right, mode;
};

// Opens the dialog with (left, right, mode), reads the trackbars, optionally moves them,
// presses OK and returns what the dialog shows and gives back.
Result RunBoard(int left, int right, int mode, const std::function<void(BoardDlg&)>& edit = nullptr) {
  HeadlessDialogs().Clear();
  BoardDlg dlg;
  dlg.SetMachine(nullptr);
  dlg.SetLeftVolume(left);
  dlg.SetRightVolume(right);
  dlg.SetMode(mode);
  Result r{};
  HeadlessDialogs().Push([&](CDialog& d) {
    BoardDlg& m = static_cast<BoardDlg&>(d);
    r.balance = m.m_sliderBalance.GetPos();
    r.volume = -m.m_sliderVolume.GetPos();
    if (edit) edit(m);
    m.GetItem<CButton>(IDOK)->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  r.left = dlg.GetLeftVolume();
  r.right = dlg.GetRightVolume();
  r.mode = dlg.GetMode();
  return r;
}

TEST(DlgConfigMockingBoardTest, VolumesShowAsVolumeAndBalanceAndComeBack) {
  const struct {
    int left, right, balance, volume, backLeft, backRight;
  } cases[] = {
      {31, 31, 0, 27, 27, 27}, {0, 0, 0, 5, 0, 0},       {3, 3, 0, 5, 0, 0},
      {10, 20, 3, 20, 10, 20}, {20, 10, -3, 20, 20, 10}, {0, 20, 6, 20, 0, 20},
  };
  for (const auto& c : cases) {
    const Result r = RunBoard(c.left, c.right, 2);
    EXPECT_EQ(r.balance, c.balance) << c.left << "," << c.right;
    EXPECT_EQ(r.volume, c.volume) << c.left << "," << c.right;
    EXPECT_EQ(r.left, c.backLeft) << c.left << "," << c.right;
    EXPECT_EQ(r.right, c.backRight) << c.left << "," << c.right;
  }
}

TEST(DlgConfigMockingBoardTest, FullBalanceSilencesTheOtherSide) {
  Result r = RunBoard(20, 20, 2, [](BoardDlg& d) { d.m_sliderBalance.DragTo(6); });
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.left, 0);
  r = RunBoard(20, 20, 2, [](BoardDlg& d) { d.m_sliderBalance.DragTo(-6); });
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.right, 0);
}

TEST(DlgConfigMockingBoardTest, ModeOtherThanMockingBoardShowsPhasorAndGivesZero) {
  for (int mode : {0, 1, 3, 4, 5}) {
    HeadlessDialogs().Clear();
    BoardDlg dlg;
    dlg.SetMachine(nullptr);
    dlg.SetMode(mode);
    HeadlessDialogs().Push([](CDialog& d) {
      EXPECT_TRUE(d.IsDlgButtonChecked(BoardDlg::IDC_MB_PHASOR));
      EXPECT_FALSE(d.IsDlgButtonChecked(BoardDlg::IDC_MB_MOCKINGBOARD));
      d.GetItem<CButton>(IDOK)->Click();
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.GetMode(), 0) << mode;
  }
  EXPECT_EQ(RunBoard(10, 10, 2, [](BoardDlg& d) { d.m_btnPhasor.Click(); }).mode, 0);
  EXPECT_EQ(RunBoard(10, 10, 0, [](BoardDlg& d) { d.m_btnMockingBoard.Click(); }).mode, 2);
}

TEST(DlgConfigMockingBoardTest, SettersClampAndMuteTravels) {
  BoardDlg dlg;
  dlg.SetLeftVolume(40);
  dlg.SetRightVolume(-1);
  EXPECT_EQ(dlg.GetLeftVolume(), 31);
  EXPECT_EQ(dlg.GetRightVolume(), 0);
  dlg.SetMachine(nullptr);
  dlg.m_bMute = 1;
  HeadlessDialogs().Clear();
  HeadlessDialogs().Push([](CDialog& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(BoardDlg::IDC_MB_MUTE));
    EXPECT_TRUE(d.GetDlgItem(BoardDlg::IDC_MB_PHASOR)->IsWindowEnabled());  // machine off
    d.GetItem<CButton>(BoardDlg::IDC_MB_MUTE)->Click();
    d.GetItem<CButton>(IDOK)->Click();
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_bMute, 0);
}

// The user's mouse on the trackbars, as the host delivers it: the control laid out in
// pixels, a press on the thumb, moves with the button held (sent to whichever window holds
// the capture) and the release.
void Press(CWnd& w, int x, int y) { w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
void MoveHeld(int x, int y) {
  ASSERT_NE(CWnd::GetCapture(), nullptr);
  CWnd::GetCapture()->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}
void Release(int x, int y) {
  ASSERT_NE(CWnd::GetCapture(), nullptr);
  CWnd::GetCapture()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(DlgConfigMockingBoardTest, TrackbarsAreDraggedWithTheMouse) {
  // The volume trackbar dragged from the middle to the top (loudest), the balance thumb
  // dragged past the right end: both follow the pointer while the button is held.
  const Result r = RunBoard(15, 15, 2, [](BoardDlg& d) {
    CSliderCtrl& vol = d.m_sliderVolume;
    vol.MoveWindow(60, 80, 22, 100);
    RECT th = vol.GetThumbRect();
    const int x = (th.left + th.right) / 2, y0 = (th.top + th.bottom) / 2;
    Press(vol, x, y0);
    EXPECT_EQ(CWnd::GetCapture(), &vol);
    EXPECT_TRUE(vol.IsDragging());
    MoveHeld(x + 40, y0 - 10);  // off the control sideways: still dragging
    EXPECT_LT(vol.GetPos(), -15);
    MoveHeld(x, -50);
    EXPECT_EQ(vol.GetPos(), -27);
    Release(x, -50);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_FALSE(vol.IsDragging());
    vol.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 90));  // no drag after the release
    EXPECT_EQ(vol.GetPos(), -27);
  });
  EXPECT_EQ(r.left, 27);
  EXPECT_EQ(r.right, 27);

  const Result b = RunBoard(20, 20, 2, [](BoardDlg& d) {
    CSliderCtrl& bal = d.m_sliderBalance;
    bal.MoveWindow(36, 40, 70, 21);
    const RECT th = bal.GetThumbRect();
    const int y = (th.top + th.bottom) / 2;
    Press(bal, (th.left + th.right) / 2 + 2, y);  // grabbed off-centre
    MoveHeld(bal.PixelOfPos(3) + 2, y);
    EXPECT_EQ(bal.GetPos(), 3);
    MoveHeld(500, y);
    Release(500, y);
    EXPECT_EQ(bal.GetPos(), 6);
  });
  EXPECT_EQ(b.right, 20);
  EXPECT_EQ(b.left, 0);
}

TEST(DlgConfigMockingBoardTest, APressBesideTheThumbMovesAPageAndDragsNothing) {
  RunBoard(20, 20, 2, [](BoardDlg& d) {
    CSliderCtrl& vol = d.m_sliderVolume;  // page size 4
    vol.MoveWindow(60, 80, 22, 100);
    const int before = vol.GetPos();
    Press(vol, 11, vol.GetChannelRect().bottom - 1);
    EXPECT_EQ(vol.GetPos(), before + 4);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    vol.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(vol.GetPos(), before + 4);
    vol.EnableWindow(FALSE);  // a disabled trackbar takes nothing
    Press(vol, 11, 0);
    EXPECT_EQ(vol.GetPos(), before + 4);
  });
}

}  // namespace
