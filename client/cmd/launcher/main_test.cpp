// Runs the built kestrelmark-launcher with a throwaway home folder per test.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client/cmd/launcher/testrun.hpp"
#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"

namespace kestrel::cmd {
namespace {

namespace fs = std::filesystem;

using testrun::Ran;

std::string readFile(const std::string& path) {
  return testrun::ReadFile(path);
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

// withoutImageLines drops the log lines of the picture modules' start-up ("images: item icons:
// 5 production pictures"), which every start writes before reading its command line.
std::string withoutImageLines(const std::string& err) {
  std::string kept;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (datePrefixed(line) && line.substr(20).starts_with("images: ")) continue;
    kept += line + "\n";
  }
  if (!err.empty() && err.back() != '\n' && !kept.empty()) kept.pop_back();
  return kept;
}

class LauncherCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets KESTREL_BIN_DIR";
    program = std::string(bin) + "/client/cmd/launcher/kestrelmark-launcher";
    root = testrun::TempRoot("/tmp/launcher_cmd_test.");
    ASSERT_FALSE(root.empty());
    dir = testrun::InstallDir(root);
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }

  // run starts the launcher with HOME and XDG_CONFIG_HOME in the temporary folder (or unset,
  // when withHome is false) and waits for it.
  Ran run(const std::vector<std::string>& args, bool withHome = true,
          std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> env =
        withHome ? testrun::HomeEnv(root) : testrun::Environ({"HOME", "XDG_CONFIG_HOME"});
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    Ran r = testrun::Run(program, args, env, root);
    EXPECT_FALSE(r.timedOut) << r.err;
    r.err = withoutImageLines(r.err);
    return r;
  }

  // install lays out a ready version by hand, the way the updater leaves it.
  void install(const std::string& version) {
    writeFile(dir + "/versions/" + version + "/client", "#!/bin/sh\n");
    writeFile(dir + "/versions/" + version + "/client.pck", "pack");
  }
  void setCurrent(const std::string& version) { writeFile(dir + "/current", version + "\n"); }

