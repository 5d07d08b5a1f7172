#include "dialogs/SliderButton.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dialogs/SliderPopup.h"
#include "platform/CommonDialogs.h"
#include "platform/Dialog.h"

namespace {

constexpr int EDGE = 2;  // the edit's sunken border, pixels per side

// atoi's reading of a text (leading white space, sign, digits), kept within int.
int ParseLeadingInt(const char* psz) {
  const long n = std::strtol(psz, nullptr, 10);
  return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

bool PtInRect(const RECT& rc, POINT pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

}  // namespace

wcSliderButton::~wcSliderButton() { DestroyWindow(); }

void wcSliderButton::CreateFromTemplate(const DialogItem& item, CWnd* pParent) {
  CEdit::CreateFromTemplate(item, pParent);
  // Dialog units of an 8-point font: 4 horizontal and 8 vertical units per character cell.
  SetWindowSize(item.rc.right * 6 / 4, item.rc.bottom * 13 / 8);
}

BOOL wcSliderButton::DestroyWindow() {
  if (m_pPopup) m_pPopup->Destroy();
  m_pPopup = nullptr;
  return CEdit::DestroyWindow();
}

BOOL wcSliderButton::Create(int nSide, const char* pszText, const RECT& rc, CWnd* pParent, UINT nID) {
  DialogItem item{ControlKind::Edit, nID, pszText, {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top}};
  CEdit::CreateFromTemplate(item, pParent);
  m_nSide = nSide;
  SetWindowSize(rc.right - rc.left, rc.bottom - rc.top);
  return TRUE;
}

void wcSliderButton::SetWindowSize(int cx, int cy) {
  m_cx = cx;
  m_cy = cy;
  RecalcFrame();
}

void wcSliderButton::RecalcFrame() {
  // The edit's own calculation: the client inside the border.
  RECT rc = {EDGE, EDGE, std::max(EDGE, m_cx - EDGE), std::max(EDGE, m_cy - EDGE)};
  const int nWidth = 8 * (rc.bottom - rc.top) / 10;
  RECT strip;
  if (m_nSide == 0) {
    strip = {rc.right - nWidth, rc.top, rc.right, rc.bottom};
    rc.right -= nWidth;
  } else {
    strip = {rc.left, rc.top, rc.left + nWidth, rc.bottom};
    rc.left += nWidth;
  }
  m_rcButton = {std::min(strip.left, strip.right), std::min(strip.top, strip.bottom),
                std::max(strip.left, strip.right), std::max(strip.top, strip.bottom)};
  m_rcClient = rc;
}

int wcSliderButton::CheckValue() {
  const CString str = GetWindowText();
  const char* psz = str.GetString();
  if (str.GetLength() == 1 && (psz[0] == '+' || psz[0] == '-')) return CHECK_SIGN;
  errno = 0;
  char* pEnd = nullptr;
  const long n = std::strtol(psz, &pEnd, 10);
  if (pEnd == psz) return CHECK_NOT_A_NUMBER;
  // strtol accepts what "%ld" does; it must have read digits, not only a sign.
  const char* p = psz;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return CHECK_NOT_A_NUMBER;
  for (; *pEnd; ++pEnd)
    if (!(*pEnd == ' ' || (*pEnd >= '\t' && *pEnd <= '\r'))) return CHECK_NOT_A_NUMBER;
  if (errno == ERANGE || n > m_nMax || n < m_nMin) return CHECK_OUT_OF_RANGE;
  return CHECK_OK;
}

void wcSliderButton::SetValue(int nValue) {
  if (nValue < m_nMin || nValue > m_nMax) return;
  m_nValue = nValue;
  CString str;
  str.Format("%d", nValue);
  SetWindowText(str);
}

void wcSliderButton::OpenPopup(int x, int /*y: the popup hangs under the button*/) {
  m_nValue = ParseLeadingInt(GetWindowText().GetString());
  if (m_nValue < m_nMin || m_nValue > m_nMax) SetValue(std::clamp(m_nValue, m_nMin, m_nMax));
  // The button's rectangle goes to the screen as if it were in client coordinates.
  RECT rc = m_rcButton;
  ClientToScreen(&rc);
  rc.top += m_rcClient.top;
  rc.bottom += m_rcClient.top;
  rc.left += m_rcClient.left;
  rc.right += m_rcClient.left;
  DrawButton(BUTTON_PUSHED);
  if (m_pPopup) m_pPopup->Destroy();
  m_pPopup = new wcSliderPopup(x, rc.bottom, m_nValue, m_nMin, m_nMax, this);
  if (!m_pPopup->IsWindow()) m_pPopup->Destroy();  // stays pushed until the next release
}

void wcSliderButton::DrawButton(int nState) {
  if (!IsWindowEnabled()) nState = BUTTON_DISABLED;
  m_nState = nState;
}

UINT wcSliderButton::OnNcHitTest(POINT pt) const {
  const RECT client = m_rcClient;
  if (PtInRect(client, pt)) return HTCLIENT;
  return PtInRect(m_rcButton, pt) ? HTBORDER : 0;
}

void wcSliderButton::OnNcLButtonDown(POINT pt) {
  if (!IsWindow() || !IsWindowEnabled() || !PtInRect(m_rcButton, pt)) return;
  m_bTracking = TRUE;
  SetFocus();
  DrawButton(BUTTON_PUSHED);
  RECT rcWindow;
  GetWindowRect(&rcWindow);
  OpenPopup(pt.x + rcWindow.left, pt.y + rcWindow.top);
}

void wcSliderButton::OnNcPaint(CCanvas& canvas) {
  canvas.DrawEdge({0, 0, m_cx, m_cy}, EDGE_SUNKEN);
  if (!IsWindowEnabled()) m_nState = BUTTON_DISABLED;
  const UINT nState = m_nState == BUTTON_PUSHED     ? DFCS_PUSHED
                      : m_nState == BUTTON_DISABLED ? DFCS_INACTIVE
                                                    : 0;
  canvas.DrawFrameControl(m_rcButton, DFC_SCROLL, DFCS_SCROLLDOWN | nState);
}

void wcSliderButton::OnMouseMove(POINT pt) {
  if (!m_bTracking) return;
  const int nState = PtInRect(m_rcButton, pt) ? BUTTON_PUSHED : BUTTON_NORMAL;
  if (nState != m_nState) DrawButton(nState);
}

void wcSliderButton::OnLButtonUp() {
  if (!m_bTracking) return;
  m_bTracking = FALSE;
  if (m_nState != BUTTON_NORMAL) DrawButton(BUTTON_NORMAL);
}

LRESULT wcSliderButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      OnChar(static_cast<char>(wParam));
      return 0;
    case WM_ENABLE:
      DrawButton(wParam ? BUTTON_NORMAL : BUTTON_DISABLED);
      return 0;
    case WM_SETFOCUS:
      SelectAll();
      return 0;
    case UM_SLIDERCHANGED:
      SendToParent(UM_SLIDERCHANGED, static_cast<int>(wParam));
      SetValue(static_cast<int>(wParam));
      return 1;
    case UM_SLIDERCLOSED:
      DrawButton(BUTTON_NORMAL);
      SendToParent(UM_SLIDERCLOSED, static_cast<int>(wParam));
      return 1;
    case WM_NCCALCSIZE:
      if (auto* pRect = reinterpret_cast<RECT*>(lParam)) {
        const RECT whole = *pRect;
        SetWindowSize(whole.right - whole.left, whole.bottom - whole.top);
        *pRect = {whole.left + m_rcClient.left, whole.top + m_rcClient.top, whole.left + m_rcClient.right,
                  whole.top + m_rcClient.bottom};
      }
      return 0;
    case WM_NCHITTEST:
      return OnNcHitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
      OnNcLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_NCPAINT:
      if (auto* pCanvas = reinterpret_cast<CCanvas*>(wParam)) OnNcPaint(*pCanvas);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({GET_X_LPARAM(lParam) + m_rcClient.left, GET_Y_LPARAM(lParam) + m_rcClient.top});
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp();
      return 0;
    case WM_MOVE: {
      RECT rc;
      GetWindowRect(&rc);
      if (rc.right > rc.left && rc.bottom > rc.top) SetWindowSize(rc.right - rc.left, rc.bottom - rc.top);
      return 0;
    }
    default:
      return CEdit::WindowProc(message, wParam, lParam);
  }
}

