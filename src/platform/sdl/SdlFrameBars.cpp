/*
 * Draws the frame's menu bar and control bars each ImGui frame from the window model and turns
 * what the user does there into commands. Keyboard handlers only store one-shot requests (a menu
 * to open, an entry letter, a close), which DrawMenu takes and clears at the start of the next
 * frame. A chosen menu item or clicked toolbar button is only recorded while drawing; RunChosen
 * carries it out after Render. Toolbar pictures come from textures of the toolbar's strip, cached
 * per strip in a normal and a greyed copy, and the status bar's picture is streamed into a texture
 * made again when its size changes.
 */
#include "platform/sdl/SdlFrameBars.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "platform/Bitmap.h"
#include "platform/FrameWnd.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/StatusBar.h"
#include "platform/ToolBar.h"
#include "platform/sdl/SdlMnemonic.h"

namespace {

// "&File" -> "File"; "&Power On\tctrl-F11" -> "Power On" and "ctrl-F11".
void SplitMenuText(const CString& text, std::string& label, std::string& shortcut) {
  // Both outputs are cleared first, so strings reused by the caller hold only this text; every "&"
  // is dropped from the label, a doubled one included.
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

char MnemonicOf(const CString& text) { return MnemonicLetter(text.str()); }

// Where the letter after "&" stands in the label SplitMenuText makes; -1 when none.
int MnemonicIndex(const CString& text) {
  int nIndex = 0;
  const std::string& str = text.str();
  // Only the part before the tab is searched, so the shortcut never gives a letter. Example
  // "E&xit": 'E' makes nIndex 1, then "&x" returns 1, and "Exit"[1] is 'x'.
  for (std::size_t i = 0; i < str.size() && str[i] != '\t'; ++i) {
    if (str[i] != '&') {
      ++nIndex;
      continue;
    }
    // A doubled "&" marks no letter and adds nothing to nIndex, matching SplitMenuText, which
    // drops both.
    if (i + 1 < str.size() && str[i + 1] != '&' && str[i + 1] != '\t') return nIndex;
    ++i;
  }
  return -1;
}

// A texture of the toolbar's picture strip; greyed, the pictures of disabled buttons: the
// button face stays, every other pixel becomes a grey of its brightness.
SDL_Texture* StripTexture(SDL_Renderer* pRenderer, const CBitmap& strip, bool bGrey) {
  // Pixels of exactly this colour are left as they are when greying.
  constexpr DWORD kFace = 0xC0C0C0;
  std::vector<DWORD> pixels(static_cast<std::size_t>(strip.Width()) *
                            static_cast<std::size_t>(strip.Height()));
  for (int y = 0; y < strip.Height(); ++y)
    for (int x = 0; x < strip.Width(); ++x) {
      DWORD rgb = strip.GetPixel(x, y);
      if (bGrey && rgb != kFace) {
        // Brightness is weighted 30/59/11 percent; g spans 0x80 (black) to 0x80 + 255/4 = 0xBF
        // (white), so greyed pictures keep only a pale range.
        const DWORD lum = (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
        const DWORD g = 0x80 + lum / 4;
        rgb = g << 16 | g << 8 | g;
      }
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.Width()) +
             static_cast<std::size_t>(x)] = rgb;
    }
  // RGB888 with a pitch of width * 4 matches one DWORD per pixel; a null texture is returned on
  // failure and StripFor tries again at its next call.
  SDL_Texture* pTexture = SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                            strip.Width(), strip.Height());
  if (pTexture) SDL_UpdateTexture(pTexture, nullptr, pixels.data(), strip.Width() * 4);
  return pTexture;
}

std::string ToolTipOf(UINT nID) {
  const CString s = AfxLoadString(nID);
  // The tip is the string resource's text after its first newline, or the whole text when it has
  // none.
  const int nl = s.Find('\n');
  return nl >= 0 ? s.Mid(nl + 1).str() : s.str();
}

}  // namespace

// The textures belong to this object; the renderer does not.
CSdlFrameBars::~CSdlFrameBars() {
  if (m_pStatusTexture) SDL_DestroyTexture(m_pStatusTexture);
  for (SDL_Texture* p : m_pStripTextures)
    if (p) SDL_DestroyTexture(p);
}

