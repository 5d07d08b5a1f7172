// CSdlHost: the program's real window. SDL2 gives the window, the renderer, the keyboard,
// the mouse, the joystick (fed into the DirectInput joystick port) and the audio device
// (playing the mixer's ring); Dear ImGui draws the frame's menu bar, toolbar and
// status bar from the window model (platform/FrameWnd.h), and the video window's picture
// comes from the presentation slot (CSdlDisplay) as a streaming texture.
//
// Everything here runs on the user-interface thread. Other threads reach it only through
// the presentation slot, the message queue and the raw-input registration, which the
// keyboard capture thread changes; while the keyboard is registered for raw input, host
// keys go to the registered window as raw records (scan code set 1) and not to the menus
// or the accelerators.
#pragma once

#include <functional>
#include <memory>

#include "platform/types.h"

class CFrameWnd;
class CSdlHost;

struct SDL_Window;
struct SDL_Renderer;

// A watcher of the host for programs built for tests (tests/rig/control); the program
// itself installs none. The calls come on the user-interface thread: OnInit once Init has
// succeeded, OnPass once per pass of the main loop (and of the loops that keep the main
// window going while a modal dialog is open), before the frame's idle update; OnWindowStep
// before each step of making and drawing a window that talks to the X server
// ("main-renderer", "dialog-window", "dialog-renderer", "dialog-show", "dialog-draw",
// "main-draw": the main window about to be drawn, after the pass's messages; "main-present":
// its picture about to go to the server, the connection not yet checked), where a test may
// hold the thread while it takes the server away.
class ISdlHostObserver {
 public:
  virtual ~ISdlHostObserver() = default;
  virtual void OnInit(CSdlHost& host) = 0;
  virtual void OnPass(CSdlHost& host, CFrameWnd* pFrame) = 0;
  virtual void OnWindowStep(const char* pszStep) { (void)pszStep; }
  // The observer's OnWindowStep, when one is installed.
  static void WindowStep(const char* pszStep);
};

class CSdlHost {
 public:
  CSdlHost();
  ~CSdlHost();
  CSdlHost(const CSdlHost&) = delete;
  CSdlHost& operator=(const CSdlHost&) = delete;

  // SDL, the window (hidden until Run), the renderer, ImGui, the audio device; installs
  // the display, message-box and raw-input backends and the frame metrics. bQuiet: message
  // boxes go to the standard error stream instead of a window (unattended runs).
  BOOL Init(BOOL bQuiet);
  // The message loop, until the main window is destroyed. onIdle, when given, is called
  // once per pass with the milliseconds since the loop began.
  void Run(CFrameWnd* pFrame, const std::function<void(CFrameWnd*, DWORD)>& onIdle = {});
  // One pass of the main window's drawing, taking no input: the picture, the menu bar and
  // the status bar as they stand (a modal dialog's loop calls it while the main window is
  // beneath). Leaves the main ImGui context current. Nothing before Run.
  void DrawWithoutInput();
  // A modal window takes the keyboard: the keys the main window holds are released there
  // (to the keyboard capture as raw records, and in the menus), since their releases will
  // reach the modal window.
  void ReleaseHeldKeys();
  // Writes what the window shows next as a BMP file.
  void RequestScreenshot(const char* pszPath);
  // Pictures presented so far.
  unsigned PresentCount() const;
  // Ends the loop's wait (it sleeps until an event, a new picture, a posted message or a
  // timer) for one pass; any thread, any time.
  static void WakeUp();
  // The main window and its renderer (after Init).
  SDL_Window* GetWindow() const;
  SDL_Renderer* GetRenderer() const;
  // Releases everything Init made. After the X display went away (SdlXConnection.h) it
  // touches nothing and ends the process with status 1.
  void Shutdown();

  // The observer of every host (none by default; set before Init, e.g. by a static
  // initialiser of a test build).
  static void SetObserver(ISdlHostObserver* pObserver);
  static ISdlHostObserver* GetObserver();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_p;
};
