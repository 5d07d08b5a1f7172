#include "platform/sdl/SdlXConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/DisplayLoss.h"
#include "platform/QuitRequest.h"

namespace {

std::atomic<bool> g_bLost{false};
#if defined(SDL_VIDEO_DRIVER_X11)
std::atomic<Display*> g_pDisplay{nullptr};  // SDL's connection, while attached
#endif
int g_nConnection = -1;  // its socket
// The eventfd the user-interface thread waits for besides the connection (-1: none, or not
// attached). Never closed: a late Wake from another thread must not write to a reused fd.
std::atomic<int> g_nWakeFd{-1};
int g_nWakeFdMade = -1;

// SDL polls joysticks: with one open the wait is cut into slices this long.
constexpr int JOYSTICK_POLL_MS = 10;

// The loss met inside Xlib ends the process from there, on the user-interface thread: the
// call it interrupted cannot be returned to (a wait for a window's mapping would loop, a
// colormap or a GL drawable would be made of nothing). The save needs no window, but the
// interrupted thread may hold a lock it takes: a watchdog ends the process after LOSS_END_MS
// in any case, a timer signal's (which also serves a save run from a signal handler) and,
// where a thread can be started, a thread's. Its line says what the save had done by then.
std::atomic<bool> g_bEnding{false};
std::atomic<pid_t> g_nUiThread{0};  // the thread that talks to the X server

pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void Say(const char* psz) { (void)!::write(STDERR_FILENO, psz, std::strlen(psz)); }

// The watchdog's line, from the steps the save noted, written whole at once
// (async-signal-safe).
void SayLate() {
  const unsigned nDone = DisplayLossSteps();
  static const struct {
    DisplayLossStep step;
    const char* pszDone;
    const char* pszNot;
  } kSteps[] = {
      {LOSS_DISKS_WRITTEN, "the disk images' tracks were written",
       "the disk images' tracks were not all written"},
      {LOSS_STATE_STORED, "the state was stored", "the state was not stored"},
      {LOSS_DISKS_SYNCED, "the disk images were synced", "the disk images' sync had not ended"},
  };
  char szLine[320];
  std::size_t n = 0;
  auto add = [&](const char* psz) {
    for (; *psz && n + 1 < sizeof szLine; ++psz) szLine[n++] = *psz;
  };
  add("Brimwick: the save did not end in time: ");
  bool bAll = true;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    if (i) add(", ");
    const bool bDone = (nDone & kSteps[i].step) != 0;
    bAll = bAll && bDone;
    add(bDone ? kSteps[i].pszDone : kSteps[i].pszNot);
  }
  add(bAll ? "; ended.\n" : "; ended without the rest.\n");
  (void)!::write(STDERR_FILENO, szLine, n);
}

// Both watchdogs (the timer's and the thread's) come at once: the first to claim the result
// line says it and ends the process. The other, or one that finds the save saying its own,
// lets that line be said first, and ends the process in any case within a second.
void OnAlarm(int) {
  if (GetDisplayLossState() == LOSS_SAVE_SET && ClaimDisplayLossResult()) {
    SayLate();
    ::_exit(1);
  }
  const timespec slice = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 100 && GetDisplayLossResult() == LOSS_RESULT_SAYING; ++i) ::nanosleep(&slice, nullptr);
  ::_exit(1);
}

void StartWatchdog(bool bThread) {
  struct sigaction sa = {};
  sa.sa_handler = &OnAlarm;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGALRM, &sa, nullptr);
  itimerval timer = {};
  timer.it_value.tv_sec = SdlXConnection::LOSS_END_MS / 1000;
  timer.it_value.tv_usec = SdlXConnection::LOSS_END_MS % 1000 * 1000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  if (!bThread) return;
  try {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(SdlXConnection::LOSS_END_MS));
      OnAlarm(0);
    }).detach();
  } catch (...) {
    // No thread to spare: the timer is the watchdog.
  }
}

[[noreturn]] void SaveAndEnd(bool bThreadWatchdog) {
  if (g_bEnding.exchange(true))
    for (;;) ::pause();
  StartWatchdog(bThreadWatchdog);
  RunDisplayLossSave();
  // A watchdog claimed the result line (the save ran out of time meanwhile): it ends the
  // process once the line is said.
  if (GetDisplayLossResult() == LOSS_RESULT_SAYING)
    for (;;) ::pause();
  SdlXConnection::EndProcess();
}

// The loss's line for each state of the save, made before any loss (the display's name is
// known once SDL has opened it), so that a signal handler only writes it.
constexpr std::size_t LOSS_LINE_MAX = 384;
char g_szLossLine[3][LOSS_LINE_MAX];

void FormatLossLines(const char* pszDisplay) {
  if (!pszDisplay) pszDisplay = "";
  std::snprintf(
      g_szLossLine[LOSS_NOTHING_YET], LOSS_LINE_MAX,
      "Brimwick: the X display %s went away before the state was loaded; ending, status.dat left as "
      "it was.\n",
      pszDisplay);
  std::snprintf(g_szLossLine[LOSS_SAVE_SET], LOSS_LINE_MAX,
                "Brimwick: the X display %s went away; saving and ending.\n", pszDisplay);
  std::snprintf(g_szLossLine[LOSS_CLOSE_ENDED], LOSS_LINE_MAX,
                "Brimwick: the X display %s went away after the close had ended; ending.\n", pszDisplay);
}