void CSdlFrameBars::MoveToNeighbour(CFrameWnd* pFrame, int nStep) {
  CMenu* pMenu = pFrame->GetMenu();
  const int nMenus = pMenu ? static_cast<int>(pMenu->GetItems().size()) : 0;
  if (!nMenus) return;
  // Wraps both ways: index 0 with step -1 in 5 menus gives (-1 % 5 + 5) % 5 = 4. With a menu open
  // this is only a request for the next frame.
  if (m_bMenuOpen && m_nOpenIndex >= 0)
    m_nOpenRequest = ((m_nOpenIndex + nStep) % nMenus + nMenus) % nMenus;
  else if (m_nBarIndex >= 0)
    m_nBarIndex = ((m_nBarIndex + nStep) % nMenus + nMenus) % nMenus;
}

void CSdlFrameBars::CloseToBar() {
  if (m_bMenuOpen && m_nOpenIndex >= 0) {
    // DrawMenu closes the drop-down at the next frame; its title becomes the highlighted one.
    m_bCloseRequest = true;
    m_nBarIndex = m_nOpenIndex;
  } else {
    m_nBarIndex = -1;
  }
}

BOOL CSdlFrameBars::OpenMenuByKey(CFrameWnd* pFrame, char chKey) {
  CMenu* pMenu = pFrame->GetMenu();
  if (!pMenu || !chKey) return FALSE;
  const std::vector<MenuItem>& items = pMenu->GetItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first title with the letter wins; the menu opens only at the next DrawMenu.
    if (MnemonicOf(items[i].strText) == chKey) {
      m_nOpenRequest = static_cast<int>(i);
      return TRUE;
    }
  }
  return FALSE;
}

void CSdlFrameBars::DrawMenu(CFrameWnd* pFrame) {
  // Each request lasts one frame; the open state below is rebuilt from what ImGui shows now.
  const int nOpenRequest = std::exchange(m_nOpenRequest, -1);
  const char chChoose = std::exchange(m_chChoose, 0);
  const bool bClose = std::exchange(m_bCloseRequest, false);
  m_bMenuOpen = FALSE;
  m_nOpenIndex = -1;
  CMenu* pMenu = pFrame->GetMenu();
  // Without a menu or a bar, the open state stays cleared and the taken requests are dropped.
  if (!pMenu || !ImGui::BeginMainMenuBar()) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  std::string label, shortcut;
  BOOL bUpdated = FALSE;
  UINT nChosen = 0;
  // A copy, so the loop's list stays fixed while UpdateMenuCmdUI runs below.
  const std::vector<MenuItem> items = pMenu->GetItems();
  // Opened from the keyboard before any menu is drawn, so that the one it replaces is not
  // drawn again: its first item shows highlighted, as Enter would choose it.
  if (nOpenRequest >= 0 && nOpenRequest < static_cast<int>(items.size())) {
    SplitMenuText(items[static_cast<std::size_t>(nOpenRequest)].strText, label, shortcut);
    // The label is the popup's id, the same one BeginMenu uses for this title.
    ImGui::OpenPopup(label.c_str());
    // ImGui internals: shows the keyboard highlight and ignores mouse hover, so the first entry
    // shows highlighted.
    GImGui->NavDisableHighlight = false;
    GImGui->NavDisableMouseHover = true;
  }
  for (std::size_t nPopup = 0; nPopup < items.size(); ++nPopup) {
    const MenuItem& popup = items[nPopup];
    SplitMenuText(popup.strText, label, shortcut);
    ImDrawList* pBarList = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Taken before BeginMenu, where the title text will start, so the underline falls under its
    // letter.
    const ImVec2 titlePos(at.x + std::floor(style.ItemSpacing.x * 0.5f),
                          at.y + ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset);
    const int nTitleLetter = MnemonicIndex(popup.strText);
    const bool bOpen = ImGui::BeginMenu(label.c_str());
    UnderlineLetter(pBarList, titlePos, label, nTitleLetter);
    if (!bOpen) {
      // A title highlighted from the keyboard, with its menu closed, gets a 2-pixel frame in the
      // navigation colour.
      if (static_cast<int>(nPopup) == m_nBarIndex)
        pBarList->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                          ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, 2.0f);
      continue;
    }
    m_nOpenIndex = static_cast<int>(nPopup);
    // A closing menu leaves m_bMenuOpen FALSE; the keys stay the bar's through the m_nBarIndex
    // CloseToBar set.
    if (bClose) {
      ImGui::CloseCurrentPopup();
    } else {
      m_bMenuOpen = TRUE;
      m_nBarIndex = -1;
    }
    // The update runs at most once per frame and only while some menu is open.
    if (!bUpdated) {
      pFrame->UpdateMenuCmdUI();
      bUpdated = TRUE;
    }
    const MenuItem* pPopup = nullptr;
    // The entries come from the live menu, after the update, matched by title text (the last match
    // wins); the copy's entries serve when none matches.
    for (const MenuItem& p : pMenu->GetItems())
      if (p.strText == popup.strText) pPopup = &p;
    for (const MenuItem& item : pPopup ? pPopup->popup : popup.popup) {
      if (item.nFlags & MF_SEPARATOR) {
        ImGui::Separator();
        continue;
      }
      SplitMenuText(item.strText, label, shortcut);
      const bool bEnabled = (item.nFlags & (MF_GRAYED | MF_DISABLED)) == 0;
      const ImVec2 itemPos = ImGui::GetCursorScreenPos();
      // The shortcut in the label's colour (ImGui's pale one is unreadable on the highlight);
      // a disabled item greys both.
      ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImGui::GetStyleColorVec4(ImGuiCol_Text));
      if (ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(),
                          (item.nFlags & MF_CHECKED) != 0, bEnabled))
        nChosen = item.nID;
      ImGui::PopStyleColor();
      // The underline is drawn inside the disabled block, as the label is.
      if (!bEnabled) ImGui::BeginDisabled();
      UnderlineLetter(ImGui::GetWindowDrawList(),
                      ImVec2(itemPos.x + ImGui::GetCurrentWindow()->DC.MenuColumns.OffsetLabel, itemPos.y),
                      label, MnemonicIndex(item.strText));
      if (!bEnabled) ImGui::EndDisabled();
      // A letter picks the first enabled entry with it, unless a click already chose one this
      // frame, and closes the menu.
      if (!nChosen && chChoose && bEnabled && MnemonicOf(item.strText) == chChoose) {
        nChosen = item.nID;
        ImGui::CloseCurrentPopup();
      }
    }
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
  // An earlier choice not yet run is kept when nothing was chosen now.
  if (nChosen) m_nChosen = nChosen;
}

