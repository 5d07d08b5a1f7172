#include "rig/control/TestControl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "cards/DiskFileIo.h"
#include "cards/DiskInterface.h"
#include "core/AppleClock.h"
#include "input/DIKeyboard.h"
#include "input/DIMouse.h"
#include "platform/FrameWnd.h"
#include "platform/sdl/SdlDialogHost.h"
#include "shell/MainFrame.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ParseNumber(const std::string& s, long* pValue, int base = 0) {
  if (s.empty()) return false;
  char* end = nullptr;
  *pValue = std::strtol(s.c_str(), &end, base);
  return end && *end == '\0';
}

std::string Hex(unsigned long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lx", v);
  return buf;
}

// The machine parked for the length of a read or write from the user-interface thread:
// suspended unless it is off or already suspended (a dialog parks it the same way).
class CParked {
 public:
  explicit CParked(CAppleClock& m) : m_machine(m) {
    m_bSuspended = m.GetState() == MACHINE_POWER_ON && m.IsRunning() && !m.IsSuspended();
    if (m_bSuspended) m.Suspend(TRUE);
  }
  ~CParked() {
    if (m_bSuspended) m_machine.Resume();
  }
  CParked(const CParked&) = delete;
  CParked& operator=(const CParked&) = delete;

 private:
  CAppleClock& m_machine;
  bool m_bSuspended = false;
};

// Installed before main when the rig asks for it.
struct CInstaller {
  std::unique_ptr<CTestControl> pControl;
  CInstaller() {
    const char* pszPath = std::getenv("BRIMWICK_TESTCTL");
    if (!pszPath || !*pszPath) return;
    pControl = std::make_unique<CTestControl>(pszPath);
    CSdlHost::SetObserver(pControl.get());
  }
  ~CInstaller() {
    if (pControl) CSdlHost::SetObserver(nullptr);
  }
} g_installer;

}  // namespace

CTestControl::CTestControl(std::string socketPath) : m_path(std::move(socketPath)) {
  if (const char* pszHold = std::getenv("BRIMWICK_RIG_HOLD")) m_strHold = pszHold;
  m_nListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (m_nListen < 0 || m_path.size() >= sizeof addr.sun_path) {
    std::fprintf(stderr, "brimwick_rig: no control socket at %s\n", m_path.c_str());
    return;
  }
  std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
  ::unlink(m_path.c_str());
  if (::bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_nListen, 4) != 0) {
    std::fprintf(stderr, "brimwick_rig: cannot listen on %s\n", m_path.c_str());
    ::close(m_nListen);
    m_nListen = -1;
    return;
  }
  m_thread = std::thread([this] { Serve(); });
}

CTestControl::~CTestControl() {
  m_bStop = true;
  m_cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
  if (m_nListen >= 0) ::close(m_nListen);
  ::unlink(m_path.c_str());
}

// "status.dat" in the working folder (set here, not in the static initialiser: the path's
// own static storage is initialised in another translation unit).
// An SDL virtual joystick in this process (two axes, two buttons).
std::string CTestControl::AttachJoystick() {
  if (m_pJoystick) return "ok";
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return std::string("err ") + SDL_GetError();
  m_nJoystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
  if (m_nJoystick < 0) return std::string("err ") + SDL_GetError();
  m_pJoystick = SDL_JoystickOpen(m_nJoystick);
  return m_pJoystick ? "ok " + std::to_string(m_nJoystick) : std::string("err ") + SDL_GetError();
}

// Held for at most a minute: a test that never releases does not leave the program behind.
void CTestControl::OnWindowStep(const char* pszStep) {
  std::unique_lock lock(m_mutex);
  if (m_strHold.empty() || m_strHold != pszStep) return;
  m_strHold.clear();
  m_strHeld = pszStep;
  m_holdCv.wait_for(lock, std::chrono::minutes(1), [this] { return m_bRelease; });
  m_strHeld.clear();
  m_bRelease = false;
}

