// The launcher's own updates, end to end: three builds of the launcher (1.0.0 trusting key A,
// 2.0.0 trusting A and B, 3.0.0 trusting both with A revoked) and a stand-in that crashes,
// served as the launcher of a signed release on 127.0.0.1, each run headless in a throwaway
// home folder.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "client/cmd/launcher/testrun.hpp"
#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::cmd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using updater::testing::Reply;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class Handover : public ::testing::Test {
 public:
  void SetUp() override {
    if (buildinfo::ClientFlavour == "2.5d") GTEST_SKIP() << "the demo release is of the 2D client";
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets KESTREL_BIN_DIR";
    const std::string here = std::string(bin) + "/client/cmd/launcher/";
    for (const char* v : {"1.0.0", "2.0.0", "3.0.0"})
      programs[v] = here + "kestrelmark-launcher-" + v;
    crasher = here + "kestrel_crashing_launcher";
    client = testrun::ReadFile(std::string(bin) + "/tools/democlient/kestrel-democlient");
    ASSERT_FALSE(client.empty());
    for (auto [name, file] :
         {std::pair{"A", KESTREL_E2E_KEY_FILE}, {"B", KESTREL_E2E_KEY_B_FILE}}) {
      auto seed = updates::DecodePrivateKey(testrun::ReadFile(file));
      ASSERT_TRUE(seed.has_value()) << seed.error().message();
      keys[name] = *seed;
    }
    auto started = updater::testing::Server::Start(nullptr, [this](const std::string& path) {
      std::lock_guard lock(mu);
      auto it = served.find(path);
      return it == served.end() ? Reply::Status(404, "Not Found") : it->second;
    });
    ASSERT_TRUE(started.has_value()) << started.error().message();
    server = std::move(*started);

    root = testrun::TempRoot("/tmp/launcher_handover_test.");
    ASSERT_FALSE(root.empty());
    dir = testrun::InstallDir(root);
    env = testrun::HomeEnv(
        root, {"SDL_VIDEODRIVER", "KESTREL_LAUNCHER_HANDED_OVER", "KESTREL_LAUNCHER_FRAME_FD",
               "KESTREL_LAUNCHER_VISITED", "KESTREL_LAUNCHER_PASSED_OVER"});
    env.push_back("SDL_VIDEODRIVER=dummy");
  }
  void TearDown() override {
    server.reset();
    if (!root.empty()) fs::remove_all(root);
  }

  // publish serves release `game` signed by `signer`; with a launcher version, its launcher for
  // this platform is the program at `launcher`.
  void publish(const std::string& game, const std::string& signer,
               const std::string& launcherVersion = "", const std::string& launcher = "") {
    const std::string platform(buildinfo::Platform);
    updates::Manifest m;
    m.Version = game;
    m.Released = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    m.Client[platform] = {game + "/client-" + platform, std::int64_t(client.size()),
                          updates::Sha256Hex(client)};
    std::lock_guard lock(mu);
    served.clear();
    served["/updates/" + m.Client[platform].File] = Reply::Body(client);
    if (!launcherVersion.empty()) {
      const std::string bytes = testrun::ReadFile(launcher);
      updates::File f{game + "/kestrelmark-launcher-" + platform, std::int64_t(bytes.size()),
                      updates::Sha256Hex(bytes)};
      m.Launcher = updates::Launcher{launcherVersion, {{platform, f}}};
      Reply r;
      r.file = launcher;
      served["/updates/" + f.File] = r;
    }
    const std::string list = updates::ManifestJSON(m);
    served["/updates/manifest.json"] = Reply::Body(list);
    served["/updates/manifest.json.sig"] = Reply::Body(*updates::SignatureText(list, keys[signer]));
  }

  std::vector<std::string> args() const { return {"-updates", server->url() + "updates/"}; }
  testrun::Ran run(const std::string& program, std::vector<std::string> a,
                   std::vector<std::string> extraEnv = {},
                   const std::function<void(pid_t)>& during = nullptr) {
    std::vector<std::string> e = env;
    e.insert(e.end(), extraEnv.begin(), extraEnv.end());
    testrun::Ran r = testrun::Run(program, std::move(a), e, root, 90s, during);
    EXPECT_FALSE(r.timedOut) << log();
    return r;
  }
  std::string log() const { return testrun::ReadFile(dir + "/launcher.log"); }
  // logOf runs a window run and returns the lines it added to the log.
  std::string logOf(const std::string& program, std::vector<std::string> extraEnv = {}) {
    std::size_t before = log().size();
    testrun::Ran r = run(program, args(), std::move(extraEnv));
    EXPECT_EQ(r.status, 0) << r.err;
    return log().substr(std::min(before, log().size()));
  }
  std::string installedDigest(const std::string& v) const {
    return updates::Sha256Hex(testrun::ReadFile(dir + "/launcher/" + v + "/kestrelmark-launcher"));
  }
  std::string versionOutput(const std::string& ran, const std::string& game,
                            const std::string& installed, const std::string& how) const {
    return updater::Title(buildinfo::ClientFlavour) + " launcher " + ran + " (" +
           std::string(buildinfo::Platform) + "); game installed: " + game +
           "\nlauncher installed: " + installed + "; this is launcher " + ran + ", " + how + "\n";
  }

  std::map<std::string, std::string> programs;
  std::string crasher, client, root, dir;
  std::map<std::string, updates::Bytes> keys;
  std::vector<std::string> env;
  std::unique_ptr<updater::testing::Server> server;
  std::mutex mu;
  std::map<std::string, Reply> served;
};

