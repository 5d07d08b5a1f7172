// The rig: the real program (brimwick_rig: src/main.cpp with the test-control module) under
// an X server of its own (Xvfb), driven with real X input (xdotool: XTEST key presses,
// pointer moves, clicks, wheel), watched through X (screenshots of its windows), the SDL
// disk audio driver (the sound it plays, as a file) and the control socket (machine state,
// memory, status-bar texts, the beam's frame). See tests/rig/README.md.
//
// RigTest is the fixture: SetUp starts the X server in a temporary folder holding our test
// ROM as "apple2e.rom" (skips, saying why, when no X server can be started or xdotool is
// missing); Start() starts the program there; TearDown ends whatever is left (the program
// killed after a grace time, then the X server) and removes the folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A picture: rows of 0x00RRGGBB pixels.
struct RigImage {
  int cx = 0, cy = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * cx + x]; }
  bool Empty() const { return pixels.empty(); }
  // Written as a PNG file (for looking at a failure).
  bool WritePng(const std::string& path) const;
};

// Where the main window shows the picture ("window" request).
struct RigWindow {
  unsigned long xid = 0;
  bool bFullScreen = false;
  bool b2x = false;
  int cx = 0, cy = 0;                            // the SDL window
  int picX = 0, picY = 0, picCx = 0, picCy = 0;  // the picture, in window pixels
};

// The status bar's panes ("status" request): 0 messages, 1 disk lights, 2 MHz, 3 f/s.
struct RigStatus {
  std::vector<std::string> panes;
  double MHz() const;  // pane 2 as a number, -1 when unreadable
};

// What the status bar should show: for each pane the texts it may read (an empty list: the
// pane is not looked at; pane 1 has no text) and the four disk lights (0 off, 1 green,
// 2 red, left to right; a group's second light is never red while its first is lit).
struct RigBar {
  std::vector<std::string> texts[4];
  int leds[4] = {0, 0, 0, 0};
  // A rate pane's texts: "%3.2f <unit>" for every hundredth from lo to hi.
  static std::vector<std::string> Rates(double lo, double hi, const char* unit);
};

// An open modal window ("dialogs" request: X id, template id, place on the screen) and
// its controls in window pixels.
struct RigControl {
  unsigned id = 0;
  int kind = 0;
  int l = 0, t = 0, r = 0, b = 0;
  bool enabled = false;
  std::string state;
  int cx() const { return (l + r) / 2; }
  int cy() const { return (t + b) / 2; }
};

struct RigDialog {
  unsigned long xid = 0;
  unsigned tmpl = 0;
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<RigControl> controls;
  const RigControl* Find(unsigned id) const {
    for (const RigControl& c : controls)
      if (c.id == id) return &c;
    return nullptr;
  }
  // Item i of control id's open drop-down list (kind -1); nullptr while it is closed.
  const RigControl* ListItem(unsigned id, int i) const {
    for (const RigControl& c : controls)
      if (c.id == id && c.kind == -1 && c.state == std::to_string(i)) return &c;
    return nullptr;
  }
};

// The "dialogs" reply parsed.
std::vector<RigDialog> ParseRigDialogs(const std::string& reply);

class RigTest : public ::testing::Test {
 public:
  // The program's menu command ids the rig sends most (src/shell/Resource.h, base/Commands.h).
  static constexpr unsigned ID_POWER_ON = 32776;
  static constexpr unsigned ID_POWER_OFF = 32778;