  std::string title() const { return updater::Title(buildinfo::ClientFlavour); }
  // versionLine: what -version prints with no launcher installed beside the game.
  std::string versionLine(const std::string& installed) const {
    const std::string shown(buildinfo::ShownVersion(buildinfo::LauncherVersion));
    return title() + " launcher " + shown + " (" + std::string(buildinfo::Platform) +
           "); game installed: " + installed + "\nlauncher installed: none; this is launcher " +
           shown + ", started directly\n";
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

// With an installation id, a release seen and an expiring list accepted, -version also names the
// rollout bucket and the expiry; the first line stays as it was.
TEST_F(LauncherCommand, VersionShowsRolloutBucketAndListExpiry) {
  install("1.2");
  setCurrent("1.2");
  const std::string id = "00112233445566778899aabbccddeeff";
  writeFile(dir + "/installation-id", id + "\n");
  Ran r = run({"-version"});
  EXPECT_EQ(r.status, 0);
  std::string bucketFor12 =
      "rollout bucket for release 1.2: " + std::to_string(updater::RolloutBucket(id, "1.2")) +
      " (a release rolling out to N % reaches buckets below N)\n";
  EXPECT_EQ(r.out, versionLine("1.2") + bucketFor12);

  writeFile(dir + "/highest", "1.3.0\n");
  writeFile(dir + "/list-expires", "2027-01-01T00:00:00Z\n");
  r = run({"-version"});
  EXPECT_EQ(r.out, versionLine("1.2") + "rollout bucket for release 1.3.0: " +
                       std::to_string(updater::RolloutBucket(id, "1.3.0")) +
                       " (a release rolling out to N % reaches buckets below N)\n" +
                       "release list expires: 2027-01-01T00:00:00Z\n");
  EXPECT_EQ(r.err, "");
}

// IMAGE_SET is read once at start, before the item icon sheet is built: its log line comes
// before the sheet's, and a set holding a FIFO where a picture belongs does not stop -version.
TEST_F(LauncherCommand, ImageSetsAreReadBeforeTheSheetAndNeverHang) {
  const std::string set = root + "/set", missing = root + "/missing";
  fs::create_directories(set + "/icons/action");
  ASSERT_EQ(::mkfifo((set + "/icons/action/harvest.png").c_str(), 0600), 0);
  std::vector<std::string> env = testrun::HomeEnv(root, {"IMAGE_SET"});
  env.push_back("IMAGE_SET=" + set + "," + missing);
  Ran r = testrun::Run(program, {"-version"}, env, root, std::chrono::seconds(30));
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, versionLine("none yet"));
  size_t sets = r.err.find("images: IMAGE_SET=" + set + "," + missing + ": no image set at " +
                           missing + "; leaving it out");
  size_t sheet = r.err.find("images: item icons: 5 production pictures");
  size_t fifo = r.err.find("icons/action/harvest.png: decode: read " + set +
                           "/icons/action/harvest.png: not a regular file");
  ASSERT_NE(sets, std::string::npos) << r.err;
  ASSERT_NE(sheet, std::string::npos) << r.err;
  EXPECT_LT(sets, sheet) << r.err;
  EXPECT_NE(fifo, std::string::npos) << r.err;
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

// Versions laid out by hand have no kept list, so the remembered game server stays, and the log
// (standard error here) says so.
TEST_F(LauncherCommand, Rollback) {
  install("1.1");
  install("1.2");
  install("1.10");
  setCurrent("1.10");
  writeFile(dir + "/server", "ws://127.0.0.1:7010/\n");
  Ran r = run({"-rollback"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, title() + " 1.2 is current again.\n");
  EXPECT_TRUE(datePrefixed(r.err)) << r.err;
  EXPECT_TRUE(r.err.substr(20).starts_with("updater: the release list kept for 1.2: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with("; the remembered game server stays as it was\n")) << r.err;
  EXPECT_EQ(readFile(dir + "/current"), "1.2\n");
  EXPECT_EQ(readFile(dir + "/server"), "ws://127.0.0.1:7010/\n");

  setCurrent("1.1");
  r = run({"-rollback"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "updater: there's no earlier version installed to go back to\n");
  EXPECT_EQ(readFile(dir + "/current"), "1.1\n");
}

// -repair with nothing installed says so once on standard error (the check and the repair find
// the same), and launcher.log keeps the line with its time.
TEST_F(LauncherCommand, RepairSaysItsErrorOnce) {
  const std::string want = "updater: the game isn't installed yet: it needs one update first\n";
  Ran r = run({"-updates", "http://127.0.0.1:9/updates/", "-repair"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, want);
  const std::string log = readFile(dir + "/launcher.log");
  EXPECT_TRUE(datePrefixed(log)) << log;
  EXPECT_EQ(log.substr(std::min<std::size_t>(20, log.size())), want);
}

TEST_F(LauncherCommand, MalformedLineAndHelp) {
  const std::string usageStart = "Usage of kestrelmark-launcher:\n  -repair\n";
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

// The window run appends to the log in the installation folder (moving a full one aside) and
// opens the window; when the log file or the folder cannot be made it logs to standard error
// only and opens the window all the same. The updates address is a closed loopback port, so nothing
// leaves this machine; the launcher is told to end once its first frame is on the screen.
TEST_F(LauncherCommand, WindowRunStartsTheLogAndOpensTheWindow) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string installed;  // as the start line quotes it
    bool logFile;           // the log file can be written
    std::string kept;       // what launcher.log starts with before this run's lines
    std::string moved;      // what launcher.log.1 holds afterwards
  };
  const std::string previous = "the previous run's log\n";
  const std::string full(updater::MaxLogSize, 'x');
  const Case cases[] = {
      {"previous log kept", [&] { writeFile(dir + "/launcher.log", previous); }, "\"\"", true,
       previous, ""},
      {"full log moved aside", [&] { writeFile(dir + "/launcher.log", full); }, "\"\"", true, "",
       full},
      {"installed version quoted",
       [&] {
         install("1.2");
         setCurrent("1.2");
       },
       "\"1.2\"", true},
      {"log file is a folder", [&] { fs::create_directories(dir + "/launcher.log"); }, "\"\"",
       false},
      {"installation folder is a file", [&] { writeFile(dir, "not a folder"); }, "\"\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/config");
    c.prepare();
    Ran r = run({"-updates", "http://127.0.0.1:9/updates/"}, true,
                {"KESTREL_EXIT_AFTER_FIRST_FRAME=1"});
    const std::string startLine = title() + " launcher " +
                                  std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion)) +
                                  " (" + std::string(buildinfo::Platform) +
                                  "), game installed: " + c.installed + ", in " + dir + "\n";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("first frame: ")) << r.out;
    EXPECT_NE(r.err.find(startLine), std::string::npos) << r.err;
    if (!c.logFile) continue;
    std::string log = readFile(dir + "/launcher.log");
    ASSERT_TRUE(log.starts_with(c.kept));
    log = log.substr(c.kept.size());
    EXPECT_TRUE(datePrefixed(log)) << log;
    EXPECT_TRUE(log.substr(20).starts_with(startLine)) << log;
    EXPECT_EQ(readFile(dir + "/launcher.log.1"), c.moved);
    // Made for reading and writing by all, less what the file-creation mask takes away.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/launcher.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  }
}

}  // namespace
}  // namespace kestrel::cmd
