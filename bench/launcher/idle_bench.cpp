// The idle launcher's use of the processor: starts the launcher program against a closed
// loopback port (so it stands in its failed phase, waiting for the player), lets it settle,
// then reads its processor time over a measuring window (10 s by default) and prints the share
// of one core it used, beside the target. With KESTREL_XSERVER_PID set (bench/launcher/idle
// starts Xvfb and sets it), the X server's share over the same window is printed too. The
// video driver is the environment's: SDL_VIDEODRIVER=dummy, or a display such as Xvfb.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// User plus system processor time of a process in seconds, from /proc; -1 when unreadable.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // Fields after the command name (which may hold spaces) start after the last ')'.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::atof(argv[1]) : 10;
  const std::string program = KESTREL_LAUNCHER_PROGRAM;
  char pattern[] = "/tmp/kestrel_idle_bench.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string home = pattern;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME=")) env.emplace_back(v);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string name = program, flag = "-updates", url = "http://127.0.0.1:9/updates/";
  char* args[] = {name.data(), flag.data(), url.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
    return 1;
  }
  const char* xs = std::getenv("KESTREL_XSERVER_PID");
  const pid_t xserver = xs ? static_cast<pid_t>(std::atoi(xs)) : 0;

  // The refused connection fails the check at once; a second lets start-up settle.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = cpuSeconds(pid), x0 = xserver ? cpuSeconds(xserver) : 0;
  std::this_thread::sleep_for(std::chrono::duration<double>(window));
  const double c1 = cpuSeconds(pid), x1 = xserver ? cpuSeconds(xserver) : 0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const bool alive = c1 >= 0 && waitpid(pid, nullptr, WNOHANG) == 0;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(home);
  if (c0 < 0 || !alive) {
    std::fprintf(stderr, "the launcher ended before the measuring window did\n");
    return 1;
  }

  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const bool headless = driver && std::string_view(driver) == "dummy";
  std::printf("idle launcher (failed phase), %.1f s (SDL_VIDEODRIVER=%s, DISPLAY=%s)\n", wall,
              driver ? driver : "", display ? display : "");
  std::printf("  launcher: %.2f %% of a core   target: under %s\n", 100 * (c1 - c0) / wall,
              headless ? "0.5 %" : "1 %");
  if (xserver) std::printf("  X server: %.2f %% of a core\n", 100 * (x1 - x0) / wall);
  return 0;
}