  using Clock = std::chrono::steady_clock;
  // An environment value for Start / StartNoWait that removes the variable.
  static constexpr const char* kUnset = "\x01unset";

 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- the program ----
  // The temporary folder the program starts in (holds apple2e.rom, status.dat, sound.raw).
  const std::string& Folder() const { return m_folder; }
  // Drive 1 gets a copy of the demo disk through the disk dialog (F9): its name typed (the
  // copy lies in Folder(), where the program starts: rig tests running at once each lock
  // and write their own) and seen in the field before OK; the dialog closed.
  void InsertDemoDisk();
  // Drive 1 gets path through the disk dialog as a user puts it there: F9, a click in "Disk
  // 1"'s field, path typed and seen in the field, OK; fails the test when the dialog stays
  // open or a message box came (its text is shown).
  void InsertDisk1(const std::string& path);
  // After the disk dialog closed: once its held-back focus loss is handled the keyboard is
  // the //e's again; Esc boots slot 6, and the demo's title and its striped picture show.
  void EscBootsTheDemo();
  // The folder Start and StartNoWait run the program in from now on (default: Folder(),
  // which keeps the control socket, stderr and the sound file in any case).
  void SetStartFolder(const std::string& dir) { m_startFolder = dir; }
  // Starts the program with the control socket, the disk audio driver writing Folder()/
  // sound.raw, and extra environment variables; waits until the control socket answers
  // and the main window is mapped (fails the test otherwise).
  void Start(const std::map<std::string, std::string>& env = {});
  // Starts the program and waits only for its end: for runs that stop before the window
  // (a damaged "status.dat"). Returns the exit status (-signal when killed by one).
  void StartNoWait(const std::map<std::string, std::string>& env = {});
  // What Start waits for, for a program started with StartNoWait: the control socket
  // and the mapped main window (for a start that raises a box before it answers).
  void WaitForStart();
  // A minimal window manager (evilwm) on the rig's X server, for what only a window
  // manager does (full screen on request); call before Start. Skips without evilwm.
  void StartWindowManager();
  // Openbox (a reparenting window manager: title bars, _NET_FRAME_EXTENTS) on the rig's X
  // server with a configuration of the run folder's own; call before Start. Skips without
  // openbox.
  void StartOpenbox();
  bool IsRunning();
  // Waits up to timeout for the program's end; its exit status, or INT_MIN on timeout.
  int WaitForExit(std::chrono::milliseconds timeout);
  // Sends the program a signal (SIGTERM: what a desktop's logout or `kill` sends).
  void Signal(int nSignal);
  // Sends the program a signal that reaches it while it still runs: the program is stopped
  // (SIGSTOP), sent the signal once stopped, and let go on (SIGCONT). False, sending
  // nothing, when it had ended before the stop.
  bool SignalWhileRunning(int nSignal);
  // Starts the program stopped at its exec (traced, before its first instruction or the
  // dynamic loader's), sends it the signal and lets it go: the signal comes before the
  // program can take any. Its exit status (-signal when killed by one; INT_MIN: no end
  // within 10 s).
  int SignalAtExec(int nSignal);
  // Ends the rig's X server under the program (a logout's end, a crash, a dropped remote
  // display; SIGKILL: a crash). The rig's own connection goes first: nothing that uses X
  // may follow.
  void KillXServer(int nSignal = SIGTERM);
  // The program's standard error stream so far.
  std::string ProgramErrors() const;
  // The message boxes the program has shown so far (from its standard error stream, so
  // also after its end): caption and text.
  struct Box {
    std::string caption, text;
  };
  std::vector<Box> MessageBoxes() const;
  // Answers the program's open message box with Return (its default button), as the user
  // would: waits up to timeout for a box window; false when none came.
  bool AnswerMessageBox(std::chrono::milliseconds timeout);
  // Powers the default machine on and waits for the test ROM's banner and, with slot 6's
  // drive empty, for its note under it: the ROM is then in its keyboard echo (a key typed
  // while it still looks for a disk would be overwritten in the latch by the next).
  void PowerOnToBanner();

