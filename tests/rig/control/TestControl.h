// CTestControl: the test-control module of brimwick_rig (the real program built with it for
// the rig in tests/rig; the product links none of this). When BRIMWICK_TESTCTL names a Unix
// socket path, a static initialiser installs the one instance as the SDL host's observer
// before main runs and a thread of its own listens on that path; once the host has started,
// "status.dat" is read from and stored to the working folder. Requests are lines of words, replies one line:
// "ok[ <data>]" or "err <reason>". The protocol is listed in tests/rig/README.md.
//
// Snapshot requests (state, mhz, fps, presents, passes, latch, leds, status; hold, held and
// release, which hold the user-interface thread at a window step) are answered
// by the control thread from what the last loop pass recorded, so they answer while a
// message box blocks the loop. Every other request is handed to the user-interface thread
// and answered from its next pass (the main loop's, or a modal dialog's loop that drives
// the main window); it fails with "err timeout" after five seconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/sdl/SdlHost.h"

class CAppleClock;
class CMainFrame;

class CTestControl final : public ISdlHostObserver {
 public:
  explicit CTestControl(std::string socketPath);
  ~CTestControl() override;
  CTestControl(const CTestControl&) = delete;
  CTestControl& operator=(const CTestControl&) = delete;

  void OnInit(CSdlHost& host) override;
  void OnPass(CSdlHost& host, CFrameWnd* pFrame) override;
  // Holds the user-interface thread at the step "hold" named (once), until "release".
  void OnWindowStep(const char* pszStep) override;

 private:
  // Between the program and the host's message boxes: each box's caption and text are
  // kept (and written to the standard error stream) before it is shown as usual.
  class CBoxTap final : public IMessageBoxService {
   public:
    explicit CBoxTap(CTestControl& owner) : m_owner(owner) {}
    int Show(HWND hOwner, const char* text, const char* caption, UINT type) override;
    IMessageBoxService* m_pShown = nullptr;

   private:
    CTestControl& m_owner;
  };

  struct Job {
    std::vector<std::string> words;
    std::string reply;
    bool done = false;
  };

  void Serve();
  std::string Answer(const std::string& line);
  std::string AnswerSnapshot(const std::vector<std::string>& words, bool* pHandled);
  std::string AnswerOnUiThread(std::vector<std::string> words);
  std::string Do(CSdlHost& host, CFrameWnd* pFrame, const std::vector<std::string>& words);

  // One request's words and what it may touch; pMachine and pMain are null without them.
  struct Request {
    CSdlHost& host;
    CFrameWnd* pFrame;
    CAppleClock* pMachine;
    CMainFrame* pMain;
    const std::vector<std::string>& w;
  };
  struct RequestKind {
    const char* pszName;
    bool bNeedsMachine;
    std::string (CTestControl::*pfnDo)(const Request& r);
  };
  static const RequestKind s_requests[];
  std::string DoCommand(const Request& r);
  std::string DoStall(const Request& r);
  std::string DoHoldDraw(const Request& r);
  std::string DoCycles(const Request& r);
  std::string DoPc(const Request& r);
  std::string DoPeek(const Request& r);
  std::string DoPoke(const Request& r);
  std::string DoJump(const Request& r);
  std::string DoSlotRemove(const Request& r);
  std::string DoSlowSync(const Request& r);
  std::string DoFailSyncs(const Request& r);
  std::string DoFrame(const Request& r);
  std::string DoMonitor(const Request& r);
  std::string DoDialogs(const Request& r);
  std::string DoWindow(const Request& r);
  std::string DoJoystick(const Request& r);
  void TakeSnapshot(CSdlHost& host, CFrameWnd* pFrame);

  std::string m_path;
  int m_nListen = -1;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Job*> m_jobs;

  // The snapshot of the last pass.
  std::atomic<unsigned> m_nPasses{0};
  std::atomic<int> m_nState{0};
  std::atomic<double> m_dMHz{0.0};
  std::atomic<double> m_dFps{0.0};
  std::atomic<unsigned> m_nPresents{0};
  std::atomic<int> m_nLatch{0};
  std::atomic<int> m_nLeds{0};
  std::atomic<int> m_nStallMs{0};  // set by "stall": the pass that answered it then sleeps
  // "hold": the window step to hold the thread at (BRIMWICK_RIG_HOLD at the start); the
  // step held now; "release" given. Under m_mutex, signalled by m_holdCv.
  std::string m_strHold;
  std::string m_strHeld;
  bool m_bRelease = false;
  std::condition_variable m_holdCv;
  std::string m_strStatus;           // under m_mutex
  std::vector<std::string> m_seen0;  // under m_mutex: the texts pane 0 held at a pass, once each
  std::vector<std::string> m_boxes;  // under m_mutex: "caption\ttext", newlines as \n
  CBoxTap m_boxTap{*this};

  // User-interface thread only.
  std::string AttachJoystick();
  int m_nJoystick = -1;
  void* m_pJoystick = nullptr;
};
