/*
 * Runs the program under test inside a private Xvfb server and drives it through a Unix control
 * socket, checking its windows, pictures, sound, threads and exit. SetUp makes a temporary folder,
 * copies the ROM image into it and starts the X server; a test then calls Start, or StartNoWait
 * and then WaitForStart, and Spawn launches the program with the socket path in its environment;
 * TearDown stops the program, then the window manager and the server. Requests are newline-ended
 * lines answered by "ok ..." or "err ..." lines; Request and RequestOnce carry them, and Query,
 * Peek, Status and Window parse the replies. Input comes from one short xdotool child per action,
 * while the fixture's own Display connection reads window state. Pictures are checked by
 * rebuilding the reported frame through a local CMonitor and comparing it with a screenshot.
 */
#include "rig/Rig.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status  // Xlib's macro; RigTest::Status is ours
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/PixelFormat.h"
#include "video/Monitor.h"
#include "video/PngWriter.h"

// The process environment, which Environment copies before applying a test's overrides.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The program under ThreadSanitizer or AddressSanitizer is slower: generous bounds.
constexpr auto kStartTimeout = 60s;
// Bounds one RequestOnce wait and also the whole retry loop in Request. kStartTimeout is not
// scaled here, but WaitFor multiplies every timeout it gets by the slowdown factor.
constexpr auto kReplyTimeout = 30s * BRIMWICK_RIG_SLOWDOWN;

