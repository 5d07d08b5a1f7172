#include "platform/sdl/SdlDialogHost.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "imgui.h"
#include "imgui_impl_sdl.h"
#include "imgui_impl_sdlrenderer.h"
#include "imgui_internal.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/DialogHost.h"
#include "platform/Edit.h"
#include "platform/ListCtrl.h"
#include "platform/QuitRequest.h"
#include "platform/SliderCtrl.h"
#include "platform/Static.h"
#include "platform/WinApp.h"
#include "platform/sdl/SdlCommonDialogs.h"
#include "platform/sdl/SdlHost.h"
#include "platform/sdl/SdlMnemonic.h"
#include "platform/sdl/SdlXConnection.h"

namespace {

// A modal window open on the stack of nested loops.
struct ModalFrame {
  SDL_Window* pWindow;
  SDL_Renderer* pRenderer;
  ImGuiContext* pContext;
  const SdlModalWindow* pWnd;
};
// The windows the modal loops know of.
struct HostWindows {
  SDL_Window* pMainWindow = nullptr;
  std::function<void()> drawMain;
  std::function<void()> releaseKeys;
  std::vector<ModalFrame> modal;  // innermost last
  // The window beneath the modal window closed last, and until when it takes the keyboard
  // back: a window manager may move the focus away from it after the close.
  SDL_Window* pFocusBack = nullptr;
  Uint32 nFocusBackUntil = 0;
};
HostWindows g_windows;
constexpr Uint32 FOCUS_BACK_MS = 1000;

// Dialog units: 4 x 8 units are 9 x 13 pixels. ImGui's font is 7 x 13 for every
// character; more than that per unit keeps the templates' texts, made for a narrower
// proportional font, inside their boxes (a drop-down list's text beside its arrow too).
// ImGui's default font is 13 pixels high; a framed control adds its padding above and below.
constexpr int FONT_CY = 13, FRAME_PAD_Y = 2;

int DluX(LONG x) { return static_cast<int>((x * 9 + 2) / 4); }
int DluY(LONG y) { return static_cast<int>((y * 13 + 4) / 8); }

// The window an event belongs to; 0 for events of no window.
Uint32 EventWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    case SDL_TEXTEDITING:
      return e.edit.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEWHEEL:
      return e.wheel.windowID;
    default:
      return 0;
  }
}

BOOL IsInputEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL IsKeyEvent(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
}

// "&Browse..." -> "Browse..."; "&&" stays one "&". nLetter: where the letter after the
// first single "&" stands in the result, -1 when none.
std::string StripMnemonic(const CString& text, int& nLetter) {
  std::string out;
  nLetter = -1;
  const std::string& s = text.str();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&')
        out += '&', ++i;
      else if (nLetter < 0 && i + 1 < s.size())
        nLetter = static_cast<int>(out.size());
      continue;
    }
    out += s[i];
  }
  return out;
}

std::string StripMnemonic(const CString& text) {
  int nLetter = 0;
  return StripMnemonic(text, nLetter);
}

ImU32 ToImColor(COLORREF cr) { return IM_COL32(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF, 255); }

// ---- Edit boxes ----------------------------------------------------------------------------

// ImGui's edit of the text becomes the model's: the changed range is selected and then
// replaced by what was typed (one character through the typing queue, more as a paste) or
// deleted (Backspace); the box then shows the model's text and selection.
int EditCallback(ImGuiInputTextCallbackData* d) {
  if (d->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  auto* pEdit = static_cast<CEdit*>(d->UserData);
  const std::string oldText = pEdit->GetWindowText().str();
  const std::string newText(d->Buf, static_cast<std::size_t>(d->BufTextLen));
  std::size_t pre = 0;
  while (pre < oldText.size() && pre < newText.size() && oldText[pre] == newText[pre]) ++pre;
  std::size_t suf = 0;
  while (suf < oldText.size() - pre && suf < newText.size() - pre &&
         oldText[oldText.size() - 1 - suf] == newText[newText.size() - 1 - suf])
    ++suf;
  const std::string inserted = newText.substr(pre, newText.size() - pre - suf);
  pEdit->SetSel(static_cast<int>(pre), static_cast<int>(oldText.size() - suf));
  if (inserted.empty()) {
    const char back[] = {VK_BACK, 0};
    pEdit->Type(back);
  } else if (inserted.size() == 1) {
    pEdit->Type(inserted.c_str());
  } else {
    pEdit->ReplaceSel(inserted.c_str());
  }
  if (!pEdit->IsWindow()) return 0;
  const std::string shown = pEdit->GetWindowText().str();
  if (shown != newText) {
    d->DeleteChars(0, d->BufTextLen);
    d->InsertChars(0, shown.c_str(), shown.c_str() + std::min<std::size_t>(shown.size(), d->BufSize - 1));
  }
  int nStart = 0, nEnd = 0;
  pEdit->GetSel(nStart, nEnd);
  nStart = std::clamp(nStart, 0, d->BufTextLen);
  nEnd = std::clamp(nEnd, 0, d->BufTextLen);
  d->SelectionStart = nStart;
  d->SelectionEnd = nEnd;
  d->CursorPos = nEnd;
  return 0;
}

// ---- Model-drawn pictures ------------------------------------------------------------------

// A canvas shown as a streaming texture, kept from pass to pass.
class CCanvasTexture {
 public:
  CCanvasTexture() = default;
  CCanvasTexture(const CCanvasTexture&) = delete;
  CCanvasTexture& operator=(const CCanvasTexture&) = delete;
  ~CCanvasTexture() { Release(); }

  SDL_Texture* Upload(SDL_Renderer* pRenderer, const CCanvas& canvas) {
    const int cx = canvas.GetWidth(), cy = canvas.GetHeight();
    if (cx <= 0 || cy <= 0) return nullptr;
    if (!m_pTexture || m_cx != cx || m_cy != cy) {
      Release();
      m_pTexture = SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, cx, cy);
      m_cx = cx;
      m_cy = cy;
    }
    if (m_pTexture) SDL_UpdateTexture(m_pTexture, nullptr, canvas.GetBits(), cx * 4);
    return m_pTexture;
  }
  void Release() {
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    m_pTexture = nullptr;
  }

 private:
  SDL_Texture* m_pTexture = nullptr;
  int m_cx = 0, m_cy = 0;
};

bool PtIn(const RECT& rc, POINT pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// The client rectangle of a control whose window is cx x cy: what it answers to
// WM_NCCALCSIZE (relative to the window's corner); the whole window when it has no
// non-client area of its own.
RECT NcClient(CWnd* pWnd, int cx, int cy) {
  RECT rc = {0, 0, cx, cy};
  pWnd->SendMessage(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc));
  return rc;
}

bool HasNcArea(const RECT& client, int cx, int cy) {
  return client.left != 0 || client.top != 0 || client.right != cx || client.bottom != cy;
}

// ---- Popup windows of the model ------------------------------------------------------------

// Every top-level popup window of the model (WS_POPUP) in a borderless SDL window at its
// place, painted from the canvas it draws into.
struct PopupView {
  CWnd* pWnd = nullptr;
  SDL_Window* pWindow = nullptr;
  SDL_Renderer* pRenderer = nullptr;
  SDL_Texture* pTexture = nullptr;
  RECT rc = {};
};
std::vector<PopupView> g_popups;