// The connection's socket has been closed by the server's side (pending data or not).
bool ConnectionClosed() {
  if (g_nConnection < 0) return false;
  pollfd p = {g_nConnection, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Async-signal-safe.
void MarkLost() {
  NoteDisplayLost();
  if (!g_bLost.exchange(true)) {
    Say(g_szLossLine[GetDisplayLossState()]);
    RequestQuit();
  }
}

int OnIoError(Display*) {
  MarkLost();
  SaveAndEnd(true);
}

// The GL library talks to the server through XCB too, where a lost connection is no Xlib
// error: its replies come back empty and the library crashes on them. A fault on a closed
// connection is that loss met where nothing can be returned to; any other fault is handed
// to the handler that was there before (the default's core, a sanitizer's report) by
// running the faulting instruction again under it; so is a fault on any thread but the one
// that talks to the server (a crash there is no loss, and the save, which parks the machine,
// could not run on the emulation thread). Nothing but async-signal-safe calls runs before
// the watchdog is armed.
struct sigaction g_oldSegv, g_oldBus;

void OnFault(int nSignal, siginfo_t* pInfo, void*) {
  const int nErrno = errno;
  if (ThreadId() == g_nUiThread.load() && (g_bLost.load() || ConnectionClosed())) {
    MarkLost();
    SaveAndEnd(false);
  }
  ::sigaction(nSignal, nSignal == SIGBUS ? &g_oldBus : &g_oldSegv, nullptr);
  // A signal sent (not a fault) is not sent again by returning: raised anew, it reaches the
  // handler before once this one returns.
  if (pInfo && pInfo->si_code <= 0) ::raise(nSignal);
  errno = nErrno;
}

// A failed request is reported and the program goes on (Xlib's own handler would end it with
// the user's work unsaved): a server that shuts down refuses requests on the resources it
// has already destroyed (a GL drawable) before the connection breaks.
int OnRequestError(Display*, XErrorEvent* pError) {
  std::fprintf(stderr, "Brimwick: X request %u.%u failed with error %u.\n",
               static_cast<unsigned>(pError->request_code), static_cast<unsigned>(pError->minor_code),
               static_cast<unsigned>(pError->error_code));
  return 0;
}
#endif

}  // namespace

namespace SdlXConnection {

void WatchLoss() {
  // A write to a server that has gone fails with EPIPE and reaches the I/O error handler,
  // instead of the signal ending the process with the state unsaved.
  std::signal(SIGPIPE, SIG_IGN);
  g_nUiThread = ThreadId();
  static bool s_bLines = false;  // until Attach knows the display's own name
  if (!s_bLines) FormatLossLines(std::getenv("DISPLAY"));
  s_bLines = true;
#if defined(SDL_VIDEO_DRIVER_X11)
  XSetIOErrorHandler(&OnIoError);
  XSetErrorHandler(&OnRequestError);
  static bool s_bFaults = false;  // the handlers before are kept once
  if (s_bFaults) return;
  s_bFaults = true;
  struct sigaction sa = {};
  sa.sa_sigaction = &OnFault;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGSEGV, &sa, &g_oldSegv);
  ::sigaction(SIGBUS, &sa, &g_oldBus);
#endif
}

void Attach(SDL_Window* pWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* pDisplay = info.info.x11.display;
  FormatLossLines(DisplayString(pDisplay));
  g_pDisplay = pDisplay;
  g_nConnection = ConnectionNumber(pDisplay);
  if (g_nWakeFdMade < 0) g_nWakeFdMade = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  g_nWakeFd = g_nWakeFdMade;
#else
  (void)pWindow;
#endif
}

void Detach() { g_nWakeFd = -1; }

BOOL Wake() {
  const int fd = g_nWakeFd.load();
  if (fd < 0) return FALSE;
  const uint64_t one = 1;
  // A full counter (never in practice) still wakes the reader.
  (void)!::write(fd, &one, sizeof one);
  return TRUE;
}

BOOL Poll(SDL_Event* pEvent) { return !g_bLost.load() && SDL_PollEvent(pEvent) ? TRUE : FALSE; }

BOOL Wait(SDL_Event* pEvent, int ms) {
  const int fd = g_nWakeFd.load();
  if (fd < 0) return SDL_WaitEventTimeout(pEvent, ms) ? TRUE : FALSE;
  if (Poll(pEvent)) return TRUE;
  if (g_bLost.load()) return FALSE;
#if defined(SDL_VIDEO_DRIVER_X11)
  XFlush(g_pDisplay.load());
#endif
  if (SDL_NumJoysticks() > 0) ms = std::min(ms, JOYSTICK_POLL_MS);
  pollfd fds[2] = {{g_nConnection, POLLIN, 0}, {fd, POLLIN, 0}};
  if (::poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN)) {
    uint64_t n = 0;
    (void)!::read(fd, &n, sizeof n);
  }
  return Poll(pEvent);
}

BOOL IsLost() { return g_bLost.load() ? TRUE : FALSE; }

void Disconnect() {
  if (g_nConnection >= 0) ::shutdown(g_nConnection, SHUT_RDWR);
}

BOOL CheckAlive() {
  if (g_bLost.load()) return FALSE;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_nConnection < 0) return TRUE;
  pollfd p = {g_nConnection, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return TRUE;
  char c;
  const ssize_t n = ::recv(g_nConnection, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) return TRUE;
  MarkLost();
  return FALSE;
#else
  return TRUE;
#endif
}

void EndProcess() {
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace SdlXConnection