void CTestControl::OnInit(CSdlHost&) {
  CMainFrame::SetStatusFilePath((std::filesystem::current_path() / "status.dat").string().c_str());
  // BRIMWICK_RIG_JOYSTICK: a stick plugged in before the program looks for one.
  if (std::getenv("BRIMWICK_RIG_JOYSTICK")) AttachJoystick();
  m_boxTap.m_pShown = &GetMessageBoxService();
  SetMessageBoxService(&m_boxTap);
}

int CTestControl::CBoxTap::Show(HWND hOwner, const char* text, const char* caption, UINT type) {
  std::string line = std::string(caption ? caption : "") + "\t";
  for (const char* p = text ? text : ""; *p; ++p)
    line += *p == '\n' ? std::string("\\n") : std::string(1, *p);
  std::fprintf(stderr, "brimwick_rig: message box: %s\n", line.c_str());
  {
    std::lock_guard lock(m_owner.m_mutex);
    m_owner.m_boxes.push_back(line);
  }
  return m_pShown ? m_pShown->Show(hOwner, text, caption, type) : IDOK;
}

// The control thread: one client at a time, one line in, one line out.
void CTestControl::Serve() {
  while (!m_bStop) {
    pollfd p = {m_nListen, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string pending;
    while (!m_bStop) {
      pollfd q = {fd, POLLIN, 0};
      const int r = ::poll(&q, 1, 100);
      if (r == 0) continue;
      if (r < 0) break;
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      std::size_t eol;
      bool ok = true;
      while (ok && (eol = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        const std::string reply = Answer(line) + "\n";
        std::size_t off = 0;
        while (off < reply.size()) {
          const ssize_t w = ::send(fd, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
          if (w <= 0) {
            ok = false;
            break;
          }
          off += static_cast<std::size_t>(w);
        }
      }
      if (!ok) break;
    }
    ::close(fd);
  }
}

std::string CTestControl::Answer(const std::string& line) {
  std::vector<std::string> words = Split(line);
  if (words.empty()) return "err empty request";
  // The host's loop sleeps while nothing changes: a pass now freshens the snapshot and
  // serves a request for the user-interface thread.
  CSdlHost::WakeUp();
  bool bHandled = false;
  std::string reply = AnswerSnapshot(words, &bHandled);
  return bHandled ? reply : AnswerOnUiThread(std::move(words));
}

std::string CTestControl::AnswerSnapshot(const std::vector<std::string>& w, bool* pHandled) {
  *pHandled = true;
  const std::string& c = w[0];
  if (c == "ping") return "ok";
  if (c == "passes") return "ok " + std::to_string(m_nPasses.load());
  if (c == "state") return "ok " + std::to_string(m_nState.load());
  if (c == "mhz") {
    // Every digit: the rig formats it as the status bar does.
    char buf[32];
    std::snprintf(buf, sizeof buf, "ok %.17g", m_dMHz.load());
    return buf;
  }
  if (c == "fps") return "ok " + std::to_string(m_dFps.load());
  if (c == "presents") return "ok " + std::to_string(m_nPresents.load());
  if (c == "latch") return "ok " + Hex(static_cast<unsigned>(m_nLatch.load()));
  if (c == "leds") {
    const int n = m_nLeds.load();
    std::string s = "ok";
    for (int i = 0; i < CAppleStatusBar::NUM_LEDS; ++i) {
      s += ' ';
      s += std::to_string((n >> (2 * i)) & 3);
    }
    return s;
  }
  if (c == "boxes") {
    // The message boxes shown so far, in order: "caption<TAB>text" joined by '|'.
    std::lock_guard lock(m_mutex);
    std::string s = "ok " + std::to_string(m_boxes.size());
    for (const auto& b : m_boxes) s += "|" + b;
    return s;
  }
  if (c == "status") {
    std::lock_guard lock(m_mutex);
    return "ok " + m_strStatus;
  }
  if (c == "hold" && w.size() == 2) {
    std::lock_guard lock(m_mutex);
    m_strHold = w[1];
    m_bRelease = false;
    return "ok";
  }
  if (c == "held") {
    std::lock_guard lock(m_mutex);
    return m_strHeld.empty() ? "ok" : "ok " + m_strHeld;
  }
  if (c == "release") {
    {
      std::lock_guard lock(m_mutex);
      m_bRelease = true;
    }
    m_holdCv.notify_all();
    return "ok";
  }
  if (c == "seen0") {
    // Every text pane 0 held at a pass since the start, in order, joined by '|'.
    std::lock_guard lock(m_mutex);
    std::string s = "ok";
    for (std::size_t i = 0; i < m_seen0.size(); ++i) s += (i ? "|" : " ") + m_seen0[i];
    return s;
  }
  if (c == "capture") {
    // Keyboard and mouse capture: 1 while its thread runs.
    return std::string("ok ") + (g_DIKeyboard.IsRunning() ? "1" : "0") + " " +
           (g_DIMouse.IsRunning() ? "1" : "0");
  }
  *pHandled = false;
  return {};
}

std::string CTestControl::AnswerOnUiThread(std::vector<std::string> words) {
  Job job;
  job.words = std::move(words);
  std::unique_lock lock(m_mutex);
  m_jobs.push_back(&job);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!job.done) {
    if (m_cv.wait_until(lock, deadline) == std::cv_status::timeout || m_bStop) {
      for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (*it == &job) {
          m_jobs.erase(it);
          return m_bStop ? "err ending" : "err timeout";
        }
      }
      // Taken by a pass already: its answer comes.
      m_cv.wait(lock, [&] { return job.done; });
    }
  }
  return job.reply;
}

void CTestControl::TakeSnapshot(CSdlHost& host, CFrameWnd* pFrame) {
  m_nPresents = host.PresentCount();
  auto* pMain = dynamic_cast<CMainFrame*>(pFrame);
  CAppleClock* pMachine = g_pAppleClock;
  if (pMachine) {
    m_nState = pMachine->GetState();
    m_dMHz = pMachine->GetMHz();
    m_nLatch = pMachine->m_keyboard.ReadLatch(0xC000);
    if (pMachine->m_pScreen) m_dFps = pMachine->m_pScreen->GetFrameRate();
  }
  if (!pMain) return;
  int leds = 0;
  for (int i = 0; i < CAppleStatusBar::NUM_LEDS; ++i)
    leds |= (pMain->m_wndStatusBar.GetLedState(i) & 3) << (2 * i);
  m_nLeds = leds;
  std::string s;
  for (int i = 0; i < pMain->m_wndStatusBar.GetCount(); ++i) {
    if (i) s += '|';
    s += static_cast<const char*>(pMain->m_wndStatusBar.GetPaneText(i));
  }
  const std::string pane0 = s.substr(0, s.find('|'));
  std::lock_guard lock(m_mutex);
  m_strStatus = s;
  if (m_seen0.size() < 64 && std::find(m_seen0.begin(), m_seen0.end(), pane0) == m_seen0.end())
    m_seen0.push_back(pane0);
}

void CTestControl::OnPass(CSdlHost& host, CFrameWnd* pFrame) {
  static thread_local bool bInPass = false;
  if (bInPass || !pFrame) return;
  bInPass = true;
  TakeSnapshot(host, pFrame);
  for (;;) {
    Job* pJob = nullptr;
    {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) break;
      pJob = m_jobs.front();
      m_jobs.pop_front();
    }
    std::string reply = Do(host, pFrame, pJob->words);
    {
      std::lock_guard lock(m_mutex);
      pJob->reply = std::move(reply);
      pJob->done = true;
    }
    m_cv.notify_all();
  }
  ++m_nPasses;
  bInPass = false;
  // A busy user-interface thread: input made meanwhile waits in the X queue and is then
  // taken all in one pass.
  if (const int ms = m_nStallMs.exchange(0)) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string CTestControl::DoCommand(const Request& r) {
  const std::vector<std::string>& w = r.w;
  CFrameWnd* pFrame = r.pFrame;
  long a = 0;
  if (w.size() != 2 || !ParseNumber(w[1], &a) || a <= 0) return "err usage: command <id>";
  pFrame->PostMessage(WM_COMMAND, static_cast<WPARAM>(a), 0);
  return "ok";
}

std::string CTestControl::DoStall(const Request& r) {
  const std::vector<std::string>& w = r.w;
  long a = 0;
  if (w.size() != 2 || !ParseNumber(w[1], &a) || a < 1 || a > 5000) return "err usage: stall <ms>";
  m_nStallMs = static_cast<int>(a);
  return "ok";
}

// The main window drawn again in this very pass, held just before (no other drawing can
// take the hold first).
std::string CTestControl::DoHoldDraw(const Request& r) {
  CWnd* pPane = r.pFrame->GetMainPane();
  if (!pPane) return "err no main pane";
  {
    std::lock_guard lock(m_mutex);
    m_strHold = "main-draw";
    m_bRelease = false;
  }
  pPane->Invalidate();
  return "ok";
}

std::string CTestControl::DoCycles(const Request& r) {
  CAppleClock* pMachine = r.pMachine;
  CParked parked(*pMachine);
  return "ok " + std::to_string(pMachine->GetCycles());
}

std::string CTestControl::DoPc(const Request& r) {
  CAppleClock* pMachine = r.pMachine;
  CParked parked(*pMachine);
  return "ok " + Hex(pMachine->m_cpu.GetPC());
}

std::string CTestControl::DoPeek(const Request& r) {
  const std::vector<std::string>& w = r.w;
  CAppleClock* pMachine = r.pMachine;
  long a = 0, b = 0;
  if (w.size() != 3 || !ParseNumber(w[1], &a, 16) || !ParseNumber(w[2], &b) || a < 0 || b < 1 ||
      a + b > 0x10000)
    return "err usage: peek <hex address> <count>";
  CParked parked(*pMachine);
  std::string s = "ok ";
  for (long i = 0; i < b; ++i) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", pMachine->m_iou.PeekCode(static_cast<WORD>(a + i)));
    s += buf;
  }
  return s;
}

