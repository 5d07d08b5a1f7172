#include "platform/sdl/SdlFrameBars.h"

#include <algorithm>
#include <string>
#include <vector>

#include "imgui.h"
#include "platform/FrameWnd.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/StatusBar.h"
#include "platform/ToolBar.h"

namespace {

// "&File" -> "File"; "&Power On\tctrl-F11" -> "Power On" and "ctrl-F11".
void SplitMenuText(const CString& text, std::string& label, std::string& shortcut) {
  label.clear();
  shortcut.clear();
  bool bAfterTab = false;
  for (char c : text.str()) {
    if (c == '\t') {
      bAfterTab = true;
    } else if (bAfterTab) {
      shortcut += c;
    } else if (c != '&') {
      label += c;
    }
  }
}

std::string ToolTipOf(UINT nID) {
  const CString s = AfxLoadString(nID);
  const int nl = s.Find('\n');
  return nl >= 0 ? s.Mid(nl + 1).str() : s.str();
}

}  // namespace

CSdlFrameBars::~CSdlFrameBars() {
  if (m_pStatusTexture) SDL_DestroyTexture(m_pStatusTexture);
}

void CSdlFrameBars::DrawMenu(CFrameWnd* pFrame) {
  CMenu* pMenu = pFrame->GetMenu();
  if (!pMenu || !ImGui::BeginMainMenuBar()) return;
  std::string label, shortcut;
  BOOL bUpdated = FALSE;
  UINT nChosen = 0;
  const std::vector<MenuItem> items = pMenu->GetItems();
  for (const MenuItem& popup : items) {
    SplitMenuText(popup.strText, label, shortcut);
    if (!ImGui::BeginMenu(label.c_str())) continue;
    if (!bUpdated) {
      pFrame->UpdateMenuCmdUI();
      bUpdated = TRUE;
    }
    const MenuItem* pPopup = nullptr;
    for (const MenuItem& p : pMenu->GetItems())
      if (p.strText == popup.strText) pPopup = &p;
    for (const MenuItem& item : pPopup ? pPopup->popup : popup.popup) {
      if (item.nFlags & MF_SEPARATOR) {
        ImGui::Separator();
        continue;
      }
      SplitMenuText(item.strText, label, shortcut);
      if (ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(),
                          (item.nFlags & MF_CHECKED) != 0, (item.nFlags & (MF_GRAYED | MF_DISABLED)) == 0))
        nChosen = item.nID;
    }
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
  if (nChosen) m_nChosen = nChosen;
}

void CSdlFrameBars::RunChosen(CFrameWnd* pFrame) {
  const UINT nChosen = m_nChosen, nClicked = m_nClicked;
  CWnd* pBar = m_pToolBar;
  m_nChosen = m_nClicked = 0;
  m_pToolBar = nullptr;
  if (nChosen) pFrame->SendMessage(WM_COMMAND, nChosen, 0);
  if (nClicked && IsWindow(pBar))
    if (auto* pToolBar = dynamic_cast<CToolBar*>(pBar)) pToolBar->ClickButton(nClicked);
}

void CSdlFrameBars::DrawBars(CFrameWnd* pFrame) {
  RECT outer;
  pFrame->GetWindowRect(&outer);
  const ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                  ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  int nBar = 0;
  for (CControlBar* pBar : pFrame->GetControlBars()) {
    if (!pBar->IsVisible() || !pBar->GetSafeHwnd()) continue;
    RECT rc;
    pBar->GetClientRect(&rc);
    pBar->ClientToScreen(&rc);
    ImGui::SetNextWindowPos(
        ImVec2(static_cast<float>(rc.left - outer.left), static_cast<float>(rc.top - outer.top)));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 3));
    const std::string name = "##bar" + std::to_string(nBar++);
    const bool bOpen = ImGui::Begin(name.c_str(), nullptr, kFlags);
    ImGui::PopStyleVar();
    if (bOpen) {
      if (auto* pToolBar = dynamic_cast<CToolBar*>(pBar)) {
        UINT nHover = 0, nClicked = 0;
        const SIZE size = pToolBar->GetButtonSize();
        for (int i = 0; i < pToolBar->GetCount(); ++i) {
          const ToolBarButton& b = pToolBar->GetButton(i);
          if (b.bHidden) continue;
          if (i) ImGui::SameLine();
          if (!b.nID) {
            ImGui::TextDisabled("|");
            continue;
          }
          const std::string text = ToolTipOf(b.nID);
          if (!b.bEnabled) ImGui::BeginDisabled();
          ImGui::PushID(static_cast<int>(b.nID));
          const ImVec2 label = ImGui::CalcTextSize(text.c_str());
          if (ImGui::Button(text.c_str(), ImVec2(std::max<float>(static_cast<float>(size.cx), label.x + 10),
                                                 static_cast<float>(size.cy))))
            nClicked = b.nID;
          ImGui::PopID();
          if (!b.bEnabled) ImGui::EndDisabled();
          if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            nHover = b.nID;
            ImGui::SetTooltip("%s", text.c_str());
          }
        }
        pFrame->OnToolBarHover(nHover);
        if (nClicked) {
          m_nClicked = nClicked;
          m_pToolBar = pToolBar;
        }
      } else if (auto* pStatus = dynamic_cast<CStatusBar*>(pBar)) {
        pStatus->UpdateWindow();
        const CBitmap picture = pStatus->GetPicture();
        if (picture.Width() && picture.Height()) {
          if (m_sizeStatus.cx != picture.Width() || m_sizeStatus.cy != picture.Height() ||
              !m_pStatusTexture) {
            if (m_pStatusTexture) SDL_DestroyTexture(m_pStatusTexture);
            m_pStatusTexture =
                SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  picture.Width(), picture.Height());
            m_sizeStatus = {picture.Width(), picture.Height()};
          }
          if (m_pStatusTexture)
            SDL_UpdateTexture(m_pStatusTexture, nullptr, picture.Row(0), picture.Width() * 4);
        }
        if (m_pStatusTexture)
          ImGui::GetWindowDrawList()->AddImage(
              m_pStatusTexture,
              ImVec2(static_cast<float>(rc.left - outer.left), static_cast<float>(rc.top - outer.top)),
              ImVec2(static_cast<float>(rc.right - outer.left), static_cast<float>(rc.bottom - outer.top)));
      }
    }
    ImGui::End();
  }
}
