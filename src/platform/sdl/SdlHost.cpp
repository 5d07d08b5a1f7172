#include "platform/sdl/SdlHost.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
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
#include "platform/MessageQueue.h"
#include "platform/ProcessEnd.h"
#include "platform/QuitRequest.h"
#include "platform/QuitSignals.h"
#include "platform/RawInputData.h"
#include "platform/WinApp.h"
#include "platform/sdl/SdlDialogHost.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlFrameBars.h"
#include "platform/sdl/SdlJoystick.h"
#include "platform/sdl/SdlMessageBox.h"
#include "platform/sdl/SdlRawInput.h"
#include "platform/sdl/SdlSound.h"
#include "platform/sdl/SdlXConnection.h"

namespace {

ISdlHostObserver* g_pObserver = nullptr;
// The wake-up event's type while a host runs (0: none).
std::atomic<Uint32> g_nWakeEvent{0};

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

// SDL's video drivers that show nothing (they would let the machine run unseen).
bool IsInvisibleDriver(const char* pszName) {
  for (const char* p : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(pszName, p) == 0) return true;
  return false;
}

// Why no display opened, naming the displays the environment gives: "cannot open the X
// display ":1": <SDL's reason>"; with none given, that none is set, and of each variable
// whether it is unset or empty. reasons holds SDL's reason by driver name ("x11",
// "wayland"), strFirst the first driver's.
void ReportNoDisplay(const std::map<std::string, std::string>& reasons, const std::string& strFirst) {
  const char* pszX = SDL_getenv("DISPLAY");
  const char* pszWayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool bX = pszX && *pszX, bWayland = pszWayland && *pszWayland;
  auto reasonOf = [&](const char* pszDriver) {
    const auto it = reasons.find(pszDriver);
    return it != reasons.end() ? it->second : strFirst.empty() ? std::string("no video driver") : strFirst;
  };
  if (bX)
    std::fprintf(stderr, "Brimwick: cannot open the X display \"%s\": %s\n", pszX, reasonOf("x11").c_str());
  if (bWayland)
    std::fprintf(stderr, "Brimwick: cannot open the Wayland display \"%s\": %s\n", pszWayland,
                 reasonOf("wayland").c_str());
  if (bX || bWayland) return;
  if (!pszX && !pszWayland) {
    std::fprintf(stderr,
                 "Brimwick: cannot open a display: none is set (DISPLAY and WAYLAND_DISPLAY are unset)\n");
    return;
  }
  auto state = [](const char* pszValue) { return pszValue ? "empty" : "unset"; };
  std::fprintf(stderr,
               "Brimwick: cannot open a display: none is set (DISPLAY is %s, WAYLAND_DISPLAY is %s)\n",
               state(pszX), state(pszWayland));
}

// The video subsystem on a display the user can see: SDL's drivers in its order of
// preference, but none that shows nothing, unless SDL_VIDEODRIVER names one. Without a
// display the displays tried and SDL's reasons go to the standard error stream.
bool OpenDisplay() {
  std::map<std::string, std::string> reasons;
  std::string strFirst;
  if (const char* pszNamed = SDL_getenv("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    strFirst = SDL_GetError();
    reasons[pszNamed] = strFirst;
    ReportNoDisplay(reasons, strFirst);
    return false;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* pszDriver = SDL_GetVideoDriver(i);
    if (!pszDriver || IsInvisibleDriver(pszDriver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, pszDriver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reasons[pszDriver] = SDL_GetError();
    if (strFirst.empty()) strFirst = reasons[pszDriver];
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  ReportNoDisplay(reasons, strFirst);
  return false;
}

// Gives a fixed-size window another size. SDL's X11 resize of such a window also moves it
// to its own idea of the place less the frame extents, which a window manager that takes a
// request for the window's place (not its frame's) answers with a shift by the frame: here,
// on X, the size hints and the size change and the place is left alone.
void ResizeFixedWindow(SDL_Window* pWindow, int cx, int cy) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* dpy = info.info.x11.display;
    if (XSizeHints* pHints = XAllocSizeHints()) {
      long supplied = 0;
      XGetWMNormalHints(dpy, info.info.x11.window, pHints, &supplied);
      pHints->flags |= PMinSize | PMaxSize;
      pHints->min_width = pHints->max_width = cx;
      pHints->min_height = pHints->max_height = cy;
      XSetWMNormalHints(dpy, info.info.x11.window, pHints);
      XFree(pHints);
      XResizeWindow(dpy, info.info.x11.window, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
      XFlush(dpy);
      return;
    }
  }
#endif
  SDL_SetWindowSize(pWindow, cx, cy);
}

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
  unsigned nFramesSeen = 0;
  // The loop sleeps until an event, a presented picture, a posted message or a timer; the
  // presenting and posting threads wake it one wake-up at a time (through the X
  // connection's wake-up, which touches no X, or else an SDL event).
  Uint32 nWakeEvent = static_cast<Uint32>(-1);
  std::atomic<bool> bWakePending{false};
  int nRedraw = 2;  // passes still to draw whatever happens
  // ImGui 1.86 reads keys as held or not once a frame: after a press handed to it, the
  // events that follow wait for the next frame, or a press and release taken in one pass
  // (keys typed ahead while the window was busy) would never be seen.
  BOOL bKeyPressFed = FALSE;
  // Where the video window was painted last; a change repaints it from its last frame.
  RECT rcPanePainted = {};
  BOOL bFullPainted = FALSE;
  RECT rcApplied = {};
  BOOL bFullApplied = FALSE;
  // A move of the window asked for and not answered yet. A window manager may put the
  // window elsewhere than asked (its frame where the window was asked to go, or a place of
  // its own): each answer elsewhere is corrected by the difference, a few times at most.
  // A move that is no answer (the window was where it stood when asked, or no move is
  // pending) is the user's, and the frame follows it.
  static constexpr int PLACE_TRIES = 4;
  static constexpr Uint32 PLACE_ANSWER_MS = 2000;  // a request unanswered this long was refused
  BOOL bPlacing = FALSE;
  int nPlaceTries = 0;
  Uint32 nPlaceAsked = 0;  // SDL_GetTicks of the last request
  SDL_Point ptWanted = {}, ptRequested = {}, ptFrom = {};
  HCURSOR hCursorApplied = GetArrowCursor();
  BOOL bRelativeApplied = FALSE;
  std::string strScreenshot;
  // Above zero while the main loop dispatches: an event pumped then is pumped by a nested
  // modal loop (a dialog or a message box).
  std::atomic<int> nDispatching{0};

  static int SDLCALL WatchQuit(void* pImpl, SDL_Event* e);
  void ApplyWindow(CFrameWnd* pFrame);
  void ScreenOrigin(int* x, int* y) const;
  void OnEvent(CFrameWnd* pFrame, const SDL_Event& e);
  BOOL OnWindowEvent(CFrameWnd* pFrame, const SDL_WindowEvent& w);
  void OnWindowMoved(CFrameWnd* pFrame, int x, int y);
  void RequestPlace(SDL_Point pt, SDL_Point ptNow);
  void CheckPlace(CFrameWnd* pFrame);
  void FollowWindow(CFrameWnd* pFrame, int x, int y);
  BOOL OnMouseMotion(CFrameWnd* pFrame, const SDL_MouseMotionEvent& m);
  BOOL OnMouseButton(CFrameWnd* pFrame, const SDL_MouseButtonEvent& b);
  void OnKey(CFrameWnd* pFrame, const SDL_KeyboardEvent& k);
  void DrawPicture(CFrameWnd* pFrame);
  void Frame(CFrameWnd* pFrame, BOOL bInput = TRUE);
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
  // The quit signals are the program's own for its whole life: SDL's handlers would turn
  // SIGTERM and SIGINT into a quit event only until SDL_Quit, and leave SIGHUP to end the
  // process with the user's work unsaved.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  InstallQuitSignals();
  SetQuitSignalWake([] { (void)SdlXConnection::Wake(); });
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "Brimwick: SDL could not start: %s\n", SDL_GetError());
    return FALSE;
  }
  // Before the display opens (a server gone meanwhile is a loss too), and again after it, as
  // the video driver's start may set Xlib's handlers.
  SdlXConnection::WatchLoss();
  if (!OpenDisplay()) return FALSE;
  SdlXConnection::WatchLoss();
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
  SdlXConnection::Attach(h.pWindow);
  SetProcessEndHook(&SdlXConnection::Disconnect);
  SetWindowIcon(h.pWindow, GetApplicationIcon());
  ISdlHostObserver::WindowStep("main-renderer");
  h.pRenderer = SDL_CreateRenderer(h.pWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!h.pRenderer) h.pRenderer = SDL_CreateRenderer(h.pWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!h.pRenderer) {
    std::fprintf(stderr, "Brimwick: no renderer: %s\n", SDL_GetError());
    return FALSE;
  }
  // A quit event (the desktop's) is a quit request whatever loop pumps it; so is the main
  // window's close box while a modal window is open. (Signals are requests of their own.)
  SDL_AddEventWatch(&Impl::WatchQuit, &h);
  h.pMessageBox = std::make_unique<CSdlMessageBox>(h.pWindow, bQuiet);
  SetMessageBoxService(h.pMessageBox.get());

  IMGUI_CHECKVERSION();
  h.pContext = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no settings file: "status.dat" is the only one
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // menus: arrows, Enter, Esc
  ImGui::StyleColorsLight();
  ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 1.0f;  // the menus hide the picture beneath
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
  h.pBars = std::make_unique<CSdlFrameBars>(h.pRenderer);
  // The observer first: a joystick it attaches is there when the host looks for one.
  if (g_pObserver) g_pObserver->OnInit(*this);
  h.joystick.Init();
  return TRUE;
}

void CSdlHost::Shutdown() {
  Impl& h = *m_p;
  if (SdlXConnection::IsLost()) SdlXConnection::EndProcess();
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
    SdlXConnection::Detach();
    SetProcessEndHook(nullptr);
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

void ISdlHostObserver::WindowStep(const char* pszStep) {
  if (g_pObserver) g_pObserver->OnWindowStep(pszStep);
}

ISdlHostObserver* CSdlHost::GetObserver() { return g_pObserver; }

void CSdlHost::RequestScreenshot(const char* pszPath) { m_p->strScreenshot = pszPath ? pszPath : ""; }

void CSdlHost::WakeUp() {
  if (SdlXConnection::Wake()) return;
  SDL_Event e{};
  e.type = g_nWakeEvent.load();
  if (e.type) SDL_PushEvent(&e);
}

unsigned CSdlHost::PresentCount() const { return m_p->display.PresentCount(); }

SDL_Window* CSdlHost::GetWindow() const { return m_p->pWindow; }

SDL_Renderer* CSdlHost::GetRenderer() const { return m_p->pRenderer; }

void CSdlHost::DrawWithoutInput() {
  Impl& h = *m_p;
  if (!h.pContext || !h.pFrameRunning || !IsWindow(h.pFrameRunning) || SdlXConnection::IsLost()) return;
  ImGui::SetCurrentContext(h.pContext);
  if (g_pObserver) g_pObserver->OnPass(*this, h.pFrameRunning);
  if (!h.pFrameRunning || !IsWindow(h.pFrameRunning)) return;
  ImGui::SetCurrentContext(h.pContext);
  h.pFrameRunning->OnIdleUpdateCmdUI();
  h.Frame(h.pFrameRunning, FALSE);
}

void CSdlHost::ReleaseHeldKeys() {
  Impl& h = *m_p;
  RAWINPUT raw;
  while (h.hostKeys.TakeHeldRelease(&raw))
    if (HWND hKeyboard = h.rawInput.Keyboard())
      hKeyboard->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
  if (!h.pContext) return;
  ImGuiContext* pCurrent = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(h.pContext);
  ImGui::GetIO().ClearInputKeys();
  ImGui::SetCurrentContext(pCurrent);
}

void CSdlHost::Run(CFrameWnd* pFrame, const std::function<void(CFrameWnd*, DWORD)>& onIdle) {
  Impl& h = *m_p;
  h.pFrameRunning = pFrame;
  const Uint32 start = SDL_GetTicks();
  BOOL bShown = FALSE;
  BOOL bCloseSent = FALSE;
  while (pFrame && IsWindow(pFrame) && !IsQuitPosted()) {
    h.bKeyPressFed = FALSE;
    h.Wait(pFrame);
    SDL_Event e;
    // The events after a menu's opening key wait until the menu is drawn, so that keys
    // typed ahead (Alt+F, Enter) reach the open menu.
    while (!h.bKeyPressFed && !(h.pBars && h.pBars->IsMenuOpenPending()) && SdlXConnection::Poll(&e)) {
      ++h.nDispatching;
      h.OnEvent(pFrame, e);
      --h.nDispatching;
    }
    KeepFocusAfterSdlModalWindow();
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
    if (SdlXConnection::IsLost()) continue;  // the close comes; nothing is drawn on a lost display
    pFrame->OnIdleUpdateCmdUI();
    h.ApplyWindow(pFrame);
    h.RepaintOnLayoutChange(pFrame);
    if (!bShown && pFrame->IsWindowVisible()) {
      SDL_ShowWindow(h.pWindow);
      SDL_RaiseWindow(h.pWindow);
      bShown = TRUE;
    }
    if (h.NeedsFrame(pFrame)) {
      ISdlHostObserver::WindowStep("main-draw");
      h.Frame(pFrame);
    }
  }
  h.pFrameRunning = nullptr;
  if (!SdlXConnection::IsLost()) SDL_HideWindow(h.pWindow);
}

int SDLCALL CSdlHost::Impl::WatchQuit(void* pImpl, SDL_Event* e) {
  const Impl& h = *static_cast<const Impl*>(pImpl);
  if (e->type == SDL_QUIT) RequestQuit();
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE && h.nDispatching.load() > 0 &&
      e->window.windowID == SDL_GetWindowID(h.pWindow))
    RequestQuit();
  return 0;
}

// Where the window's top-left corner is on the screen, as the X server has it: under a
// window manager that puts the window into a frame of its own, SDL's moved event may count
// the frame's place in as well. Leaves x and y alone elsewhere.
void CSdlHost::Impl::ScreenOrigin(int* x, int* y) const {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* dpy = info.info.x11.display;
  ::Window child = 0;
  int rx = 0, ry = 0;
  if (XTranslateCoordinates(dpy, info.info.x11.window, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child)) {
    *x = rx;
    *y = ry;
  }
#else
  (void)x;
  (void)y;
#endif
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
    bPlacing = FALSE;
  }
  RECT rc;
  pFrame->GetWindowRect(&rc);
  if (!bFull && (rc.left != rcApplied.left || rc.top != rcApplied.top || rc.right != rcApplied.right ||
                 rc.bottom != rcApplied.bottom)) {
    ResizeFixedWindow(pWindow, static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top));
    // A window already in its place is not moved: a window manager that takes the request
    // for its frame's place (or the window's) would shift it by the frame.
    SDL_Point ptNow = {INT_MIN, INT_MIN};
    ScreenOrigin(&ptNow.x, &ptNow.y);
    const SDL_Point pt = {static_cast<int>(rc.left), static_cast<int>(rc.top)};
    if (bPlacing || pt.x != ptNow.x || pt.y != ptNow.y) RequestPlace(pt, ptNow);
    rcApplied = rc;
  }
  if (bPlacing) CheckPlace(pFrame);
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