void ClosePopupView(PopupView& v) {
  if (v.pTexture) SDL_DestroyTexture(v.pTexture);
  if (v.pRenderer) SDL_DestroyRenderer(v.pRenderer);
  if (v.pWindow) SDL_DestroyWindow(v.pWindow);
  v = {};
}

// The keyboard stays with the innermost modal window while popups come and go (without a
// window manager the focus would follow the pointer into a popup and be lost with it); the
// keys reach a popup of the model through that window.
// A window that has it keeps it without a request: each focus change drops SDL's mouse grab.
void KeepKeyboard() {
  if (g_windows.modal.empty()) return;
  SDL_Window* pWindow = g_windows.modal.back().pWindow;
  if (SDL_GetKeyboardFocus() != pWindow) SDL_SetWindowInputFocus(pWindow);
}

// Maps a popup's window without handing it the keyboard focus. With no window manager SDL
// gives every window it shows the X input focus, and it drops its mouse grab at each focus
// change: a release outside the windows at the end of the drag that opened the popup then
// reached no window, and the next key closed the popup instead of reaching the dialog.
void ShowWithoutFocus(SDL_Window* pWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
    XMapRaised(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    return;
  }
#endif
  SDL_ShowWindow(pWindow);
}

void SyncPopups() {
  const std::vector<CWnd*> live = GetPopupWindows();
  bool bChanged = false;
  for (auto it = g_popups.begin(); it != g_popups.end();) {
    if (std::find(live.begin(), live.end(), it->pWnd) == live.end()) {
      ClosePopupView(*it);
      it = g_popups.erase(it);
      bChanged = true;
    } else {
      ++it;
    }
  }
  for (CWnd* pWnd : live) {
    if (!pWnd->IsWindowVisible()) continue;
    RECT rc;
    pWnd->GetWindowRect(&rc);
    const int cx = std::max<int>(1, rc.right - rc.left), cy = std::max<int>(1, rc.bottom - rc.top);
    auto it =
        std::find_if(g_popups.begin(), g_popups.end(), [&](const PopupView& v) { return v.pWnd == pWnd; });
    if (it == g_popups.end()) {
      PopupView v;
      v.pWnd = pWnd;
      v.rc = rc;
      v.pWindow = SDL_CreateWindow("", rc.left, rc.top, cx, cy,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU |
                                       SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
      if (v.pWindow) {
        v.pRenderer = SDL_CreateRenderer(v.pWindow, -1, 0);
        if (!v.pRenderer) v.pRenderer = SDL_CreateRenderer(v.pWindow, -1, SDL_RENDERER_SOFTWARE);
        ShowWithoutFocus(v.pWindow);
      }
      g_popups.push_back(v);
      it = std::prev(g_popups.end());
      bChanged = true;
    } else if (rc.left != it->rc.left || rc.top != it->rc.top || rc.right != it->rc.right ||
               rc.bottom != it->rc.bottom) {
      SDL_SetWindowPosition(it->pWindow, rc.left, rc.top);
      SDL_SetWindowSize(it->pWindow, cx, cy);
      it->rc = rc;
    }
    if (!it->pRenderer) continue;
    pWnd->UpdateWindow();
    if (!IsWindow(pWnd)) continue;
    CCanvas canvas(cx, cy);
    canvas.FillRect({0, 0, cx, cy}, GetSysColor(COLOR_BTNFACE));
    pWnd->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(&canvas));
    if (!it->pTexture) {
      it->pTexture =
          SDL_CreateTexture(it->pRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, cx, cy);
    } else {
      int w = 0, h = 0;
      SDL_QueryTexture(it->pTexture, nullptr, nullptr, &w, &h);
      if (w != cx || h != cy) {
        SDL_DestroyTexture(it->pTexture);
        it->pTexture =
            SDL_CreateTexture(it->pRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, cx, cy);
      }
    }
    if (!it->pTexture) continue;
    SDL_UpdateTexture(it->pTexture, nullptr, canvas.GetBits(), cx * 4);
    SDL_RenderCopy(it->pRenderer, it->pTexture, nullptr, nullptr);
    if (SdlXConnection::CheckAlive()) SDL_RenderPresent(it->pRenderer);
  }
  if (bChanged) KeepKeyboard();
}

bool IsPopupView(Uint32 nID) {
  for (const PopupView& v : g_popups)
    if (v.pWindow && SDL_GetWindowID(v.pWindow) == nID) return true;
  return false;
}

// The virtual key of the keys a popup window of the model handles; 0 for others.
UINT VirtualKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    default:
      return 0;
  }
}

// The pointer of a mouse event in screen coordinates.
POINT ScreenPoint(const SDL_Event& e) {
  int x = 0, y = 0;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      x = e.motion.x;
      y = e.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      x = e.button.x;
      y = e.button.y;
      break;
    default:
      break;
  }
  int wx = 0, wy = 0;
  if (SDL_Window* pWindow = SDL_GetWindowFromID(EventWindow(e))) SDL_GetWindowPosition(pWindow, &wx, &wy);
  return {x + wx, y + wy};
}

// Whether the left button was down when the event happened (not when it is handled: a
// release already queued behind it must not show in a motion before it).
bool LeftHeld(const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION) return (e.motion.state & SDL_BUTTON_LMASK) != 0;
  if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_LEFT)
    return e.type == SDL_MOUSEBUTTONDOWN;
  return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

// Mouse input while a window of the model holds the capture: every mouse event goes to it
// as a mouse message in its client coordinates. FALSE when nothing holds it.
bool RouteToCapture(const SDL_Event& e) {
  CWnd* pCapture = CWnd::GetCapture();
  if (!pCapture || !IsWindow(pCapture)) return false;
  if (e.type != SDL_MOUSEMOTION && e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP) return false;
  if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) return true;
  RECT rc;
  if (!GetClientRectOnScreen(pCapture, &rc)) return false;
  const POINT pt = ScreenPoint(e);
  const LPARAM lParam = MAKELPARAM(pt.x - rc.left, pt.y - rc.top);
  const bool bHeld = e.type == SDL_MOUSEBUTTONDOWN || (e.type == SDL_MOUSEMOTION && LeftHeld(e));
  const WPARAM wParam = bHeld ? MK_LBUTTON : 0;
  const UINT message = e.type == SDL_MOUSEMOTION       ? WM_MOUSEMOVE
                       : e.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN
                                                       : WM_LBUTTONUP;
  pCapture->SendMessage(message, wParam, lParam);
  return true;
}

// ---- The dialog renderer -----------------------------------------------------------------

// A control's place in the dialog's client area, in pixels.
RECT PixelRect(CWnd* pWnd) {
  const RECT& t = pWnd->GetTemplateRect();  // left, top, width, height
  return {DluX(t.left), DluY(t.top), std::max(DluX(t.left + t.right), DluX(t.left) + 4),
          std::max(DluY(t.top + t.bottom), DluY(t.top) + 4)};
}

class CDialogRenderer {
 public:
  explicit CDialogRenderer(CDialog& dlg) : m_dlg(dlg) {}
  CDialogRenderer(const CDialogRenderer&) = delete;
  CDialogRenderer& operator=(const CDialogRenderer&) = delete;

