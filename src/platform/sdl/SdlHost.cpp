#include "platform/sdl/SdlHost.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_impl_sdl.h"
#include "imgui_impl_sdlrenderer.h"
#include "platform/Desktop.h"
#include "platform/FrameWnd.h"
#include "platform/HeadlessDirectInput.h"
#include "platform/HostKeyboard.h"
#include "platform/HostKeys.h"
#include "platform/Icon.h"
#include "platform/MessageBox.h"
#include "platform/QuitRequest.h"
#include "platform/RawInputData.h"
#include "platform/WinApp.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlFrameBars.h"
#include "platform/sdl/SdlJoystick.h"
#include "platform/sdl/SdlMessageBox.h"
#include "platform/sdl/SdlRawInput.h"
#include "platform/sdl/SdlSound.h"

namespace {

ISdlHostObserver* g_pObserver = nullptr;

// Button flags of a raw mouse record.
constexpr WORD kLeftDown = 0x0001, kLeftUp = 0x0002, kRightDown = 0x0004, kRightUp = 0x0008,
               kMiddleUp = 0x0020;

// The window's icon: the program's icon at 32 x 32 (the desktop scales it where it needs
// another size), its transparent pixels clear.
void SetWindowIcon(SDL_Window* pWindow, HICON hIcon) {
  const CIcon::Image* pImage = hIcon ? hIcon->Find(32, 32) : nullptr;
  if (!pImage) return;
  const int cx = pImage->picture.Width(), cy = pImage->picture.Height();
  SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormat(0, cx, cy, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!pSurface) return;
  for (int y = 0; y < cy; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pSurface->pixels) + y * pSurface->pitch);
    for (int x = 0; x < cx; ++x)
      row[x] = pImage->IsOpaque(x, y) ? (0xFF000000u | pImage->picture.GetPixel(x, y)) : 0;
  }
  SDL_SetWindowIcon(pWindow, pSurface);
  SDL_FreeSurface(pSurface);
}

}  // namespace

struct CSdlHost::Impl {
  SDL_Window* pWindow = nullptr;
  SDL_Renderer* pRenderer = nullptr;
  SDL_Texture* pPicture = nullptr;
  SIZE sizePicture = {};
  BOOL bImGui = FALSE;
  ImGuiContext* pContext = nullptr;  // the main window's
  CFrameWnd* pFrameRunning = nullptr;
  CSdlDisplay display;
  CSdlRawInput rawInput;
  CSdlJoystick joystick;
  CHostKeyboard hostKeys;
  POINT ptCursorApplied = {};  // the pointer where the host last had it, screen coordinates
  std::unique_ptr<CSdlFrameBars> pBars;
  // Lives to the end of the process: the global mixer releases its device, which detaches
  // its ring from this backend, only at exit.
  CSdlSound& sound = *new CSdlSound;
  std::unique_ptr<IMessageBoxService> pMessageBox;
  std::vector<DWORD> pixels;
  RECT rcPicture = {};
  unsigned nFramesSeen = 0;
  RECT rcApplied = {};
  BOOL bFullApplied = FALSE;
  HCURSOR hCursorApplied = GetArrowCursor();
  BOOL bRelativeApplied = FALSE;
  std::string strScreenshot;
  // Above zero while the main loop dispatches: an event pumped then is pumped by a nested
  // modal loop (a dialog or a message box).
  std::atomic<int> nDispatching{0};

  static int SDLCALL WatchQuit(void* pImpl, SDL_Event* e);
  void ApplyWindow(CFrameWnd* pFrame);
  void OnEvent(CFrameWnd* pFrame, const SDL_Event& e);
  void OnKey(CFrameWnd* pFrame, const SDL_KeyboardEvent& k);
  void DrawPicture(CFrameWnd* pFrame);
  void Frame(CFrameWnd* pFrame, BOOL bInput = TRUE);
};

CSdlHost::CSdlHost() : m_p(std::make_unique<Impl>()) {}

CSdlHost::~CSdlHost() { Shutdown(); }