void CSdlHost::Impl::Wake() {
  if (bWakePending.exchange(true)) return;
  if (SdlXConnection::Wake()) return;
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

// Something to draw: a picture not shown yet, a window to paint (the video window or a bar
// shown: new status texts and lights also on a still picture), or passes still owed to
// the menus and bars after input.
BOOL CSdlHost::Impl::NeedsFrame(CFrameWnd* pFrame) {
  if (nRedraw > 0 || TakeNewPicture()) return TRUE;
  CWnd* pPane = pFrame->GetMainPane();
  if (pPane && pPane->IsInvalid()) return TRUE;
  if (bFullApplied) return FALSE;  // no bars
  for (CControlBar* pBar : pFrame->GetControlBars())
    if (pBar->IsVisible() && pBar->GetSafeHwnd() && pBar->IsInvalid()) return TRUE;
  return FALSE;
}

void CSdlHost::Impl::Wait(CFrameWnd* pFrame) {
  // A wake-up event taken by another loop (a modal dialog's) leaves the flag set: clear it
  // before looking, so that what comes while the loop sleeps pushes a new one.
  bWakePending.store(false);
  if (NeedsFrame(pFrame) || CMessageQueue::Ui().Size()) return;
  DWORD dwTimer = GetTimerWait();
  if (bPlacing) dwTimer = std::min<DWORD>(dwTimer, 10);  // the answer may come as no event
  if (dwTimer == 0) return;
  SDL_Event e;
  if (SdlXConnection::IsLost()) return;
  if (!SdlXConnection::Wait(&e, static_cast<int>(std::min<DWORD>(dwTimer, 1000)))) return;
  ++nDispatching;
  OnEvent(pFrame, e);
  --nDispatching;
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
  // The window close and the quit request that follows it close the frame once.
  if (!IsWindow(pFrame)) return;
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
      if (!OnWindowEvent(pFrame, e.window)) return;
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
      if (!OnMouseMotion(pFrame, e.motion)) return;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!OnMouseButton(pFrame, e.button)) return;
      break;
    default:
      break;
  }
  ImGui_ImplSDL2_ProcessEvent(&e);
}