void CSdlFrameBars::RunChosen(CFrameWnd* pFrame) {
  // All is taken and cleared before the command runs, so a nested loop drawing this window again
  // cannot run it twice.
  const UINT nChosen = m_nChosen, nClicked = m_nClicked;
  CWnd* pBar = m_pToolBar;
  m_nChosen = m_nClicked = 0;
  m_pToolBar = nullptr;
  if (nChosen) pFrame->SendMessage(WM_COMMAND, nChosen, 0);
  // The stored toolbar is used only while it is still a window.
  if (nClicked && IsWindow(pBar))
    if (auto* pToolBar = dynamic_cast<CToolBar*>(pBar)) pToolBar->ClickButton(nClicked);
}

SDL_Texture* CSdlFrameBars::StripFor(const CBitmap* pStrip, bool bGrey) {
  // An empty strip has no texture.
  if (!pStrip || !pStrip->Width() || !pStrip->Height()) return nullptr;
  // The cache is keyed by the strip's address: another strip drops both copies.
  if (pStrip != m_pStrip) {
    for (SDL_Texture*& p : m_pStripTextures) {
      if (p) SDL_DestroyTexture(p);
      p = nullptr;
    }
    m_pStrip = pStrip;
  }
  // Slot 0 holds the normal copy, slot 1 the greyed one, each made on first need.
  SDL_Texture*& pTexture = m_pStripTextures[bGrey ? 1 : 0];
  if (!pTexture) pTexture = StripTexture(m_pRenderer, *pStrip, bGrey);
  return pTexture;
}

