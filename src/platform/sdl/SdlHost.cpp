#include "platform/sdl/SdlHost.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "imgui.h"
#include "imgui_impl_sdl.h"
#include "imgui_impl_sdlrenderer.h"
#include "platform/Desktop.h"
#include "platform/FrameWnd.h"
#include "platform/HeadlessDirectInput.h"
#include "platform/HostKeys.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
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
// The wake-up event's type while a host runs (0: none).
std::atomic<Uint32> g_nWakeEvent{0};

// Button flags of a raw mouse record.
constexpr WORD kLeftDown = 0x0001, kLeftUp = 0x0002, kRightDown = 0x0004, kRightUp = 0x0008,
               kMiddleUp = 0x0020;

}  // namespace

struct CSdlHost::Impl {
  SDL_Window* pWindow = nullptr;
  SDL_Renderer* pRenderer = nullptr;
  // The pictures of the last composition, one texture per copy in it.
  struct Picture {
    SDL_Texture* pTexture = nullptr;
    int cx = 0, cy = 0;
  };
  std::vector<Picture> pictures;
  Composition comp;          // the picture drawn
  bool bPictureNew = false;  // comp differs from what the textures hold
  BOOL bImGui = FALSE;
  CSdlDisplay display;
  CSdlRawInput rawInput;
  CSdlJoystick joystick;
  std::unique_ptr<CSdlFrameBars> pBars;
  // Lives to the end of the process: the global mixer releases its device, which detaches
  // its ring from this backend, only at exit.
  CSdlSound& sound = *new CSdlSound;
  std::unique_ptr<IMessageBoxService> pMessageBox;
  unsigned nFramesSeen = 0;
  // The loop sleeps until an event, a presented picture, a posted message or a timer; the
  // presenting and posting threads push one wake-up event at a time.
  Uint32 nWakeEvent = static_cast<Uint32>(-1);
  std::atomic<bool> bWakePending{false};
  int nRedraw = 2;  // passes still to draw whatever happens
  // Where the video window was painted last; a change repaints it from its last frame.
  RECT rcPanePainted = {};
  BOOL bFullPainted = FALSE;
  RECT rcApplied = {};
  BOOL bFullApplied = FALSE;
  HCURSOR hCursorApplied = GetArrowCursor();
  BOOL bRelativeApplied = FALSE;
  std::string strScreenshot;

  void ApplyWindow(CFrameWnd* pFrame);
  void OnEvent(CFrameWnd* pFrame, const SDL_Event& e);
  void OnKey(CFrameWnd* pFrame, const SDL_KeyboardEvent& k);
  void DrawPicture(CFrameWnd* pFrame);
  void Frame(CFrameWnd* pFrame);
  void Wake();
  void RepaintOnLayoutChange(CFrameWnd* pFrame);
  BOOL NeedsFrame(CFrameWnd* pFrame);
  bool TakeNewPicture();
  void Wait(CFrameWnd* pFrame);
  void ReadDisplays(CFrameWnd* pFrame);
  SDL_Rect ToWindow(CFrameWnd* pFrame, const RECT& rc);
  void DestroyPictures();
};

CSdlHost::CSdlHost() : m_p(std::make_unique<Impl>()) {}

CSdlHost::~CSdlHost() { Shutdown(); }