  void Draw(SDL_Renderer* pRenderer);
  // A mouse event over the dialog (pt in its client coordinates): a press on a trackbar
  // or on an edit box's non-client strip goes to the model. TRUE when it was taken.
  bool OnMouse(const SDL_Event& e, POINT pt);
  void ReleaseTextures() { m_textures.clear(); }
  // What the user did in the last picture, done once its ImGui frame has ended: a click
  // may open another dialog, whose loop draws this one too.
  void RunActions() {
    std::vector<std::function<void()>> actions;
    actions.swap(m_actions);
    for (auto& action : actions)
      if (!m_dlg.IsEnded()) action();
  }
  // Each control's id, kind, place, enabled flag and state (for test control).
  void Describe(std::vector<SdlDialogControl>& controls) const;
  // Alt and a letter: the first shown, enabled button, check box or radio button whose "&"
  // letter it is, clicked as by the mouse. TRUE when one was.
  bool OnMnemonic(char chLetter);

 private:
  void Layout(SDL_Renderer* pRenderer);
  void DrawControl(CWnd* pWnd, SDL_Renderer* pRenderer, ImVec2 pos, ImVec2 size);
  void DrawStatic(CWnd* pWnd, ImVec2 pos, ImVec2 size);
  void DrawGroupBox(CWnd* pWnd, ImVec2 pos, ImVec2 size);
  // TRUE when clicked.
  static bool DrawCheckOrRadio(bool bRadio, const std::string& label, int nLetter, ImVec2 pos, ImVec2 size,
                               bool bChecked);
  void DrawOwnerDraw(CButton* pButton, SDL_Renderer* pRenderer, ImVec2 size);
  void DrawEdit(CEdit* pEdit, SDL_Renderer* pRenderer, ImVec2 pos, ImVec2 size);
  void DrawCombo(CComboBox* pCombo, ImVec2 size);
  void DrawTrackbar(CSliderCtrl* pSlider, ImVec2 size);
  void DrawList(CListCtrl* pList, ImVec2 size);

  void Later(std::function<void()> action) { m_actions.push_back(std::move(action)); }
  // A click on a button: focus, then the model's click, once the frame has ended.
  void ClickLater(CButton* pButton) {
    Later([pButton] {
      if (!pButton->IsWindow()) return;
      pButton->SetFocus();
      pButton->Click();
    });
  }

  CDialog& m_dlg;
  std::vector<std::function<void()>> m_actions;
  // The drop-down list open in the last picture: its combo box and each item's place.
  CWnd* m_pListOwner = nullptr;
  std::vector<RECT> m_listItems;
  std::map<CWnd*, CCanvasTexture> m_textures;
  std::map<CWnd*, RECT> m_placed;
  RECT m_rcDialog = {};
};

// The model's windows follow the SDL window: the dialog at the window's place on the
// screen, each control at its template place.
void CDialogRenderer::Layout(SDL_Renderer* pRenderer) {
  SDL_Window* pWindow = SDL_RenderGetWindow(pRenderer);
  int x = 0, y = 0, cx = 0, cy = 0;
  if (pWindow) {
    SDL_GetWindowPosition(pWindow, &x, &y);
    SDL_GetWindowSize(pWindow, &cx, &cy);
  }
  const RECT rcDialog = {x, y, x + cx, y + cy};
  if (std::memcmp(&rcDialog, &m_rcDialog, sizeof rcDialog) != 0) {
    POINT origin = {0, 0};  // the parent's client corner: the dialog moves in its coordinates
    if (CWnd* pParent = m_dlg.GetParent()) pParent->ClientToScreen(&origin);
    m_dlg.MoveWindow(x - origin.x, y - origin.y, cx, cy, FALSE);
    m_rcDialog = rcDialog;
  }
  for (CWnd* pWnd : m_dlg.GetControls()) {
    if (!pWnd || !pWnd->IsWindow()) continue;
    const RECT rc = PixelRect(pWnd);
    auto it = m_placed.find(pWnd);
    if (it != m_placed.end() && std::memcmp(&it->second, &rc, sizeof rc) == 0) continue;
    m_placed[pWnd] = rc;
    pWnd->MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  }
}

void CDialogRenderer::Describe(std::vector<SdlDialogControl>& controls) const {
  for (CWnd* pWnd : m_dlg.GetControls()) {
    if (!pWnd || !pWnd->IsWindow()) continue;
    std::string state;
    if (auto* pSlider = dynamic_cast<CSliderCtrl*>(pWnd))
      state = std::to_string(pSlider->GetPos());
    else if (auto* pCombo = dynamic_cast<CComboBox*>(pWnd))
      state = std::to_string(pCombo->GetCurSel());
    else if (auto* pList = dynamic_cast<CListCtrl*>(pWnd))
      state = std::to_string(pList->GetSelectedItem());
    else if (pWnd->GetKind() == ControlKind::CheckBox || pWnd->GetKind() == ControlKind::RadioButton)
      state = std::to_string(dynamic_cast<CButton*>(pWnd) ? dynamic_cast<CButton*>(pWnd)->GetCheck() : 0);
    else
      state = pWnd->GetWindowText().str();
    RECT rc = PixelRect(pWnd);
    // A drop-down list's box is one framed line; its template's height holds the list.
    if (pWnd->GetKind() == ControlKind::ComboBox) rc.bottom = rc.top + FONT_CY + 2 * FRAME_PAD_Y;
    controls.push_back(
        {pWnd->GetDlgCtrlID(), static_cast<int>(pWnd->GetKind()), rc, pWnd->IsWindowEnabled(), state});
  }
  // The open drop-down list's items after the controls: kind -1, state the item's index.
  if (m_pListOwner && IsWindow(m_pListOwner))
    for (std::size_t i = 0; i < m_listItems.size(); ++i)
      controls.push_back({m_pListOwner->GetDlgCtrlID(), -1, m_listItems[i], TRUE, std::to_string(i)});
}

bool CDialogRenderer::OnMnemonic(char chLetter) {
  for (CWnd* pWnd : m_dlg.GetControls()) {
    if (!pWnd || !pWnd->IsWindow() || !pWnd->IsWindowVisible() || !pWnd->IsWindowEnabled()) continue;
    const ControlKind kind = pWnd->GetKind();
    if (kind != ControlKind::PushButton && kind != ControlKind::CheckBox && kind != ControlKind::RadioButton)
      continue;
    auto* pButton = dynamic_cast<CButton*>(pWnd);
    if (!pButton || MnemonicLetter(pWnd->GetWindowText().str()) != chLetter) continue;
    ClickLater(pButton);
    return true;
  }
  return false;
}

