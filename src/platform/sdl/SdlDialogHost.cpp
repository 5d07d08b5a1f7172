#include "platform/sdl/SdlDialogHost.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dialogs/DialogHooks.h"
#include "dialogs/SliderButton.h"
#include "imgui.h"
#include "imgui_impl_sdl.h"
#include "imgui_impl_sdlrenderer.h"
#include "platform/Button.h"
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

namespace {

SDL_Window* g_pMainWindow = nullptr;
std::vector<SDL_Window*> g_modalWindows;  // innermost last
const char* g_pszScreenshot = nullptr;
UINT g_nClickId = 0;  // unattended runs: the outermost dialog clicks this control

// Dialog units: 4 x 8 units are 7 x 13 pixels, the average character of ImGui's font.
float DluX(LONG x) { return static_cast<float>(x) * 7.0f / 4.0f; }
float DluY(LONG y) { return static_cast<float>(y) * 13.0f / 8.0f; }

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

void SaveScreenshot(SDL_Renderer* pRenderer, const char* pszPath) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(pRenderer, &w, &h);
  if (SDL_Surface* pShot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)) {
    if (SDL_RenderReadPixels(pRenderer, nullptr, SDL_PIXELFORMAT_RGB888, pShot->pixels, pShot->pitch) == 0)
      SDL_SaveBMP(pShot, pszPath);
    SDL_FreeSurface(pShot);
  }
}

// "&Browse..." -> "Browse..."; "&&" stays one "&".
std::string StripMnemonic(const CString& text) {
  std::string out;
  const std::string& s = text.str();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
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

// ---- The dialog renderer -----------------------------------------------------------------

class CDialogRenderer {
 public:
  explicit CDialogRenderer(CDialog& dlg) : m_dlg(dlg) {}
  ~CDialogRenderer() { ReleaseTextures(); }
  CDialogRenderer(const CDialogRenderer&) = delete;
  CDialogRenderer& operator=(const CDialogRenderer&) = delete;

  void Draw(SDL_Renderer* pRenderer);
  void ReleaseTextures() {
    for (auto& [pWnd, tex] : m_textures)
      if (tex.pTexture) SDL_DestroyTexture(tex.pTexture);
    m_textures.clear();
  }

 private:
  struct Texture {
    SDL_Texture* pTexture = nullptr;
    int cx = 0, cy = 0;
  };

  void DrawControl(CWnd* pWnd, SDL_Renderer* pRenderer, ImVec2 pos, ImVec2 size);
  void DrawStatic(CWnd* pWnd, ImVec2 pos, ImVec2 size);
  void DrawGroupBox(CWnd* pWnd, ImVec2 pos, ImVec2 size);
  void DrawOwnerDraw(CButton* pButton, SDL_Renderer* pRenderer, ImVec2 size);
  void DrawEdit(CEdit* pEdit, ImVec2 size);
  void DrawCombo(CComboBox* pCombo, ImVec2 size);
  void DrawTrackbar(CSliderCtrl* pSlider, ImVec2 size);
  void DrawList(CListCtrl* pList, ImVec2 size);

  CDialog& m_dlg;
  std::map<CWnd*, Texture> m_textures;
  std::map<CWnd*, bool> m_sliderOpen;
};

void CDialogRenderer::Draw(SDL_Renderer* pRenderer) {
  for (CWnd* pWnd : m_dlg.GetControls()) {
    if (m_dlg.IsEnded()) return;
    if (!pWnd || !pWnd->IsWindow() || !pWnd->IsWindowVisible()) continue;
    const RECT& rc = pWnd->GetTemplateRect();  // left, top, width, height
    const ImVec2 pos(DluX(rc.left), DluY(rc.top));
    const ImVec2 size(std::max(DluX(rc.right), 4.0f), std::max(DluY(rc.bottom), 4.0f));
    ImGui::PushID(pWnd);
    const bool bDisabled = !pWnd->IsWindowEnabled();
    if (bDisabled) ImGui::BeginDisabled();
    ImGui::SetCursorPos(pos);
    DrawControl(pWnd, pRenderer, pos, size);
    if (bDisabled) ImGui::EndDisabled();
    ImGui::PopID();
  }
}

void CDialogRenderer::DrawControl(CWnd* pWnd, SDL_Renderer* pRenderer, ImVec2 pos, ImVec2 size) {
  auto* pButton = dynamic_cast<CButton*>(pWnd);
  const std::string label = StripMnemonic(pWnd->GetWindowText());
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
      const bool bClicked = ImGui::Button((label + "##b").c_str(), size);
      if (bDefault) ImGui::PopStyleVar();
      if (bClicked && pButton) {
        pWnd->SetFocus();
        pButton->Click();
      }
      return;
    }
    case ControlKind::CheckBox: {
      bool bChecked = pButton && pButton->GetCheck() == BST_CHECKED;
      if (ImGui::Checkbox((label + "##c").c_str(), &bChecked) && pButton) {
        pWnd->SetFocus();
        pButton->Click();
      }
      return;
    }
    case ControlKind::RadioButton:
      if (ImGui::RadioButton((label + "##r").c_str(), pButton && pButton->GetCheck() == BST_CHECKED) &&
          pButton) {
        pWnd->SetFocus();
        pButton->Click();
      }
      return;
    case ControlKind::OwnerDraw:
      if (pButton) DrawOwnerDraw(pButton, pRenderer, size);
      return;
    case ControlKind::Edit:
      if (auto* pEdit = dynamic_cast<CEdit*>(pWnd)) DrawEdit(pEdit, size);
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
  const int cx = static_cast<int>(size.x), cy = static_cast<int>(size.y);
  CCanvas canvas(cx, cy);
  pButton->Paint(canvas);
  Texture& tex = m_textures[pButton];
  if (!tex.pTexture || tex.cx != cx || tex.cy != cy) {
    if (tex.pTexture) SDL_DestroyTexture(tex.pTexture);
    tex.pTexture = SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, cx, cy);
    tex.cx = cx;
    tex.cy = cy;
  }
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  if (ImGui::InvisibleButton("##od", size)) {
    pButton->SetFocus();
    pButton->Click();
  }
  if (!tex.pTexture) return;
  SDL_UpdateTexture(tex.pTexture, nullptr, canvas.GetBits(), cx * 4);
  ImGui::GetWindowDrawList()->AddImage(tex.pTexture, p0, ImVec2(p0.x + size.x, p0.y + size.y));
}