BOOL CSdlHost::Init(BOOL bQuiet) {
  Impl& h = *m_p;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "Brimwick: SDL could not start: %s\n", SDL_GetError());
    return FALSE;
  }
  h.ReadDisplays(nullptr);
  h.nWakeEvent = SDL_RegisterEvents(1);
  if (h.nWakeEvent != static_cast<Uint32>(-1)) {
    g_nWakeEvent = h.nWakeEvent;
    h.display.SetWakeUp([&h] { h.Wake(); });
    CMessageQueue::Ui().SetWakeUp([&h] { h.Wake(); });
  }
  SetDisplayBackend(&h.display);
  SetRawInputBackend(&h.rawInput);

  h.pWindow = SDL_CreateWindow("Brimwick", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!h.pWindow) {
    std::fprintf(stderr, "Brimwick: no window: %s\n", SDL_GetError());
    return FALSE;
  }
  h.pRenderer = SDL_CreateRenderer(h.pWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!h.pRenderer) h.pRenderer = SDL_CreateRenderer(h.pWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!h.pRenderer) {
    std::fprintf(stderr, "Brimwick: no renderer: %s\n", SDL_GetError());
    return FALSE;
  }
  h.pMessageBox = std::make_unique<CSdlMessageBox>(h.pWindow, bQuiet);
  SetMessageBoxService(h.pMessageBox.get());

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no settings file: "status.dat" is the only one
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
  h.display.SetWakeUp(nullptr);
  CMessageQueue::Ui().SetWakeUp(nullptr);
  g_nWakeEvent = 0;
  h.joystick.Shutdown();
  h.sound.Close();  // the callback has ended when this returns
  h.pBars.reset();
  if (h.bImGui) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    h.bImGui = FALSE;
  }
  h.DestroyPictures();
  if (h.pRenderer) SDL_DestroyRenderer(h.pRenderer);
  if (h.pWindow) SDL_DestroyWindow(h.pWindow);
  if (h.pRenderer || h.pWindow) {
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

void CSdlHost::WakeUp() {
  SDL_Event e{};
  e.type = g_nWakeEvent.load();
  if (e.type) SDL_PushEvent(&e);
}

unsigned CSdlHost::PresentCount() const { return m_p->display.PresentCount(); }

SDL_Window* CSdlHost::GetWindow() const { return m_p->pWindow; }

SDL_Renderer* CSdlHost::GetRenderer() const { return m_p->pRenderer; }

void CSdlHost::Run(CFrameWnd* pFrame, const std::function<void(CFrameWnd*, DWORD)>& onIdle) {
  Impl& h = *m_p;
  const Uint32 start = SDL_GetTicks();
  BOOL bShown = FALSE;
  while (pFrame && IsWindow(pFrame) && !IsQuitPosted()) {
    h.Wait(pFrame);
    SDL_Event e;
    while (SDL_PollEvent(&e)) h.OnEvent(pFrame, e);
    // Posted messages and timers change the window model (the status bar once a second).
    if (CMessageQueue::Ui().Size() || GetTimerWait() == 0) h.nRedraw = std::max(h.nRedraw, 1);
    if (!PumpMessages() || !IsWindow(pFrame)) break;
    if (onIdle) onIdle(pFrame, SDL_GetTicks() - start);
    if (g_pObserver) g_pObserver->OnPass(*this, pFrame);
    if (!PumpMessages() || !IsWindow(pFrame)) break;
    pFrame->OnIdleUpdateCmdUI();
    h.ApplyWindow(pFrame);
    h.RepaintOnLayoutChange(pFrame);
    if (!bShown && pFrame->IsWindowVisible()) {
      SDL_ShowWindow(h.pWindow);
      SDL_RaiseWindow(h.pWindow);
      bShown = TRUE;
    }
    if (h.NeedsFrame(pFrame)) h.Frame(pFrame);
  }
  SDL_HideWindow(h.pWindow);
}

// The SDL window follows the frame's outer rectangle, full screen while it has no caption.
void CSdlHost::Impl::ApplyWindow(CFrameWnd* pFrame) {
  const BOOL bFull = (pFrame->GetStyle() & WS_CAPTION) != WS_CAPTION;
  if (bFull != bFullApplied) {
    // The window covers its display also where no window manager makes it full screen.
    SDL_Rect screen;
    if (bFull && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(pWindow), 0), &screen) == 0) {
      SDL_SetWindowPosition(pWindow, screen.x, screen.y);
      SDL_SetWindowSize(pWindow, screen.w, screen.h);
    }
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
}