void CDialogRenderer::Draw(SDL_Renderer* pRenderer) {
  Layout(pRenderer);
  m_pListOwner = nullptr;
  m_listItems.clear();
  for (CWnd* pWnd : m_dlg.GetControls()) {
    if (m_dlg.IsEnded()) return;
    if (!pWnd || !pWnd->IsWindow() || !pWnd->IsWindowVisible()) continue;
    const RECT rc = PixelRect(pWnd);
    const ImVec2 pos(static_cast<float>(rc.left), static_cast<float>(rc.top));
    const ImVec2 size(static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top));
    ImGui::PushID(pWnd);
    const bool bDisabled = !pWnd->IsWindowEnabled();
    if (bDisabled) {
      ImGui::BeginDisabled();
      // The desktop's grey text; dimmed over the face as the rest, it reads as greyed.
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(109, 109, 109, 255));
    }
    ImGui::SetCursorPos(pos);
    DrawControl(pWnd, pRenderer, pos, size);
    if (bDisabled) {
      ImGui::PopStyleColor();
      ImGui::EndDisabled();
    }
    ImGui::PopID();
  }
}

bool CDialogRenderer::OnMouse(const SDL_Event& e, POINT ptScreen) {
  const POINT pt = {ptScreen.x - m_rcDialog.left, ptScreen.y - m_rcDialog.top};
  const bool bPress = e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT;
  const bool bRelease = e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT;
  if (!bPress && !bRelease && e.type != SDL_MOUSEMOTION) return false;
  const std::vector<CWnd*> controls = m_dlg.GetControls();
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    CWnd* pWnd = *it;
    if (!pWnd || !pWnd->IsWindow() || !pWnd->IsWindowVisible()) continue;
    const RECT rc = PixelRect(pWnd);
    if (!PtIn(rc, pt)) continue;
    const POINT local = {pt.x - rc.left, pt.y - rc.top};
    if (pWnd->GetKind() == ControlKind::Trackbar) {
      if (!bPress) return false;
      if (pWnd->IsWindowEnabled())
        pWnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
      return true;
    }
    if (pWnd->GetKind() != ControlKind::Edit) continue;
    const RECT client = NcClient(pWnd, rc.right - rc.left, rc.bottom - rc.top);
    if (!HasNcArea(client, rc.right - rc.left, rc.bottom - rc.top)) return false;
    if (!bPress) {
      // Over the box: its own tracking of the button.
      const LPARAM l = MAKELPARAM(local.x - client.left, local.y - client.top);
      pWnd->SendMessage(bRelease ? WM_LBUTTONUP : WM_MOUSEMOVE, LeftHeld(e) ? MK_LBUTTON : 0, l);
      return false;
    }
    if (PtIn(client, local)) return false;
    const LPARAM l = MAKELPARAM(local.x, local.y);
    const LRESULT hit = pWnd->SendMessage(WM_NCHITTEST, 0, l);
    if (hit != HTCLIENT && hit != HTNOWHERE) pWnd->SendMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), l);
    return true;
  }
  return false;
}

void CDialogRenderer::DrawControl(CWnd* pWnd, SDL_Renderer* pRenderer, ImVec2 pos, ImVec2 size) {
  auto* pButton = dynamic_cast<CButton*>(pWnd);
  int nLetter = -1;
  const std::string label = StripMnemonic(pWnd->GetWindowText(), nLetter);
  switch (pWnd->GetKind()) {
    case ControlKind::Static:
      DrawStatic(pWnd, pos, size);
      return;
    case ControlKind::GroupBox:
      DrawGroupBox(pWnd, pos, size);
      return;
    case ControlKind::PushButton: {
      const bool bDefault = (pWnd->GetStyle() & BS_DEFPUSHBUTTON) != 0;
      if (bDefault) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const bool bClicked = ImGui::Button((label + "##b").c_str(), size);
      if (bDefault) ImGui::PopStyleVar();
      // Where Button put the text: centred within the frame's padding.
      const ImVec2 pad = ImGui::GetStyle().FramePadding, text = ImGui::CalcTextSize(label.c_str());
      UnderlineLetter(ImGui::GetWindowDrawList(),
                      ImVec2(at.x + pad.x + std::max(0.0f, (size.x - 2 * pad.x - text.x) / 2),
                             at.y + pad.y + std::max(0.0f, (size.y - 2 * pad.y - text.y) / 2)),
                      label, nLetter);
      if (bClicked && pButton) ClickLater(pButton);
      return;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      if (DrawCheckOrRadio(pWnd->GetKind() == ControlKind::RadioButton, label, nLetter, pos, size,
                           pButton && pButton->GetCheck() == BST_CHECKED) &&
          pButton)
        ClickLater(pButton);
      return;
    case ControlKind::OwnerDraw:
      if (pButton) DrawOwnerDraw(pButton, pRenderer, size);
      return;
    case ControlKind::Edit:
      if (auto* pEdit = dynamic_cast<CEdit*>(pWnd)) DrawEdit(pEdit, pRenderer, pos, size);
      return;
    case ControlKind::ComboBox:
      if (auto* pCombo = dynamic_cast<CComboBox*>(pWnd)) DrawCombo(pCombo, size);
      return;
    case ControlKind::Trackbar:
      if (auto* pSlider = dynamic_cast<CSliderCtrl*>(pWnd)) DrawTrackbar(pSlider, size);
      return;
    case ControlKind::ListView:
      if (auto* pList = dynamic_cast<CListCtrl*>(pWnd)) DrawList(pList, size);
      return;
  }
}

void CDialogRenderer::DrawStatic(CWnd* pWnd, ImVec2 pos, ImVec2 size) {
  COLORREF cr = RGB(0, 0, 0);
  if (auto* pStatic = dynamic_cast<CStatic*>(pWnd)) {
    pStatic->UpdateWindow();  // asks the dialog for the colour
    cr = pStatic->GetTextColor();
  }
  const std::string text = StripMnemonic(pWnd->GetWindowText());
  if (text.empty()) return;
  if (pWnd->GetStyle() & SS_CENTER) {
    const float w = ImGui::CalcTextSize(text.c_str()).x;
    if (w < size.x) ImGui::SetCursorPosX(pos.x + (size.x - w) / 2);
  }
  // A label of one line is not wrapped (it may run past its box rather than under the next).
  const bool bWrap = pWnd->GetTemplateRect().bottom > 12;
  ImGui::PushStyleColor(ImGuiCol_Text, ToImColor(cr));
  if (bWrap) ImGui::PushTextWrapPos(pos.x + size.x);
  ImGui::TextUnformatted(text.c_str());
  if (bWrap) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A check box or radio button answers a click anywhere in its rectangle, its text and the
// space after it too, as the desktop's do: a button over the whole rectangle takes the
// mouse, and the box or circle with its text shows that button's hover and press.
bool CDialogRenderer::DrawCheckOrRadio(bool bRadio, const std::string& label, int nLetter, ImVec2 pos,
                                       ImVec2 size, bool bChecked) {
  const bool bClicked = ImGui::InvisibleButton("##area", size);
  const ImGuiCol face = ImGui::IsItemActive()    ? ImGuiCol_FrameBgActive
                        : ImGui::IsItemHovered() ? ImGuiCol_FrameBgHovered
                                                 : ImGuiCol_FrameBg;
  ImGui::SetCursorPos(pos);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetStyleColorVec4(face));
  if (bRadio) {
    ImGui::RadioButton((label + "##r").c_str(), bChecked);
  } else {
    bool bShown = bChecked;
    ImGui::Checkbox((label + "##c").c_str(), &bShown);
  }
  ImGui::PopStyleColor();
  // The text ends the item, a frame's padding below its top.
  UnderlineLetter(ImGui::GetWindowDrawList(),
                  ImVec2(ImGui::GetItemRectMax().x - ImGui::CalcTextSize(label.c_str()).x,
                         ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y),
                  label, nLetter);
  return bClicked;
}

void CDialogRenderer::DrawGroupBox(CWnd* pWnd, ImVec2 pos, ImVec2 size) {
  ImDrawList* pDraw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const float half = ImGui::GetFontSize() / 2;
  const ImVec2 p0(origin.x + pos.x, origin.y + pos.y + half);
  const ImVec2 p1(origin.x + pos.x + size.x, origin.y + pos.y + size.y);
  pDraw->AddRect(p0, p1, IM_COL32(160, 160, 160, 255));
  const std::string text = StripMnemonic(pWnd->GetWindowText());
  if (text.empty()) return;
  const ImVec2 at(origin.x + pos.x + 6, origin.y + pos.y);
  const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
  pDraw->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + ts.x + 2, at.y + ts.y),
                       ImGui::GetColorU32(ImGuiCol_WindowBg));
  pDraw->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
}

