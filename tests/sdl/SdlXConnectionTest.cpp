#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sdl/SdlXConnection.h"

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