std::string CTestControl::DoPoke(const Request& r) {
  const std::vector<std::string>& w = r.w;
  CAppleClock* pMachine = r.pMachine;
  long a = 0;
  // Writes RAM as the processor would (main memory below $C000 unless switched).
  if (w.size() != 3 || !ParseNumber(w[1], &a, 16) || a < 0 || w[2].size() % 2 ||
      a + static_cast<long>(w[2].size() / 2) > 0xC000)
    return "err usage: poke <hex address below c000> <hex bytes>";
  CParked parked(*pMachine);
  for (std::size_t i = 0; i < w[2].size() / 2; ++i) {
    long v = 0;
    if (!ParseNumber(w[2].substr(2 * i, 2), &v, 16)) return "err bad byte";
    pMachine->m_iou.WriteByte(static_cast<WORD>(a + static_cast<long>(i)), static_cast<BYTE>(v));
  }
  return "ok";
}

std::string CTestControl::DoJump(const Request& r) {
  const std::vector<std::string>& w = r.w;
  CAppleClock* pMachine = r.pMachine;
  long a = 0;
  if (w.size() != 2 || !ParseNumber(w[1], &a, 16) || a < 0 || a > 0xFFFF)
    return "err usage: jump <hex address>";
  CParked parked(*pMachine);
  pMachine->m_cpu.m_wPC = static_cast<WORD>(a);
  return "ok";
}

