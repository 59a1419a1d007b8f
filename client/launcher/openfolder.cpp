#include "client/launcher/openfolder.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace kestrel::launcher {

Error OpenInFileManager(const std::string& folder) {
#ifdef __APPLE__
  const char* helper = "open";
#else
  const char* helper = "xdg-open";
#endif
  // "--" keeps a folder whose name starts with "-" from being read as an option.
  std::string h(helper), dashes("--"), f(folder);
  char* argv[] = {h.data(), dashes.data(), f.data(), nullptr};
#ifndef __APPLE__
  argv[1] = f.data();  // xdg-open takes exactly one argument; the path is absolute
  argv[2] = nullptr;
#endif
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, helper, nullptr, nullptr, argv, environ);
  if (err != 0) {
    return Errorf("launcher: start %s: %s", helper, std::strerror(err));
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace kestrel::launcher
