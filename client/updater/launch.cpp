// Starting the game client as an independent process.
//
// The client is started through a double fork: the intermediate child starts a new session,
// forks the client and exits at once, and the launcher reaps that child right away. The client is
// then no child of the launcher, so it never lingers as a zombie and keeps running after the
// launcher exits. Everything the children need is prepared before the first fork: between fork
// and exec only async-signal-safe calls are made, since the launcher has other threads.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "client/updater/internal.hpp"
#include "client/updater/platform.hpp"
#include "shared/log/log.hpp"

extern char** environ;

namespace kestrel::updater {

int Updater::openLog() const {
  if (MakeDirs(Dir)) return -1;
  std::string log = Dir + "/client.log";
  (void)::rename(log.c_str(), (log + ".1").c_str());
  // Never through a link planted under the name: it would truncate a file of the player's.
  ::unlink(log.c_str());
  return ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

namespace {

// What a child reports through the pipe: the client's pid, or the failed step and errno.
struct ChildFailure {
  int step;  // 0 fork, 1 exec, 2 started (err is then the client's pid)
  int err;
};

[[noreturn]] void childFail(int pipe_fd, int step) {
  ChildFailure f{step, errno};
  ssize_t ignored = ::write(pipe_fd, &f, sizeof f);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

Error Updater::Launch(const std::string& server) {
  std::string version = Installed();
  if (version.empty())
    return Error::New("updater: the game isn't installed yet: it needs one update first");
  std::string path = clientPath(version);
  if (Error err = checkClient(version)) return err;

  // The launcher's environment; SERVER_ADDR given here replaces any inherited one (a duplicate
  // entry would leave it to the client's C library which of the two it sees).
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; e++) {
    if (!server.empty() && std::strncmp(*e, "SERVER_ADDR=", 12) == 0) continue;
    env.emplace_back(*e);
  }
  if (!server.empty()) env.push_back("SERVER_ADDR=" + server);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {path.data(), nullptr};

  int log = openLog();
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int out = log >= 0 ? log : null_fd;
  long max_fd = ::sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

  Error result;
  int fds[2];
  if (!CloseOnExecPipe(fds)) {
    result = Wrap("updater: start the game", SystemError("pipe", path, errno));
  } else {
    pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      pid_t client = ::fork();
      if (client < 0) childFail(fds[1], 0);
      if (client > 0) {
        ChildFailure started{2, int(client)};
        ssize_t ignored = ::write(fds[1], &started, sizeof started);
        (void)ignored;
        ::_exit(0);
      }
      if (null_fd < 0) childFail(fds[1], 1);
      ::dup2(null_fd, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      // Keep none of the launcher's other descriptors open in the game.
      for (int fd = 3; fd < max_fd; fd++)
        if (fd != fds[1]) ::close(fd);
      ::execve(path.c_str(), argv, envp.data());
      childFail(fds[1], 1);
    }
    int fork_err = errno;
    ::close(fds[1]);
    if (child < 0) {
      result = Wrap("updater: start the game", SystemError("fork", path, fork_err));
    } else {
      // The intermediate child sends the client's pid; the pipe then closes without a further
      // word when exec succeeds.
      pid_t started = -1;
      for (;;) {
        ChildFailure f{};
        ssize_t n;
        do n = ::read(fds[0], &f, sizeof f);
        while (n < 0 && errno == EINTR);
        if (n != ssize_t(sizeof f)) break;
        if (f.step == 2) {
          started = f.err;
          continue;
        }
        result = Wrap("updater: start the game",
                      SystemError(f.step == 0 ? "fork" : "exec", path, f.err));
        break;
      }
      int status;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      if (!result) log::Printf("updater: launched %s (pid %d)", path.c_str(), int(started));
    }
    ::close(fds[0]);
  }
  if (log >= 0) ::close(log);
  if (null_fd >= 0) ::close(null_fd);
  return result;
}

}  // namespace kestrel::updater
