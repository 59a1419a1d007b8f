// Runs the built kestrelmark-launcher with a throwaway home folder per test.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"

extern char** environ;

namespace kestrel::cmd {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// datePrefixed: line starts with the logger's "YYYY/MM/DD HH:MM:SS ".
bool datePrefixed(std::string_view line) {
  constexpr std::string_view shape = "dddd/dd/dd dd:dd:dd ";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

class LauncherCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets KESTREL_BIN_DIR";
    program = std::string(bin) + "/client/cmd/launcher/kestrelmark-launcher";
    char pattern[] = "/tmp/launcher_cmd_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root + "/home");
    dir = root + "/config/" + updater::DirName(buildinfo::ClientFlavour);
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }

  // run starts the launcher with HOME and XDG_CONFIG_HOME in the temporary folder (or unset,
  // when withHome is false) and waits for it.
  Ran run(const std::vector<std::string>& args, bool withHome = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view v(*e);
      if (v.starts_with("HOME=") || v.starts_with("XDG_CONFIG_HOME=")) continue;
      env.emplace_back(v);
    }
    if (withHome) {
      env.push_back("HOME=" + root + "/home");
      env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    }
    std::vector<char*> argv{program.data()}, envp;
    std::vector<std::string> argsCopy = args;
    for (std::string& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = root + "/stdout", err = root + "/stderr";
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
      ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
      return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
  }

  // install lays out a ready version by hand, the way the updater leaves it.
  void install(const std::string& version) {
    writeFile(dir + "/versions/" + version + "/client", "#!/bin/sh\n");
    writeFile(dir + "/versions/" + version + "/client.pck", "pack");
  }
  void setCurrent(const std::string& version) { writeFile(dir + "/current", version + "\n"); }

  std::string title() const { return updater::Title(buildinfo::ClientFlavour); }
  std::string versionLine(const std::string& installed) const {
    return title() + " launcher " +
           std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion)) + " (" +
           std::string(buildinfo::Platform) + "); game installed: " + installed + "\n";
  }

  std::string program, root, dir;
};

TEST_F(LauncherCommand, VersionLine) {
  Ran r = run({"-version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, versionLine("none yet"));
  EXPECT_EQ(r.err, "");
  if (buildinfo::LauncherVersion.empty()) {
    EXPECT_NE(r.out.find(" launcher dev ("), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir)) << "the version request creates nothing";

  install("1.2");
  setCurrent(" 1.2 \n\n");
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, versionLine("1.2"));
}

TEST_F(LauncherCommand, VersionWinsOverRollback) {
  install("1.1");
  install("1.2");
  setCurrent("1.2");
  Ran r = run({"-rollback", "-version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, versionLine("1.2"));
  EXPECT_EQ(readFile(dir + "/current"), "1.2\n");
}

TEST_F(LauncherCommand, Rollback) {
  install("1.1");
  install("1.2");
  install("1.10");
  setCurrent("1.10");
  Ran r = run({"-rollback"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, title() + " 1.2 is current again.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(dir + "/current"), "1.2\n");

  setCurrent("1.1");
  r = run({"-rollback"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "updater: there's no earlier version installed to go back to\n");
  EXPECT_EQ(readFile(dir + "/current"), "1.1\n");
}

TEST_F(LauncherCommand, MalformedLineAndHelp) {
  const std::string usageStart = "Usage of kestrelmark-launcher:\n  -rollback\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errStart;
  };
  const Case cases[] = {
      {{"-x"}, 2, "flag provided but not defined: -x\n" + usageStart},
      {{"-updates"}, 2, "flag needs an argument: -updates\n" + usageStart},
      {{"-version=maybe"},
       2,
       "invalid boolean value \"maybe\" for -version: parse error\n" + usageStart},
      {{"-h"}, 0, usageStart},
      {{"--help", "-x"}, 0, usageStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Ran r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
    EXPECT_NE(r.err.find("  -updates value\n    \tthe update address (default " +
                         std::string(buildinfo::DefaultUpdatesURL) + ")\n"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(LauncherCommand, NoConfigurationFolderIsLogged) {
  Ran r = run({"-version"}, /*withHome=*/false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(datePrefixed(r.err)) << r.err;
  EXPECT_EQ(r.err.substr(20, 27), "updater: where to install: ") << r.err;
}

// The window run starts its log afresh in the installation folder. The updates address is a
// closed loopback port, so nothing leaves this machine.
TEST_F(LauncherCommand, WindowRunStartsTheLog) {
  writeFile(dir + "/launcher.log", "the previous run's log\n");
  Ran r = run({"-updates", "http://127.0.0.1:9/updates/"});
  const std::string startLine =
      title() + " launcher " + std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion)) +
      " (" + std::string(buildinfo::Platform) + "), game installed: \"\", in " + dir + "\n";
  std::string log = readFile(dir + "/launcher.log");
  EXPECT_TRUE(datePrefixed(log)) << log;
  EXPECT_EQ(log.substr(20), startLine);  // one line: the previous run's log is gone
  EXPECT_NE(r.err.find(startLine), std::string::npos) << r.err;
  // Until the window exists the run stops here.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("launcher: the window is not built yet\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kestrel::cmd
