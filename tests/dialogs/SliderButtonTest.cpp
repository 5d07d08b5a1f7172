/*
 * Tests the slider edit box wcSliderButton and its drop-down wcSliderPopup inside a one-control
 * dialog. CBoxDialog sets the range and start value in OnInitDialog and records the values that
 * UM_SLIDERCHANGED and UM_SLIDERCLOSED carry, along with EN_CHANGE counts. SliderButtonTest drives
 * the box and the popup through their handler methods. SliderPopupWindowTest places the dialog on
 * the screen and sends window messages instead, the way the host reaches the popup as a top-level
 * window. A press on the drop strip opens the popup holding the capture; dragging or arrow keys
 * change the value, and Return, Escape, a button release or deactivation close it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/SliderButton.h"
#include "dialogs/SliderPopup.h"
#include "platform/Canvas.h"
#include "platform/CommonDialogs.h"
#include "platform/Dialog.h"
#include "platform/DialogHost.h"

namespace {

constexpr UINT IDC_BOX = 1121;

// One edit control, IDC_BOX, which DoDataExchange binds to m_box through DDX_SliderButton.
const DialogTemplate kTemplate = {
    500, "Box", 100, 40, "MS Sans Serif", 8, {{ControlKind::Edit, IDC_BOX, "", {10, 10, 40, 12}}}};

// A parent that records what the box sends it.
class CBoxDialog : public CDialog {
 public:
  // Keeps the range and start value until OnInitDialog, where they are applied to the box.
  CBoxDialog(int nMin, int nMax, int nValue)
      : CDialog(kTemplate), m_nMinR(nMin), m_nMaxR(nMax), m_nInit(nValue) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_box.m_nMin = m_nMinR;
    m_box.m_nMax = m_nMaxR;
    m_box.SetValue(m_nInit);
    // Cleared after SetValue, so notifications from setting the start value are not counted by the
    // tests.
    m_changed.clear();
    m_nChanges = 0;
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_SliderButton(pDX, IDC_BOX, m_box, 0); }
  BOOL OnCommand(UINT nID, UINT nCode) override {
    if (nID == IDC_BOX && nCode == EN_CHANGE) ++m_nChanges;
    return CDialog::OnCommand(nID, nCode);
  }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != UM_SLIDERCHANGED && message != UM_SLIDERCLOSED) return 0;
    // The value arrives in wParam and the sender's ID in lParam; the cast goes through LPARAM so
    // negative values keep their sign.
    if (message == UM_SLIDERCHANGED) m_changed.push_back(static_cast<int>(static_cast<LPARAM>(wParam)));
    if (message == UM_SLIDERCLOSED) m_closed.push_back(static_cast<int>(static_cast<LPARAM>(wParam)));
    EXPECT_EQ(lParam, static_cast<LPARAM>(IDC_BOX));
    return 0;
  }

  wcSliderButton m_box;
  std::vector<int> m_changed, m_closed;
  int m_nChanges = 0;

 private:
  int m_nMinR, m_nMaxR, m_nInit;
};

class SliderButtonTest : public ::testing::Test {
 protected:
  SliderButtonTest() {
    HeadlessDialogs().Clear();
    HeadlessCommonDialogs().Clear();
  }
  void Run(int nMin, int nMax, int nValue, const std::function<void(CBoxDialog&)>& script) {
    CBoxDialog dlg(nMin, nMax, nValue);
    HeadlessDialogs().Push([&](CDialog& d) { script(static_cast<CBoxDialog&>(d)); });
    dlg.DoModal();
  }
  static std::string Text(CBoxDialog& d) { return std::string(d.m_box.GetWindowText()); }
  // Presses the centre of the drop button's rectangle as the box computed it.
  static void ClickButton(CBoxDialog& d) {
    const RECT& rc = d.m_box.m_rcButton;
    d.m_box.OnNcLButtonDown({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  }
};

TEST_F(SliderButtonTest, CheckValueJudgesTheWholeText) {
  Run(-90, 90, 0, [](CBoxDialog& d) {
    const struct {
      const char* text;
      int result;
    } cases[] = {{"-", 3},
                 {"+", 3},
                 {"12", 0},
                 {" -90 ", 0},
                 {"91", 1},
                 {"-91", 1},
                 {"", 2},
                 {"  ", 2},
                 {"12a", 2},
                 {"a12", 2},
                 {"1 2", 2},
                 {"--1", 2},
                 {"99999999999999999999", 1}};
    for (const auto& c : cases) {
      d.m_box.CWnd::SetWindowText(c.text);
      EXPECT_EQ(d.m_box.CheckValue(), c.result) << '"' << c.text << '"';
    }
  });
}

TEST_F(SliderButtonTest, TypedSignIsKeptAndADigitAfterItMakesANegativeValue) {
  Run(-90, 90, 45, [](CBoxDialog& d) {
    d.m_box.SetFocus();  // selects all
    d.m_box.Type("-");
    EXPECT_EQ(Text(d), "-");
    // A lone sign counts as 0 and is reported, so the parent hears 0 and then -5.
    EXPECT_EQ(d.m_box.m_nValue, 0);
    d.m_box.Type("5");
    EXPECT_EQ(Text(d), "-5");
    EXPECT_EQ(d.m_box.m_nValue, -5);
    EXPECT_EQ(d.m_changed, (std::vector<int>{0, -5}));
  });
}

TEST_F(SliderButtonTest, AKeyThatLeavesTheRangeIsTakenBackAndQueuedKeysDropped) {
  Run(0, 255, 25, [](CBoxDialog& d) {
    // With the caret after "25", typing 6 would give 256, above 255: the text is restored and
    // fully selected, one beep sounds, and the 7 and 8 are discarded.
    d.m_box.SetSel(2, 2);
    d.m_box.Type("678");  // "256" is out of range: the 7 and 8 typed ahead are dropped
    EXPECT_EQ(Text(d), "25");
    EXPECT_TRUE(d.m_box.IsAllSelected());
    EXPECT_EQ(d.m_box.m_nValue, 25);
    EXPECT_EQ(HeadlessCommonDialogs().m_nBeeps, 1);
  });
}

TEST_F(SliderButtonTest, AValueBelowTheRangeCannotBeTypedOverASelection) {
  // Typing 5 over the whole text would give a value below 250, so it is refused; replacing only
  // the first digit gives 700, which is in range.
  Run(250, 1000, 500, [](CBoxDialog& d) {
    d.m_box.SelectAll();
    d.m_box.Type("5");
    EXPECT_EQ(Text(d), "500");
    EXPECT_EQ(d.m_box.m_nValue, 500);
    d.m_box.SetSel(0, 1);  // a digit changed in place
    d.m_box.Type("7");
    EXPECT_EQ(Text(d), "700");
    EXPECT_EQ(d.m_box.m_nValue, 700);
  });
}

TEST_F(SliderButtonTest, BackspaceOverTheLastCharacterRestoresTheText) {
  // Deleting the only character would leave the box empty, so "7" is put back.
  Run(0, 255, 7, [](CBoxDialog& d) {
    d.m_box.SetSel(1, 1);
    d.m_box.Type("\b");
    EXPECT_EQ(Text(d), "7");
    EXPECT_EQ(d.m_box.m_nValue, 7);
  });
}

// A space is never inserted, and SetValue ignores 101 because it lies outside 0..100.
TEST_F(SliderButtonTest, SpaceIsSwallowedAndSetValueOutsideTheRangeChangesNothing) {
  Run(0, 100, 10, [](CBoxDialog& d) {
    d.m_box.SetSel(2, 2);
    d.m_box.Type(" ");
    EXPECT_EQ(Text(d), "10");
    d.m_box.SetValue(101);
    EXPECT_EQ(Text(d), "10");
    EXPECT_EQ(d.m_box.m_nValue, 10);
  });
}

TEST_F(SliderButtonTest, DropButtonTakesAStripOnTheRight) {
  Run(0, 100, 10, [](CBoxDialog& d) {
    wcSliderButton& b = d.m_box;
    b.SetWindowSize(60, 20);  // client 56 x 16: strip 12 wide
    // The strip ends at 58, inside the 2-pixel border, so the client area stops at 46 and x 50
    // hits the strip as HTBORDER.
    EXPECT_EQ(b.m_rcButton.right - b.m_rcButton.left, 12);
    EXPECT_EQ(b.m_rcButton.right, 58);
    EXPECT_EQ(b.GetClientRect().right, 46);
    EXPECT_EQ(b.OnNcHitTest({50, 10}), HTBORDER);
    EXPECT_EQ(b.OnNcHitTest({10, 10}), HTCLIENT);
  });
}

// The pasted 300 is clamped to the maximum 255 when the popup opens, which puts the thumb at its
// right end, 100.
TEST_F(SliderButtonTest, OpeningClampsAPastedValueAndPlacesTheThumb) {
  Run(0, 255, 10, [](CBoxDialog& d) {
    d.m_box.SelectAll();
    d.m_box.ReplaceSel("300");
    ClickButton(d);
    EXPECT_EQ(Text(d), "255");
    wcSliderPopup* p = d.m_box.GetPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nThumb, 100);
    EXPECT_EQ(d.m_box.m_nState, wcSliderButton::BUTTON_PUSHED);
    EXPECT_TRUE(p->HasCapture());
    // The thumb's tip stands under the pressed point, the popup hangs under the button
    // (whose rectangle goes to the screen as if it were in client coordinates).
    const RECT& rc = d.m_box.m_rcButton;
    EXPECT_EQ(p->GetPosition().x + 12 + 100, (rc.left + rc.right) / 2);
    EXPECT_EQ(p->GetPosition().y, rc.bottom + d.m_box.GetClientRect().top);
    // Return closes the popup and puts the button back to normal.
    p->OnKeyDown(VK_RETURN);
    EXPECT_EQ(d.m_box.GetPopup(), nullptr);
    EXPECT_EQ(d.m_box.m_nState, wcSliderButton::BUTTON_NORMAL);
  });
}

// The track runs from x 12 to 112: points before or beyond it pin the value at the ends, and x 62,
// the middle, gives 0.
TEST_F(SliderButtonTest, DraggingTruncatesTowardZero) {
  Run(-90, 90, 0, [](CBoxDialog& d) {
    ClickButton(d);
    wcSliderPopup* p = d.m_box.GetPopup();
    ASSERT_NE(p, nullptr);
    const struct { int x, value; } cases[] = {{0, -89}, {12, -89}, {62, 0}, {112, 90}, {200, 90}};
    for (const auto& c : cases) {
      p->OnMouseMove(c.x, TRUE);
      EXPECT_EQ(p->m_nValue, c.value) << c.x;
      EXPECT_EQ(d.m_box.m_nValue, c.value);
    }
    p->OnLButtonUp();
  });
  // On 0..255 the middle of the track gives 128.
  Run(0, 255, 0, [](CBoxDialog& d) {
    ClickButton(d);
    wcSliderPopup* p = d.m_box.GetPopup();
    const int xs[3] = {12, 62, 112}, values[3] = {0, 128, 255};
    for (int i = 0; i < 3; ++i) {
      p->OnMouseMove(xs[i], TRUE);
      EXPECT_EQ(p->m_nValue, values[i]);
    }
    p->OnKeyDown(VK_SPACE);
  });
}

TEST_F(SliderButtonTest, EscapeKeepsTheDraggedValueAndTheParentHearsIt) {
  Run(0, 100, 10, [](CBoxDialog& d) {
    ClickButton(d);
    // Cleared so that only the drag's notifications are checked.
    d.m_changed.clear();
    d.m_nChanges = 0;
    d.m_box.GetPopup()->OnMouseMove(12 + 40, TRUE);
    EXPECT_EQ(d.m_changed, (std::vector<int>{40, 40}));  // from the popup, then the text update
    EXPECT_EQ(d.m_nChanges, 1);
    // Escape closes without reverting: the text keeps 40 and UM_SLIDERCLOSED carries 40.
    d.m_box.GetPopup()->OnKeyDown(VK_ESCAPE);
    EXPECT_EQ(Text(d), "40");
    EXPECT_EQ(d.m_closed, (std::vector<int>{40}));
  });
}

TEST_F(SliderButtonTest, ArrowKeysStopAtTheEndsAndMoveTheThumb) {
  // From 99 in 15..100, two steps up stop at 100 with the thumb at 100; 200 steps left stop at 15
  // with the thumb at 0, and the text follows.
  Run(15, 100, 99, [](CBoxDialog& d) {
    ClickButton(d);
    wcSliderPopup* p = d.m_box.GetPopup();
    p->OnKeyDown(VK_RIGHT);
    p->OnKeyDown(VK_UP);
    EXPECT_EQ(p->m_nValue, 100);
    EXPECT_EQ(p->m_nThumb, 100);
    for (int i = 0; i < 200; ++i) p->OnKeyDown(VK_LEFT);
    EXPECT_EQ(p->m_nValue, 15);
    EXPECT_EQ(p->m_nThumb, 0);
    EXPECT_EQ(Text(d), "15");
    p->OnKillFocus();  // only the capture goes
    EXPECT_FALSE(p->HasCapture());
    EXPECT_EQ(d.m_box.GetPopup(), p);
    // Deactivating the application closes the popup.
    p->OnActivateApp(FALSE);
    EXPECT_EQ(d.m_box.GetPopup(), nullptr);
  });
}

TEST_F(SliderButtonTest, PopupDrawsTrackAndThumb) {
  Run(0, 100, 50, [](CBoxDialog& d) {
    ClickButton(d);
    const CCanvas& c = d.m_box.GetPopup()->GetCanvas();
    // Grey track from x 12; x 111 is its last drawn pixel.
    EXPECT_EQ(c.GetPixel(12, 6), RGB(102, 102, 102));
    EXPECT_EQ(c.GetPixel(111, 7), RGB(0, 0, 0));
    EXPECT_EQ(c.GetPixel(62, 8), RGB(0, 0, 0));  // the tip over track pixel 12 + 50
    EXPECT_EQ(c.GetPixel(57, 14), RGB(0, 0, 0));
    d.m_box.GetPopup()->OnLButtonUp();
  });
}

TEST_F(SliderButtonTest, DropButtonDrawsDisabledWhileTheBoxIs) {
  Run(0, 100, 50, [](CBoxDialog& d) {
    // Disabling the box sets BUTTON_DISABLED and a press opens no popup; enabling it again
    // restores BUTTON_NORMAL.
    d.m_box.EnableWindow(FALSE);
    EXPECT_EQ(d.m_box.m_nState, wcSliderButton::BUTTON_DISABLED);
    ClickButton(d);
    EXPECT_EQ(d.m_box.GetPopup(), nullptr);
    d.m_box.EnableWindow(TRUE);
    EXPECT_EQ(d.m_box.m_nState, wcSliderButton::BUTTON_NORMAL);
  });
}

TEST_F(SliderButtonTest, ClosingTheDialogWithThePopupOpenDeletesIt) {
  // The script leaves the popup open, and ending the dialog still releases the mouse capture.
  Run(0, 100, 50, [](CBoxDialog& d) { ClickButton(d); });
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

// The popup as the host meets it: a top-level popup window of the model, drawn through
// its canvas and fed the mouse and keys as messages. The box is laid out in pixels the
// way the host does it, in a dialog placed on the screen.
class SliderPopupWindowTest : public SliderButtonTest {
 protected:
  // The box's rectangle in the dialog's client pixels, used by Place and PressDropButton.
  static constexpr int BOX_X = 40, BOX_Y = 30, BOX_CX = 80, BOX_CY = 20;
  static void Place(CBoxDialog& d) {
    d.MoveWindow(200, 100, 300, 200);
    d.m_box.MoveWindow(BOX_X, BOX_Y, BOX_CX, BOX_CY);
  }
  // A press on the drop button through the non-client messages, as the host sends them.
  static void PressDropButton(CBoxDialog& d) {
    RECT rc = {0, 0, BOX_CX, BOX_CY};
    // WM_NCCALCSIZE lays out the strip first so the hit test can find it; x BOX_CX - 5 lies inside
    // the strip.
    d.m_box.SendMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc));
    const LPARAM at = MAKELPARAM(BOX_CX - 5, BOX_CY / 2);
    ASSERT_EQ(d.m_box.SendMessage(WM_NCHITTEST, 0, at), static_cast<LRESULT>(HTBORDER));
    d.m_box.SendMessage(WM_NCLBUTTONDOWN, HTBORDER, at);
  }
  static CWnd* OnlyPopup() {
    const std::vector<CWnd*> popups = GetPopupWindows();
    return popups.size() == 1 ? popups[0] : nullptr;
  }
  // Paints any pending update, then renders the client area into a canvas the size of the window
  // rectangle.
  static CCanvas Print(CWnd* pWnd) {
    RECT rc;
    pWnd->GetWindowRect(&rc);
    CCanvas c(rc.right - rc.left, rc.bottom - rc.top);
    pWnd->UpdateWindow();
    pWnd->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(&c));
    return c;
  }
  // Keys go to whichever window holds the focus, as real keystrokes would.
  static void Key(UINT vk) {
    ASSERT_NE(CWnd::GetFocus(), nullptr);
    CWnd::GetFocus()->SendMessage(WM_KEYDOWN, vk);
  }
};

TEST_F(SliderPopupWindowTest, TheBoxLaysOutItsStripAndPaintsItsButton) {
  Run(0, 100, 50, [](CBoxDialog& d) {
    Place(d);
    RECT rc = {0, 0, BOX_CX, BOX_CY};
    d.m_box.SendMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc));
    // Client 2..78 x 2..18 inside the border, less a strip of 8/10 of 16 = 12 on the right.
    EXPECT_EQ(rc.left, 2);
    EXPECT_EQ(rc.top, 2);
    EXPECT_EQ(rc.right, 66);
    EXPECT_EQ(rc.bottom, 18);
    EXPECT_EQ(d.m_box.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), static_cast<LRESULT>(HTCLIENT));
    // Normal: a raised button (white top-left edge); pushed while the popup is open.
    CCanvas normal(BOX_CX, BOX_CY);
    d.m_box.SendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(&normal));
    EXPECT_EQ(normal.GetPixel(66, 2), RGB(255, 255, 255));
    PressDropButton(d);
    CCanvas pushed(BOX_CX, BOX_CY);
    d.m_box.SendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(&pushed));
    EXPECT_NE(pushed.GetPixel(66, 2), RGB(255, 255, 255));
    // Return closes the popup before the box is disabled.
    Key(VK_RETURN);
    d.m_box.EnableWindow(FALSE);
    CCanvas disabled(BOX_CX, BOX_CY);
    d.m_box.SendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(&disabled));
    EXPECT_EQ(d.m_box.m_nState, wcSliderButton::BUTTON_DISABLED);
  });
}

TEST_F(SliderPopupWindowTest, PopupOpensAsATopLevelWindowUnderTheButtonAndDrawsItself) {
  Run(0, 100, 50, [](CBoxDialog& d) {
    Place(d);
    // No popup exists before the press; afterwards exactly one holds both the capture and the
    // focus.
    EXPECT_TRUE(GetPopupWindows().empty());
    PressDropButton(d);
    CWnd* p = OnlyPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CWnd::GetCapture(), p);
    EXPECT_EQ(CWnd::GetFocus(), p);
    RECT rc;
    p->GetWindowRect(&rc);
    // The tip (12 + thumb 50) stands under the pressed point, x = 200 + 40 + 75.
    EXPECT_EQ(rc.left + 12 + 50, 315);
    EXPECT_EQ(rc.right - rc.left, 124);
    EXPECT_EQ(rc.bottom - rc.top, 20);
    // 150 is the box top 130, plus the button's bottom 18, plus the client top 2.
    EXPECT_EQ(rc.top, 100 + BOX_Y + BOX_CY - 2 + 2);  // the button's bottom, taken as client
    const CCanvas c = Print(p);
    EXPECT_EQ(c.GetPixel(12, 6), RGB(102, 102, 102));  // track
    EXPECT_EQ(c.GetPixel(111, 7), RGB(0, 0, 0));
    EXPECT_EQ(c.GetPixel(112, 7), GetSysColor(COLOR_BTNFACE));  // the end point is not drawn
    EXPECT_EQ(c.GetPixel(62, 8), RGB(0, 0, 0));                 // thumb's tip over 12 + 50
    EXPECT_EQ(c.GetPixel(57, 14), RGB(0, 0, 0));
    EXPECT_EQ(c.GetPixel(58, 15), RGB(102, 102, 102));  // its shadow
    EXPECT_EQ(c.GetPixel(0, 0), RGB(255, 255, 255));    // raised edge
    EXPECT_EQ(c.GetPixel(123, 19), RGB(105, 105, 105));
    EXPECT_EQ(c.GetPixel(40, 12), GetSysColor(COLOR_BTNFACE));
    Key(VK_ESCAPE);
    EXPECT_TRUE(GetPopupWindows().empty());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  });
}

TEST_F(SliderPopupWindowTest, KeysStepAndCloseThroughTheFocusedWindow) {
  const struct {
    std::vector<UINT> keys;
    int value;
  } cases[] = {
      {{VK_RIGHT, VK_RIGHT, VK_UP}, 53},    {{VK_LEFT, VK_DOWN}, 48},
      {std::vector<UINT>(200, VK_LEFT), 0}, {std::vector<UINT>(200, VK_UP), 100},
      {{VK_UP, 'A', VK_SPACE}, 51},         {{VK_DOWN, VK_RETURN}, 49},
  };
  for (const auto& c : cases) {
    Run(0, 100, 50, [&](CBoxDialog& d) {
      Place(d);
      PressDropButton(d);
      CWnd* p = OnlyPopup();
      ASSERT_NE(p, nullptr);
      for (UINT vk : c.keys)
        if (IsWindow(p)) Key(vk);
      if (IsWindow(p)) Key(VK_ESCAPE);
      EXPECT_TRUE(GetPopupWindows().empty());
      EXPECT_EQ(d.m_box.m_nValue, c.value);
      EXPECT_EQ(Text(d), std::to_string(c.value));
      ASSERT_FALSE(d.m_closed.empty());
      EXPECT_EQ(d.m_closed.back(), c.value);
    });
  }
}

TEST_F(SliderPopupWindowTest, TheThumbIsDraggedThroughTheCaptureAndTheReleaseCloses) {
  Run(-90, 90, 0, [](CBoxDialog& d) {
    Place(d);
    PressDropButton(d);
    CWnd* p = OnlyPopup();
    ASSERT_NE(p, nullptr);
    // Moves go to the capturing window in its client coordinates, far outside it too.
    const struct {
      int x, value, tip;
    } drags[] = {{-300, -89, 12}, {62, 0, 62}, {112, 90, 112}, {87, 45, 87}};
    for (const auto& m : drags) {
      CWnd::GetCapture()->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, 40));
      EXPECT_EQ(d.m_box.m_nValue, m.value) << m.x;
      EXPECT_EQ(Print(p).GetPixel(m.tip, 8), RGB(0, 0, 0)) << m.x;
    }
    CWnd::GetCapture()->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(12, 5));  // no button: no change
    EXPECT_EQ(d.m_box.m_nValue, 45);
    // A release far outside the popup still arrives through the capture, closes it, and reports
    // 45.
    CWnd::GetCapture()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
    EXPECT_TRUE(GetPopupWindows().empty());
    EXPECT_EQ(Text(d), "45");
    EXPECT_EQ(d.m_closed, (std::vector<int>{45}));
    EXPECT_EQ(d.m_box.m_nState, wcSliderButton::BUTTON_NORMAL);
  });
}

TEST_F(SliderPopupWindowTest, LosingTheFocusKeepsItOpenAndTheNextPaintRecapturesDeactivationCloses) {
  Run(0, 255, 0, [](CBoxDialog& d) {
    Place(d);
    PressDropButton(d);
    CWnd* p = OnlyPopup();
    ASSERT_NE(p, nullptr);
    // Focus moving to the box drops the capture but leaves the popup open; repainting the popup
    // takes the capture back, and WM_ACTIVATEAPP with FALSE closes it, reporting 0.
    d.m_box.SetFocus();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(OnlyPopup(), p);
    p->Invalidate();
    p->UpdateWindow();
    EXPECT_EQ(CWnd::GetCapture(), p);
    p->SendMessage(WM_ACTIVATEAPP, FALSE);
    EXPECT_TRUE(GetPopupWindows().empty());
    EXPECT_EQ(d.m_closed, (std::vector<int>{0}));
  });
}

}  // namespace