void wcSliderButton::OnChar(char c) {
  if (c == ' ') return;
  const int nOld = m_nValue;
  DefaultChar(c);
  const int nCheck = CheckValue();
  if (nCheck == CHECK_OUT_OF_RANGE || nCheck == CHECK_NOT_A_NUMBER) {
    SetValue(nOld);
    SelectAll();
    DropPendingChars();
  }
}

BOOL wcSliderButton::OnReflect(UINT nCode) {
  if (nCode != EN_UPDATE) return FALSE;
  OnUpdate();
  return TRUE;
}

void wcSliderButton::OnUpdate() {
  const std::string text = GetWindowText().str().substr(0, 511);
  const int nValue = ParseLeadingInt(text.c_str());
  if (nValue < m_nMin || nValue > m_nMax) {
    MessageBeep(MB_SIMPLEBEEP);
    return;
  }
  m_nValue = nValue;
  SendToParent(UM_SLIDERCHANGED, nValue);
}

void wcSliderButton::SendToParent(UINT message, int nValue) {
  if (GetParent())
    GetParent()->SendMessage(message, static_cast<WPARAM>(static_cast<LPARAM>(nValue)),
                             static_cast<LPARAM>(GetDlgCtrlID()));
}

void DDX_SliderButton(CDataExchange* pDX, UINT nID, wcSliderButton& box, int nSide) {
  if (box.IsWindow()) return;
  pDX->m_pDlgWnd->SubclassDlgItem(nID, box);
  box.m_nSide = nSide;
  box.RecalcFrame();
}