BOOL CSdlHost::Init(BOOL bQuiet) {
  Impl& h = *m_p;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "Brimwick: SDL could not start: %s\n", SDL_GetError());
    return FALSE;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) h.display.SetDesktop(mode.w, mode.h);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const RECT work = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    SetWorkArea(&work);
  }
  SetDisplayBackend(&h.display);
  SetRawInputBackend(&h.rawInput);

  h.pWindow = SDL_CreateWindow("Brimwick", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!h.pWindow) {
    std::fprintf(stderr, "Brimwick: no window: %s\n", SDL_GetError());
    return FALSE;
  }
  SetWindowIcon(h.pWindow, GetApplicationIcon());
  h.pRenderer = SDL_CreateRenderer(h.pWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!h.pRenderer) h.pRenderer = SDL_CreateRenderer(h.pWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!h.pRenderer) {
    std::fprintf(stderr, "Brimwick: no renderer: %s\n", SDL_GetError());
    return FALSE;
  }
  // A quit event (logout; SIGTERM and SIGINT, which SDL turns into one) is a quit request
  // whatever loop pumps it; so is the main window's close box while a modal window is open.
  SDL_AddEventWatch(&Impl::WatchQuit, &h);
  h.pMessageBox = std::make_unique<CSdlMessageBox>(h.pWindow, bQuiet);
  SetMessageBoxService(h.pMessageBox.get());

  IMGUI_CHECKVERSION();
  h.pContext = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no settings file: "status.dat" is the only one
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // menus: arrows, Enter, Esc
  ImGui::StyleColorsLight();
  ImGui_ImplSDL2_InitForSDLRenderer(h.pWindow);
  ImGui_ImplSDLRenderer_Init(h.pRenderer);
  h.bImGui = TRUE;

  // The frame's non-client parts are the menu bar only: the host's decorations lie outside
  // the SDL window.
  FrameMetrics& m = GetFrameMetrics();
  m.cxFrame = m.cyFrame = m.cyCaption = 0;
  const ImFont* pFont = ImGui::GetIO().Fonts->AddFontDefault();
  ImGui::GetIO().Fonts->Build();
  m.cyMenu = static_cast<int>(pFont->FontSize + 2 * ImGui::GetStyle().FramePadding.y);

  // Sound: without a device the mixer's Create fails and the program is silent.
  h.sound.Open();
  SetSoundBackend(&h.sound);
  h.joystick.Init();
  h.pBars = std::make_unique<CSdlFrameBars>(h.pRenderer);
  if (g_pObserver) g_pObserver->OnInit(*this);
  return TRUE;
}

void CSdlHost::Shutdown() {
  Impl& h = *m_p;
  h.joystick.Shutdown();
  h.sound.Close();  // the callback has ended when this returns
  h.pBars.reset();
  if (h.bImGui) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    h.bImGui = FALSE;
  }
  if (h.pPicture) SDL_DestroyTexture(h.pPicture);
  h.pPicture = nullptr;
  if (h.pRenderer) SDL_DestroyRenderer(h.pRenderer);
  if (h.pWindow) SDL_DestroyWindow(h.pWindow);
  if (h.pRenderer || h.pWindow) {
    SDL_DelEventWatch(&Impl::WatchQuit, &h);
    SetMessageBoxService(nullptr);
    SetDisplayBackend(nullptr);
    SetRawInputBackend(nullptr);
    SDL_Quit();
  }
  h.pRenderer = nullptr;
  h.pWindow = nullptr;
}

void CSdlHost::SetObserver(ISdlHostObserver* pObserver) { g_pObserver = pObserver; }

ISdlHostObserver* CSdlHost::GetObserver() { return g_pObserver; }

void CSdlHost::RequestScreenshot(const char* pszPath) { m_p->strScreenshot = pszPath ? pszPath : ""; }

unsigned CSdlHost::PresentCount() const { return m_p->display.PresentCount(); }

SDL_Window* CSdlHost::GetWindow() const { return m_p->pWindow; }

SDL_Renderer* CSdlHost::GetRenderer() const { return m_p->pRenderer; }

void CSdlHost::DrawWithoutInput() {
  Impl& h = *m_p;
  if (!h.pContext || !h.pFrameRunning || !IsWindow(h.pFrameRunning)) return;
  ImGui::SetCurrentContext(h.pContext);
  if (g_pObserver) g_pObserver->OnPass(*this, h.pFrameRunning);
  if (!h.pFrameRunning || !IsWindow(h.pFrameRunning)) return;
  ImGui::SetCurrentContext(h.pContext);
  h.pFrameRunning->OnIdleUpdateCmdUI();
  h.Frame(h.pFrameRunning, FALSE);
}