std::string CTestControl::DoSlotRemove(const Request& r) {
  const std::vector<std::string>& w = r.w;
  CAppleClock* pMachine = r.pMachine;
  long a = 0;
  // Empties slot n (1-7) while the machine is off.
  if (w.size() != 2 || !ParseNumber(w[1], &a) || a < 1 || a > 7) return "err usage: slot-remove <1-7>";
  if (pMachine->GetState() != MACHINE_POWER_OFF) return "err machine is on";
  pMachine->m_slots.RemoveCard(static_cast<int>(a - 1));
  pMachine->m_slots.ScanCards();
  return "ok";
}

namespace {

// The host's file I/O with every sync made slower (a slow or remote disk).
class CSlowSyncIo final : public IDiskFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nDelayMs.load()));
    const int r = ::fsync(fd);
    static const char kEnded[] = "rig: a slow sync ended\n";  // what the rig waits for
    (void)!::write(STDERR_FILENO, kEnded, sizeof kEnded - 1);
    return r;
  }
  std::atomic<long> m_nDelayMs{0};
};

}  // namespace

std::string CTestControl::DoSlowSync(const Request& r) {
  const std::vector<std::string>& w = r.w;
  long ms = 0;
  // Every sync of the Disk II drives' images takes ms longer from now on.
  if (w.size() != 2 || !ParseNumber(w[1], &ms) || ms < 0) return "err usage: slow-sync <ms>";
  static CSlowSyncIo s_io;
  s_io.m_nDelayMs = ms;
  for (int i = 0; i < CSlots::NUM_SLOTS; ++i) {
    CCard* pCard = r.pMachine->m_slots.GetCard(i);
    if (!pCard || pCard->GetType() != CARD_DISK2) continue;
    for (int d = 0; d < 2; ++d) static_cast<CDiskInterface*>(pCard)->GetDrive(d)->SetFileIo(&s_io);
  }
  return "ok";
}

