#include "dialogs/SliderPopup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dialogs/SliderButton.h"

namespace {
constexpr COLORREF TRACK_GREY = RGB(102, 102, 102);
constexpr COLORREF BLACK = RGB(0, 0, 0);
}  // namespace

wcSliderPopup::wcSliderPopup(int x, int y, int nValue, int nMin, int nMax, wcSliderButton* pOwner) {
  Create(x, y, nValue, nMin, nMax, pOwner);
}

wcSliderPopup::~wcSliderPopup() {
  if (m_pOwner) m_pOwner->OnPopupGone(this);
}

int wcSliderPopup::ThumbOf(int nValue) const {
  const int nSpan = std::abs(m_nMax - m_nMin);
  if (nSpan == 0) return 0;
  return ((nValue - m_nMin) * 100 + nSpan / 2) / nSpan;
}

BOOL wcSliderPopup::Create(int x, int y, int nValue, int nMin, int nMax, wcSliderButton* pOwner) {
  m_pOwner = pOwner;
  m_nMin = nMin;
  m_nMax = nMax;
  nValue = std::clamp(nValue, std::min(nMin, nMax), std::max(nMin, nMax));
  // The arrow keys step by a hundredth of the range, at least 1.
  m_nStep = std::max(1, (std::abs(nMax - nMin) + 99) / 100);
  const int t = ThumbOf(nValue);
  const RECT rc = {x - (t + TRACK_LEFT), y, x - (t + TRACK_LEFT) + WIDTH, y + HEIGHT};
  if (!CWnd::Create(nullptr, "", WS_POPUP | WS_VISIBLE, rc, nullptr, 0)) return FALSE;
  SetCapture();
  SetFocus();
  m_nValue = nValue;
  m_nThumb = t;
  DrawSlider(m_nThumb);
  return TRUE;
}

POINT wcSliderPopup::GetPosition() const {
  RECT rc;
  GetWindowRect(&rc);
  return {rc.left, rc.top};
}

void wcSliderPopup::DrawSlider(int nThumb) {
  CCanvas& c = m_canvas;
  c.FillRect({0, 0, WIDTH, HEIGHT}, GetSysColor(COLOR_BTNFACE));
  c.Line(TRACK_LEFT, 6, TRACK_LEFT + 100, 6, TRACK_GREY);
  c.Line(TRACK_LEFT, 7, TRACK_LEFT + 100, 7, BLACK);
  const int t = nThumb;
  c.Line(t + 8, 15, t + 18, 15, TRACK_GREY);  // shadow
  c.Line(t + 18, 15, t + 13, 9, TRACK_GREY);
  c.Line(t + 7, 14, t + 17, 14, BLACK);
  c.Line(t + 17, 14, t + 12, 8, BLACK);
  c.Line(t + 12, 8, t + 7, 14, BLACK);
  c.DrawEdge({0, 0, WIDTH, HEIGHT}, EDGE_RAISED);
}

void wcSliderPopup::OnPaint() {
  DrawSlider(m_nThumb);
  m_canvas.DrawEdge({0, 0, WIDTH, HEIGHT}, EDGE_RAISED);
  SetCapture();
}

void wcSliderPopup::OnKillFocus() {
  if (HasCapture()) ReleaseCapture();
}

void wcSliderPopup::OnMouseMove(int x, BOOL bLeftDown) {
  if (!bLeftDown) return;
  m_nThumb = std::clamp(x - TRACK_LEFT, 0, 100);
  m_nValue =
      static_cast<int>((std::abs(m_nMax - m_nMin) * static_cast<double>(m_nThumb) + 50) / 100 + m_nMin);
  DrawSlider(m_nThumb);
  if (m_pOwner)
    m_pOwner->SendMessage(UM_SLIDERCHANGED, static_cast<WPARAM>(static_cast<LPARAM>(m_nValue)), 0);
  if (IsWindow()) SetCapture();
}

void wcSliderPopup::OnKeyDown(UINT nKey) {
  switch (nKey) {
    case VK_LEFT:
    case VK_DOWN:
      if (m_nValue > m_nMin) m_nValue = std::max(m_nMin, m_nValue - m_nStep);
      Changed();
      break;
    case VK_RIGHT:
    case VK_UP:
      if (m_nValue < m_nMax) m_nValue = std::min(m_nMax, m_nValue + m_nStep);
      Changed();
      break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
      Close();
      break;
    default:
      break;
  }
}

void wcSliderPopup::Changed() {
  m_nThumb = ThumbOf(m_nValue);
  DrawSlider(m_nThumb);
  if (m_pOwner)
    m_pOwner->SendMessage(UM_SLIDERCHANGED, static_cast<WPARAM>(static_cast<LPARAM>(m_nValue)), 0);
}

void wcSliderPopup::Close() {
  if (HasCapture()) ReleaseCapture();
  if (m_pOwner) m_pOwner->SendMessage(UM_SLIDERCLOSED, static_cast<WPARAM>(static_cast<LPARAM>(m_nValue)), 0);
  DestroyWindow();  // deletes the object (WM_NCDESTROY)
}

void wcSliderPopup::Destroy() {
  if (m_pOwner) m_pOwner->OnPopupGone(this);
  m_pOwner = nullptr;
  if (!DestroyWindow()) delete this;  // a popup whose window could not be made
}

LRESULT wcSliderPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      BeginPaint();
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole from the canvas
    case WM_PRINTCLIENT:
      if (auto* pCanvas = reinterpret_cast<CCanvas*>(wParam))
        for (int y = 0; y < HEIGHT; ++y)
          for (int x = 0; x < WIDTH; ++x) pCanvas->SetPixel(x, y, m_canvas.GetPixel(x, y));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(GET_X_LPARAM(lParam), (wParam & MK_LBUTTON) != 0);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp();
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam));
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus();
      return 0;
    case WM_ACTIVATEAPP:
      OnActivateApp(static_cast<BOOL>(wParam));
      return 0;
    case WM_NCDESTROY:
      delete this;
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
