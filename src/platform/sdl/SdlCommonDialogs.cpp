/*
 * Runs a file-open dialog and a colour picker as modal ImGui windows through RunSdlModalWindow,
 * and turns MessageBeep into the sound backend's beep. The open dialog keeps its folder, typed
 * name, filter index and result in locals that its cancel, Enter and draw lambdas all share. Each
 * draw pass rebuilds the whole window and returns false once bDone is set, which ends the modal
 * loop. The colour dialog converts a COLORREF to three floats, lets ImGui's picker edit them, and
 * packs them back only on OK or Enter.
 */
#include "platform/sdl/SdlCommonDialogs.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "imgui.h"
#include "platform/SoundBackend.h"
#include "platform/sdl/SdlDialogHost.h"

namespace fs = std::filesystem;

namespace {

struct Filter {
  std::string name;
  std::vector<std::string> patterns;  // "*.dsk"
};

// "Name|*.a;*.b|Other|*.*||" -> its filters.
std::vector<Filter> ParseFilter(const char* pszFilter) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = pszFilter ? pszFilter : ""; *p; ++p) {
    if (*p == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  if (!part.empty()) parts.push_back(part);
  std::vector<Filter> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    Filter f{parts[i], {}};
    std::string pat;
    for (char c : parts[i + 1] + ";") {
      if (c == ';') {
        if (!pat.empty()) f.patterns.push_back(pat);
        pat.clear();
      } else if (c != ' ') {
        pat += c;
      }
    }
    filters.push_back(std::move(f));
  }
  if (filters.empty()) filters.push_back({"All Files (*.*)", {"*"}});
  return filters;
}

bool Matches(const Filter& f, const std::string& name) {
  for (const std::string& pat : f.patterns)
    if (pat == "*.*" || fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

struct Entry {
  std::string name;
  bool bFolder;
};

std::vector<Entry> ListFolder(const fs::path& folder, const Filter& filter) {
  std::vector<Entry> entries;
  std::error_code ec;
  // The first error ends the listing quietly, so an unreadable folder shows as empty.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code ecType;
    // An entry whose type cannot be read is not a folder here, so it goes through the filter like
    // a file.
    if (it->is_directory(ecType))
      entries.push_back({name, true});
    else if (Matches(filter, name))
      entries.push_back({name, false});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Folders come before files, and names sort byte-wise, so upper-case names come first.
    return a.bFolder != b.bFolder ? a.bFolder : a.name < b.name;
  });
  return entries;
}

}  // namespace

BOOL CSdlCommonDialogs::GetOpenFileName(const char* pszFilter, CString& strPath) {
  const std::vector<Filter> filters = ParseFilter(pszFilter);
  int nFilter = 0;
  std::error_code ec;
  fs::path folder = fs::current_path(ec);
  std::string name;
  // A starting path that is a folder opens there; otherwise it opens in the path's parent if that
  // exists, with the file name already in the name box.
  if (!strPath.IsEmpty()) {
    const fs::path start(strPath.str());
    if (fs::is_directory(start, ec)) {
      folder = start;
    } else {
      if (start.has_parent_path() && fs::is_directory(start.parent_path(), ec)) folder = start.parent_path();
      name = start.filename().string();
    }
  }
  folder = fs::absolute(folder, ec);
  std::vector<Entry> entries = ListFolder(folder, filters[0]);
  bool bDone = false, bChosen = false;
  std::string chosen;

  // A name typed or picked: a folder is opened, a file ends the dialog.
  auto accept = [&](const std::string& text) {
    // Relative text resolves against the shown folder, so "..", a listed name or a typed subpath
    // all work; text naming neither a folder nor a regular file leaves the dialog open.
    if (text.empty()) return;
    fs::path p(text);
    if (p.is_relative()) p = folder / p;
    p = p.lexically_normal();
    std::error_code ecAccept;
    if (fs::is_directory(p, ecAccept)) {
      folder = p;
      name.clear();
      entries = ListFolder(folder, filters[static_cast<std::size_t>(nFilter)]);
    } else if (fs::is_regular_file(p, ecAccept)) {
      chosen = p.string();
      bChosen = bDone = true;
    }
  };

  SdlModalWindow wnd;
  wnd.pszTitle = "Open";
  wnd.cx = 520;
  wnd.cy = 370;
  wnd.onCancel = [&] { bDone = true; };
  wnd.onEnter = [&] { accept(name); };
  wnd.draw = [&](SDL_Renderer*) {
    // Cancel and Esc only set bDone; this next pass then closes the window without drawing.
    if (bDone) return false;
    ImGui::SetCursorPos(ImVec2(8, 8));
    ImGui::TextUnformatted(folder.string().c_str());
    ImGui::SetCursorPosX(8);
    if (ImGui::BeginListBox("##files", ImVec2(504, 280))) {
      // At the root the parent is the folder itself, so "[..]" is hidden there.
      if (folder.has_parent_path() && folder != folder.root_path() &&
          ImGui::Selectable("[..]", false, ImGuiSelectableFlags_AllowDoubleClick))
        accept("..");
      // Iterates over a copy because accept may replace entries; after opening a folder the rest
      // of the list is stale, hence the break.
      for (const Entry& e : std::vector<Entry>(entries)) {
        const std::string label = e.bFolder ? "[" + e.name + "]" : e.name;
        if (ImGui::Selectable(label.c_str(), !e.bFolder && e.name == name,
                              ImGuiSelectableFlags_AllowDoubleClick)) {
          if (e.bFolder) {
            accept(e.name);
            break;
          }
          name = e.name;
          // One click puts the name in the box; a double click also opens it.
          if (ImGui::IsMouseDoubleClicked(0)) accept(name);
        }
      }
      ImGui::EndListBox();
    }
    char buf[1024];
    // The name is shown through a 1024-byte buffer, so a longer name is cut in the box; it is
    // written back only when the user edits it.
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    ImGui::SetCursorPosX(8);
    ImGui::TextUnformatted("File name:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-8);
    if (ImGui::InputText("##name", buf, sizeof buf)) name = buf;
    ImGui::SetCursorPosX(8);
    ImGui::SetNextItemWidth(300);
    if (ImGui::BeginCombo("##filter", filters[static_cast<std::size_t>(nFilter)].name.c_str())) {
      for (int i = 0; i < static_cast<int>(filters.size()); ++i)
        if (ImGui::Selectable(filters[static_cast<std::size_t>(i)].name.c_str(), i == nFilter)) {
          nFilter = i;
          entries = ListFolder(folder, filters[static_cast<std::size_t>(i)]);
        }
      ImGui::EndCombo();
    }
    // Right-aligns the two 80-pixel buttons with an 8-pixel margin: 520 - 8 - 160 - 8 = 344.
    ImGui::SameLine(520 - 8 - 2 * 80 - 8);
    if (ImGui::Button("Open", ImVec2(80, 0))) accept(name);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(80, 0))) bDone = true;
    return !bDone;
  };
  RunSdlModalWindow(wnd);
  if (!bChosen) return FALSE;
  strPath = chosen.c_str();
  return TRUE;
}