// FALSE when the frame closed and ImGui must not see the event.
BOOL CSdlHost::Impl::OnWindowEvent(CFrameWnd* pFrame, const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
      pFrame->SendMessage(WM_CLOSE);
      return FALSE;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      HeadlessDirectInput().Joystick().SetForeground(TRUE);
      SetFocusWindow(pFrame);
      pFrame->SendMessage(WM_SETFOCUS);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (pBars) pBars->LeaveBar();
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
      OnWindowMoved(pFrame, w.data1, w.data2);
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
  return TRUE;
}

// The window moved to (x, y) in SDL's coordinates.
void CSdlHost::Impl::OnWindowMoved(CFrameWnd* pFrame, int x, int y) {
  if (bFullApplied) return;
  if (bPlacing) {
    CheckPlace(pFrame);
    return;
  }
  ScreenOrigin(&x, &y);
  FollowWindow(pFrame, x, y);
}

// Asks for the window's top-left at pt; ptNow is where it stands (INT_MIN: unknown).
void CSdlHost::Impl::RequestPlace(SDL_Point pt, SDL_Point ptNow) {
  ptWanted = ptRequested = pt;
  ptFrom = ptNow;
  nPlaceTries = PLACE_TRIES;
  nPlaceAsked = SDL_GetTicks();
  bPlacing = TRUE;
  SDL_SetWindowPosition(pWindow, pt.x, pt.y);
}

