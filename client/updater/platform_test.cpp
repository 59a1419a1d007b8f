/*
 * Checks ConfigDirFor against a table of systems and variable values, and checks that every way of
 * making a close-on-exec pipe sets the flag on both ends and still carries a byte from the write
 * end to the read end.
 */
#include "client/updater/platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kestrel::updater {
namespace {

using buildinfo::OS;

TEST(ConfigDirFor, FollowsEachSystemsConvention) {
  struct Case {
    OS os;
    const char* home;
    const char* xdg;
    std::string want;  // the folder, or "error: " and the message
  };
  // A null pointer and an empty string both count as unset, and a relative $XDG_CONFIG_HOME fails
  // even when $HOME is set.
  const Case cases[] = {
      {OS::Darwin, "/Users/p", nullptr, "/Users/p/Library/Application Support"},
      // macOS has no XDG folders: the variable is not looked at.
      {OS::Darwin, "/Users/p", "/xdg", "/Users/p/Library/Application Support"},
      {OS::Darwin, "/Users/p", "relative", "/Users/p/Library/Application Support"},
      {OS::Darwin, nullptr, "/xdg", "error: $HOME is not defined"},
      {OS::Darwin, "", nullptr, "error: $HOME is not defined"},
      {OS::Linux, "/home/p", nullptr, "/home/p/.config"},
      {OS::Linux, "/home/p", "", "/home/p/.config"},
      {OS::Linux, "/home/p", "/xdg", "/xdg"},
      {OS::Linux, nullptr, "/xdg", "/xdg"},
      {OS::Linux, "/home/p", "xdg", "error: path in $XDG_CONFIG_HOME is relative"},
      {OS::Linux, "", "", "error: neither $XDG_CONFIG_HOME nor $HOME are defined"},
      {OS::FreeBSD, "/home/p", nullptr, "/home/p/.config"},
  };
  for (const Case& c : cases) {
    auto got = ConfigDirFor(c.os, c.home, c.xdg);
    // An error is turned into text in the same string as a folder, so one comparison checks either
    // outcome and the failure message names the system and both variables.
    std::string shown = got ? *got : "error: " + got.error().message();
    EXPECT_EQ(shown, c.want) << buildinfo::OSName(c.os) << " HOME=" << (c.home ? c.home : "(unset)")
                             << " XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(CloseOnExecPipe, BothEndsAreClosedOnExecAndCarryBytes) {
  // ThisPipeCall repeats one of the first two; where there is no pipe2, the Pipe2 case also runs
  // the pipe-then-fcntl path.
  for (PipeCall call : {PipeCall::Pipe2, PipeCall::PipeThenFcntl, ThisPipeCall}) {
    SCOPED_TRACE(call == PipeCall::Pipe2 ? "pipe2" : "pipe then fcntl");
    int fds[2] = {-1, -1};
    ASSERT_TRUE(CloseOnExecPipe(fds, call));
    for (int fd : fds) {
      // F_GETFD returns -1 on failure, so the flag test only runs on a valid result.
      int flags = ::fcntl(fd, F_GETFD);
      ASSERT_GE(flags, 0);
      EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd;
    }
    char out = 'k', in = 0;
    ASSERT_EQ(::write(fds[1], &out, 1), 1);
    ASSERT_EQ(::read(fds[0], &in, 1), 1);
    EXPECT_EQ(in, 'k');
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

}  // namespace
}  // namespace kestrel::updater