void CSdlHost::Run(CFrameWnd* pFrame, const std::function<void(CFrameWnd*, DWORD)>& onIdle) {
  Impl& h = *m_p;
  h.pFrameRunning = pFrame;
  const Uint32 start = SDL_GetTicks();
  BOOL bShown = FALSE;
  BOOL bCloseSent = FALSE;
  while (pFrame && IsWindow(pFrame) && !IsQuitPosted()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ++h.nDispatching;
      h.OnEvent(pFrame, e);
      --h.nDispatching;
    }
    if (IsQuitRequested() && !bCloseSent && IsWindow(pFrame)) {
      bCloseSent = TRUE;  // the modal loops have ended; the close stores and ends
      pFrame->SendMessage(WM_CLOSE);
    }
    ++h.nDispatching;
    BOOL bGoOn = PumpMessages() && IsWindow(pFrame);
    if (bGoOn && onIdle) onIdle(pFrame, SDL_GetTicks() - start);
    if (bGoOn && g_pObserver) g_pObserver->OnPass(*this, pFrame);
    bGoOn = bGoOn && PumpMessages() && IsWindow(pFrame);
    --h.nDispatching;
    if (!bGoOn) break;
    pFrame->OnIdleUpdateCmdUI();
    h.ApplyWindow(pFrame);
    if (!bShown && pFrame->IsWindowVisible()) {
      SDL_ShowWindow(h.pWindow);
      SDL_RaiseWindow(h.pWindow);
      bShown = TRUE;
    }
    h.Frame(pFrame);
  }
  h.pFrameRunning = nullptr;
  SDL_HideWindow(h.pWindow);
}

int SDLCALL CSdlHost::Impl::WatchQuit(void* pImpl, SDL_Event* e) {
  const Impl& h = *static_cast<const Impl*>(pImpl);
  if (e->type == SDL_QUIT) RequestQuit();
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE && h.nDispatching.load() > 0 &&
      e->window.windowID == SDL_GetWindowID(h.pWindow))
    RequestQuit();
  return 0;
}