COLORREF CSdlCommonDialogs::ChooseColor(COLORREF crInitial) {
  // Red is the low byte of a COLORREF; 0x00FF8000 gives red 0, green 128/255 and blue 1.0.
  float rgb[3] = {static_cast<float>(crInitial & 0xFF) / 255.0f,
                  static_cast<float>((crInitial >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((crInitial >> 16) & 0xFF) / 255.0f};
  bool bDone = false, bOk = false;
  SdlModalWindow wnd;
  wnd.pszTitle = "Color";
  wnd.cx = 420;
  wnd.cy = 330;
  wnd.onCancel = [&] { bDone = true; };
  wnd.onEnter = [&] { bOk = bDone = true; };
  wnd.draw = [&](SDL_Renderer*) {
    if (bDone) return false;
    // Laid out from the window's size: the picker's square, its hue bar and its preview
    // column side by side, the RGB boxes under them, then OK and Cancel in the last row.
    constexpr float kMargin = 8, kButton = 80;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 area = ImGui::GetIO().DisplaySize;
    const float fh = ImGui::GetFrameHeight(), gap = style.ItemInnerSpacing.x;
    const float cxBars = fh + gap, cxPreview = gap + 3 * fh;
    const float cyBelow = style.ItemSpacing.y + fh;              // the RGB boxes
    const float cyButtons = style.ItemSpacing.y + fh + kMargin;  // the last row
    // The square's side is the smaller of what the width and the height leave after margins, bars,
    // preview, RGB row and button row, but never less than one frame height.
    const float square = std::max(
        fh, std::min(area.x - 2 * kMargin - cxBars - cxPreview, area.y - 2 * kMargin - cyBelow - cyButtons));
    ImGui::SetCursorPos(ImVec2(kMargin, kMargin));
    ImGui::SetNextItemWidth(square + cxBars);
    ImGui::ColorPicker3("##picker", rgb, ImGuiColorEditFlags_DisplayRGB | ImGuiColorEditFlags_InputRGB);
    // Keeps the buttons at the bottom right, but never above where the picker ended.
    ImGui::SetCursorPos(ImVec2(std::max(kMargin, area.x - kMargin - 2 * kButton - style.ItemSpacing.x),
                               std::max(ImGui::GetCursorPosY(), area.y - kMargin - fh)));
    if (ImGui::Button("OK", ImVec2(kButton, 0))) bOk = bDone = true;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kButton, 0))) bDone = true;
    return !bDone;
  };
  RunSdlModalWindow(wnd);
  // A cancelled dialog hands back the initial colour unchanged.
  if (!bOk) return crInitial;
  // Rounds to the nearest byte: 0.502 * 255 + 0.5 = 128.5, which truncates to 128.
  auto byte = [](float f) { return static_cast<BYTE>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return RGB(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// The beep type is ignored, so every kind plays the same tone.
void CSdlCommonDialogs::MessageBeep(UINT) { GetSoundBackend().Beep(); }
