// Process start to first frame of the launcher program: spawns it many times with
// KESTREL_EXIT_AFTER_FIRST_FRAME (it prints the monotonic clock when its first frame has been
// drawn, which the frame loop presents at once) and reports the median, fastest and slowest
// time from the spawn to that frame, and to the process's exit. The update address is a
// closed loopback port; the home folder is a fresh temporary one. The video driver is the
// environment's (SDL_VIDEODRIVER=dummy, or a display such as Xvfb).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  const std::string program = KESTREL_LAUNCHER_PROGRAM;
  char pattern[] = "/tmp/kestrel_startup_bench.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME=")) env.emplace_back(v);
  }
  env.push_back("KESTREL_EXIT_AFTER_FIRST_FRAME=1");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");

  std::vector<double> toFrame, toExit;
  for (int i = 0; i < runs; ++i) {
    // A fresh home each run: nothing installed, the folder and its log made anew.
    const std::string home = root + "/run" + std::to_string(i);
    std::filesystem::create_directories(home);
    std::vector<std::string> e = env;
    e.push_back("HOME=" + home);
    e.push_back("XDG_CONFIG_HOME=" + home + "/config");
    std::vector<char*> envp;
    for (std::string& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string name = program, flag = "-updates", url = "http://127.0.0.1:9/updates/";
    char* args[] = {name.data(), flag.data(), url.data(), nullptr};

    const std::string out = home + "/stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const long long start = monotonicNanos();
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
      std::filesystem::remove_all(root);
      return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const long long exited = monotonicNanos();
    std::ifstream in(out);
    std::string first, frameWord, clock;
    long long frame = 0;
    in >> first >> frameWord >> clock >> frame;  // "first frame: monotonic <ns> ns, ..."
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || frame == 0) {
      std::fprintf(stderr, "run %d: the launcher did not report a first frame (status %d)\n", i,
                   status);
      std::filesystem::remove_all(root);
      return 1;
    }
    toFrame.push_back(static_cast<double>(frame - start) / 1e6);
    toExit.push_back(static_cast<double>(exited - start) / 1e6);
  }
  std::filesystem::remove_all(root);

  std::printf("launcher start to first frame, %d runs (SDL_VIDEODRIVER=%s, DISPLAY=%s)\n", runs,
              driver ? driver : "", display ? display : "");
  std::printf("  spawn to first frame drawn: median %.1f ms, fastest %.1f, slowest %.1f\n",
              median(toFrame), *std::min_element(toFrame.begin(), toFrame.end()),
              *std::max_element(toFrame.begin(), toFrame.end()));
  std::printf("  spawn to exit (one tick later): median %.1f ms\n", median(toExit));
  return 0;
}
