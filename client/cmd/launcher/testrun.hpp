// Runs a built program for the command-line tests: standard input from /dev/null, its output
// collected in files, and a deadline after which it is killed, so a launcher whose window never
// closes fails its test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"

extern char** environ;

namespace kestrel::cmd::testrun {

struct Ran {
  int status = -1;  // exit status; 128 + signal when killed
  bool timedOut = false;
  std::string out, err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Environ is this process's environment without the variables named in drop (by "NAME=").
inline std::vector<std::string> Environ(const std::vector<std::string>& drop) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    bool dropped = false;
    for (const std::string& d : drop) dropped = dropped || v.starts_with(d + "=");
    if (!dropped) env.emplace_back(v);
  }
  return env;
}

// TempRoot makes a throwaway folder named prefix followed by random characters, with the
// folder "home" in it: the root of a test's launcher runs. "" when it can't be made.
inline std::string TempRoot(const std::string& prefix) {
  std::string pattern = prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  std::filesystem::create_directories(pattern + "/home");
  return pattern;
}

// InstallDir: the installation folder a launcher run with HomeEnv(root) makes.
inline std::string InstallDir(const std::string& root) {
  return root + "/config/" + updater::DirName(buildinfo::ClientFlavour);
}

// HomeEnv: this process's environment without the variables named in drop, with HOME at
// root/home and XDG_CONFIG_HOME at root/config.
inline std::vector<std::string> HomeEnv(const std::string& root,
                                        std::vector<std::string> drop = {}) {
  drop.insert(drop.begin(), {"HOME", "XDG_CONFIG_HOME"});
  std::vector<std::string> env = Environ(drop);
  env.push_back("HOME=" + root + "/home");
  env.push_back("XDG_CONFIG_HOME=" + root + "/config");
  return env;
}

// Run starts program with args and exactly env; stdout and stderr go to files in dir. While it
// runs, during(pid) is called once (when given) before waiting for the end.
inline Ran Run(const std::string& program, std::vector<std::string> args,
               std::vector<std::string> env, const std::string& dir,
               std::chrono::seconds patience = std::chrono::seconds(60),
               const std::function<void(pid_t)>& during = nullptr) {
  std::string name = program;
  std::vector<char*> argv{name.data()}, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out = dir + "/stdout", err = dir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Ran r;
  if (rc != 0) {
    r.err = "cannot start " + program + ": " + std::strerror(rc);
    return r;
  }
  if (during) during(pid);
  int status = 0;
  for (auto end = std::chrono::steady_clock::now() + patience;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > end) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// WaitFor polls cond until it holds (true) or 30 seconds pass (false).
template <typename Cond>
bool WaitFor(Cond cond) {
  using namespace std::chrono_literals;
  for (auto end = std::chrono::steady_clock::now() + 30s; !cond();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// SigtermCaught: the process has installed its SIGTERM handler (the game library's, which closes
// the window), as its status file in /proc tells.
inline bool SigtermCaught(pid_t pid) {
  std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  auto at = status.find("SigCgt:\t");
  if (at == std::string::npos) return false;
  unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  return (mask >> (SIGTERM - 1)) & 1;
}

}  // namespace kestrel::cmd::testrun
