#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/DisplayLoss.h"
#include "platform/sdl/SdlXConnection.h"
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

// The X server gone: Xlib's next write goes to a closed socket. It must fail into the I/O
// error handler (which stores the state and ends in order), not end the process by SIGPIPE.
TEST(SdlXConnectionTest, AWriteToAClosedConnectionFailsInsteadOfEndingTheProgram) {
  SdlXConnection::WatchLoss();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const char c = 0;
  errno = 0;
  EXPECT_EQ(::write(fds[1], &c, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib meets the loss inside a call that cannot be returned to: its I/O error handler says so,
// runs the save set for the loss and ends the process with status 1, never returning.
TEST(SdlXConnectionDeathTest, TheLossMetInsideXlibRunsTheSaveAndEndsWithStatus1) {
  EXPECT_EXIT(
      {
        SdlXConnection::WatchLoss();
        SetDisplayLossSave([](void*) { std::fputs("saved\n", stderr); }, nullptr);
        const XIOErrorHandler pfnHandler = XSetIOErrorHandler(nullptr);
        XSetIOErrorHandler(pfnHandler);
        pfnHandler(nullptr);
        std::fputs("returned\n", stderr);
        std::fflush(stderr);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(1), "went away; saving and ending\\.\nsaved\n$");
}
#endif
