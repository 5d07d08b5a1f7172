// The X server gone while the GL library sets itself up (its first use: the main window's
// renderer, at the start): the software driver's set-up asks the server for its
// shared-memory extension through XCB, whose reply comes back empty on the closed
// connection, and the library reads it (a SIGSEGV on the user-interface thread) before any
// Xlib call could meet the loss in Xlib's I/O error handler. Only the program's fault
// handler can end it in order there.
//
// The library is held just before that from outside: it looks for its software driver in
// the folders LIBGL_DRIVERS_PATH names, in order, and the first of them holds a named pipe
// under the driver's name. The library's open of it waits for a writer and its read then
// for bytes: the rig opens the other end once the library has the pipe open, kills the
// server, and only then writes a few bytes that are no shared library, so the library goes
// on to the real driver in the next folder, and to the server that is gone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "rig/Rig.h"

using namespace std::chrono_literals;

namespace {

// The folder of the system's GL drivers that holds the software one ("" when none does).
std::string SoftwareDriverFolder() {
  for (const char* pszFolder : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri",
                                "/usr/lib/i386-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}) {
    std::error_code ec;
    if (std::filesystem::exists(std::string(pszFolder) + "/swrast_dri.so", ec)) return pszFolder;
  }
  return "";
}

class GlLossRigTest : public RigTest {
 protected:
  void TearDown() override {
    if (m_nPipe >= 0) ::close(m_nPipe);
    RigTest::TearDown();
  }
  // The writing end of the pipe, once the library has opened the other: it then waits in
  // its read. -1 when the program ended or the library never came.
  int WaitForTheLibrary(const std::string& pipe) {
    int fd = -1;
    WaitFor(
        [&] {
          // A writer's open that does not wait succeeds only while a reader has the pipe open.
          fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          return fd >= 0 || !IsRunning();
        },
        20s);
    return fd;
  }
  int m_nPipe = -1;
};

TEST_F(GlLossRigTest, TheGlLibraryMeetingTheGoneServerAtItsStartEndsWithStatus1) {
  const std::string real = SoftwareDriverFolder();
  ASSERT_FALSE(real.empty()) << "no swrast_dri.so in the system's GL driver folders";
  const std::string held = Folder() + "/held-driver";
  std::filesystem::create_directories(held);
  const std::string pipe = held + "/swrast_dri.so";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);

  StartNoWait({{"LIBGL_DRIVERS_PATH", held + ":" + real}});
  m_nPipe = WaitForTheLibrary(pipe);
  ASSERT_GE(m_nPipe, 0) << "the GL library did not look for its driver in " << held << ": "
                        << ProgramErrors();

  KillXServer(SIGKILL);
  const char kNoLibrary[] = "not a shared library\n";
  ASSERT_EQ(::write(m_nPipe, kNoLibrary, sizeof kNoLibrary - 1), static_cast<ssize_t>(sizeof kNoLibrary - 1));
  ::close(m_nPipe);
  m_nPipe = -1;

  EXPECT_EQ(WaitForExit(5s * BRIMWICK_RIG_SLOWDOWN), 1)
      << "a negative status is the signal that ended it: " << ProgramErrors();
  // Met before the state was loaded: nothing to save, no status.dat made.
  EXPECT_NE(
      ProgramErrors().find(" went away before the state was loaded; ending, status.dat left as it was.\n"),
      std::string::npos)
      << ProgramErrors();
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/status.dat"));
}

}  // namespace