// 1.0.0 installs the listed 2.0.0 after starting the game, and hands over to it on the next
// start with the same arguments. A damaged 2.0.0 is not run, and the next update mends it.
TEST_F(Handover, AnOlderLauncherInstallsTheNewerAndHandsOver) {
  publish("2.0.0", "A", "2.0.0", programs["2.0.0"]);
  std::string added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find("updater: installed launcher 2.0.0"), std::string::npos) << added;
  EXPECT_EQ(installedDigest("2.0.0"), updates::Sha256Hex(testrun::ReadFile(programs["2.0.0"])));
  EXPECT_EQ(testrun::ReadFile(dir + "/launcher/newest"), "2.0.0\n");
  EXPECT_TRUE(fs::exists(dir + "/launcher/2.0.0/manifest.json.sig"));

  testrun::Ran r = run(programs["1.0.0"], {"-version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, versionOutput("2.0.0", "2.0.0", "2.0.0", "handed over by launcher 1.0.0"));

  added = logOf(programs["1.0.0"]);
  std::string quoted;
  for (const std::string& a : args()) quoted += " " + Quote(a);
  EXPECT_NE(added.find(" launcher 2.0.0 ("), std::string::npos) << added;
  EXPECT_NE(added.find("launcher: started by launcher 1.0.0, with the arguments:" + quoted + "\n"),
            std::string::npos)
      << added;

  // One byte changed: the file no longer matches its kept list.
  {
    std::fstream f(dir + "/launcher/2.0.0/kestrelmark-launcher",
                   std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    f.put('\x5a');
  }
  const std::string reason =
      "launcher: this launcher runs: updater: launcher 2.0.0 isn't the file listed (its SHA-256 "
      "differs)";
  r = run(programs["1.0.0"], {"-version"});
  EXPECT_EQ(r.out, versionOutput("1.0.0", "2.0.0", "2.0.0", "started directly"));
  EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find(reason), std::string::npos) << added;
  EXPECT_EQ(added.find("launcher: started by launcher"), std::string::npos) << added;
  EXPECT_EQ(installedDigest("2.0.0"), updates::Sha256Hex(testrun::ReadFile(programs["2.0.0"])))
      << "installed again after the game started";
}

// A newer launcher that ends badly before its first frame: the older one runs itself each time;
// the second such end in a row marks it bad, and it is not started again. -rollback-launcher
// removes it.
TEST_F(Handover, ALauncherThatCrashesTwiceIsMarkedBad) {
  publish("2.0.0", "A", "2.0.0", crasher);
  logOf(programs["1.0.0"]);
  ASSERT_EQ(testrun::ReadFile(dir + "/launcher/newest"), "2.0.0\n");

  // Statuses 0, 1 and 2 are a launcher's own answers: passed on, never counted.
  testrun::Ran r = run(programs["1.0.0"], args(), {"KESTREL_TEST_CRASH_STATUS=1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir + "/launcher/failures"));
  // Any other status counts, and so does a signal.
  std::string added = logOf(programs["1.0.0"], {"KESTREL_TEST_CRASH_STATUS=3"});
  EXPECT_NE(added.find("launcher: launcher 2.0.0 ended with status 3 before its first frame; "
                       "this launcher runs"),
            std::string::npos)
      << added;
  EXPECT_NE(added.find("updater: launched "), std::string::npos) << "the game started";
  added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find("launcher: launcher 2.0.0 ended by signal 6 (Aborted) before its first "
                       "frame, 2 times in a row: marked bad; this launcher runs"),
            std::string::npos)
      << added;
  std::string starts = testrun::ReadFile(root + "/home/crashed-launcher.log");
  EXPECT_EQ(count(starts, "started by 1.0.0 with -updates " + server->url() + "updates/\n"), 3u)
      << starts;

  r = run(programs["1.0.0"], {"-version"});
  EXPECT_EQ(r.out, versionOutput("1.0.0", "2.0.0", "2.0.0 (marked bad)", "started directly"));
  added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find("this launcher runs: updater: launcher 2.0.0 is marked bad"),
            std::string::npos)
      << added;
  EXPECT_EQ(testrun::ReadFile(root + "/home/crashed-launcher.log"), starts) << "not run again";

  r = run(programs["1.0.0"], {"-rollback-launcher"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, updater::Title(buildinfo::ClientFlavour) +
                       " launcher 2.0.0 is removed and marked bad; launcher 1.0.0 runs from now "
                       "on.\n");
  EXPECT_FALSE(fs::exists(dir + "/launcher/2.0.0"));
  r = run(programs["1.0.0"], {"-rollback-launcher"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.find("updater: there's")),
            "updater: there's no newer launcher installed to go back from\n");
}

#ifdef __linux__
// refused runs program until its log shows the list refused, then closes its window.
void refused(Handover& t, const std::string& program, std::vector<std::string> extraEnv,
             const std::string& why) {
  std::size_t before = t.log().size();
  testrun::Ran r = t.run(program, t.args(), std::move(extraEnv), [&](pid_t pid) {
    EXPECT_TRUE(testrun::WaitFor([&] { return t.log().find(why, before) != std::string::npos; }))
        << t.log();
    EXPECT_TRUE(testrun::WaitFor([&] { return testrun::SigtermCaught(pid); }));
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

// A key change travels with the launcher: a list signed by the new key only is refused by 1.0.0
// (kept from handing over by marks that say 2.0.0 ran already) and accepted by the 2.0.0 it
// installed; 2.0.0 is then the bridge to the launchers whose lists only the new key signs.
TEST_F(Handover, ANewKeyTravelsWithTheNewerLauncher) {
  publish("2.0.0", "A", "2.0.0", programs["2.0.0"]);
  logOf(programs["1.0.0"]);
  publish("2.1", "B");
  refused(*this, programs["1.0.0"],
          {"KESTREL_LAUNCHER_HANDED_OVER=test", "KESTREL_LAUNCHER_VISITED=2.0.0"},
          "the list isn't signed by the release key");
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "2.0.0\n");

  std::string added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find("launcher: started by launcher 1.0.0"), std::string::npos) << added;
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "2.1\n") << added;

  // A later release, signed by B only, names 3.0.0: 2.0.0 installs it. 1.0.0 cannot check its
  // list, so it starts 2.0.0, which can and hands over to 3.0.0.
  publish("3.0.0", "B", "3.0.0", programs["3.0.0"]);
  added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find("updater: installed launcher 3.0.0"), std::string::npos) << added;
  testrun::Ran r = run(programs["1.0.0"], {"-version"});
  EXPECT_EQ(r.out, versionOutput("3.0.0", "3.0.0", "3.0.0", "handed over by launcher 2.0.0"));
  added = logOf(programs["1.0.0"]);
  EXPECT_NE(added.find(" launcher 3.0.0 ("), std::string::npos) << added;
  EXPECT_NE(added.find("launcher: launcher 1.0.0 passed over the newest: updater: the list kept "
                       "for launcher 3.0.0: updates: the list isn't signed by the release key"),
            std::string::npos)
      << added;
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "3.0.0\n");
}