void CDialogRenderer::DrawOwnerDraw(CButton* pButton, SDL_Renderer* pRenderer, ImVec2 size) {
  CCanvas canvas(static_cast<int>(size.x), static_cast<int>(size.y));
  pButton->Paint(canvas);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  if (ImGui::InvisibleButton("##od", size)) ClickLater(pButton);
  if (SDL_Texture* pTexture = m_textures[pButton].Upload(pRenderer, canvas))
    ImGui::GetWindowDrawList()->AddImage(pTexture, p0, ImVec2(p0.x + size.x, p0.y + size.y));
}

void CDialogRenderer::DrawEdit(CEdit* pEdit, SDL_Renderer* pRenderer, ImVec2 pos, ImVec2 size) {
  const int cx = static_cast<int>(size.x), cy = static_cast<int>(size.y);
  const RECT client = NcClient(pEdit, cx, cy);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s", pEdit->GetWindowText().str().c_str());
  if (!HasNcArea(client, cx, cy)) {
    ImGui::SetNextItemWidth(size.x);
    ImGui::InputText("##e", buf, sizeof buf, ImGuiInputTextFlags_CallbackEdit, &EditCallback, pEdit);
    if (ImGui::IsItemActivated()) pEdit->SetFocus();
    return;
  }
  // The box draws its own frame and non-client strip; the text goes in its client area.
  CCanvas canvas(cx, cy);
  canvas.FillRect({0, 0, cx, cy}, RGB(255, 255, 255));
  pEdit->SendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(&canvas));
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  if (SDL_Texture* pTexture = m_textures[pEdit].Upload(pRenderer, canvas))
    ImGui::GetWindowDrawList()->AddImage(pTexture, p0, ImVec2(p0.x + size.x, p0.y + size.y));
  const float cyClient = static_cast<float>(client.bottom - client.top);
  ImGui::SetCursorPos(
      ImVec2(pos.x + static_cast<float>(client.left), pos.y + static_cast<float>(client.top)));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(2.0f, std::max(0.0f, (cyClient - ImGui::GetFontSize()) / 2)));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 255));
  ImGui::SetNextItemWidth(static_cast<float>(client.right - client.left));
  ImGui::InputText("##e", buf, sizeof buf, ImGuiInputTextFlags_CallbackEdit, &EditCallback, pEdit);
  if (ImGui::IsItemActivated()) pEdit->SetFocus();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