void CDialogRenderer::DrawEdit(CEdit* pEdit, ImVec2 size) {
  auto* pSlider = dynamic_cast<wcSliderButton*>(pEdit);
  const float cxDrop = pSlider ? ImGui::GetFrameHeight() : 0.0f;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s", pEdit->GetWindowText().str().c_str());
  ImGui::SetNextItemWidth(size.x - cxDrop);
  ImGui::InputText("##e", buf, sizeof buf, ImGuiInputTextFlags_CallbackEdit, &EditCallback, pEdit);
  if (ImGui::IsItemActivated()) pEdit->SetFocus();
  if (!pSlider) return;
  // The drop button: a slider over the box's range.
  ImGui::SameLine(0, 0);
  if (ImGui::ArrowButton("##drop", ImGuiDir_Down)) ImGui::OpenPopup("##slider");
  bool& bWasOpen = m_sliderOpen[pEdit];
  const bool bOpen = ImGui::BeginPopup("##slider");
  if (bOpen) {
    int v = pSlider->m_nValue;
    ImGui::SetNextItemWidth(160);
    if (ImGui::SliderInt("##v", &v, pSlider->m_nMin, pSlider->m_nMax))
      pSlider->SendMessage(UM_SLIDERCHANGED, static_cast<WPARAM>(static_cast<LPARAM>(v)), 0);
    ImGui::EndPopup();
  }
  if (bWasOpen && !bOpen && pSlider->IsWindow())
    pSlider->SendMessage(UM_SLIDERCLOSED, static_cast<WPARAM>(static_cast<LPARAM>(pSlider->m_nValue)), 0);
  bWasOpen = bOpen;
}