// True when some PATH directory holds an executable of that name. An unset PATH is searched as
// "/usr/bin:/bin".
bool Executable(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string d; std::getline(dirs, d, ':');)
    if (::access((d + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// Returns the whole file as raw bytes. A missing or unreadable file gives an empty string, which
// callers treat as "no output".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// fork + exec with the environment given, standard output and error to files. bTraced: the
// child is traced by the caller and stops at its exec, before its first instruction.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& cwd, const std::string& out, const std::string& err, int keepFd = -1,
                   bool bTraced = false) {
  // The char* arrays are built before the fork, so the child only uses memory prepared in the
  // parent. The pointers stay valid because argv and env outlive the call.
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  // The parent returns here with the child's pid, or -1 if the fork failed. Everything below runs
  // only in the child.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  // The child first gets its own process group, so EndProcess can SIGKILL the group and reach any
  // processes it started. Exit code 127 marks a failed chdir; an empty cwd keeps the caller's
  // directory.
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
  // Append mode: a restarted program writes to the same stdout.txt and stderr.txt. ProgramErrors
  // and MessageBoxes therefore see every run since SetUp.
  const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fo >= 0) ::dup2(fo, 1);
  if (fe >= 0) ::dup2(fe, 2);
  // Standard input comes from /dev/null, so a child never reads the test's terminal.
  const int fin = ::open("/dev/null", O_RDONLY);
  if (fin >= 0) ::dup2(fin, 0);
  // Closes inherited descriptors 3 to 1023, sparing keepFd, which for Xvfb is the pipe end it
  // reports its display number on.
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) ::close(fd);
  // With PTRACE_TRACEME, the execve below stops the child with SIGTRAP before its first
  // instruction. SignalAtExec waits for that stop.
  if (bTraced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(127);
  ::execve(a[0], a.data(), e.data());
  ::_exit(127);
}

// Builds the child's environment: the rig's own variables, then the entries of extra. A value
// equal to RigTest::kUnset removes the variable. The result is sorted by name because it comes
// from a map.
std::vector<std::string> Environment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> all;
  for (char** p = environ; *p; ++p) {
    const std::string kv = *p;
    // Entries without '=' are dropped.
    const auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : extra) {
    if (v == RigTest::kUnset)
      all.erase(k);
    else
      all[k] = v;
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

// Waits for pid's end up to timeout; true with its status when it ended.
bool WaitPid(pid_t pid, std::chrono::milliseconds timeout, int* pStatus) {
  // Polls every 5 ms without blocking. A waitpid error (for example, a child already reaped) also
  // counts as "ended", so callers never wait out the full timeout on a lost pid.
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t r = ::waitpid(pid, pStatus, WNOHANG);
    if (r == pid) return true;
    if (r < 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Sends sig and allows grace for a clean end. If the process is still there, it SIGKILLs the
// process group and then the process itself, and waits up to 10 s more to reap it.
void EndProcess(pid_t pid, int sig, std::chrono::milliseconds grace, int* pStatus) {
  ::kill(pid, sig);
  if (WaitPid(pid, grace, pStatus)) return;
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  WaitPid(pid, 10s, pStatus);
}

// Maps a wait status to an exit code 0–255, or to the negated signal number for a signal death
// (SIGTERM gives -15). Anything else gives INT_MIN, the value WaitForExit also returns for "did
// not end".
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return INT_MIN;
}

// Replaces Xlib's default handler, which exits the process on an error. Calls on a window that has
// just gone (a closed box, a dead client) then simply fail and return.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Rows are cx * 4 bytes apart because each pixel is one 32-bit xrgb value.
bool RigImage::WritePng(const std::string& path) const {
  return ::WritePng(path, pixels.data(), cx, cy, cx * 4, PixelFormat::Xrgb8888());
}

// The clock speed is the third '|'-separated pane of the status reply. The result is -1 when there
// are fewer panes or the pane does not start with a number; "1.02 MHz" reads as 1.02.
double RigStatus::MHz() const {
  if (panes.size() < 3) return -1;
  char* end = nullptr;
  const double v = std::strtod(panes[2].c_str(), &end);
  return end == panes[2].c_str() ? -1 : v;
}

// ---- fixture -----------------------------------------------------------------------------

void RigTest::SetUp() {
  // Missing tools skip the test instead of failing it.
  if (!Executable("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: no X server for the rig";
  if (!Executable("xdotool")) GTEST_SKIP() << "xdotool is not installed: no X input for the rig";
  // mkdtemp rewrites the XXXXXX in dir's own buffer. m_folder is set only after it succeeded, so
  // TearDown removes nothing when it did not.
  std::string dir = (std::filesystem::temp_directory_path() / "brimwick_rig_XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  m_folder = dir;
  std::filesystem::copy_file(BRIMWICK_RIG_ROM, m_folder + "/apple2e.rom");

  // With -displayfd, Xvfb writes the display number it chose, ended by a newline, to fds[1]. The
  // parent closes its copy of that end below, so read returns 0 if Xvfb dies before writing.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  m_xvfb = SpawnProcess({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         "1280x1024x24", "-nolisten", "tcp", "-noreset", "-r"},
                        Environment({}), m_folder, "/dev/null", m_folder + "/xvfb.log", fds[1]);
  ::close(fds[1]);
  // Collects bytes until a newline, end of file, or 20 s. For example, "42\n" becomes the display
  // ":42".
  std::string number;
  const auto end = Clock::now() + 20s;
  while (Clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p = {fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c[16];
    const ssize_t n = ::read(fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // The log is read before StopXServer ends the server, so the skip message shows why it did not
  // start.
  if (number.find('\n') == std::string::npos) {
    const std::string log = ReadFile(m_folder + "/xvfb.log");
    StopXServer();
    GTEST_SKIP() << "no X server could be started: " << log;
  }
  m_display = ":" + number.substr(0, number.find('\n'));
  Display* dpy = XOpenDisplay(m_display.c_str());
  ASSERT_NE(dpy, nullptr) << "cannot open " << m_display;
  XSetErrorHandler(IgnoreXErrors);
  m_pDisplay = dpy;
  // The server's auto-repeat is off ("-r"): a release that reaches it late on a loaded host
  // never types its key twice. The program repeats the //e's keys itself.
  XKeyboardState keyboard{};
  // Confirms that "-r" took effect, since the program's key handling relies on the server not
  // repeating keys.
  XGetKeyboardControl(dpy, &keyboard);
  ASSERT_EQ(keyboard.global_auto_repeat, AutoRepeatModeOff) << "the X server repeats held keys";
}

// The program is ended first, while its X server still runs. The rig's socket and display
// connection go next, then the window manager and the server.
void RigTest::TearDown() {
  StopProgram();
  if (m_sock >= 0) ::close(m_sock);
  m_sock = -1;
  if (m_pDisplay) XCloseDisplay(static_cast<Display*>(m_pDisplay));
  m_pDisplay = nullptr;
  StopXServer();
  if (!m_folder.empty()) {
    // Sanitizer or undefined-behaviour reports in the program's standard error fail the test even
    // when every assertion passed. They are checked after StopProgram, so a report written at exit
    // is in the file.
    const std::string errors = ProgramErrors();
    if (errors.find("Sanitizer") != std::string::npos || errors.find("runtime error") != std::string::npos)
      ADD_FAILURE() << "the program's sanitizer report:\n" << errors;
    // The folder is kept on failure or when BRIMWICK_RIG_KEEP is set; otherwise it is removed,
    // ignoring errors.
    if (HasFailure() || std::getenv("BRIMWICK_RIG_KEEP")) {
      std::printf("rig: the run's files are kept in %s\n", m_folder.c_str());
    } else {
      std::error_code ec;
      std::filesystem::remove_all(m_folder, ec);
    }
  }
}

void RigTest::StartWindowManager() {
  if (!Executable("evilwm")) GTEST_SKIP() << "evilwm is not installed: no window manager for the rig";
  // Its key and button bindings moved to the Super key, away from the program's keys.
  m_wm = SpawnProcess(
      {"/usr/bin/evilwm", "--fn", "fixed", "--mask1", "mod4", "--mask2", "mod4", "--altmask", "mod4"},
      Environment({{"DISPLAY", m_display}}), m_folder, "/dev/null", m_folder + "/wm.log");
  // m_wmName selects how MoveWindowBy moves the window.
  m_wmName = "evilwm";
  WaitForWindowManager();
}

void RigTest::StartOpenbox() {
  if (!Executable("openbox") || !Executable("wmctrl"))
    GTEST_SKIP() << "openbox or wmctrl is not installed: no window manager for the rig";
  // No key bindings (the program's keys stay its own); the title bar moves the window; no
  // edge resistance, no session manager (it would wait for one).
  const std::string rc = m_folder + "/openbox-rc.xml";
  // The temporary stream is closed at the end of this statement, so openbox reads the complete
  // file.
  std::ofstream(rc) << R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";
  // HOME and the XDG folders point into the test folder, so openbox reads and writes no files
  // outside it.
  m_wm = SpawnProcess({"/usr/bin/openbox", "--sm-disable", "--config-file", rc},
                      Environment({{"DISPLAY", m_display},
                                   {"HOME", m_folder},
                                   {"XDG_CONFIG_HOME", m_folder},
                                   {"XDG_CACHE_HOME", m_folder}}),
                      m_folder, "/dev/null", m_folder + "/wm.log");
  m_wmName = "openbox";
  WaitForWindowManager();
}

// Waits for the window manager to set _NET_SUPPORTING_WM_CHECK on the root window. An EWMH window
// manager sets it once it manages the screen.
void RigTest::WaitForWindowManager() {
  auto* dpy = static_cast<Display*>(m_pDisplay);
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  ASSERT_TRUE(WaitFor(
      [&] {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // One item is enough to tell the property exists. Any returned buffer is freed, whether or
        // not it counted.
        const bool bSet = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType,
                                             &type, &format, &n, &after, &data) == Success &&
                          n > 0;
        if (data) XFree(data);
        return bSet;
      },
      10s))
      << "the window manager did not start: " << ReadFile(m_folder + "/wm.log");
}

// Ends the window manager before the server. Resetting both pids to -1 makes a second call, from
// KillXServer and then TearDown, do nothing.
void RigTest::StopXServer() {
  if (m_wm > 0) {
    int status = 0;
    EndProcess(m_wm, SIGTERM, 5s, &status);
  }
  m_wm = -1;
  if (m_xvfb > 0) {
    int status = 0;
    EndProcess(m_xvfb, SIGTERM, 5s, &status);
  }
  m_xvfb = -1;
}

// Closes the rig's own connection before the server goes away. A signal other than SIGTERM (such
// as SIGKILL) reaches Xvfb directly first. StopXServer then ends the window manager and reaps the
// server.
void RigTest::KillXServer(int nSignal) {
  if (m_pDisplay) XCloseDisplay(static_cast<Display*>(m_pDisplay));
  m_pDisplay = nullptr;
  if (nSignal != SIGTERM && m_xvfb > 0) ::kill(m_xvfb, nSignal);
  StopXServer();
}

// Does nothing once the exit is known. Otherwise it ends the program and records its exit code for
// WaitForExit.
void RigTest::StopProgram() {
  if (m_program > 0 && !m_bExited) {
    int status = 0;
    // SIGTERM is SDL's quit event: the program closes as from the close box.
    EndProcess(m_program, SIGTERM, 15s, &status);
    m_nExit = ExitCode(status);
    m_bExited = true;
  }
}

// Precondition: no program is recorded. Start, StartNoWait and SignalAtExec reset m_program only
// after a recorded exit.
void RigTest::Spawn(const std::map<std::string, std::string>& env, bool bStopAtExec) {
  ASSERT_LT(m_program, 0) << "the program runs already";
  // Defaults: SDL's disk audio driver writes sound.raw, which Sound reads; BRIMWICK_TESTCTL names
  // the socket Connect uses; leak detection is off.
  std::map<std::string, std::string> all = {
      {"DISPLAY", m_display},
      {"SDL_AUDIODRIVER", "disk"},
      {"SDL_DISKAUDIOFILE", m_folder + "/sound.raw"},
      {"BRIMWICK_TESTCTL", m_folder + "/control.sock"},
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
  // Under ThreadSanitizer: the system libraries' known reports (documented in the file).
  std::string tsan = std::getenv("TSAN_OPTIONS") ? std::getenv("TSAN_OPTIONS") : "";
  // The suppression file is appended to any TSAN_OPTIONS the rig inherited, separated by a space.
  if (std::filesystem::exists(BRIMWICK_RIG_SUPPRESSIONS))
    tsan += std::string(tsan.empty() ? "" : " ") + "suppressions=" + BRIMWICK_RIG_SUPPRESSIONS;
  all["TSAN_OPTIONS"] = tsan;
  // The test's entries override every default, including kUnset to remove one.
  for (const auto& [k, v] : env) all[k] = v;
  // Removes a socket left by an earlier run, so Connect cannot reach a stale path before the new
  // program creates its own.
  std::filesystem::remove(m_folder + "/control.sock");
  // The program starts in m_startFolder when a test set one, otherwise in the test folder.
  m_program =
      SpawnProcess({BRIMWICK_RIG_PROGRAM}, Environment(all), m_startFolder.empty() ? m_folder : m_startFolder,
                   m_folder + "/stdout.txt", m_folder + "/stderr.txt", -1, bStopAtExec);
  // Clears the previous run's exit record, so IsRunning and WaitForExit look at the new process.
  m_bExited = false;
  m_nExit = 0;
}

// Like Start, but returns without waiting for the socket or the window, for tests that watch the
// startup itself.
void RigTest::StartNoWait(const std::map<std::string, std::string>& env) {
  if (m_program > 0) {
    ASSERT_TRUE(m_bExited) << "Start while the program runs";
    m_program = -1;
  }
  Spawn(env);
}

// Spawns the program and blocks, through WaitForStart, until it answers on its socket and shows
// its main window.
void RigTest::Start(const std::map<std::string, std::string>& env) {
  if (m_program > 0) {
    ASSERT_TRUE(m_bExited) << "Start while the program runs";
    m_program = -1;
  }
  Spawn(env);
  WaitForStart();
}

// Drops a socket and any unread reply bytes left from an earlier run, since they belong to a
// process that is gone.
void RigTest::WaitForStart() {
  if (m_sock >= 0) ::close(m_sock);
  m_sock = -1;
  m_pending.clear();
  m_mainXid = 0;
  ASSERT_TRUE(WaitFor([&] { return Connect() || !IsRunning(); }, kStartTimeout))
      << "no control socket: " << ProgramErrors();
  // Tells apart a program that ended at start from one that connected.
  ASSERT_TRUE(IsRunning()) << "the program ended at start, status " << m_nExit << ": " << ProgramErrors();
  // The main window, mapped.
  auto* dpy = static_cast<Display*>(m_pDisplay);
  ASSERT_TRUE(WaitFor(
      [&] {
        // The first number after "ok " in the window reply is the main window's X id. The wait
        // also requires that window to be viewable.
        const std::string r = Request("window");
        if (r.rfind("ok ", 0) != 0) return false;
        m_mainXid = std::strtoul(r.c_str() + 3, nullptr, 10);
        XWindowAttributes wa;
        return m_mainXid && XGetWindowAttributes(dpy, m_mainXid, &wa) && wa.map_state == IsViewable;
      },
      kStartTimeout))
      << "the main window was not shown: " << ProgramErrors();
}

// Reaps without blocking and caches the exit code. Later calls, and WaitForExit, then answer from
// m_bExited and m_nExit instead of calling waitpid again.
bool RigTest::IsRunning() {
  if (m_program <= 0 || m_bExited) return false;
  int status = 0;
  if (::waitpid(m_program, &status, WNOHANG) == m_program) {
    m_bExited = true;
    m_nExit = ExitCode(status);
    return false;
  }
  return true;
}

// Returns INT_MIN when there is no program or it did not end within timeout. Otherwise it returns
// the exit code from ExitCode, cached after the first success.
int RigTest::WaitForExit(std::chrono::milliseconds timeout) {
  if (m_program <= 0) return INT_MIN;
  if (m_bExited) return m_nExit;
  int status = 0;
  if (!WaitPid(m_program, timeout, &status)) return INT_MIN;
  m_bExited = true;
  m_nExit = ExitCode(status);
  return m_nExit;
}

// Sends the signal without waiting. The test then checks the outcome, for example with
// WaitForExit.
void RigTest::Signal(int nSignal) {
  ASSERT_TRUE(m_program > 0 && !m_bExited) << "no program to signal";
  ::kill(m_program, nSignal);
}

// Returns true only when the signal went to a process that was still alive. A process found
// already ended has its exit code recorded instead.
bool RigTest::SignalWhileRunning(int nSignal) {
  if (m_program <= 0 || m_bExited) return false;
  // Stopped, it cannot end before the signal is there; a program that ended before the stop
  // is reported as ended instead.
  ::kill(m_program, SIGSTOP);
  int status = 0;
  pid_t r;
  // Retries on EINTR. WUNTRACED makes waitpid report the stop as well as an exit.
  while ((r = ::waitpid(m_program, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (r != m_program) return false;
  // When the program ended before SIGSTOP took hold, waitpid reports that exit here.
  if (!WIFSTOPPED(status)) {
    m_bExited = true;
    m_nExit = ExitCode(status);
    return false;
  }
  ::kill(m_program, nSignal);
  ::kill(m_program, SIGCONT);
  // The signal is sent while the process is stopped and acts once SIGCONT resumes it; SIGKILL acts
  // at once.
  return true;
}

// Spawns the program traced, waits for the SIGTRAP stop at its exec, sends nSignal, then detaches.
// Returns the exit code within 10 s, or INT_MIN when there was no process or it did not end.
int RigTest::SignalAtExec(int nSignal) {
  if (m_program > 0) {
    EXPECT_TRUE(m_bExited) << "SignalAtExec while the program runs";
    if (!m_bExited) return INT_MIN;
    m_program = -1;
  }
  Spawn({}, true);
  if (m_program <= 0) return INT_MIN;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(m_program, &status, 0)) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(r == m_program && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP)
      << "the program did not stop at its exec";
  ::kill(m_program, nSignal);
  ::ptrace(PTRACE_DETACH, m_program, nullptr, nullptr);
  // Detaching resumes the program, so the pending nSignal is delivered before it runs any of its
  // own code.
  return WaitForExit(10s);
}

// Sends sig, through tgkill, to the first thread whose /proc comm starts with name; comm ends in a
// newline, hence the prefix match. Returns false when no thread matches or the task folder cannot
// be read.
bool RigTest::SignalThread(const std::string& name, int sig) {
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(m_program) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    if (ReadFile(task.path().string() + "/comm").rfind(name, 0) != 0) continue;
    const long tid = std::stol(task.path().filename().string());
    return ::syscall(SYS_tgkill, static_cast<long>(m_program), tid, sig) == 0;
  }
  return false;
}

// The program's standard error across every run since SetUp, because SpawnProcess appends.
std::string RigTest::ProgramErrors() const { return ReadFile(m_folder + "/stderr.txt"); }

// Lines of the form "<tag><caption>\t<text>". The two characters '\' and 'n' in the text become a
// newline: "Error\tDisk\nfull" gives caption "Error" and a two-line text. A line with no tab gives
// an empty text.
std::vector<RigTest::Box> RigTest::MessageBoxes() const {
  std::vector<Box> boxes;
  std::istringstream in(ProgramErrors());
  const std::string tag = "brimwick_rig: message box: ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(tag, 0) != 0) continue;
    line.erase(0, tag.size());
    const auto tab = line.find('\t');
    Box b;
    b.caption = line.substr(0, tab);
    const std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
        b.text += '\n';
        ++i;
      } else {
        b.text += text[i];
      }
    }
    boxes.push_back(b);
  }
  return boxes;
}

// Finds a box above the main window, focuses it, presses Return and waits up to 5 s for it to go.
// Returns false when none appeared or the program ended first.
bool RigTest::AnswerMessageBox(std::chrono::milliseconds timeout) {
  auto* dpy = static_cast<Display*>(m_pDisplay);
  ::Window box = 0;
  const bool bFound = WaitFor(
      [&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        // XQueryTree lists the root's children from bottom to top of the stacking order, so the
        // loop below scans from the end to find the topmost first. The width test skips small
        // windows.
        if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return false;
        // The topmost viewable window other than the main one (SDL's box, or its frame).
        for (unsigned i = n; i-- > 0 && !box;) {
          XWindowAttributes wa;
          if (children[i] != m_mainXid && XGetWindowAttributes(dpy, children[i], &wa) &&
              wa.map_state == IsViewable && wa.c_class == InputOutput && wa.width > 50)
            box = children[i];
        }
        if (children) XFree(children);
        // An ended program stops the wait early instead of waiting out the timeout.
        return box != 0 || !IsRunning();
      },
      timeout);
  if (!bFound || !box) return false;
  const std::string id = std::to_string(box);
  // The pointer goes into the box before it is focused. The short sleep lets the focus settle
  // before Return is sent.
  Xdotool({"mousemove", "--window", id, "10", "10", "windowfocus", id, "sleep", "0.1", "key", "Return"});
  WaitFor(
      [&] {
        XWindowAttributes wa;
        return !XGetWindowAttributes(dpy, box, &wa) || wa.map_state != IsViewable;
      },
      5s);
  return true;
}

// Opens a new connection to control.sock only when none is open. A failed attempt closes its
// descriptor, so the repeated polls in WaitForStart leak nothing. SOCK_CLOEXEC keeps the socket
// out of exec'd children.
bool RigTest::Connect() {
  if (m_sock >= 0) return true;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = m_folder + "/control.sock";
  // At most size - 1 bytes are copied, so the zeroed last byte of sun_path always ends the path.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  m_sock = fd;
  return true;
}

std::string RigTest::Request(const std::string& request) {
  // "err timeout": no pass of the program's took the request within the module's five
  // seconds, and it was not carried out; a slowed program's pass (a dialog opening under a
  // sanitizer on a loaded host) can take longer. Asked again until the rig's own bound.
  const auto end = Clock::now() + kReplyTimeout;
  // Only "err timeout" is retried. Every other reply, errors included, returns at once.
  std::string reply;
  do {
    reply = RequestOnce(request);
  } while (reply == "err timeout" && Clock::now() < end);
  return reply;
}

// Sends one line and returns the next reply line. m_pending keeps any bytes after that newline for
// the following call, so replies never mix. MSG_NOSIGNAL turns a closed peer into a send error
// instead of a SIGPIPE that would end the test.
std::string RigTest::RequestOnce(const std::string& request) {
  if (m_sock < 0 && !Connect()) return "err not connected";
  const std::string line = request + "\n";
  // A partial send counts as a failure.
  if (::send(m_sock, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    return "err send failed";
  const auto end = Clock::now() + kReplyTimeout;
  std::size_t eol;
  while ((eol = m_pending.find('\n')) == std::string::npos) {
    if (Clock::now() >= end) return "err no reply";
    pollfd p = {m_sock, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    const ssize_t n = ::read(m_sock, buf, sizeof buf);
    // On end of file or a read error the socket is dropped, so the next RequestOnce reconnects
    // through Connect.
    if (n <= 0) {
      ::close(m_sock);
      m_sock = -1;
      return "err connection closed";
    }
    m_pending.append(buf, static_cast<std::size_t>(n));
  }
  std::string reply = m_pending.substr(0, eol);
  m_pending.erase(0, eol + 1);
  return reply;
}

// Turns "ok" into "" and "ok <data>" into "<data>". Any other reply records a failure and also
// gives "", so callers see empty data.
std::string RigTest::Query(const std::string& request) {
  const std::string r = Request(request);
  if (r == "ok") return "";
  if (r.rfind("ok ", 0) == 0) return r.substr(3);
  ADD_FAILURE() << "control request \"" << request << "\": " << r;
  return "";
}

// The address goes out in hex and the count in decimal. The reply has two hex digits per byte:
// "c1a0" gives {0xC1, 0xA0}. A lone trailing digit is ignored, and a failed query gives an empty
// vector.
std::vector<uint8_t> RigTest::Peek(unsigned address, unsigned count) {
  char req[64];
  std::snprintf(req, sizeof req, "peek %x %u", address, count);
  const std::string hex = Query(req);
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

std::string RigTest::TextRow(int row) {
  // Text page 1: row r at $400 + 128 * (r % 8) + 40 * (r / 8).
  const unsigned base = 0x400 + 128 * (row % 8) + 40 * (row / 8);
  std::string s;
  // Clearing bit 7 turns screen codes into plain characters, so 0xC1 becomes 'A' (0x41).
  for (uint8_t b : Peek(base, 40)) s += static_cast<char>(b & 0x7F);
  return s;
}

// Splits the status reply on '|' and keeps empty fields: "a||b" gives three panes, and an empty
// reply gives one empty pane.
RigStatus RigTest::Status() {
  RigStatus st;
  std::string s = Query("status");
  std::size_t start = 0;
  for (;;) {
    const auto bar = s.find('|', start);
    st.panes.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return st;
}

// The reply's whitespace-separated numbers, in order: xid, full-screen flag, window size, picture
// origin and size, double-size flag.
RigWindow RigTest::Window() {
  RigWindow w;
  std::istringstream in(Query("window"));
  int full = 0, twice = 0;
  in >> w.xid >> full >> w.cx >> w.cy >> w.picX >> w.picY >> w.picCx >> w.picCy >> twice;
  w.bFullScreen = full != 0;
  w.b2x = twice != 0;
  return w;
}

// True when the cycle counter rises past its value at the call within timeout. The leading "0"
// makes an empty reply parse as 0 instead of throwing: "0" + "1234" reads as 1234.
bool RigTest::MachineRuns(std::chrono::milliseconds timeout) {
  const unsigned long long start = std::stoull("0" + Query("cycles"));
  return WaitFor([&] { return std::stoull("0" + Query("cycles")) > start; }, timeout);
}

// Reads the first two schedstat fields of the first thread whose name starts with name. Both are
// preset to -1, so a missing or short file returns false.
bool RigTest::ThreadSchedStat(const std::string& name, long long* pRun, long long* pWait) {
  if (m_program <= 0 || m_bExited) return false;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(m_program) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    if (ReadFile(task.path().string() + "/comm").rfind(name, 0) != 0) continue;
    // "<ns on a processor> <ns waiting on a run queue> <time slices>"
    std::istringstream in(ReadFile(task.path().string() + "/schedstat"));
    *pRun = *pWait = -1;
    in >> *pRun >> *pWait;
    // Only one thread is looked at, even when several names match.
    return *pRun >= 0 && *pWait >= 0;
  }
  return false;
}

// Run time plus run-queue wait in nanoseconds, or -1 when no thread matched.
long long RigTest::ThreadDemandNs(const std::string& name) {
  long long run, wait;
  return ThreadSchedStat(name, &run, &wait) ? run + wait : -1;
}

// Run-queue wait alone in nanoseconds, or -1 when no thread matched.
long long RigTest::ThreadWaitNs(const std::string& name) {
  long long run, wait;
  return ThreadSchedStat(name, &run, &wait) ? wait : -1;
}

// The first number of the monitor reply, or -1 when the reply is empty.
int RigTest::MonitorType() {
  std::istringstream in(Query("monitor"));
  int type = -1;
  in >> type;
  return type;
}

// Polls every 10 ms. The timeout is multiplied by the slowdown factor, and pred runs at least
// once, even with a zero timeout.
bool RigTest::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout * BRIMWICK_RIG_SLOWDOWN;
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Waits for the last listed dialog to use template tmpl and to be viewable, where a click can
// reach it. On timeout it records a failure and returns a default-constructed RigDialog.
RigDialog RigTest::WaitForDialog(unsigned tmpl) {
  RigDialog found;
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::vector<RigDialog> d = Dialogs();
        if (d.empty() || d.back().tmpl != tmpl) return false;
        // Shown on the screen, where a click can reach it.
        XWindowAttributes wa;
        if (!XGetWindowAttributes(static_cast<Display*>(m_pDisplay), d.back().xid, &wa) ||
            wa.map_state != IsViewable)
          return false;
        found = d.back();
        return true;
      },
      10s))
      << "no dialog " << tmpl << " shown";
  return found;
}

// Copies the disk image into the test folder, replacing an earlier copy, and inserts it by its
// bare file name.
void RigTest::InsertDemoDisk() {
  const std::string name = "demo.dsk";
  std::filesystem::copy_file(BRIMWICK_RIG_DEMO_DISK, m_folder + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
  InsertDisk1(name);
}

// Counts the message boxes first, so one that appears after OK counts as a failure. The path is
// typed with 10 ms holds and gaps, and OK is clicked only after drive 1's field shows exactly that
// text.
void RigTest::InsertDisk1(const std::string& path) {
  constexpr unsigned kDiskDialog = 132, kDisk1Path = 1010, kOk = 1;
  const std::size_t nBoxes = MessageBoxes().size();
  Key("F9");
  const RigDialog d = WaitForDialog(kDiskDialog);
  ASSERT_NE(d.xid, 0u) << "no disk dialog";
  ClickControl(d, kDisk1Path);
  Type(path, 10, 10);
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<RigDialog> open = Dialogs();
        const RigControl* c = open.empty() ? nullptr : open.back().Find(kDisk1Path);
        return c && c->state == path;
      },
      10s))
      << "the disk's name did not reach drive 1's field";
  ClickControl(d, kOk);
  ASSERT_TRUE(WaitFor([&] { return Dialogs().empty() || MessageBoxes().size() > nBoxes; }, 10s))
      << "the disk dialog stayed open";
  const std::vector<Box> boxes = MessageBoxes();
  // When a box appeared, boxes is longer than nBoxes and the message shows its text.
  ASSERT_EQ(boxes.size(), nBoxes) << "OK gave a box: " << boxes.back().text;
}

// Needs the window to have passed its 21 passes and the capture reply to start with '1' before
// Escape, then waits for the title on row 21.
void RigTest::EscBootsTheDemo() {
  WaitPasses(21, "after the window closed");
  ASSERT_TRUE(WaitFor([&] { return Query("capture").rfind('1', 0) == 0; }, 10s)) << "no keyboard capture";
  Key("Escape");
  ASSERT_TRUE(WaitFor([&] { return TextRow(21).find("BRIMWICK DEMO DISK") != std::string::npos; }, 20s))
      << "the demo did not boot: row 21 \"" << TextRow(21) << "\"";
  // The striped picture above the title: the frame is no longer all text.
  EXPECT_TRUE(WaitFor([&] { return Query("frame").rfind("0", 0) == 0; }, 10s)) << "no picture";
  EXPECT_TRUE(PictureMatches());
}

// Clicks, through ClickHeld, at the point that the control's cx() and cy() give, inside the
// dialog's window.
void RigTest::ClickControl(const RigDialog& d, unsigned id) {
  const RigControl* c = d.Find(id);
  ASSERT_NE(c, nullptr) << "no control " << id;
  ClickHeld(c->cx(), c->cy(), d.xid);
}

// Powers on through the menu command, then waits up to 20 s each for the banner on row 0 and the
// note on row 2.
void RigTest::PowerOnToBanner() {
  Command(ID_POWER_ON);
  ASSERT_TRUE(WaitFor([&] { return TextRow(0).rfind("BRIMWICK TEST ROM", 0) == 0; }, 20s))
      << "no banner; row 0: \"" << TextRow(0) << "\"";
  ASSERT_TRUE(WaitFor([&] { return TextRow(2).rfind("PRESS ESC TO BOOT IT.", 0) == 0; }, 20s))
      << "no note about the empty drive; row 2: \"" << TextRow(2) << "\"";
}

// ---- X input -------------------------------------------------------------------------------

std::string RigTest::Xdotool(const std::vector<std::string>& args) {
  // Runs xdotool once with DISPLAY set and returns its standard output. The old output file is
  // removed first because SpawnProcess appends. After 60 s the run is killed and counted as a
  // failure.
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = m_folder + "/xdotool.out";
  std::filesystem::remove(out);
  const pid_t pid =
      SpawnProcess(argv, Environment({{"DISPLAY", m_display}}), "", out, m_folder + "/xdotool.err");
  int status = 0;
  if (!WaitPid(pid, 60s, &status)) {
    ::kill(pid, SIGKILL);
    WaitPid(pid, 5s, &status);
    ADD_FAILURE() << "xdotool did not end";
  }
  return ReadFile(out);
}

// xid 0 means the main window. The pointer is moved into the window first, then the wait checks
// that the X input focus is exactly that window.
void RigTest::Focus(unsigned long xid) {
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  Xdotool({"mousemove", "--window", std::to_string(xid), "4", "4", "windowfocus", std::to_string(xid)});
  EXPECT_TRUE(WaitFor(
      [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == xid;
      },
      10s))
      << "the window did not get the input focus";
}

// Returns 0 both for no focus (None, 0) and for PointerRoot (1), so callers see a real window or
// nothing.
unsigned long RigTest::FocusedWindow() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(static_cast<Display*>(m_pDisplay), &focus, &revert);
  return focus == 1 ? 0 : focus;  // 1: PointerRoot
}

// The WM_TRANSIENT_FOR owner's window id, or 0 when the property is missing or has another type.
unsigned long RigTest::TransientFor(unsigned long xid) {
  auto* dpy = static_cast<Display*>(m_pDisplay);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long owner = 0;
  if (XGetWindowProperty(dpy, xid, XA_WM_TRANSIENT_FOR, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && n == 1)
    owner = *reinterpret_cast<unsigned long*>(data);  // format 32 comes as longs
  if (data) XFree(data);
  return owner;
}

// The name of the first _NET_WM_WINDOW_TYPE atom, or "" when the property is missing.
std::string RigTest::WindowType(unsigned long xid) {
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM,
                         &type, &format, &n, &after, &data) == Success &&
      type == XA_ATOM && format == 32 && n >= 1)
    if (char* psz = XGetAtomName(dpy, *reinterpret_cast<Atom*>(data))) {
      name = psz;
      XFree(psz);
    }
  if (data) XFree(data);
  return name;
}

// The window's top-left corner in root coordinates.
std::pair<int, int> RigTest::ScreenPosition(unsigned long xid) {
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return {x, y};
}

// The root's viewable direct children, bottom to top in the stacking order.
std::vector<unsigned long> RigTest::ShownWindows() {
  auto* dpy = static_cast<Display*>(m_pDisplay);
  std::vector<unsigned long> shown;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return shown;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

// Names the xdotool key for one character; capitals add "shift+". Any character not listed records
// a failure and types a space, so the run goes on.
std::string RigTest::XKeysymFor(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
  if (c >= 'A' && c <= 'Z') return std::string("shift+") + c;
  switch (c) {
    case ' ':
      return "space";
    case '\n':
      return "Return";
    case '.':
      return "period";
    case ',':
      return "comma";
    case '-':
      return "minus";
    case '=':
      return "equal";
    case '/':
      return "slash";
    case ';':
      return "semicolon";
    case '_':
      return "shift+minus";
    default:
      ADD_FAILURE() << "the rig cannot type '" << c << "'";
      return "space";
  }
}

// Holds the key for holdMs, passed to xdotool in seconds: 120 becomes "0.120".
void RigTest::Key(const std::string& keysym, int holdMs) {
  char hold[32];
  std::snprintf(hold, sizeof hold, "%.3f", holdMs / 1000.0);
  Xdotool({"keydown", keysym, "sleep", hold, "keyup", keysym});
}

// One xdotool run types the whole text, each key held holdMs and followed by a gapMs pause. That
// avoids starting a process for every key.
void RigTest::Type(const std::string& text, int holdMs, int gapMs) {
  char hold[32], gap[32];
  std::snprintf(hold, sizeof hold, "%.3f", holdMs / 1000.0);
  std::snprintf(gap, sizeof gap, "%.3f", gapMs / 1000.0);
  std::vector<std::string> args;
  for (char c : text) {
    const std::string k = XKeysymFor(c);
    args.insert(args.end(), {"keydown", k, "sleep", hold, "keyup", k, "sleep", gap});
  }
  Xdotool(args);
}

// Returns mousemove arguments for a point in the window's coordinates. "--sync" waits for the
// pointer to move, which never happens when it is already at the target, so the option is dropped
// in that case.
std::vector<std::string> RigTest::PointerTo(int x, int y, unsigned long xid) {
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  const ::Window rootWindow = DefaultRootWindow(dpy);
  // Where the move takes the pointer on the screen (it stops at the screen's edges).
  int tx = 0, ty = 0;
  ::Window child = 0;
  XTranslateCoordinates(dpy, xid, rootWindow, x, y, &tx, &ty, &child);
  // Clamped like the pointer itself: on the 1280 x 1024 screen, a target x of 1300 ends at 1279.
  tx = std::clamp(tx, 0, DisplayWidth(dpy, DefaultScreen(dpy)) - 1);
  ty = std::clamp(ty, 0, DisplayHeight(dpy, DefaultScreen(dpy)) - 1);
  ::Window r = 0, c = 0;
  int px = -1, py = -1, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy, rootWindow, &r, &c, &px, &py, &wx, &wy, &mask);
  // "--" ends the options: a point left of or above the window has a negative coordinate,
  // which xdotool would take for an unknown option and end the whole run there.
  std::vector<std::string> args = {"mousemove", "--sync",          "--window",       std::to_string(xid),
                                   "--",        std::to_string(x), std::to_string(y)};
  // The erase removes "--sync" at position 1.
  if (px == tx && py == ty) args.erase(args.begin() + 1);
  return args;
}

// Moves the pointer and clicks button in one xdotool run.
void RigTest::Click(int x, int y, int button, unsigned long xid) {
  std::vector<std::string> args = PointerTo(x, y, xid);
  args.insert(args.end(), {"click", std::to_string(button)});
  Xdotool(args);
}

// Waits up to 10 s for the program's pass counter to rise by n from its value now. The leading "0"
// makes an empty reply parse as 0.
void RigTest::WaitPasses(unsigned long n, const char* what) {
  const unsigned long passes = std::stoul("0" + Query("passes"));
  EXPECT_TRUE(WaitFor([&] { return std::stoul("0" + Query("passes")) >= passes + n; }, 10s))
      << "the program made no passes " << what;
}

// Move, press and release are separate runs, with two passes between them, so the program's passes
// see the moved pointer and the held button.
void RigTest::ClickHeld(int x, int y, unsigned long xid) {
  Xdotool(PointerTo(x, y, xid));
  WaitPasses(2, "with the pointer moved");
  Xdotool({"mousedown", "1"});
  WaitPasses(2, "with the pointer pressed");
  Xdotool({"mouseup", "1"});
}

// Moves in eight steps, with integer division: (0, 0) to (80, 40) passes (10, 5), (20, 10) and so
// on to (80, 40), with one pass after each step.
void RigTest::Drag(int x0, int y0, int x1, int y1, unsigned long xid) {
  if (!xid) xid = m_mainXid;
  const std::string w = std::to_string(xid);
  Xdotool(PointerTo(x0, y0, xid));
  WaitPasses(2, "with the pointer moved");
  Xdotool({"mousedown", "1"});
  WaitPasses(2, "with the pointer pressed");
  for (int i = 1; i <= 8; ++i) {
    Xdotool({"mousemove", "--window", w, "--", std::to_string(x0 + (x1 - x0) * i / 8),
             std::to_string(y0 + (y1 - y0) * i / 8)});
    WaitPasses(1, "with the pointer dragged");
  }
  Xdotool({"mouseup", "1"});
}

// Without openbox the window is moved with xdotool. Under openbox it is moved with wmctrl, which
// places the frame, so the frame extents are taken off the target.
void RigTest::MoveWindowBy(int dx, int dy) {
  const auto [x, y] = ScreenPosition();
  const std::string w = std::to_string(m_mainXid);
  if (m_wmName != "openbox") {
    Xdotool({"windowmove", "--sync", "--", w, std::to_string(x + dx), std::to_string(y + dy)});
    return;
  }
  // Openbox places the frame: its top-left lies the frame extents above and left of the window's.
  auto* dpy = static_cast<Display*>(m_pDisplay);
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  // _NET_FRAME_EXTENTS holds left, right, top, bottom, hence elements 0 and 2. Without the
  // property both stay 0.
  long left = 0, top = 0;
  if (XGetWindowProperty(dpy, m_mainXid, extents, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      n == 4 && format == 32) {
    left = reinterpret_cast<long*>(data)[0];
    top = reinterpret_cast<long*>(data)[2];
  }
  if (data) XFree(data);
  // wmctrl's "-e" takes gravity,x,y,width,height, and -1 keeps the size. A window at (100, 80)
  // with left 1 and top 20, moved by (10, 0), asks for "0,109,60,-1,-1".
  const std::string geometry =
      "0," + std::to_string(x + dx - left) + "," + std::to_string(y + dy - top) + ",-1,-1";
  const pid_t pid =
      SpawnProcess({"/usr/bin/wmctrl", "-i", "-r", w, "-e", geometry}, Environment({{"DISPLAY", m_display}}),
                   "", "/dev/null", m_folder + "/wmctrl.err");
  int status = 0;
  EXPECT_TRUE(WaitPid(pid, 30s, &status) && ExitCode(status) == 0) << "wmctrl failed";
}

// Button 4 is the wheel up and button 5 the wheel down. notches -3 gives three clicks of button 5,
// 30 ms apart.
void RigTest::Wheel(int x, int y, int notches, unsigned long xid) {
  std::vector<std::string> args = PointerTo(x, y, xid);
  args.insert(args.end(), {"click", "--repeat", std::to_string(notches < 0 ? -notches : notches), "--delay",
                           "30", notches < 0 ? "5" : "4"});
  Xdotool(args);
}

// Sends WM_DELETE_WINDOW, as a close box does. It only flushes the request and does not wait for
// the window to go.
void RigTest::CloseWindow(unsigned long xid) {
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, xid, False, NoEventMask, &e);
  XFlush(dpy);
}

// A 200 x 100 window at (700, 600) on the rig's own connection, so it lasts until that connection
// closes. Waits until it is viewable.
unsigned long RigTest::OtherClientWindow() {
  auto* dpy = static_cast<Display*>(m_pDisplay);
  const ::Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 700, 600, 200, 100, 0, 0, 0xFFFFFF);
  XMapRaised(dpy, w);
  XFlush(dpy);
  EXPECT_TRUE(WaitFor(
      [&] {
        XWindowAttributes wa;
        return XGetWindowAttributes(dpy, w, &wa) && wa.map_state == IsViewable;
      },
      10s))
      << "the other client's window was not shown";
  return w;
}

// ---- pictures ------------------------------------------------------------------------------

RigImage RigTest::Screenshot(unsigned long xid) {
  // Reads the window's pixels from the server, 0 meaning the main window. The result is empty when
  // the window is gone or the read fails.
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  RigImage img;
  XWindowAttributes wa;
  if (!XGetWindowAttributes(dpy, xid, &wa)) return img;
  XImage* x = XGetImage(dpy, xid, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                        AllPlanes, ZPixmap);
  if (!x) return img;
  img.cx = wa.width;
  img.cy = wa.height;
  img.pixels.resize(static_cast<std::size_t>(img.cx) * img.cy);
  // Alpha or padding bits are masked off, so values compare with ConvertedFrame's 0xRRGGBB pixels.
  for (int y = 0; y < img.cy; ++y)
    for (int i = 0; i < img.cx; ++i)
      img.pixels[static_cast<std::size_t>(y) * img.cx + i] =
          static_cast<uint32_t>(XGetPixel(x, i, y)) & 0xFFFFFF;
  XDestroyImage(x);
  return img;
}

// Reads up to 1 << 20 items of _NET_WM_ICON and takes only the first icon. The result is empty
// unless the data holds its full width x height pixels.
RigImage RigTest::WindowIcon(unsigned long xid) {
  if (!xid) xid = m_mainXid;
  auto* dpy = static_cast<Display*>(m_pDisplay);
  RigImage img;
  const Atom icon = XInternAtom(dpy, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, xid, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &n, &after, &data) !=
          Success ||
      !data)
    return img;
  // Format 32 comes as longs: width, height, then width x height ARGB pixels.
  const auto* v = reinterpret_cast<const unsigned long*>(data);
  // n must cover the two size fields plus every pixel, so v[2 + i] stays inside the returned data.
  if (format == 32 && n >= 2 && v[0] > 0 && v[1] > 0 && n >= 2 + v[0] * v[1]) {
    img.cx = static_cast<int>(v[0]);
    img.cy = static_cast<int>(v[1]);
    for (unsigned long i = 0; i < v[0] * v[1]; ++i) img.pixels.push_back(static_cast<uint32_t>(v[2 + i]));
  }
  XFree(data);
  return img;
}

// Reads "frame" until two replies in a row agree (at most 21 reads), so it does not pick up a
// frame that is still changing. The reply must be two leading characters plus one hex digit per
// frame byte; otherwise the result is empty.
RigImage RigTest::ConvertedFrame() {
  RigImage img;
  std::string a = Query("frame"), b;
  for (int i = 0; i < 20; ++i) {
    b = Query("frame");
    if (a == b) break;
    a = b;
  }
  if (a != b || a.size() != 2 + static_cast<std::size_t>(CMonitor::FRAME_WIDTH) * CMonitor::FRAME_HEIGHT)
    return img;
  // The monitor reply: type, scan-line flag, then the HSB, mono and green values and PALETTE_SIZE
  // custom colours, all in hex. They configure a local CMonitor the way the program's is set up.
  std::istringstream mon(Query("monitor"));
  int type = 0, scan = 0;
  std::string hsb, mono, green;
  mon >> type >> scan >> hsb >> mono >> green;
  DWORD custom[CMonitor::PALETTE_SIZE];
  for (DWORD& c : custom) {
    std::string h;
    mon >> h;
    c = static_cast<DWORD>(std::strtoul(h.c_str(), nullptr, 16));
  }
  CMonitor m;
  m.SetMonitorType(type);
  m.SetScanLine(scan ? TRUE : FALSE);
  m.SetHSB(static_cast<DWORD>(std::strtoul(hsb.c_str(), nullptr, 16)));
  m.SetMonoColor(static_cast<DWORD>(std::strtoul(mono.c_str(), nullptr, 16)));
  m.SetGreenColor(static_cast<DWORD>(std::strtoul(green.c_str(), nullptr, 16)));
  m.SetCustomPalette(custom);
  m.UpdatePalette(PixelFormat::Xrgb8888());
  auto frame = std::make_unique<std::atomic<BYTE>[]>(static_cast<std::size_t>(CMonitor::FRAME_WIDTH) *
                                                     CMonitor::FRAME_HEIGHT);
  for (std::size_t i = 0; i < static_cast<std::size_t>(CMonitor::FRAME_WIDTH) * CMonitor::FRAME_HEIGHT; ++i) {
    const char c = a[2 + i];
    // '0'–'9' map to 0–9 and 'a'–'f' to 10–15, so 'c' becomes 12.
    frame[i].store(static_cast<BYTE>(c >= 'a' ? c - 'a' + 10 : c - '0'), std::memory_order_relaxed);
  }
  img.cx = CMonitor::PICTURE_WIDTH;
  img.cy = CMonitor::PICTURE_HEIGHT;
  img.pixels.resize(static_cast<std::size_t>(img.cx) * img.cy);
  // The first character of the frame reply is passed as ConvertFrame's flag. If the conversion
  // fails, the pixels are cleared and the image counts as empty.
  if (!m.ConvertFrame(frame.get(), a[0] == '1', img.pixels.data(), img.cx * 4)) img.pixels.clear();
  // Masked to 24 bits like Screenshot, so the two can be compared value for value.
  for (uint32_t& p : img.pixels) p &= 0xFFFFFF;
  return img;
}

::testing::AssertionResult RigTest::PictureMatches(std::chrono::milliseconds timeout) {
  // Retries until timeout. The frame converted before and after the screenshot must agree, the
  // picture area must fit in the window, and every pixel must match. On failure the last attempt's
  // images are written as PNGs.
  const auto end = Clock::now() + timeout;
  std::string why;
  RigImage shot, conv;
  do {
    const RigImage before = ConvertedFrame();
    shot = Screenshot();
    conv = ConvertedFrame();
    const RigWindow w = Window();
    if (before.Empty() || conv.Empty() || before.pixels != conv.pixels) {
      why = "the picture did not stand still";
      continue;
    }
    if (shot.Empty()) {
      why = "no screenshot";
      continue;
    }
    if (w.picCx <= 0 || w.picCy <= 0 || w.picX < 0 || w.picY < 0 || w.picX + w.picCx > shot.cx ||
        w.picY + w.picCy > shot.cy) {
      why = "the picture area (" + std::to_string(w.picX) + ", " + std::to_string(w.picY) + ", " +
            std::to_string(w.picCx) + " x " + std::to_string(w.picCy) + ") lies outside the window (" +
            std::to_string(shot.cx) + " x " + std::to_string(shot.cy) + ")";
      continue;
    }
    std::size_t bad = 0;
    int firstX = -1, firstY = -1;
    // Exact only for a whole, equal scale on both axes: a 560 x 384 area over a 280 x 192 picture
    // gives k = 2.
    const bool bExact =
        w.picCx % conv.cx == 0 && w.picCy % conv.cy == 0 && w.picCx / conv.cx == w.picCy / conv.cy;
    for (int y = 0; y < w.picCy; ++y) {
      for (int x = 0; x < w.picCx; ++x) {
        const uint32_t p = shot.At(w.picX + x, w.picY + y);
        bool ok;
        if (bExact) {
          const int k = w.picCx / conv.cx;
          ok = p == conv.At(x / k, y / k);
        } else {
          // Scaled: one of the converted pixels next to where this one maps.
          const int sx = static_cast<int>(static_cast<long long>(x) * conv.cx / w.picCx);
          const int sy = static_cast<int>(static_cast<long long>(y) * conv.cy / w.picCy);
          ok = false;
          for (int dy = -1; dy <= 1 && !ok; ++dy)
            for (int dx = -1; dx <= 1 && !ok; ++dx) {
              const int cx = sx + dx, cy = sy + dy;
              if (cx >= 0 && cy >= 0 && cx < conv.cx && cy < conv.cy && conv.At(cx, cy) == p) ok = true;
            }
        }
        // Counts every mismatch but records only the position of the first.
        if (!ok && bad++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    char buf[160];
    std::snprintf(buf, sizeof buf, "%zu of %d x %d pixels differ, the first at (%d, %d) of the picture", bad,
                  w.picCx, w.picCy, firstX, firstY);
    why = buf;
  } while (Clock::now() < end);
  // The PNGs come from the last attempt and are saved in the folder the failure message names.
  if (!shot.Empty()) shot.WritePng(m_folder + "/shot.png");
  if (!conv.Empty()) conv.WritePng(m_folder + "/converted.png");
  return ::testing::AssertionFailure() << why << " (shot.png and converted.png in " << m_folder << ")";
}

// ---- sound ---------------------------------------------------------------------------------

std::vector<int16_t> RigTest::Sound() const {
  // The raw file is read in 4-byte frames, keeping each frame's first little-endian 16-bit sample.
  // Bytes 34 12 give 0x1234, and a partial last frame is dropped.
  const std::string raw = ReadFile(m_folder + "/sound.raw");
  std::vector<int16_t> out;
  out.reserve(raw.size() / 4);
  for (std::size_t i = 0; i + 3 < raw.size(); i += 4)
    out.push_back(
        static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
  return out;
}

std::vector<std::size_t> RigTest::Clicks(const std::vector<int16_t>& s, int threshold) {
  // Records the indexes where neighbouring samples differ by more than threshold, at most one per
  // 44 samples. Jumps at 100, 102 and 200 give {100, 200}.
  std::vector<std::size_t> at;
  // A step may spread over a few samples: steps within 1 ms count once.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (std::abs(static_cast<int>(s[i]) - static_cast<int>(s[i - 1])) > threshold &&
        (at.empty() || i - at.back() > 44))
      at.push_back(i);
  return at;
}

// The "dialogs" reply: windows separated by " | ", controls by ';', fields by ','.
std::vector<RigDialog> ParseRigDialogs(const std::string& reply) {
  // Each window starts with "xid tmpl x y w h". Each control is "id,kind,l,t,r,b,enabled,state",
  // and state is everything after the seventh comma, commas included: "5 132 0 0 100
  // 50;1,4,10,10,60,30,1,OK" gives window 5 with control 1 in state "OK".
  std::vector<RigDialog> out;
  std::size_t pos = 0;
  while (pos < reply.size()) {
    std::size_t end = reply.find(" | ", pos);
    if (end == std::string::npos) end = reply.size();
    const std::string one = reply.substr(pos, end - pos);
    // Skipping the three separator characters can carry pos past the end after the last window,
    // which ends the loop.
    pos = end + 3;
    RigDialog d;
    std::size_t semi = one.find(';');
    std::istringstream head(one.substr(0, semi));
    head >> d.xid >> d.tmpl >> d.x >> d.y >> d.w >> d.h;
    while (semi != std::string::npos) {
      const std::size_t next = one.find(';', semi + 1);
      const std::string c =
          one.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
      semi = next;
      std::vector<std::string> f;
      std::size_t p = 0;
      for (int i = 0; i < 7; ++i) {
        const std::size_t q = c.find(',', p);
        // With no further comma, q is npos, so this field takes the rest and any later fields come
        // out empty.
        f.push_back(c.substr(p, q - p));
        p = q == std::string::npos ? c.size() : q + 1;
      }
      RigControl ctl;
      ctl.id = static_cast<unsigned>(std::stoul(f[0]));
      ctl.kind = std::stoi(f[1]);
      ctl.l = std::stoi(f[2]);
      ctl.t = std::stoi(f[3]);
      ctl.r = std::stoi(f[4]);
      ctl.b = std::stoi(f[5]);
      ctl.enabled = f[6] == "1";
      // p is past the seventh comma only when there was one. Otherwise the state is empty.
      ctl.state = p < c.size() ? c.substr(p) : "";
      d.controls.push_back(ctl);
    }
    out.push_back(d);
  }
  return out;
}

// At normal speed this is a plain prefix test. Under the slowdown, runs of one character collapse
// in both strings first, so a key repeated by the program on a slow host still matches: "HHELLO"
// and "HELLO" both become "HELO".
bool RigTest::StartsWithTyped(const std::string& row, const std::string& typed) {
  if (BRIMWICK_RIG_SLOWDOWN == 1) return row.rfind(typed, 0) == 0;
  auto once = [](const std::string& text) {
    std::string out;
    for (char c : text)
      if (out.empty() || out.back() != c) out += c;
    return out;
  };
  return once(row).rfind(once(typed), 0) == 0;
}