// The SDL window follows the frame's outer rectangle, full screen while it has no caption.
void CSdlHost::Impl::ApplyWindow(CFrameWnd* pFrame) {
  const BOOL bFull = (pFrame->GetStyle() & WS_CAPTION) != WS_CAPTION;
  if (bFull != bFullApplied) {
    SDL_SetWindowFullscreen(pWindow, bFull ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    bFullApplied = bFull;
    rcApplied = {};
  }
  RECT rc;
  pFrame->GetWindowRect(&rc);
  if (!bFull && (rc.left != rcApplied.left || rc.top != rcApplied.top || rc.right != rcApplied.right ||
                 rc.bottom != rcApplied.bottom)) {
    SDL_SetWindowSize(pWindow, rc.right - rc.left, rc.bottom - rc.top);
    SDL_SetWindowPosition(pWindow, rc.left, rc.top);
    rcApplied = rc;
  }
  // The cursor is hidden while none is set (mouse capture).
  const HCURSOR hCursor = GetCursor();
  if (hCursor != hCursorApplied) {
    SDL_ShowCursor(hCursor ? SDL_ENABLE : SDL_DISABLE);
    hCursorApplied = hCursor;
  }
  const BOOL bRelative = rawInput.Mouse() != nullptr;
  if (bRelative != bRelativeApplied) {
    SDL_SetRelativeMouseMode(bRelative ? SDL_TRUE : SDL_FALSE);
    bRelativeApplied = bRelative;
  }
  // The frame puts the pointer back where it was when mouse capture ends.
  POINT pt;
  if (!bRelative && GetCursorPos(&pt) && (pt.x != ptCursorApplied.x || pt.y != ptCursorApplied.y)) {
    pFrame->GetWindowRect(&rc);
    SDL_WarpMouseInWindow(pWindow, static_cast<int>(pt.x - rc.left), static_cast<int>(pt.y - rc.top));
    ptCursorApplied = pt;
  }
}

void CSdlHost::Impl::OnEvent(CFrameWnd* pFrame, const SDL_Event& e) {
  // The window close and the quit request that follows it close the frame once.
  if (!IsWindow(pFrame)) return;
  switch (e.type) {
    case SDL_QUIT:
      pFrame->SendMessage(WM_CLOSE);
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          pFrame->SendMessage(WM_CLOSE);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          HeadlessDirectInput().Joystick().SetForeground(TRUE);
          SetFocusWindow(pFrame);
          pFrame->SendMessage(WM_SETFOCUS);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          HeadlessDirectInput().Joystick().SetForeground(FALSE);
          SetFocusWindow(nullptr);
          pFrame->SendMessage(WM_KILLFOCUS);
          break;
        case SDL_WINDOWEVENT_MOVED:
          if (!bFullApplied) {
            RECT rc;
            pFrame->GetWindowRect(&rc);
            if (rc.left != e.window.data1 || rc.top != e.window.data2) {
              pFrame->SetWindowPos(e.window.data1, e.window.data2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
              pFrame->GetWindowRect(&rcApplied);
            }
          }
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          pFrame->ShowWindow(SW_MINIMIZE);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          pFrame->ShowWindow(SW_RESTORE);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(pFrame, e.key);
      return;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      joystick.OnEvent(e);
      return;
    case SDL_MOUSEMOTION:
      if (HWND hMouse = rawInput.Mouse()) {
        RAWINPUT raw = MakeRawMouse(e.motion.xrel, e.motion.yrel, 0);
        hMouse->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
        return;
      }
      if (!bRelativeApplied) {
        RECT outer;
        pFrame->GetWindowRect(&outer);
        ptCursorApplied = {outer.left + e.motion.x, outer.top + e.motion.y};
        SetCursorPos(static_cast<int>(ptCursorApplied.x), static_cast<int>(ptCursorApplied.y));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (HWND hMouse = rawInput.Mouse()) {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        WORD flags = 0;
        if (e.button.button == SDL_BUTTON_LEFT) flags = down ? kLeftDown : kLeftUp;
        if (e.button.button == SDL_BUTTON_RIGHT) flags = down ? kRightDown : kRightUp;
        if (e.button.button == SDL_BUTTON_MIDDLE && !down) flags = kMiddleUp;
        RAWINPUT raw = MakeRawMouse(0, 0, flags);
        hMouse->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
        return;
      }
      if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT &&
          !ImGui::GetIO().WantCaptureMouse) {
        CWnd* pPane = pFrame->GetMainPane();
        RECT rc, outer;
        if (pPane && ::GetClientRectOnScreen(pPane, &rc)) {
          pFrame->GetWindowRect(&outer);
          const LONG x = e.button.x + outer.left, y = e.button.y + outer.top;
          if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) pPane->SendMessage(WM_LBUTTONUP);
        }
      }
      break;
    default:
      break;
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
}

// Captured: the key goes to the registered window as a raw record. Otherwise, and for
// presses while a menu is open, it is the menus' and the accelerators'.
void CSdlHost::Impl::OnKey(CFrameWnd* pFrame, const SDL_KeyboardEvent& k) {
  const SDL_Keymod mod = SDL_GetModState();
  const BOOL bCtrl = (mod & KMOD_CTRL) != 0;
  const BOOL bDown = k.type == SDL_KEYDOWN;
  RAWINPUT raw;
  // The capture thread repeats keys itself; the host's repeats are not records.
  const BOOL bRaw =
      !k.repeat && hostKeys.ToRawRecord(static_cast<int>(k.keysym.scancode), bDown, bCtrl, &raw);
  const BOOL bMenu = pBars && pBars->IsMenuOpen();
  if (HWND hKeyboard = rawInput.Keyboard()) {
    // A release always reaches the capture, so that no key stays down there.
    if (bRaw && (!bDown || !bMenu)) hKeyboard->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
    if (!bMenu) return;
  }
  SDL_Event e;
  e.key = k;
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (!bDown || k.repeat) return;
  const SDL_Keycode sym = k.keysym.sym;
  const char chKey = ((sym >= 'a' && sym <= 'z') || (sym >= '0' && sym <= '9')) ? static_cast<char>(sym) : 0;
  if (bMenu) {  // system keys do nothing while a menu is open
    if (chKey && !(mod & (KMOD_CTRL | KMOD_ALT))) pBars->ChooseByKey(chKey);
    if (chKey && (mod & KMOD_ALT)) pBars->OpenMenuByKey(pFrame, chKey);
    return;
  }
  if (chKey && (mod & KMOD_ALT) && !(mod & KMOD_CTRL) && pBars && pBars->OpenMenuByKey(pFrame, chKey)) return;
  const WORD vk = HidUsageToVirtualKey(static_cast<int>(k.keysym.scancode), bCtrl);
  if (!vk) return;
  BYTE fMods = 0;
  if (mod & KMOD_CTRL) fMods |= FCONTROL;
  if (mod & KMOD_SHIFT) fMods |= FSHIFT;
  if (mod & KMOD_ALT) fMods |= FALT;
  pFrame->TranslateAccelerator(vk, fMods);
}

void CSdlHost::Impl::DrawPicture(CFrameWnd* pFrame) {
  nFramesSeen = display.TakeFrame(nFramesSeen, pixels, rcPicture);
  const LONG cx = rcPicture.right - rcPicture.left, cy = rcPicture.bottom - rcPicture.top;
  if (cx <= 0 || cy <= 0 || pixels.size() != static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy))
    return;
  if (!pPicture || sizePicture.cx != cx || sizePicture.cy != cy) {
    if (pPicture) SDL_DestroyTexture(pPicture);
    pPicture = SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, cx, cy);
    sizePicture = {cx, cy};
  }
  if (!pPicture) return;
  SDL_UpdateTexture(pPicture, nullptr, pixels.data(), cx * 4);
  SDL_Rect dest;
  if (bFullApplied) {
    int w = 0, hgt = 0;
    SDL_GetWindowSize(pWindow, &w, &hgt);
    const SIZE desktop = display.GetDesktopSize();
    dest = {static_cast<int>(rcPicture.left * w / std::max<LONG>(desktop.cx, 1)),
            static_cast<int>(rcPicture.top * hgt / std::max<LONG>(desktop.cy, 1)),
            static_cast<int>(cx * w / std::max<LONG>(desktop.cx, 1)),
            static_cast<int>(cy * hgt / std::max<LONG>(desktop.cy, 1))};
  } else {
    RECT outer;
    pFrame->GetWindowRect(&outer);
    dest = {static_cast<int>(rcPicture.left - outer.left), static_cast<int>(rcPicture.top - outer.top),
            static_cast<int>(cx), static_cast<int>(cy)};
  }
  SDL_RenderCopy(pRenderer, pPicture, nullptr, &dest);
}