void CDialogRenderer::DrawCombo(CComboBox* pCombo, ImVec2 size) {
  const int nCur = pCombo->GetCurSel();
  const std::string preview = nCur >= 0 ? pCombo->GetLBText(nCur).str() : std::string();
  ImGui::SetNextItemWidth(size.x);
  if (!ImGui::BeginCombo("##cb", preview.c_str())) return;
  for (int i = 0; i < pCombo->GetCount(); ++i) {
    ImGui::PushID(i);
    if (ImGui::Selectable(pCombo->GetLBText(i).str().c_str(), i == nCur)) {
      pCombo->SetFocus();
      pCombo->Select(i);
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void CDialogRenderer::DrawTrackbar(CSliderCtrl* pSlider, ImVec2 size) {
  const int nMin = pSlider->GetRangeMin(), nMax = pSlider->GetRangeMax();
  if (pSlider->IsVertical()) {
    // ImGui's vertical slider has its minimum at the bottom, the trackbar at the top.
    int v = nMax + nMin - pSlider->GetPos();
    if (ImGui::VSliderInt("##tb", size, &v, nMin, nMax, "")) pSlider->DragTo(nMax + nMin - v);
  } else {
    int v = pSlider->GetPos();
    ImGui::SetNextItemWidth(size.x);
    if (ImGui::SliderInt("##tb", &v, nMin, nMax, "")) pSlider->DragTo(v);
  }
  if (ImGui::IsItemActivated()) pSlider->SetFocus();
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
        if (ImGui::Selectable(text.str().c_str(), i == nSelected, ImGuiSelectableFlags_SpanAllColumns)) {
          pList->SetFocus();
          pList->SetSelectedItem(i);
        }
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
    const std::string shot = SdlDialogScreenshotPath(std::to_string(t.id).c_str());
    SdlModalWindow wnd;
    wnd.pszTitle = t.caption ? t.caption : "";
    wnd.cx = static_cast<int>(DluX(t.cx));
    wnd.cy = static_cast<int>(DluY(t.cy));
    int nFrame = 0;
    const bool bClick = g_nClickId && g_modalWindows.empty();
    wnd.draw = [&](SDL_Renderer* pRenderer) {
      if (!dlg.IsEnded()) renderer.Draw(pRenderer);
      if (bClick && ++nFrame == 3)
        if (auto* pButton = dlg.GetItem<CButton>(g_nClickId)) pButton->Click();
      return !dlg.IsEnded();
    };
    wnd.onCancel = [&] {
      if (!dlg.IsEnded()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    };
    wnd.onEnter = [&] {
      if (!dlg.IsEnded()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    };
    wnd.onClose = [&] { renderer.ReleaseTextures(); };
    wnd.pszScreenshot = shot.empty() ? nullptr : shot.c_str();
    RunSdlModalWindow(wnd);
    // A window that could not be made leaves the dialog open: cancel it.
    if (!dlg.IsEnded()) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    if (!dlg.IsEnded()) dlg.EndDialog(IDCANCEL);
  }
};

}  // namespace

void RunSdlModalWindow(const SdlModalWindow& wnd) {
  SDL_Window* pParent = g_modalWindows.empty() ? g_pMainWindow : g_modalWindows.back();
  // The dialog needs the pointer: mouse capture is suspended while it is open.
  const SDL_bool bRelative = SDL_GetRelativeMouseMode();
  const int nCursor = SDL_ShowCursor(SDL_QUERY);
  SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_ShowCursor(SDL_ENABLE);

  SDL_Window* pWindow =
      SDL_CreateWindow(wnd.pszTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(wnd.cx, 80),
                       std::max(wnd.cy, 40), SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* pRenderer = nullptr;
  if (pWindow) {
    if (pParent) SDL_SetWindowModalFor(pWindow, pParent);
    pRenderer = SDL_CreateRenderer(pWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!pRenderer) pRenderer = SDL_CreateRenderer(pWindow, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!pRenderer) {
    std::fprintf(stderr, "Brimwick: no dialog window: %s\n", SDL_GetError());
    if (pWindow) SDL_DestroyWindow(pWindow);
    if (wnd.onCancel) wnd.onCancel();
    SDL_ShowCursor(nCursor);
    SDL_SetRelativeMouseMode(bRelative);
    return;
  }

  ImGuiContext* pOuter = ImGui::GetCurrentContext();
  ImGuiContext* pContext = ImGui::CreateContext();
  ImGui::SetCurrentContext(pContext);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.WindowPadding = ImVec2(0, 0);
  style.FrameBorderSize = 1;
  style.FramePadding = ImVec2(4, 2);
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
  ImGui_ImplSDL2_InitForSDLRenderer(pWindow);
  ImGui_ImplSDLRenderer_Init(pRenderer);
  g_modalWindows.push_back(pWindow);

  const Uint32 nWindowID = SDL_GetWindowID(pWindow);
  std::vector<SDL_Event> deferred;  // other windows' events, for the outer loop
  bool bOpen = true;
  int nFrame = 0;
  while (bOpen) {
    SDL_Event e;
    for (int bHave = SDL_WaitEventTimeout(&e, 15); bHave; bHave = SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) continue;
      const Uint32 nID = EventWindow(e);
      if (nID != nWindowID) {
        // Input to the windows beneath is dropped, like their close boxes.
        if (IsInputEvent(e)) continue;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) continue;
        deferred.push_back(e);
        continue;
      }
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (wnd.onCancel) wnd.onCancel();
        continue;
      }
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_KEYDOWN && !e.key.repeat &&
          !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_ESCAPE && wnd.onCancel) wnd.onCancel();
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && wnd.onEnter) wnd.onEnter();
      }
    }
    // A quit request ends every modal window as cancelled; the main loop then closes.
    if (IsQuitRequested()) {
      if (wnd.onCancel) wnd.onCancel();
      break;
    }
    // The program's posted messages and timers go on while the dialog is open.
    if (!PumpMessages() && wnd.onCancel) wnd.onCancel();

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    if (ImGui::Begin("##modal", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus))
      bOpen = wnd.draw(pRenderer);
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(pRenderer, 240, 240, 240, 255);
    SDL_RenderClear(pRenderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    if (wnd.pszScreenshot && ++nFrame == 5) {
      SaveScreenshot(pRenderer, wnd.pszScreenshot);
      if (wnd.onCancel) wnd.onCancel();
    }
    SDL_RenderPresent(pRenderer);
  }

  if (wnd.onClose) wnd.onClose();
  g_modalWindows.pop_back();
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(pContext);
  ImGui::SetCurrentContext(pOuter);
  SDL_DestroyRenderer(pRenderer);
  SDL_DestroyWindow(pWindow);
  for (SDL_Event& e : deferred) SDL_PushEvent(&e);
  if (pParent) {
    SDL_RaiseWindow(pParent);
    SDL_SetWindowInputFocus(pParent);
  }
  SDL_ShowCursor(nCursor);
  SDL_SetRelativeMouseMode(bRelative);
}

std::string SdlDialogScreenshotPath(const char* pszTag) {
  if (!g_pszScreenshot || !*g_pszScreenshot) return {};
  std::string shot = g_pszScreenshot;
  const std::size_t dot = shot.rfind('.');
  shot.insert(dot == std::string::npos ? shot.size() : dot, std::string("-") + pszTag);
  return shot;
}

void InstallSdlDialogs(SDL_Window* pMainWindow, SDL_Renderer* /*pMainRenderer*/) {
  g_pMainWindow = pMainWindow;
  g_pszScreenshot = std::getenv("BRIMWICK_DIALOG_SCREENSHOT");
  if (const char* pszClick = std::getenv("BRIMWICK_DIALOG_CLICK"))
    g_nClickId = static_cast<UINT>(std::strtoul(pszClick, nullptr, 10));
  static CSdlDialogHost host;
  static CSdlCommonDialogs common;
  SetDialogHost(&host);
  SetCommonDialogs(&common);
  CDialogHooks::Install();
}