void CDialogRenderer::DrawCombo(CComboBox* pCombo, ImVec2 size) {
  const int nCur = pCombo->GetCurSel();
  const std::string preview = nCur >= 0 ? pCombo->GetLBText(nCur).str() : std::string();
  ImGui::SetNextItemWidth(size.x);
  if (!ImGui::BeginCombo("##cb", preview.c_str())) return;
  // A list appears after a picture that only measures it: its items have their places from
  // the next one on.
  const bool bPlaced = !ImGui::IsWindowAppearing();
  if (bPlaced) m_pListOwner = pCombo;
  for (int i = 0; i < pCombo->GetCount(); ++i) {
    ImGui::PushID(i);
    if (ImGui::Selectable(pCombo->GetLBText(i).str().c_str(), i == nCur))
      Later([pCombo, i] {
        if (!pCombo->IsWindow()) return;
        pCombo->SetFocus();
        pCombo->Select(i);
      });
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    if (bPlaced)
      m_listItems.push_back({static_cast<LONG>(lo.x), static_cast<LONG>(lo.y), static_cast<LONG>(hi.x),
                             static_cast<LONG>(hi.y)});
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// The trackbar as its geometry gives it: a sunken channel, the ticks and the thumb. The
// mouse reaches it through OnMouse and the capture.
void CDialogRenderer::DrawTrackbar(CSliderCtrl* pSlider, ImVec2 size) {
  ImDrawList* pDraw = ImGui::GetWindowDrawList();
  const ImVec2 o = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  auto at = [&](LONG x, LONG y) { return ImVec2(o.x + static_cast<float>(x), o.y + static_cast<float>(y)); };
  const bool bEnabled = pSlider->IsWindowEnabled() != FALSE;
  const RECT ch = pSlider->GetChannelRect();
  pDraw->AddRectFilled(at(ch.left, ch.top), at(ch.right, ch.bottom), IM_COL32(255, 255, 255, 255));
  pDraw->AddLine(at(ch.left, ch.top), at(ch.right, ch.top), IM_COL32(160, 160, 160, 255));
  pDraw->AddLine(at(ch.left, ch.top), at(ch.left, ch.bottom), IM_COL32(160, 160, 160, 255));
  const int nMin = pSlider->GetRangeMin(), nMax = pSlider->GetRangeMax();
  const int nFreq = std::max(1, pSlider->GetTicFreq());
  if (pSlider->GetStyle() & TBS_AUTOTICKS) {
    for (long long v = nMin; v <= nMax; v += nFreq) {
      const int p = pSlider->PixelOfPos(static_cast<int>(v));
      if (pSlider->IsVertical())
        pDraw->AddLine(at(static_cast<LONG>(size.x) - 3, p), at(static_cast<LONG>(size.x) - 1, p),
                       IM_COL32(0, 0, 0, 255));
      else
        pDraw->AddLine(at(p, static_cast<LONG>(size.y) - 3), at(p, static_cast<LONG>(size.y) - 1),
                       IM_COL32(0, 0, 0, 255));
    }
  }
  RECT th = pSlider->GetThumbRect();
  if (pSlider->GetStyle() & TBS_AUTOTICKS) {  // leave room for the ticks
    if (pSlider->IsVertical())
      th.right = std::max(th.left + 2, th.right - 3);
    else
      th.bottom = std::max(th.top + 2, th.bottom - 3);
  }
  const ImU32 face = !bEnabled               ? IM_COL32(225, 225, 225, 255)
                     : pSlider->IsDragging() ? IM_COL32(204, 228, 247, 255)
                                             : IM_COL32(240, 240, 240, 255);
  pDraw->AddRectFilled(at(th.left, th.top), at(th.right, th.bottom), face);
  pDraw->AddRect(at(th.left, th.top), at(th.right, th.bottom),
                 bEnabled ? IM_COL32(60, 60, 60, 255) : IM_COL32(160, 160, 160, 255));
  if (CWnd::GetFocus() == pSlider && bEnabled)
    pDraw->AddRect(at(0, 0), at(static_cast<LONG>(size.x), static_cast<LONG>(size.y)),
                   IM_COL32(120, 120, 120, 255));
}

void CDialogRenderer::DrawList(CListCtrl* pList, ImVec2 size) {
  const std::vector<CListCtrl::Column>& columns = pList->GetColumns();
  const int nColumns = std::max<int>(1, static_cast<int>(columns.size()));
  if (!ImGui::BeginTable("##lv", nColumns,
                         ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                             ImGuiTableFlags_Resizable,
                         size))
    return;
  ImGui::TableSetupScrollFreeze(0, 1);
  for (const CListCtrl::Column& col : columns) {
    if (col.nWidth > 0)
      ImGui::TableSetupColumn(col.strHeading.str().c_str(), ImGuiTableColumnFlags_WidthFixed,
                              static_cast<float>(col.nWidth));
    else
      ImGui::TableSetupColumn(col.strHeading.str().c_str(), ImGuiTableColumnFlags_WidthStretch);
  }
  if (!columns.empty()) ImGui::TableHeadersRow();
  const int nSelected = pList->GetSelectedItem();
  for (int i = 0; i < pList->GetItemCount(); ++i) {
    ImGui::TableNextRow();
    ImGui::PushID(i);
    for (int c = 0; c < nColumns; ++c) {
      ImGui::TableSetColumnIndex(c);
      const CString text = pList->GetItemText(i, c);
      if (c == 0) {
        if (ImGui::Selectable(text.str().c_str(), i == nSelected, ImGuiSelectableFlags_SpanAllColumns))
          Later([pList, i] {
            if (!pList->IsWindow()) return;
            pList->SetFocus();
            pList->SetSelectedItem(i);
          });
      } else {
        ImGui::TextUnformatted(text.str().c_str());
      }
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
}

// ---- The host --------------------------------------------------------------------------------

class CSdlDialogHost final : public IDialogHost {
 public:
  void RunModal(CDialog& dlg) override {
    const DialogTemplate& t = dlg.GetTemplate();
    CDialogRenderer renderer(dlg);
    SdlModalWindow wnd;
    wnd.pszTitle = t.caption ? t.caption : "";
    wnd.cx = DluX(t.cx);
    wnd.cy = DluY(t.cy);
    wnd.draw = [&](SDL_Renderer* pRenderer) {
      if (!dlg.IsEnded()) renderer.Draw(pRenderer);
      return !dlg.IsEnded();
    };
    wnd.onCancel = [&] {
      if (!dlg.IsEnded()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    };
    wnd.onCloseBox = [&] {
      if (!dlg.IsEnded()) dlg.SendMessage(WM_CLOSE);
    };
    wnd.onEnter = [&] {
      if (!dlg.IsEnded()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    };
    wnd.onClose = [&] { renderer.ReleaseTextures(); };
    wnd.onMnemonic = [&](char chLetter) { return !dlg.IsEnded() && renderer.OnMnemonic(chLetter); };
    wnd.onMouse = [&](const SDL_Event& e, POINT pt) { return !dlg.IsEnded() && renderer.OnMouse(e, pt); };
    wnd.afterFrame = [&] { renderer.RunActions(); };
    wnd.nTemplate = t.id;
    wnd.describe = [&](std::vector<SdlDialogControl>& controls) { renderer.Describe(controls); };
    wnd.isEnded = [&] { return dlg.IsEnded() != FALSE; };
    RunSdlModalWindow(wnd);
    // A window that could not be made leaves the dialog open: cancel it.
    if (!dlg.IsEnded()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    if (!dlg.IsEnded()) dlg.EndDialog(IDCANCEL);
  }
};

bool IsModalWindow(Uint32 nID) {
  for (const ModalFrame& f : g_windows.modal)
    if (SDL_GetWindowID(f.pWindow) == nID) return true;
  return false;
}

// One picture of a modal window in its own ImGui context; bInput FALSE for the windows
// beneath the innermost one, which see no mouse. Answers what the window's draw answers.
bool DrawModalFrame(const ModalFrame& f, bool bInput) {
  ImGui::SetCurrentContext(f.pContext);
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (!bInput) {
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    for (bool& bDown : io.MouseDown) bDown = false;
  } else if (!ImGui::IsMousePosValid()) {
    // The backend finds the pointer only in the window SDL says has the mouse or the
    // keyboard, which no window may be just after a popup went: the pointer over this one.
    int gx = 0, gy = 0, x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(f.pWindow, &x, &y);
    SDL_GetWindowSize(f.pWindow, &cx, &cy);
    if (gx >= x && gy >= y && gx < x + cx && gy < y + cy)
      io.MousePos = ImVec2(static_cast<float>(gx - x), static_cast<float>(gy - y));
  }
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  bool bOpen = true;
  if (ImGui::Begin("##modal", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus))
    bOpen = f.pWnd->draw(f.pRenderer);
  ImGui::End();
  ImGui::Render();
  SDL_SetRenderDrawColor(f.pRenderer, 240, 240, 240, 255);
  SDL_RenderClear(f.pRenderer);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  if (SdlXConnection::CheckAlive()) SDL_RenderPresent(f.pRenderer);
  return bOpen;
}

// WM_TRANSIENT_FOR: the window belongs to its owner (a window manager keeps it above the
// owner, gives it no buttons of a main window, and focuses the owner when it closes).
void SetTransientFor(SDL_Window* pWindow, SDL_Window* pOwner) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info, owner;
  SDL_VERSION(&info.version);
  SDL_VERSION(&owner.version);
  if (SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11 &&
      SDL_GetWindowWMInfo(pOwner, &owner) && owner.subsystem == SDL_SYSWM_X11) {
    XSetTransientForHint(info.info.x11.display, info.info.x11.window, owner.info.x11.window);
    XFlush(info.info.x11.display);
  }
#else
  (void)pWindow;
  (void)pOwner;
#endif
}

// Where a window of cx x cy opens: centred on the main window while it is shown.
SDL_Point CentredOnMain(int cx, int cy) {
  SDL_Point at = {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED)};
  if (!g_windows.pMainWindow || !(SDL_GetWindowFlags(g_windows.pMainWindow) & SDL_WINDOW_SHOWN)) return at;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(g_windows.pMainWindow, &x, &y);
  SDL_GetWindowSize(g_windows.pMainWindow, &w, &h);
  at.x = x + (w - cx) / 2;
  at.y = y + (h - cy) / 2;
  SDL_Rect bounds;
  const int nDisplay = SDL_GetWindowDisplayIndex(g_windows.pMainWindow);
  if (nDisplay >= 0 && SDL_GetDisplayUsableBounds(nDisplay, &bounds) == 0) {
    at.x = std::clamp(at.x, bounds.x, std::max(bounds.x, bounds.x + bounds.w - cx));
    at.y = std::clamp(at.y, bounds.y, std::max(bounds.y, bounds.y + bounds.h - cy));
  }
  return at;
}

// The pointer's mode before a modal window took it.
struct PointerMode {
  SDL_bool bRelative;
  int nCursor;
};

// The dialog needs the pointer: mouse capture is suspended while it is open.
PointerMode SuspendMouseCapture() {
  const PointerMode mode = {SDL_GetRelativeMouseMode(), SDL_ShowCursor(SDL_QUERY)};
  SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_ShowCursor(SDL_ENABLE);
  return mode;
}

void RestoreMouseCapture(const PointerMode& mode) {
  SDL_ShowCursor(mode.nCursor);
  SDL_SetRelativeMouseMode(mode.bRelative);
}

// The window and renderer of a modal window, shown over pParent; no renderer when either
// could not be made (the window, if made, is then destroyed).
struct ModalSurface {
  SDL_Window* pWindow;
  SDL_Renderer* pRenderer;
};

ModalSurface OpenModalSurface(const SdlModalWindow& wnd, SDL_Window* pParent) {
  const int cx = std::max(wnd.cx, 80), cy = std::max(wnd.cy, 40);
  const SDL_Point at = CentredOnMain(cx, cy);
  // Made hidden: the window manager reads whose window it is when it is mapped. Typed a
  // dialog, so that it gets a dialog's frame (no minimise or maximise box); the type holds
  // until the renderer is made, which may make the X window anew.
  SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
  ISdlHostObserver::WindowStep("dialog-window");
  SDL_Window* pWindow =
      SDL_CreateWindow(wnd.pszTitle, at.x, at.y, cx, cy, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  SDL_Renderer* pRenderer = nullptr;
  g_windows.pFocusBack = nullptr;  // the keyboard is this window's now
  if (pWindow) {
    // No wait for the vertical blank here: the main window's picture waits for it.
    ISdlHostObserver::WindowStep("dialog-renderer");
    pRenderer = SDL_CreateRenderer(pWindow, -1, 0);
    if (!pRenderer) pRenderer = SDL_CreateRenderer(pWindow, -1, SDL_RENDERER_SOFTWARE);
  }
  SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
  if (pWindow) {
    // After the renderer, which may make the X window anew.
    if (pParent) {
      SDL_SetWindowModalFor(pWindow, pParent);
      SetTransientFor(pWindow, pParent);
    }
    ISdlHostObserver::WindowStep("dialog-show");
    SDL_ShowWindow(pWindow);
  }
  if (!pRenderer) {
    std::fprintf(stderr, "Brimwick: no dialog window: %s\n", SDL_GetError());
    if (pWindow) SDL_DestroyWindow(pWindow);
    return {nullptr, nullptr};
  }
  return {pWindow, pRenderer};
}

// The window's own ImGui context, made current, with the dialogs' look.
ImGuiContext* CreateModalContext(const ModalSurface& surface) {
  ImGuiContext* pContext = ImGui::CreateContext();
  ImGui::SetCurrentContext(pContext);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.WindowPadding = ImVec2(0, 0);
  style.FrameBorderSize = 1;
  style.FramePadding = ImVec2(4, FRAME_PAD_Y);
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
  ImGui_ImplSDL2_InitForSDLRenderer(surface.pWindow);
  ImGui_ImplSDLRenderer_Init(surface.pRenderer);
  return pContext;
}

// Keys go to a popup window of the model while it has the focus. TRUE when one took it.
bool RouteKeyToPopup(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP && e.type != SDL_TEXTINPUT) return false;
  CWnd* pFocus = CWnd::GetFocus();
  if (!pFocus || !(pFocus->GetStyle() & WS_POPUP)) return false;
  if (e.type == SDL_KEYDOWN)
    if (const UINT vk = VirtualKeyOf(e.key.keysym.sym)) pFocus->SendMessage(WM_KEYDOWN, vk);
  return true;
}

// An event of a window beneath: its input is dropped, like its close box; the rest waits
// for the outer loop.
void DeferOtherWindowEvent(const SDL_Event& e, std::vector<SDL_Event>& deferred) {
  if (IsInputEvent(e)) return;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return;
  deferred.push_back(e);
}

// A key ImGui has seen: Esc cancels the window, Enter confirms it, Alt and a letter or
// digit goes to the control with that "&" letter. TRUE when that one took it.
bool OnModalKeyDown(const SdlModalWindow& wnd, const SDL_KeyboardEvent& k) {
  if (k.repeat) return false;
  const SDL_Keycode key = k.keysym.sym;
  if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
    // Esc closes an open drop-down list, not the window (ImGui's own navigation,
    // which would, is off).
    if (key == SDLK_ESCAPE) ImGui::ClosePopupToLevel(0, true);
    return false;
  }
  if (key == SDLK_ESCAPE && wnd.onCancel) wnd.onCancel();
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && wnd.onEnter) wnd.onEnter();
  const bool bLetter = (key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9);
  return bLetter && (k.keysym.mod & KMOD_ALT) && !(k.keysym.mod & KMOD_CTRL) && wnd.onMnemonic &&
         wnd.onMnemonic(static_cast<char>(key));
}

// An event of the modal window itself.
void OnOwnWindowEvent(const SdlModalWindow& wnd, SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    if (wnd.onCloseBox)
      wnd.onCloseBox();
    else if (wnd.onCancel)
      wnd.onCancel();
    return;
  }
  if (wnd.onMouse &&
      (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
      wnd.onMouse(e, ScreenPoint(e)))
    return;
  // The text of a key taken as an "&" letter is not typed into the box with the focus.
  static bool s_bMnemonicText = false;
  if (e.type == SDL_TEXTINPUT && std::exchange(s_bMnemonicText, false)) return;
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) s_bMnemonicText = false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (e.type == SDL_KEYDOWN) s_bMnemonicText = OnModalKeyDown(wnd, e.key);
}

// One event pumped while the window is open. FALSE when it ends the batch.
bool OnModalEvent(const SdlModalWindow& wnd, Uint32 nWindowID, SDL_Event& e,
                  std::vector<SDL_Event>& deferred) {
  if (e.type == SDL_QUIT) return true;
  Uint32 nID = EventWindow(e);
  // Keys go to the keyboard focus, which is this window's while it is open: one typed
  // ahead in a window beneath before this one came up, or in a popup closed since, is
  // this window's.
  if (IsKeyEvent(e) && !IsPopupView(nID)) nID = nWindowID;
  const bool bPopup = nID && IsPopupView(nID);
  // While a window of the model holds the mouse, every mouse event of ours is its.
  if ((nID == nWindowID || bPopup) && RouteToCapture(e)) {
    // The release that ends a capture ends this batch too: ImGui, which never saw the
    // button go down, gets a picture with it up before the next press reaches it.
    return e.type != SDL_MOUSEBUTTONUP;
  }
  if ((nID == nWindowID || bPopup) && RouteKeyToPopup(e)) return true;
  if (bPopup) return true;
  if (nID != nWindowID) {
    DeferOtherWindowEvent(e, deferred);
    return true;
  }
  OnOwnWindowEvent(wnd, e);
  return true;
}

// The events of one pass: the first waited for a while, the rest as queued. TRUE when the
// application's keyboard focus went meanwhile.
bool PumpModalEvents(const SdlModalWindow& wnd, Uint32 nWindowID, std::vector<SDL_Event>& deferred) {
  SDL_Event e;
  bool bFocusLost = false;
  // Keys typed ahead after the key or click that ended this window are the next one's.
  auto ended = [&] { return wnd.isEnded && wnd.isEnded(); };
  // The wait of the main loop: SDL's own reads the X socket directly once it is readable,
  // which aborts inside Xlib when the display has gone away.
  for (int bHave = !ended() && SdlXConnection::Wait(&e, 15); bHave;
       bHave = !ended() && SdlXConnection::Poll(&e)) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) bFocusLost = true;
    if (!OnModalEvent(wnd, nWindowID, e, deferred)) break;
  }
  return bFocusLost;
}