// Where the window stands against the pending request: in place, not answered yet, or
// answered elsewhere (corrected while tries remain; then the frame takes that place).
void CSdlHost::Impl::CheckPlace(CFrameWnd* pFrame) {
  SDL_Point pt = {INT_MIN, INT_MIN};
  ScreenOrigin(&pt.x, &pt.y);
  if (pt.x == INT_MIN) {  // no X server to ask
    bPlacing = FALSE;
    return;
  }
  if (pt.x == ptWanted.x && pt.y == ptWanted.y) {
    bPlacing = FALSE;
    return;
  }
  if (pt.x == ptFrom.x && pt.y == ptFrom.y) {
    if (!SDL_TICKS_PASSED(SDL_GetTicks(), nPlaceAsked + PLACE_ANSWER_MS)) return;
  } else if (nPlaceTries > 0) {
    --nPlaceTries;
    ptRequested.x += ptWanted.x - pt.x;
    ptRequested.y += ptWanted.y - pt.y;
    ptFrom = pt;
    nPlaceAsked = SDL_GetTicks();
    SDL_SetWindowPosition(pWindow, ptRequested.x, ptRequested.y);
    return;
  }
  bPlacing = FALSE;
  FollowWindow(pFrame, pt.x, pt.y);
}

// The frame takes the window's place (x, y) on the screen.
void CSdlHost::Impl::FollowWindow(CFrameWnd* pFrame, int x, int y) {
  RECT rc;
  pFrame->GetWindowRect(&rc);
  if (rc.left != x || rc.top != y) {
    pFrame->SetWindowPos(x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pFrame->GetWindowRect(&rcApplied);
  }
}

// Captured: the motion goes to the registered window as a raw record (FALSE: ImGui does
// not see it). Otherwise the program's cursor follows the pointer.
BOOL CSdlHost::Impl::OnMouseMotion(CFrameWnd* pFrame, const SDL_MouseMotionEvent& m) {
  if (HWND hMouse = rawInput.Mouse()) {
    RAWINPUT raw = MakeRawMouse(m.xrel, m.yrel, 0);
    hMouse->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
    return FALSE;
  }
  if (!bRelativeApplied) {
    RECT outer;
    pFrame->GetWindowRect(&outer);
    ptCursorApplied = {outer.left + m.x, outer.top + m.y};
    SetCursorPos(static_cast<int>(ptCursorApplied.x), static_cast<int>(ptCursorApplied.y));
  }
  return TRUE;
}

// Captured: the button goes to the registered window as a raw record (FALSE: ImGui does
// not see it). Otherwise a left release in the picture is the pane's.
BOOL CSdlHost::Impl::OnMouseButton(CFrameWnd* pFrame, const SDL_MouseButtonEvent& b) {
  const bool down = b.type == SDL_MOUSEBUTTONDOWN;
  if (down && pBars) pBars->LeaveBar();
  if (HWND hMouse = rawInput.Mouse()) {
    WORD flags = 0;
    if (b.button == SDL_BUTTON_LEFT) flags = down ? kLeftDown : kLeftUp;
    if (b.button == SDL_BUTTON_RIGHT) flags = down ? kRightDown : kRightUp;
    if (b.button == SDL_BUTTON_MIDDLE && !down) flags = kMiddleUp;
    RAWINPUT raw = MakeRawMouse(0, 0, flags);
    hMouse->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
    return FALSE;
  }
  // Judged by the release's own position: ImGui's hover state is that of the last
  // frame, from before a move that arrived in the same pass as this click. An open menu
  // or a bar control held since its press keeps the click.
  if (!down && b.button == SDL_BUTTON_LEFT && !(pBars && pBars->IsMenuOpen()) && !ImGui::IsAnyItemActive()) {
    CWnd* pPane = pFrame->GetMainPane();
    RECT rc, outer;
    if (pPane && ::GetClientRectOnScreen(pPane, &rc)) {
      pFrame->GetWindowRect(&outer);
      const LONG x = b.x + outer.left, y = b.y + outer.top;
      if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) pPane->SendMessage(WM_LBUTTONUP);
    }
  }
  return TRUE;
}