  // ---- the control channel (requests: tests/rig/README.md) ----
  // The reply's data after "ok"; fails the test (and returns "") on "err" or no answer.
  std::string Query(const std::string& request);
  // The raw reply line ("ok ..." or "err ...").
  std::string Request(const std::string& request);
  void Command(unsigned id) { Query("command " + std::to_string(id)); }
  std::vector<uint8_t> Peek(unsigned address, unsigned count);
  RigStatus Status();
  // The open modal windows, outermost first.
  std::vector<RigDialog> Dialogs() { return ParseRigDialogs(Query("dialogs")); }
  // The innermost open window once it is the dialog tmpl (0: a picker or a message box)
  // and shown; after 10 s a failure and an empty dialog (xid 0).
  RigDialog WaitForDialog(unsigned tmpl);
  // A click in the middle of dialog d's control id, made as ClickHeld makes it.
  void ClickControl(const RigDialog& d, unsigned id);
  RigWindow Window();
  // True when the machine's cycle counter moves within timeout (stretched under a
  // sanitizer): it runs, neither off nor suspended.
  bool MachineRuns(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The monitor type the program shows ("monitor" request: 0 colour ... 3 green), -1 when
  // unreadable.
  int MonitorType();
  // The nanoseconds the program's thread whose name begins with name ("AppleThread": the
  // machine's) has run or waited on a run queue (the kernel's scheduler statistics): over a
  // while, how much of the processor it wanted. -1 when unreadable.
  long long ThreadDemandNs(const std::string& name);
  // Of that, the nanoseconds it waited on a run queue: time it wanted and the host did not
  // give. -1 when unreadable.
  long long ThreadWaitNs(const std::string& name);
  // Sends sig to the program's thread whose name begins with name (tgkill); false when there
  // is none.
  bool SignalThread(const std::string& name, int sig);
  // The main window's X id as found at Start (no request: usable while the loop is busy).
  unsigned long MainWindowId() const { return m_mainXid; }
  // Polls pred every 10 ms until it holds or timeout passes (stretched under a sanitizer:
  // BRIMWICK_RIG_SLOWDOWN); true when it held.
  static bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
  // The text screen's row (0-23) as characters (bit 7 cleared).
  std::string TextRow(int row);

  // ---- X input (xdotool through XTEST; x, y are pixels of the window xid, 0: main) ----
  // The top-level windows mapped on the rig's screen (all the program's: no window manager).
  std::vector<unsigned long> ShownWindows();
  // Focus to the window (input focus and pointer inside it, as a user's click would give).
  void Focus(unsigned long xid = 0);
  // The window that has the X input focus (0: none).
  unsigned long FocusedWindow();
  // The window's WM_TRANSIENT_FOR hint: the window it belongs to (0: no hint).
  unsigned long TransientFor(unsigned long xid);
  // The window's type as a window manager reads it: the first atom of _NET_WM_WINDOW_TYPE
  // by name ("_NET_WM_WINDOW_TYPE_DIALOG"); "" when it has none (xid 0: main window).
  std::string WindowType(unsigned long xid = 0);
  // The window's top-left corner on the screen as the X server has it (xid 0: main window).
  std::pair<int, int> ScreenPosition(unsigned long xid = 0);
  // A key (X keysym name: "a", "F8", "Return", "ctrl+F2") held for holdMs.
  void Key(const std::string& keysym, int holdMs = 60);
  // Each character pressed for holdMs with gapMs between keys (letters, digits, space and
  // the punctuation of XKeysymFor).
  void Type(const std::string& text, int holdMs, int gapMs);
  void Click(int x, int y, int button = 1, unsigned long xid = 0);
  // A left click as a user makes it on a program of any speed: the pointer moved to (x, y)
  // and left there while the program makes two loop passes, then the button held down for
  // two more (a slowed program sees both the hover and the press).
  void ClickHeld(int x, int y, unsigned long xid = 0);
  // A drag as ClickHeld clicks: each step of the way seen by the program (one loop pass)
  // before the next, and the release last.
  void Drag(int x0, int y0, int x1, int y1, unsigned long xid = 0);
  // Waits until the program has made n more loop passes; after 10 s a failure: "the program
  // made no passes <what>".
  void WaitPasses(unsigned long n, const char* what);
  // Wheel notches at (x, y): positive up, negative down.
  void Wheel(int x, int y, int notches, unsigned long xid = 0);
  // Moves the main window by (dx, dy) as a user's tool does: wmctrl's move of the frame under
  // openbox, xdotool's move of the window elsewhere (evilwm places the window itself there).
  void MoveWindowBy(int dx, int dy);
  // What the window manager sends when the user clicks a window's close box.
  void CloseWindow(unsigned long xid = 0);
  // The xdotool words that move the pointer to (x, y) of window xid (0: main) and wait until
  // it is there; nothing to wait for when it already is (a move to where the pointer stands
  // makes no motion for xdotool's --sync to see).
  std::vector<std::string> PointerTo(int x, int y, unsigned long xid = 0);
  // A top-level window of another client (the rig's own X connection), mapped: what another
  // application's window is to the program. Focus(id) gives it the focus.
  unsigned long OtherClientWindow();
  // Whether a text row starts with what was typed. In a sanitizer build the program can be
  // slow enough to handle a key's release after the keyboard's repeat delay, which repeats
  // the key as it would for a user holding it: there a letter repeated counts once (the
  // keys and their order still have to match).
  static bool StartsWithTyped(const std::string& row, const std::string& typed);
  // Runs xdotool with these arguments; its standard output.
  std::string Xdotool(const std::vector<std::string>& args);
  static std::string XKeysymFor(char c);

  // ---- pictures ----
  RigImage Screenshot(unsigned long xid = 0);
  // The window's icon as a desktop reads it (_NET_WM_ICON, its first picture); pixels are
  // 0xAARRGGBB here (alpha 0: transparent). Empty when the window has none.
  RigImage WindowIcon(unsigned long xid = 0);
  // The beam's frame converted as the program's monitor settings say (576 x 392), taken
  // when two reads of the frame agree (a still picture); empty when it kept changing.
  RigImage ConvertedFrame();
  // The main window's picture area compared with the converted frame: exact at 1x and 2x
  // (each converted pixel a 2 x 2 block), and in full screen each shot pixel one of the
  // converted pixels next to where it maps (scaling). Retries while the picture changes.
  ::testing::AssertionResult PictureMatches(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The status bar as the screen shows it (the main window's bottom rows) against the bar
  // the program's own status bar class paints, at the same width, with the expected texts
  // and lights: pane by pane, exact. Polls until they match or timeout passes; on failure
  // bar-shot.png and bar-expected.png (each pane's first text) go to Folder().
  ::testing::AssertionResult StatusBarShows(const RigBar& expected, std::chrono::milliseconds timeout);

  // ---- sound ----
  // The samples written so far by SDL's disk driver (signed 16-bit, left channel).
  std::vector<int16_t> Sound() const;
  // Speaker clicks, as sample positions: steps of more than threshold between neighbours
  // (steps less than 1 ms apart count once).
  static std::vector<std::size_t> Clicks(const std::vector<int16_t>& s, int threshold = 2000);

 private:
  void Spawn(const std::map<std::string, std::string>& env, bool bStopAtExec = false);
  bool Connect();
  // One request, one reply (Request asks again after "err timeout").
  std::string RequestOnce(const std::string& request);
  void StopProgram();
  void StopXServer();
  // The program's thread's /proc schedstat: time run and time waited on a run queue.
  bool ThreadSchedStat(const std::string& name, long long* pRun, long long* pWait);

  std::string m_skip;
  std::string m_folder;
  std::string m_startFolder;  // empty: m_folder
  std::string m_display;
  pid_t m_xvfb = -1;
  pid_t m_wm = -1;
  std::string m_wmName;  // the window manager started ("evilwm", "openbox"), empty: none
  void WaitForWindowManager();
  pid_t m_program = -1;
  int m_nExit = 0;
  bool m_bExited = false;
  int m_sock = -1;
  std::string m_pending;
  void* m_pDisplay = nullptr;  // Display*
  unsigned long m_mainXid = 0;
};