void CSdlHost::Impl::Wake() {
  if (bWakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = nWakeEvent;
  SDL_PushEvent(&e);
}

// A moved or resized video window, or a switch to or from full screen, paints the last
// frame again (or black with the full-screen hint), also while no frames come.
void CSdlHost::Impl::RepaintOnLayoutChange(CFrameWnd* pFrame) {
  CWnd* pPane = pFrame->GetMainPane();
  RECT rc;
  if (!pPane || !::GetClientRectOnScreen(pPane, &rc)) return;
  const RECT& old = rcPanePainted;
  if (rc.left == old.left && rc.top == old.top && rc.right == old.right && rc.bottom == old.bottom &&
      bFullApplied == bFullPainted)
    return;
  rcPanePainted = rc;
  bFullPainted = bFullApplied;
  pPane->Invalidate();
}

// A presentation that repeats the picture shown (a still screen) is not drawn again.
bool CSdlHost::Impl::TakeNewPicture() {
  if (display.PresentCount() == nFramesSeen) return bPictureNew;
  Composition next;
  nFramesSeen = display.TakeFrame(nFramesSeen, next);
  if (!SameComposition(next, comp)) {
    comp = std::move(next);
    bPictureNew = true;
  }
  return bPictureNew;
}

// Something to draw: a picture not shown yet, a window to paint, or passes still owed to
// the menus and bars after input.
BOOL CSdlHost::Impl::NeedsFrame(CFrameWnd* pFrame) {
  if (nRedraw > 0 || TakeNewPicture()) return TRUE;
  CWnd* pPane = pFrame->GetMainPane();
  return pPane && pPane->IsInvalid();
}

void CSdlHost::Impl::Wait(CFrameWnd* pFrame) {
  // A wake-up event taken by another loop (a modal dialog's) leaves the flag set: clear it
  // before looking, so that what comes while the loop sleeps pushes a new one.
  bWakePending.store(false);
  if (NeedsFrame(pFrame) || CMessageQueue::Ui().Size()) return;
  const DWORD dwTimer = GetTimerWait();
  if (dwTimer == 0) return;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<DWORD>(dwTimer, 1000)))) OnEvent(pFrame, e);
}

// The desktop is the union of all displays; the screen and the work area are those of the
// display the window is on. A new desktop reaches the video window as a display change.
void CSdlHost::Impl::ReadDisplays(CFrameWnd* pFrame) {
  LONG right = 0, bottom = 0;
  const int nDisplays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < nDisplays; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    right = std::max<LONG>(right, r.x + r.w);
    bottom = std::max<LONG>(bottom, r.y + r.h);
  }
  if (right <= 0 || bottom <= 0) return;
  int index = pWindow ? SDL_GetWindowDisplayIndex(pWindow) : 0;
  if (index < 0) index = 0;
  SDL_Rect screen, usable;
  if (SDL_GetDisplayBounds(index, &screen) == 0) display.SetScreen(screen.w, screen.h);
  if (SDL_GetDisplayUsableBounds(index, &usable) == 0) {
    const RECT work = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    SetWorkArea(&work);
  }
  if (!display.SetDesktop(right, bottom) || !pFrame) return;
  if (CWnd* pPane = pFrame->GetMainPane())
    pPane->SendMessage(WM_DISPLAYCHANGE, 32, static_cast<LPARAM>((bottom << 16) | (right & 0xFFFF)));
}