void CSdlHost::Impl::Frame(CFrameWnd* pFrame, BOOL bInput) {
  if (CWnd* pPane = pFrame->GetMainPane()) pPane->UpdateWindow();
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // A window beneath a dialog sees no mouse (the backend polls it); under mouse capture the
  // pointer belongs to the emulation, so nothing of the bars is under it.
  if (!bInput || bRelativeApplied) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    if (!bInput)
      for (bool& bDown : io.MouseDown) bDown = false;
  }
  ImGui::NewFrame();
  if (!bFullApplied) {
    pBars->DrawMenu(pFrame);
    pBars->DrawBars(pFrame, bRelativeApplied);
  }
  ImGui::Render();
  SDL_SetRenderDrawColor(pRenderer, 0, 0, 0, 255);
  SDL_RenderClear(pRenderer);
  DrawPicture(pFrame);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  if (!strScreenshot.empty()) {
    int w = 0, hgt = 0;
    SDL_GetRendererOutputSize(pRenderer, &w, &hgt);
    if (SDL_Surface* pShot = SDL_CreateRGBSurfaceWithFormat(0, w, hgt, 32, SDL_PIXELFORMAT_RGB888)) {
      if (SDL_RenderReadPixels(pRenderer, nullptr, SDL_PIXELFORMAT_RGB888, pShot->pixels, pShot->pitch) == 0)
        SDL_SaveBMP(pShot, strScreenshot.c_str());
      SDL_FreeSurface(pShot);
    }
    strScreenshot.clear();
  }
  SDL_RenderPresent(pRenderer);
  if (bInput) pBars->RunChosen(pFrame);
}