// Captured: the key goes to the registered window as a raw record. Otherwise, and for
// presses while a menu is open, it is the menus' and the accelerators'.
void CSdlHost::Impl::OnKey(CFrameWnd* pFrame, const SDL_KeyboardEvent& k) {
  // The modifiers as they stood when this key event was made: SDL's current state has
  // already taken in every event pumped since, such as a Ctrl released right after.
  const auto mod = static_cast<SDL_Keymod>(k.keysym.mod);
  const BOOL bCtrl = (mod & KMOD_CTRL) != 0;
  const BOOL bDown = k.type == SDL_KEYDOWN;
  RAWINPUT raw;
  // The capture thread repeats keys itself; the host's repeats are not records.
  const BOOL bRaw =
      !k.repeat && hostKeys.ToRawRecord(static_cast<int>(k.keysym.scancode), bDown, bCtrl, &raw);
  const BOOL bMenu = pBars && pBars->HasKeys();
  if (HWND hKeyboard = rawInput.Keyboard()) {
    // A release always reaches the capture, so that no key stays down there.
    if (bRaw && (!bDown || !bMenu)) hKeyboard->SendMessage(WM_INPUT, 0, reinterpret_cast<LPARAM>(&raw));
    if (!bMenu) return;
  }
  // Left, Right and Esc move between the menus and out of them; Down or Enter opens a
  // highlighted title's menu. The keys after one wait for the frame that shows its effect.
  if (bMenu && bDown) {
    const SDL_Scancode sc = k.keysym.scancode;
    const BOOL bOpens = !pBars->IsMenuOpen() &&
                        (sc == SDL_SCANCODE_DOWN || sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER);
    if (sc == SDL_SCANCODE_LEFT || sc == SDL_SCANCODE_RIGHT)
      pBars->MoveToNeighbour(pFrame, sc == SDL_SCANCODE_LEFT ? -1 : 1);
    else if (sc == SDL_SCANCODE_ESCAPE)
      pBars->CloseToBar();
    else if (bOpens)
      pBars->OpenHighlighted();
    if (bOpens || sc == SDL_SCANCODE_LEFT || sc == SDL_SCANCODE_RIGHT || sc == SDL_SCANCODE_ESCAPE) {
      bKeyPressFed = TRUE;
      return;
    }
  }
  SDL_Event e;
  e.key = k;
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (bDown) bKeyPressFed = TRUE;
  // ImGui chooses the highlighted menu item with Space only: Enter does it too, as in any
  // desktop menu (its release always releases both, so neither stays down in ImGui).
  if ((k.keysym.scancode == SDL_SCANCODE_RETURN || k.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
      (bMenu || !bDown)) {
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    e.key.keysym.sym = SDLK_SPACE;
    ImGui_ImplSDL2_ProcessEvent(&e);
  }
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

void CSdlHost::Impl::Frame(CFrameWnd* pFrame, BOOL bInput) {
  if (nRedraw > 0) --nRedraw;
  if (CWnd* pPane = pFrame->GetMainPane()) pPane->UpdateWindow();
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The pointer as this window's own events left it: the backend reads SDL's global
  // pointer, which X pointer warps (and some servers' moves) leave stale, so a button would
  // stay hovered with its tool tip after the pointer has gone. Outside the window, unless a
  // button is held, nothing is under it.
  if (bInput && !bRelativeApplied) {
    ImGuiIO& io = ImGui::GetIO();
    int x = 0, y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == pWindow)
      io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
    else if (!buttons)
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  }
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
  ISdlHostObserver::WindowStep("main-present");
  if (SdlXConnection::CheckAlive()) SDL_RenderPresent(pRenderer);
  if (bInput) pBars->RunChosen(pFrame);
}