void CSdlHost::Impl::OnEvent(CFrameWnd* pFrame, const SDL_Event& e) {
  if (e.type == nWakeEvent) return;              // what it announces is looked at by the loop
  if (e.type != SDL_JOYAXISMOTION) nRedraw = 3;  // the menus and bars settle over a few passes
  switch (e.type) {
    case SDL_DISPLAYEVENT:
      ReadDisplays(pFrame);
      break;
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
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          ReadDisplays(pFrame);
          break;
        case SDL_WINDOWEVENT_MOVED:
          ReadDisplays(pFrame);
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

// Captured: the key goes to the registered window as a raw record. Otherwise it is the
// menus' and the accelerators'.
void CSdlHost::Impl::OnKey(CFrameWnd* pFrame, const SDL_KeyboardEvent& k) {
  const BOOL bCtrl = (SDL_GetModState() & KMOD_CTRL) != 0;
  if (HWND hKeyboard = rawInput.Keyboard()) {
    if (k.repeat) return;  // the capture thread repeats keys itself
    WORD make = 0, flags = 0;
    if (!HidUsageToMakeCode(static_cast<int>(k.keysym.scancode), bCtrl, &make, &flags)) return;
    if (k.type == SDL_KEYUP) flags |= RI_KEY_BREAK;
    RAWINPUT raw = MakeRawKeyboard(make, flags);
    hKeyboard->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
    return;
  }
  SDL_Event e;
  e.key = k;
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (k.type != SDL_KEYDOWN || k.repeat) return;
  const WORD vk = HidUsageToVirtualKey(static_cast<int>(k.keysym.scancode), bCtrl);
  if (!vk) return;
  const SDL_Keymod mod = SDL_GetModState();
  BYTE fMods = 0;
  if (mod & KMOD_CTRL) fMods |= FCONTROL;
  if (mod & KMOD_SHIFT) fMods |= FSHIFT;
  if (mod & KMOD_ALT) fMods |= FALT;
  pFrame->TranslateAccelerator(vk, fMods);
}

// A rectangle of the composition (desktop coordinates; in full screen, the screen's) in
// the window's coordinates.
SDL_Rect CSdlHost::Impl::ToWindow(CFrameWnd* pFrame, const RECT& rc) {
  if (bFullApplied) {
    int w = 0, hgt = 0;
    SDL_GetRendererOutputSize(pRenderer, &w, &hgt);
    const SIZE screen = display.GetScreenSize();
    const LONGLONG sx = std::max<LONG>(screen.cx, 1), sy = std::max<LONG>(screen.cy, 1);
    const auto left = static_cast<int>(rc.left * LONGLONG{w} / sx),
               top = static_cast<int>(rc.top * LONGLONG{hgt} / sy);
    return {left, top, static_cast<int>(rc.right * LONGLONG{w} / sx) - left,
            static_cast<int>(rc.bottom * LONGLONG{hgt} / sy) - top};
  }
  RECT outer;
  pFrame->GetWindowRect(&outer);
  return {static_cast<int>(rc.left - outer.left), static_cast<int>(rc.top - outer.top),
          static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top)};
}

void CSdlHost::Impl::DestroyPictures() {
  for (Picture& p : pictures)
    if (p.pTexture) SDL_DestroyTexture(p.pTexture);
  pictures.clear();
}

// The last composition, on the GPU: each picture at its own size in a texture (uploaded
// when a new composition came), stretched to its place and clipped; fills as rectangles.
void CSdlHost::Impl::DrawPicture(CFrameWnd* pFrame) {
  TakeNewPicture();
  const bool bNew = std::exchange(bPictureNew, false);
  if (!(comp.format == PixelFormat::Xrgb8888())) return;  // the desktop's format is always this
  if (pictures.size() < comp.ops.size()) pictures.resize(comp.ops.size());
  for (std::size_t i = 0; i < comp.ops.size(); ++i) {
    const ComposeOp& op = comp.ops[i];
    const RECT clip = {std::max(op.clip.left, comp.area.left), std::max(op.clip.top, comp.area.top),
                       std::min(op.clip.right, comp.area.right), std::min(op.clip.bottom, comp.area.bottom)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) continue;
    const SDL_Rect rcClip = ToWindow(pFrame, clip);
    SDL_RenderSetClipRect(pRenderer, &rcClip);
    if (op.kind == ComposeOp::FILL) {
      SDL_SetRenderDrawColor(pRenderer, static_cast<Uint8>(op.color >> 16), static_cast<Uint8>(op.color >> 8),
                             static_cast<Uint8>(op.color), 255);
      SDL_RenderFillRect(pRenderer, &rcClip);
      continue;
    }
    if (!op.pixels) continue;
    const int cx = static_cast<int>(op.src.right - op.src.left),
              cy = static_cast<int>(op.src.bottom - op.src.top);
    Picture& pic = pictures[i];
    bool bUpload = bNew;
    if (!pic.pTexture || pic.cx != cx || pic.cy != cy) {
      if (pic.pTexture) SDL_DestroyTexture(pic.pTexture);
      pic.pTexture =
          SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, cx, cy);
      pic.cx = cx;
      pic.cy = cy;
      bUpload = true;
    }
    if (!pic.pTexture) continue;
    if (bUpload)
      SDL_UpdateTexture(pic.pTexture, nullptr,
                        op.pixels->data() +
                            static_cast<std::size_t>(op.src.top) * static_cast<std::size_t>(op.pitch) +
                            static_cast<std::size_t>(op.src.left) * 4,
                        static_cast<int>(op.pitch));
    const SDL_Rect dest = ToWindow(pFrame, op.dest);
    SDL_RenderCopy(pRenderer, pic.pTexture, nullptr, &dest);
  }
  SDL_RenderSetClipRect(pRenderer, nullptr);
}

void CSdlHost::Impl::Frame(CFrameWnd* pFrame) {
  if (nRedraw > 0) --nRedraw;
  if (CWnd* pPane = pFrame->GetMainPane()) pPane->UpdateWindow();
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (!bFullApplied) {
    pBars->DrawMenu(pFrame);
    pBars->DrawBars(pFrame);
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
}