namespace {

// The host's file I/O with the next syncs failing (a medium that fails for a moment).
class CFailingSyncIo final : public IDiskFileIo {
 public:
  ssize_t WriteAt(int fd, const void* pBuf, std::size_t nCount, off_t nOffset) override {
    return ::pwrite(fd, pBuf, nCount, nOffset);
  }
  int Sync(int fd) override {
    for (int n = m_nFailures.load(); n > 0;)
      if (m_nFailures.compare_exchange_weak(n, n - 1)) {
        errno = EIO;
        return -1;
      }
    return ::fsync(fd);
  }
  std::atomic<int> m_nFailures{0};
};

}  // namespace

std::string CTestControl::DoFailSyncs(const Request& r) {
  const std::vector<std::string>& w = r.w;
  long n = 0;
  // The next n syncs of the Disk II drives' images fail with EIO; later ones are the host's.
  if (w.size() != 2 || !ParseNumber(w[1], &n) || n < 0 || n > 1000) return "err usage: fail-syncs <n>";
  static CFailingSyncIo s_io;
  s_io.m_nFailures = static_cast<int>(n);
  for (int i = 0; i < CSlots::NUM_SLOTS; ++i) {
    CCard* pCard = r.pMachine->m_slots.GetCard(i);
    if (!pCard || pCard->GetType() != CARD_DISK2) continue;
    for (int d = 0; d < 2; ++d) static_cast<CDiskInterface*>(pCard)->GetDrive(d)->SetFileIo(&s_io);
  }
  return "ok";
}