// The application lost the keyboard to another program: the model's popups close.
void ClosePopupsIfAppLostFocus() {
  SDL_Window* pFocus = SDL_GetKeyboardFocus();
  const Uint32 nFocus = pFocus ? SDL_GetWindowID(pFocus) : 0;
  if (!nFocus || (!IsModalWindow(nFocus) && !IsPopupView(nFocus) && pFocus != g_windows.pMainWindow))
    for (CWnd* pPopup : GetPopupWindows())
      if (IsWindow(pPopup)) pPopup->SendMessage(WM_ACTIVATEAPP, FALSE);
}

// The windows beneath go on drawing, the main window with the machine, each in its
// own ImGui context; then this one. Answers whether this one stays open.
bool DrawAllWindows() {
  if (g_windows.drawMain) g_windows.drawMain();
  for (std::size_t i = 0; i + 1 < g_windows.modal.size(); ++i) DrawModalFrame(g_windows.modal[i], false);
  return DrawModalFrame(g_windows.modal.back(), true);
}

// The quit requests made when a window opened.
struct QuitWatch {
  unsigned nRequests;
};

// A quit request made since the window opened ends it, and so does a lost display; a window
// opened while the program closes after a request (the close's last messages) ends as
// cancelled once the quit's grace is over, one grace for all of them.
bool EndedByQuit(const QuitWatch& quit) {
  if (QuitRequestCount() != quit.nRequests || SdlXConnection::IsLost()) return true;
  return quit.nRequests != 0 && QuitGraceLeft() == 0;
}

