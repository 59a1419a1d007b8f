// The hand-over to a newer installed launcher, and the watch over it (see handover.hpp).
#include "client/cmd/launcher/handover.hpp"
#include "client/cmd/launcher/flags.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"
#include "shared/errors/errors.hpp"

extern char** environ;

namespace kestrel::cmd {
namespace {

// The signals that ask a program to end: passed on to the newer launcher, whose end is then not
// its fault.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Every mark a hand-over passes in the environment: read and cleared by the launcher started,
// never inherited from one hand-over into the next.
constexpr const char* kMarks[] = {kHandedOverMark, kFrameFdMark, kVisitedMark, kPassedOverMark};

volatile sig_atomic_t gChild = 0;
volatile sig_atomic_t gAsked = 0;

void passOn(int sig) {
  gAsked = sig;
  if (gChild > 0) ::kill(gChild, sig);
}

// tell reports the first frame to the launcher before this one, once, and closes the pipe.
void tell(int& fd) {
  if (fd < 0) return;
  // A starting launcher that is gone must not end this one with SIGPIPE.
  struct sigaction ignore {
  }, old;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old);
  ssize_t n;
  do n = ::write(fd, "F", 1);
  while (n < 0 && errno == EINTR);
  ::sigaction(SIGPIPE, &old, nullptr);
  ::close(fd);
  fd = -1;
}

// endAs ends this process the way the newer launcher ended.
[[noreturn]] void endAs(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);
  }
  std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    return Sprintf("ended by signal %d (%s)", sig, strsignal(sig));
  }
  return Sprintf("ended with status %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// marked: this process was started by a hand-over. Reads and clears the marks, so that the
// game client started later does not inherit them.
bool marked(Handover& h) {
  const char* from = std::getenv(kHandedOverMark);
  if (from == nullptr) return false;
  h.from = *from ? from : "?";
  if (const char* fd = std::getenv(kFrameFdMark)) {
    char* end = nullptr;
    long n = std::strtol(fd, &end, 10);
    if (end != fd && *end == '\0' && n > 2 && n < 1 << 20 && ::fcntl(int(n), F_GETFD) >= 0) {
      // Never inherited further: the game client must not hold the starting launcher's pipe.
      ::fcntl(int(n), F_SETFD, FD_CLOEXEC);
      h.frameFd = int(n);
    }
  }
  if (const char* visited = std::getenv(kVisitedMark)) {
    std::string_view rest = visited;
    while (!rest.empty()) {
      auto space = rest.find(' ');
      if (space != 0) h.visited.emplace_back(rest.substr(0, space));
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
  }
  if (const char* why = std::getenv(kPassedOverMark)) h.passedOver = why;
  for (const char* mark : kMarks) ::unsetenv(mark);
  return true;
}

// watch starts the newer launcher and waits for it. It returns only when this launcher is to
// run itself.
Handover watch(updater::Updater& u, const updater::Updater::HandOff& to,
               const std::vector<std::string>& args, Handover h) {
  int frame[2];
  if (::pipe(frame) != 0) {
    ::close(to.fd);
    h.note = Sprintf("launcher: this launcher runs: no pipe for launcher %s: %s",
                     to.version.c_str(), std::strerror(errno));
    return h;
  }
  ::fcntl(frame[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(frame[1], F_SETFD, FD_CLOEXEC);  // cleared in the child only

  // Everything the child needs is made before the fork.
  std::string self(buildinfo::ShownVersion(buildinfo::LauncherVersion));
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; e++) {
    std::string_view v(*e);
    bool mark = false;
    for (const char* m : kMarks) mark = mark || v.starts_with(std::string(m) + "=");
    if (!mark) env.emplace_back(v);
  }
  std::string visited;
  for (const std::string& v : h.visited) visited += v + " ";
  env.push_back(std::string(kHandedOverMark) + "=" + self);
  env.push_back(std::string(kFrameFdMark) + "=" + std::to_string(frame[1]));
  env.push_back(std::string(kVisitedMark) + "=" + visited + to.version);
  // Why launchers of this start passed over the newest, for the log of the one that runs.
  std::string passedOver = h.passedOver;
  if (!to.passedOver.empty()) {
    if (!passedOver.empty()) passedOver += "; ";
    passedOver += "launcher " + self + " passed over the newest: " + to.passedOver;
  }
  if (!passedOver.empty()) env.push_back(std::string(kPassedOverMark) + "=" + passedOver);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = to.path;
  std::vector<std::string> argStore = args;
  std::vector<char*> argv{path.data()};
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  struct sigaction pass {
  }, old[std::size(kEndSignals)];
  pass.sa_handler = passOn;
  sigemptyset(&pass.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndSignals); i++)
    ::sigaction(kEndSignals[i], &pass, &old[i]);
  auto restore = [&] {
    for (std::size_t i = 0; i < std::size(kEndSignals); i++)
      ::sigaction(kEndSignals[i], &old[i], nullptr);
  };

  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = ::fork();
  if (child == 0) {
    ::fcntl(frame[1], F_SETFD, 0);
#if defined(__linux__)
    // The very file that was checked, whatever the path names by now.
    ::fexecve(to.fd, argv.data(), envp.data());
#else
    ::execve(path.c_str(), argv.data(), envp.data());
#endif
    ::_exit(127);
  }
  int forkErr = errno;
  ::close(frame[1]);
  ::close(to.fd);
  if (child < 0) {
    restore();
    ::close(frame[0]);
    h.note = Sprintf("launcher: this launcher runs: start launcher %s: %s", to.version.c_str(),
                     std::strerror(forkErr));
    return h;
  }
  gChild = child;
  if (gAsked) ::kill(child, gAsked);

  // Wait for the first frame (or the pipe's end), then for the child's end.
  bool shown = false, closed = false;
  int status = 0;
  for (;;) {
    pid_t got = ::waitpid(child, &status, closed ? 0 : WNOHANG);
    if (got == child) break;
    if (got < 0 && errno != EINTR) {
      status = 0;
      break;
    }
    if (closed) continue;
    pollfd p{frame[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char byte;
      ssize_t n = ::read(frame[0], &byte, 1);
      if (n > 0) {
        shown = true;
        // A launcher that was handed over to itself passes the news on to the one before it.
        tell(h.frameFd);
      }
      if (n >= 0) closed = true;  // after the byte, or at the pipe's end, only the end counts
    }
  }
  ::close(frame[0]);
  gChild = 0;

  bool normal = WIFEXITED(status) && WEXITSTATUS(status) <= 2;
  if (shown || normal || gAsked) {
    if (shown || normal) u.LauncherStarted(to.version);
    endAs(status);
  }
  restore();
  int failures = u.LauncherFailed(to.version);
  h.note = Sprintf("launcher: launcher %s %s before its first frame", to.version.c_str(),
                   describe(status).c_str());
  if (failures >= 2) {
    Error marked = u.MarkLauncherBad(to.version);
    h.note +=
        Sprintf(", %d times in a row: %s", failures,
                marked ? ("marking it bad failed: " + marked.message()).c_str() : "marked bad");
  }
  if (AsksFor(args, "rollback", kTextFlags)) {
    // A rollback it may have made already is not made twice.
    std::fprintf(stderr, "%s; the rollback isn't run again\n", h.note.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  h.note += "; this launcher runs";
  return h;
}

}  // namespace

Handover HandOver(int argc, char** argv) {
  Handover h;
  marked(h);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Taking a bad launcher back must not depend on that launcher.
  if (AsksFor(args, "rollback-launcher", kTextFlags)) return h;
  auto u = updater::Updater::New("");
  if (!u) return h;  // start-up reports it
  auto to = u->FindLauncher(h.visited);
  if (!to) {
    h.note = "launcher: this launcher runs: " + to.error().message();
    return h;
  }
  if (to->version.empty()) return h;
  return watch(*u, *to, args, std::move(h));
}

FrameNotice::~FrameNotice() {
  if (fd_ >= 0) ::close(fd_);
}

Error FrameNotice::Update() {
  if (drawn_) tell(fd_);
  return game_.Update();
}

}  // namespace kestrel::cmd