std::string CTestControl::DoFrame(const Request& r) {
  CAppleClock* pMachine = r.pMachine;
  // The beam's frame as one hex digit per sub-pixel (phase bits), after the all-text flag.
  CScreen* pScreen = pMachine->m_pScreen;
  if (!pScreen) return "err no screen";
  const CVideoBeam& beam = pScreen->GetBeam();
  std::string s = "ok ";
  s += beam.IsFrameAllText() ? '1' : '0';
  s += ' ';
  s.reserve(s.size() + FRAME_WIDTH * FRAME_HEIGHT);
  static const char kDigits[] = "0123456789abcdef";
  for (int y = 0; y < FRAME_HEIGHT; ++y)
    for (int x = 0; x < FRAME_WIDTH; ++x) s += kDigits[beam.GetFrameByte(y, x) & 15];
  return s;
}

std::string CTestControl::DoMonitor(const Request& r) {
  CAppleClock* pMachine = r.pMachine;
  CScreen* pScreen = pMachine->m_pScreen;
  if (!pScreen) return "err no screen";
  std::string s = "ok " + std::to_string(pScreen->GetMonitorType()) + " " +
                  (pScreen->GetScanLine() ? "1" : "0") + " " + Hex(pScreen->GetHSB()) + " " +
                  Hex(pScreen->GetMonoColor()) + " " + Hex(pScreen->GetGreenColor());
  for (int i = 0; i < CMonitor::PALETTE_SIZE; ++i) {
    s += ' ';
    s += Hex(pScreen->GetCustomPalette()[i]);
  }
  return s;
}