// One pass of the window's loop. FALSE when the window ends.
bool RunModalPass(const SdlModalWindow& wnd, Uint32 nWindowID, const QuitWatch& quit,
                  std::vector<SDL_Event>& deferred) {
  if (PumpModalEvents(wnd, nWindowID, deferred)) ClosePopupsIfAppLostFocus();
  // A quit ends the window as cancelled; the main loop then closes.
  if (EndedByQuit(quit)) {
    if (wnd.onCancel) wnd.onCancel();
    return false;
  }
  KeepFocusAfterSdlModalWindow();  // a message box over this window closed just now
  // The program's posted messages and timers go on while the dialog is open.
  if (!PumpMessages() && wnd.onCancel) wnd.onCancel();
  ISdlHostObserver::WindowStep("dialog-draw");
  const bool bOpen = DrawAllWindows();
  if (wnd.afterFrame) wnd.afterFrame();
  SyncPopups();
  return bOpen;
}

void CloseModalWindow(const SdlModalWindow& wnd, const ModalSurface& surface, SDL_Window* pParent,
                      ImGuiContext* pContext, ImGuiContext* pOuter) {
  if (wnd.onClose) wnd.onClose();
  g_windows.modal.pop_back();
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(pContext);
  ImGui::SetCurrentContext(pOuter);
  if (SdlXConnection::IsLost()) return;  // nothing of a lost display is touched: the process ends soon
  // The focus goes to the window beneath before this one goes: with no window manager the
  // X focus would otherwise fall to no window meanwhile, and keys typed then were lost.
  if (pParent) {
    SDL_RaiseWindow(pParent);
    SDL_SetWindowInputFocus(pParent);
  }
  SDL_DestroyRenderer(surface.pRenderer);
  SDL_DestroyWindow(surface.pWindow);
  g_windows.pFocusBack = pParent;
  g_windows.nFocusBackUntil = SDL_GetTicks() + FOCUS_BACK_MS;
  SyncPopups();
}

}  // namespace

void RunSdlModalWindow(const SdlModalWindow& wnd) {
  if (SdlXConnection::IsLost()) {  // no window can be shown any more
    if (wnd.onCancel) wnd.onCancel();
    return;
  }
  SDL_Window* pParent = g_windows.modal.empty() ? g_windows.pMainWindow : g_windows.modal.back().pWindow;
  // This window takes the keyboard: a key held in the main window sees its release here,
  // never there (a key held for the keyboard capture would stay down, repeating).
  if (g_windows.releaseKeys) g_windows.releaseKeys();
  const PointerMode pointer = SuspendMouseCapture();
  const ModalSurface surface = OpenModalSurface(wnd, pParent);
  if (!surface.pRenderer) {
    if (wnd.onCancel) wnd.onCancel();
    RestoreMouseCapture(pointer);
    return;
  }
  ImGuiContext* pOuter = ImGui::GetCurrentContext();
  ImGuiContext* pContext = CreateModalContext(surface);
  g_windows.modal.push_back({surface.pWindow, surface.pRenderer, pContext, &wnd});

  const Uint32 nWindowID = SDL_GetWindowID(surface.pWindow);
  const QuitWatch quit{QuitRequestCount()};
  std::vector<SDL_Event> deferred;  // other windows' events, for the outer loop
  bool bOpen = true;
  while (bOpen) bOpen = RunModalPass(wnd, nWindowID, quit, deferred);

  CloseModalWindow(wnd, surface, pParent, pContext, pOuter);
  if (SdlXConnection::IsLost()) return;
  for (SDL_Event& e : deferred) SDL_PushEvent(&e);
  RestoreMouseCapture(pointer);
}

void KeepFocusAfterSdlModalWindow() {
  if (!g_windows.pFocusBack || SdlXConnection::IsLost()) return;
  if (static_cast<Sint32>(SDL_GetTicks() - g_windows.nFocusBackUntil) >= 0) {
    g_windows.pFocusBack = nullptr;
    return;
  }
  if (SDL_GetKeyboardFocus() != g_windows.pFocusBack &&
      (SDL_GetWindowFlags(g_windows.pFocusBack) & SDL_WINDOW_SHOWN))
    SDL_SetWindowInputFocus(g_windows.pFocusBack);
}

std::vector<SdlDialogInfo> GetSdlDialogs() {
  std::vector<SdlDialogInfo> dialogs;
  for (const ModalFrame& f : g_windows.modal) {
    SdlDialogInfo info{f.pWindow, f.pWnd->nTemplate, {}};
    if (f.pWnd->describe) f.pWnd->describe(info.controls);
    dialogs.push_back(std::move(info));
  }
  return dialogs;
}

void InstallSdlDialogs(SDL_Window* pMainWindow, std::function<void()> drawMain,
                       std::function<void()> releaseKeys) {
  g_windows.pMainWindow = pMainWindow;
  g_windows.drawMain = std::move(drawMain);
  g_windows.releaseKeys = std::move(releaseKeys);
  static CSdlDialogHost host;
  static CSdlCommonDialogs common;
  SetDialogHost(&host);
  SetCommonDialogs(&common);
}
