// The parts of the updater that differ between systems (see platform.hpp).
#include "client/updater/platform.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace kestrel::updater {

// Darwin never reads $XDG_CONFIG_HOME, and a $HOME that is null or empty counts as unset, so for
// example Darwin with HOME="" and XDG_CONFIG_HOME="/xdg" still fails.
Result<std::string> ConfigDirFor(buildinfo::OS os, const char* home, const char* xdg) {
  const bool has_home = home != nullptr && *home != '\0';
  if (os == buildinfo::OS::Darwin) {
    if (!has_home) return Fail(Error::New("$HOME is not defined"));
    return std::string(home) + "/Library/Application Support";
  }
  // An empty $XDG_CONFIG_HOME is treated as unset and falls through to $HOME, but a non-empty
  // relative one is an error without $HOME being tried.
  if (xdg != nullptr && *xdg != '\0') {
    if (xdg[0] != '/') return Fail(Error::New("path in $XDG_CONFIG_HOME is relative"));
    return std::string(xdg);
  }
  if (!has_home) return Fail(Error::New("neither $XDG_CONFIG_HOME nor $HOME are defined"));
  return std::string(home) + "/.config";
}

std::string ProgramPath() {
#if defined(__APPLE__)
  // Called with a null buffer and a size of 0, the first call only writes the length it needs into
  // size.
  std::uint32_t size = 0;
  (void)_NSGetExecutablePath(nullptr, &size);
  std::vector<char> path(size + 1, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return "";
  // With a null second argument realpath allocates the result, which is freed once it is copied
  // into out.
  char* real = ::realpath(path.data(), nullptr);
#elif defined(__linux__)
  char* real = ::realpath("/proc/self/exe", nullptr);
#else
  char* real = nullptr;
#endif
  if (!real) return "";
  std::string out(real);
  ::free(real);
  return out;
}

bool CloseOnExecPipe(int fds[2], PipeCall call) {
#if defined(__linux__)
  if (call == PipeCall::Pipe2) return ::pipe2(fds, O_CLOEXEC) == 0;
#endif
  // A program that another thread starts between the two calls inherits the ends; the launcher
  // starts programs from one thread only.
  if (::pipe(fds) != 0) return false;
  if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0)
    return true;
  // errno is saved before the two closes so the caller sees the fcntl failure and not an error
  // from close.
  int err = errno;
  ::close(fds[0]);
  ::close(fds[1]);
  errno = err;
  return false;
}

}  // namespace kestrel::updater