std::string CTestControl::DoDialogs(const Request&) {
  // The open modal windows, outermost first, separated by " | ": X window id, template id
  // (0: a common dialog or message box), x y cx cy of the window on the screen, then each
  // control as ";id,kind,left,top,right,bottom,enabled,state" (window pixels; spaces in
  // the state become '_').
  std::string s = "ok";
  bool bFirst = true;
  for (const SdlDialogInfo& d : GetSdlDialogs()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    unsigned long xid = 0;
    if (SDL_GetWindowWMInfo(d.pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
      xid = static_cast<unsigned long>(info.info.x11.window);
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(d.pWindow, &x, &y);
    SDL_GetWindowSize(d.pWindow, &cx, &cy);
    s += bFirst ? " " : " | ";
    bFirst = false;
    s += std::to_string(xid) + " " + std::to_string(d.nTemplate) + " " + std::to_string(x) + " " +
         std::to_string(y) + " " + std::to_string(cx) + " " + std::to_string(cy);
    for (const SdlDialogControl& ctl : d.controls) {
      std::string state = ctl.state;
      for (char& ch : state)
        if (ch == ' ' || ch == '|' || ch == ';') ch = '_';
      // Appended piece by piece (g++ 12 at -O3 warns falsely on a chain of additions).
      std::ostringstream one;
      one << ';' << ctl.nID << ',' << ctl.nKind << ',' << ctl.rc.left << ',' << ctl.rc.top << ','
          << ctl.rc.right << ',' << ctl.rc.bottom << ',' << (ctl.bEnabled ? 1 : 0) << ',' << state;
      s += one.str();
    }
  }
  return s;
}

std::string CTestControl::DoWindow(const Request& r) {
  CSdlHost& host = r.host;
  CFrameWnd* pFrame = r.pFrame;
  CMainFrame* pMain = r.pMain;
  // X window id, full screen flag, the SDL window's size, and where the picture lies in it.
  SDL_Window* pWindow = host.GetWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  unsigned long xid = 0;
  if (SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11)
    xid = static_cast<unsigned long>(info.info.x11.window);
  int cx = 0, cy = 0;
  SDL_GetWindowSize(pWindow, &cx, &cy);
  const bool bFull = (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
  RECT pane = {}, outer = {};
  CWnd* pPane = pFrame->GetMainPane();
  if (pPane) ::GetClientRectOnScreen(pPane, &pane);
  pFrame->GetWindowRect(&outer);
  long x = pane.left - outer.left, y = pane.top - outer.top, pw = pane.right - pane.left,
       ph = pane.bottom - pane.top;
  if (bFull && pMain) {
    // The picture's rectangle on the screen, scaled to the window as the host draws it.
    const RECT pic = pMain->m_wndScreen.GetPictureRect();
    const long sx = std::max(GetSystemMetrics(SM_CXSCREEN), 1),
               sy = std::max(GetSystemMetrics(SM_CYSCREEN), 1);
    x = pic.left * cx / sx;
    y = pic.top * cy / sy;
    pw = pic.right * cx / sx - x;
    ph = pic.bottom * cy / sy - y;
  }
  std::ostringstream out;
  out << "ok " << xid << " " << (bFull ? 1 : 0) << " " << cx << " " << cy << " " << x << " " << y << " " << pw
      << " " << ph << " " << (pMain->m_b2xMode ? 1 : 0);
  return out.str();
}

std::string CTestControl::DoJoystick(const Request& r) {
  const std::vector<std::string>& w = r.w;
  long a = 0, b = 0;
  // joystick attach | axis <i> <-32768..32767> | button <i> <0|1> | detach
  if (w.size() >= 2 && w[1] == "attach") return AttachJoystick();
  auto* pJoy = static_cast<SDL_Joystick*>(m_pJoystick);
  if (!pJoy) return "err no joystick";
  if (w.size() == 4 && w[1] == "axis" && ParseNumber(w[2], &a) && ParseNumber(w[3], &b))
    return SDL_JoystickSetVirtualAxis(pJoy, static_cast<int>(a), static_cast<Sint16>(b)) == 0
               ? "ok"
               : std::string("err ") + SDL_GetError();
  if (w.size() == 4 && w[1] == "button" && ParseNumber(w[2], &a) && ParseNumber(w[3], &b))
    return SDL_JoystickSetVirtualButton(pJoy, static_cast<int>(a), static_cast<Uint8>(b ? 1 : 0)) == 0
               ? "ok"
               : std::string("err ") + SDL_GetError();
  if (w.size() == 2 && w[1] == "detach") {
    SDL_JoystickClose(pJoy);
    SDL_JoystickDetachVirtual(m_nJoystick);
    m_pJoystick = nullptr;
    m_nJoystick = -1;
    return "ok";
  }
  return "err usage: joystick attach | axis <i> <v> | button <i> <0|1> | detach";
}

// The requests served on the user-interface thread; those marked need the machine and
// its main frame.
const CTestControl::RequestKind CTestControl::s_requests[] = {
    {"command", false, &CTestControl::DoCommand},
    {"stall", false, &CTestControl::DoStall},
    {"hold-draw", false, &CTestControl::DoHoldDraw},
    {"cycles", true, &CTestControl::DoCycles},
    {"pc", true, &CTestControl::DoPc},
    {"peek", true, &CTestControl::DoPeek},
    {"poke", true, &CTestControl::DoPoke},
    {"jump", true, &CTestControl::DoJump},
    {"slot-remove", true, &CTestControl::DoSlotRemove},
    {"frame", true, &CTestControl::DoFrame},
    {"monitor", true, &CTestControl::DoMonitor},
    {"dialogs", true, &CTestControl::DoDialogs},
    {"window", true, &CTestControl::DoWindow},
    {"joystick", true, &CTestControl::DoJoystick},
    {"slow-sync", true, &CTestControl::DoSlowSync},
    {"fail-syncs", true, &CTestControl::DoFailSyncs},
};

std::string CTestControl::Do(CSdlHost& host, CFrameWnd* pFrame, const std::vector<std::string>& w) {
  const Request r{host, pFrame, g_pAppleClock, dynamic_cast<CMainFrame*>(pFrame), w};
  for (const RequestKind& kind : s_requests) {
    if (w[0] != kind.pszName) continue;
    if (kind.bNeedsMachine && (!r.pMachine || !r.pMain)) return "err no machine";
    return (this->*kind.pfnDo)(r);
  }
  if (!r.pMachine || !r.pMain) return "err no machine";
  return "err unknown request " + w[0];
}