void CSdlFrameBars::DrawBars(CFrameWnd* pFrame, BOOL bNoHover) {
  RECT outer;
  // ImGui's coordinates are the SDL window's, whose origin is the frame's outer top-left.
  pFrame->GetWindowRect(&outer);
  const ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                  ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
  int nBar = 0;
  for (CControlBar* pBar : pFrame->GetControlBars()) {
    if (!pBar->IsVisible() || !pBar->GetSafeHwnd()) continue;
    pBar->UpdateWindow();  // the status bar paints its picture; every bar is valid again
    RECT rc;
    pBar->GetClientRect(&rc);
    pBar->ClientToScreen(&rc);
    ImGui::SetNextWindowPos(
        ImVec2(static_cast<float>(rc.left - outer.left), static_cast<float>(rc.top - outer.top)));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 3));
    // Each visible bar is its own ImGui window, "##bar0", "##bar1", ...; hidden bars take no
    // number.
    const std::string name = "##bar" + std::to_string(nBar++);
    const bool bOpen = ImGui::Begin(name.c_str(), nullptr, kFlags);
    ImGui::PopStyleVar();
    if (bOpen) {
      if (auto* pToolBar = dynamic_cast<CToolBar*>(pBar)) {
        UINT nHover = 0, nClicked = 0;
        int nHoverIndex = -1;
        bool bClickedThisFrame = false;
        const SIZE size = pToolBar->GetButtonSize();
        for (int i = 0; i < pToolBar->GetCount(); ++i) {
          const ToolBarButton& b = pToolBar->GetButton(i);
          if (b.bHidden) continue;
          if (i) ImGui::SameLine();
          // An id of 0 is a separator, drawn as "|".
          if (!b.nID) {
            ImGui::TextDisabled("|");
            continue;
          }
          const std::string text = ToolTipOf(b.nID);
          if (!b.bEnabled) ImGui::BeginDisabled();
          // The command id keeps the "##picture" buttons apart.
          ImGui::PushID(static_cast<int>(b.nID));
          // The button's picture: its column of the strip, when the strip holds it.
          const CBitmap* pBitmap = pToolBar->GetBitmap();
          const SIZE image = pToolBar->GetImageSize();
          // The column must lie wholly in the strip: with 16-pixel images in a 64-pixel strip,
          // iImage 0 to 3 fit ((3 + 1) * 16 = 64) and 4 does not.
          const bool bPicture = pBitmap && b.iImage >= 0 && (b.iImage + 1) * image.cx <= pBitmap->Width() &&
                                image.cy <= pBitmap->Height();
          if (SDL_Texture* pStrip = bPicture ? StripFor(pBitmap, !b.bEnabled) : nullptr) {
            // Pixel for pixel in the middle of the button.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Button("##picture", ImVec2(static_cast<float>(size.cx), static_cast<float>(size.cy))))
              nClicked = b.nID;
            const float cxStrip = static_cast<float>(pBitmap->Width());
            // Integer centring: a 23-pixel button with a 16-pixel image starts it 3 pixels in; the
            // UVs pick column iImage.
            const ImVec2 p0(std::floor(at.x) + static_cast<float>((size.cx - image.cx) / 2),
                            std::floor(at.y) + static_cast<float>((size.cy - image.cy) / 2));
            ImGui::GetWindowDrawList()->AddImage(
                pStrip, p0, ImVec2(p0.x + static_cast<float>(image.cx), p0.y + static_cast<float>(image.cy)),
                ImVec2(static_cast<float>(b.iImage * image.cx) / cxStrip, 0),
                ImVec2(static_cast<float>((b.iImage + 1) * image.cx) / cxStrip,
                       static_cast<float>(image.cy) / static_cast<float>(pBitmap->Height())));
          } else {
            const ImVec2 label = ImGui::CalcTextSize(text.c_str());
            // Without a picture the button shows its tip text, at least the button's width or the
            // text plus 10 pixels.
            if (ImGui::Button(text.c_str(), ImVec2(std::max<float>(static_cast<float>(size.cx), label.x + 10),
                                                   static_cast<float>(size.cy))))
              nClicked = b.nID;
          }
          ImGui::PopID();
          if (!b.bEnabled) ImGui::EndDisabled();
          // Disabled buttons are hovered too and show their tip.
          if (!bNoHover && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            nHover = b.nID;
            nHoverIndex = i;
            // A click puts the tip away until the pointer leaves the button's place.
            if (i != m_nNoTipIndex) ImGui::SetTooltip("%s", text.c_str());
          }
          // Only the frame's first click marks its button as the one without a tip.
          if (nClicked && !bClickedThisFrame) {
            m_nNoTipIndex = i;
            bClickedThisFrame = true;
          }
        }
        // The mark goes once the pointer is off that button, unless a click set it this frame.
        if (nHoverIndex != m_nNoTipIndex && !bClickedThisFrame) m_nNoTipIndex = -1;
        // Sent every frame, with 0 when no button is hovered.
        pFrame->OnToolBarHover(nHover);
        if (nClicked) {
          m_nClicked = nClicked;
          m_pToolBar = pToolBar;
        }
      } else if (auto* pStatus = dynamic_cast<CStatusBar*>(pBar)) {
        const CBitmap picture = pStatus->GetPicture();
        if (picture.Width() && picture.Height()) {
          // The texture is made again only when the picture's size changes or none exists.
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
        // With an empty picture the last texture is still drawn.
        if (m_pStatusTexture)
          ImGui::GetWindowDrawList()->AddImage(
              m_pStatusTexture,
              ImVec2(static_cast<float>(rc.left - outer.left), static_cast<float>(rc.top - outer.top)),
              ImVec2(static_cast<float>(rc.right - outer.left), static_cast<float>(rc.bottom - outer.top)));
      }
    }
    // End is called whatever Begin answered, as ImGui requires.
    ImGui::End();
  }
}