// 3.0.0 trusts A and B but revokes A: a list signed by A is refused, one signed by B accepted.
// (A launcher's version is a floor for the game's, so the release is 3.0.0 too.)
TEST_F(Handover, ARevokedKeysSignatureDoesNotCount) {
  publish("3.0.0", "A");
  refused(*this, programs["3.0.0"], {}, "the list isn't signed by the release key");
  EXPECT_FALSE(fs::exists(dir + "/current"));
  publish("3.0.0", "B");
  logOf(programs["3.0.0"]);
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "3.0.0\n");
}
#endif

// A listed "2.0.0" that is really 1.0.0 would hand over to itself for ever without the mark:
// the launcher it starts sees the mark and runs itself.
TEST_F(Handover, TheMarkPreventsALoop) {
  publish("2.0.0", "A", "2.0.0", programs["1.0.0"]);
  logOf(programs["1.0.0"]);
  ASSERT_EQ(testrun::ReadFile(dir + "/launcher/newest"), "2.0.0\n");
  std::string added = logOf(programs["1.0.0"]);
  EXPECT_EQ(count(added, "launcher: started by launcher 1.0.0"), 1u) << added;
  EXPECT_NE(added.find("updater: launched "), std::string::npos) << added;
}

}  // namespace
}  // namespace kestrel::cmd
