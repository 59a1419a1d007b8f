// Whole launcher runs: the built launcher (the build that trusts the end-to-end test's
// throwaway key) checks a signed release served on 127.0.0.1 with its window headless.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/cmd/launcher/testrun.hpp"
#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/buildinfo/buildinfo.hpp"
#include "shared/errors/cleantext.hpp"
#include "shared/errors/escape.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::cmd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using updater::testing::Reply;

// A signed release of the demo client, served over plain HTTP (which the updater accepts for a
// loopback address only). With holdClient the client's download waits until the test ends.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (buildinfo::ClientFlavour == "2.5d") {
      GTEST_SKIP() << "the demo release carries the 2D client only";
    }
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets KESTREL_BIN_DIR";
    program = std::string(bin) + "/client/cmd/launcher/kestrelmark-launcher-e2e";
    client = testrun::ReadFile(std::string(bin) + "/tools/democlient/kestrel-democlient");
    ASSERT_FALSE(client.empty());
    // The private half of the key the launcher was built to trust.
    auto seed = updates::DecodePrivateKey(testrun::ReadFile(KESTREL_E2E_KEY_FILE));
    ASSERT_TRUE(seed.has_value()) << seed.error().message();

    const std::string platform(buildinfo::Platform);
    updates::Manifest m;
    m.Version = "1.0.0";
    m.Released = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    m.Server = "ws://127.0.0.1:7777/";
    m.Client[platform] =
        updates::File{"1.0.0/client-" + platform, static_cast<std::int64_t>(client.size()),
                      updates::Sha256Hex(client)};
    const std::string list = updates::ManifestJSON(m);
    auto sig = updates::SignatureText(list, *seed);
    ASSERT_TRUE(sig.has_value());
    const std::string clientPath = "/updates/" + m.Client[platform].File;

    auto started = updater::testing::Server::Start(nullptr, [=, this](const std::string& path) {
      if (path == "/updates/manifest.json") return Reply::Body(list);
      if (path == "/updates/manifest.json.sig") return Reply::Body(*sig);
      if (path == clientPath) {
        std::unique_lock lock(mu);
        asked = true;
        clientGets++;
        cv.wait(lock, [&] { return !holdClient; });
        if (!busyReason.empty()) return Reply::Status(503, busyReason);
        return Reply::Body(client);
      }
      return Reply::Status(404, "Not Found");
    });
    ASSERT_TRUE(started.has_value()) << started.error().message();
    server = std::move(*started);

    root = testrun::TempRoot("/tmp/launcher_e2e_test.");
    ASSERT_FALSE(root.empty());
    dir = testrun::InstallDir(root);
    env = testrun::HomeEnv(root, {"SDL_VIDEODRIVER"});
    env.push_back("SDL_VIDEODRIVER=dummy");
  }
  void TearDown() override {
    {
      std::lock_guard lock(mu);
      holdClient = false;
      cv.notify_all();
    }
    server.reset();
    if (!root.empty()) fs::remove_all(root);
  }
  std::vector<std::string> args() const { return {"-updates", server->url() + "updates/"}; }

  std::string program, client, root, dir;
  std::vector<std::string> env;
  std::unique_ptr<updater::testing::Server> server;
  std::mutex mu;
  std::condition_variable cv;
  bool holdClient = false, asked = false;
  std::string busyReason;  // when set, the client's file is answered 503 with this phrase
  int clientGets = 0;      // requests for the client's file
};

// Installs the release, starts the demo client with the release's server and exits 0.
TEST_F(EndToEnd, LauncherInstallsAndStartsTheDemoClient) {
  testrun::Ran r = testrun::Run(program, args(), env, root);
  const std::string log = testrun::ReadFile(dir + "/launcher.log");
  EXPECT_FALSE(r.timedOut) << log;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "1.0.0\n") << log;
  EXPECT_EQ(testrun::ReadFile(dir + "/server"), "ws://127.0.0.1:7777/\n");

  // The client runs on by itself after the launcher has gone; wait for its greeting.
  const std::string clientLog = dir + "/client.log";
  EXPECT_TRUE(testrun::WaitFor(
      [&] { return testrun::ReadFile(clientLog).find("Have a good game!") != std::string::npos; }));
  EXPECT_NE(testrun::ReadFile(clientLog).find("SERVER_ADDR=ws://127.0.0.1:7777/\n"),
            std::string::npos)
      << testrun::ReadFile(clientLog) << log;
}

// -verify checks the installed files against the list kept beside them; -repair downloads
// again what is damaged or missing.
TEST_F(EndToEnd, VerifyAndRepairTheInstalledGame) {
  testrun::Ran r = testrun::Run(program, args(), env, root);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string path = dir + "/versions/1.0.0/client";
  const std::vector<std::string> verify = {"-verify"};
  std::vector<std::string> repair = args();
  repair.push_back("-repair");

  r = testrun::Run(program, verify, env, root);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, path + ": ok\n");

  struct Case {
    const char* name;
    std::function<void()> harm;
    const char* state;
  };
  const Case cases[] = {
      {"flipped byte",
       [&] {
         std::string flipped = client;
         flipped[100] ^= 1;
         std::ofstream(path, std::ios::binary) << flipped;
       },
       "damaged"},
      {"truncated", [&] { std::ofstream(path, std::ios::binary | std::ios::trunc); }, "damaged"},
      {"missing", [&] { fs::remove(path); }, "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.harm();
    r = testrun::Run(program, verify, env, root);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, path + ": " + c.state + "\n");
    r = testrun::Run(program, repair, env, root);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path + ": " + c.state + "\n" + path + ": repaired\n");
    EXPECT_EQ(testrun::ReadFile(path), client);
    r = testrun::Run(program, verify, env, root);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // The log of every run is kept, the figures of each step in it.
  const std::string log = testrun::ReadFile(dir + "/launcher.log");
  for (const char* step : {"updater: list checked: version 1.0.0 (", "updater: download started: ",
                           "updater: installed 1.0.0: ", "updater: launched ",
                           "updater: repaired 1.0.0: 1 files downloaded again"})
    EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
}

// -repair against a server whose 503 reason phrase carries terminal sequences, a title change,
// a bell, a carriage return, stray bytes and a forged log line: standard error and
// launcher.log hold clean lines only, from which the phrase reads back whole.
TEST_F(EndToEnd, HostileReasonPhraseReachesStderrAndLogEscaped) {
  testrun::Ran r = testrun::Run(program, args(), env, root);
  ASSERT_EQ(r.status, 0) << r.err;
  fs::remove(dir + "/versions/1.0.0/client");
  const std::string reason =
      "Busy\x1b[2J\x1b]0;owned\x07\xc2\x9b"
      "31m\xff \\t \rcut "
      "2026/01/01 00:00:00 updater: installed 9.9.9";
  {
    std::lock_guard lock(mu);
    busyReason = reason;
  }
  std::vector<std::string> repair = args();
  repair.push_back("-repair");
  r = testrun::Run(program, repair, env, root);
  EXPECT_EQ(r.status, 1);
  const std::string log = testrun::ReadFile(dir + "/launcher.log");
  for (const std::string* text : {static_cast<const std::string*>(&r.err), &log}) {
    int hostile = 0;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(kestrel::testing::CleanText(line), "") << line;
      auto back = Unescape(line);
      ASSERT_TRUE(back.has_value()) << line;
      hostile += back->find("503 " + reason) != std::string::npos;
    }
    EXPECT_GE(hostile, 4) << "three retries, the give-up line and the failure\n" << *text;
  }
}

// Two launcher processes started on one installation folder: the second waits for the first
// one's install instead of downloading too, finds the release installed, and both start the
// game. The client's file is sent once.
TEST_F(EndToEnd, TwoLaunchersShareOneInstall) {
  holdClient = true;
  testrun::Ran first, second;
  std::thread a([&] { first = testrun::Run(program, args(), env, root); });
  ASSERT_TRUE(testrun::WaitFor([&] {
    std::lock_guard lock(mu);
    return asked;
  }));
  std::thread b([&] { second = testrun::Run(program, args(), env, root); });
  const std::string logPath = dir + "/launcher.log";
  const bool waited = testrun::WaitFor([&] {
    return testrun::ReadFile(logPath).find("another launcher is updating; waiting for it") !=
           std::string::npos;
  });
  {
    std::lock_guard lock(mu);
    holdClient = false;
    cv.notify_all();
  }
  a.join();
  b.join();
  const std::string log = testrun::ReadFile(logPath);
  EXPECT_TRUE(waited) << log;
  EXPECT_EQ(first.status, 0) << first.err << log;
  EXPECT_EQ(second.status, 0) << second.err << log;
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "1.0.0\n");
  EXPECT_EQ(testrun::ReadFile(dir + "/versions/1.0.0/client"), client);
  std::lock_guard lock(mu);
  EXPECT_EQ(clientGets, 1) << log;
}

// A server of one signed release of content at "<version>/client-<platform>" under /updates/,
// signed with the key the end-to-end launcher trusts; any other path answers 404.
std::unique_ptr<updater::testing::Server> serveRelease(const std::string& version,
                                                       const std::string& content) {
  auto seed = updates::DecodePrivateKey(testrun::ReadFile(KESTREL_E2E_KEY_FILE));
  if (!seed) return nullptr;
  const std::string platform(buildinfo::Platform);
  updates::Manifest m;
  m.Version = version;
  m.Released = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
  m.Server = "ws://127.0.0.1:" + std::to_string(7000 + version.size()) + "/";
  m.Client[platform] =
      updates::File{version + "/client-" + platform, static_cast<std::int64_t>(content.size()),
                    updates::Sha256Hex(content)};
  const std::string list = updates::ManifestJSON(m);
  const std::string sig = *updates::SignatureText(list, *seed);
  const std::string file = "/updates/" + m.Client[platform].File;
  auto started = updater::testing::Server::Start(nullptr, [=](const std::string& path) {
    if (path == "/updates/manifest.json") return Reply::Body(list);
    if (path == "/updates/manifest.json.sig") return Reply::Body(sig);
    if (path == file) {
      Reply r = Reply::Body(content);
      r.stallAt = 1000;  // long enough for the launchers of a round to meet
      r.stallFor = 300ms;
      return r;
    }
    return Reply::Status(404, "Not Found");
  });
  return started ? std::move(*started) : nullptr;
}

// -repair heals what -verify finds: a kept list whose signature fails or that is gone, and a
// client replaced by a link (the file it points at stays untouched). Every run that takes the
// folder's lock removes the state files' temporaries a killed launcher left.
TEST_F(EndToEnd, RepairHealsKeptListsLinksAndLeftovers) {
  testrun::Ran r = testrun::Run(program, args(), env, root);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string path = dir + "/versions/1.0.0/client";
  const std::string list = dir + "/versions/1.0.0/manifest.json";
  const std::string copy = root + "/home/client-copy";
  std::vector<std::string> repair = args();
  repair.push_back("-repair");
  const std::string keptList = testrun::ReadFile(list);
  struct Case {
    const char* name;
    std::function<void()> harm;
    std::string verifyOut;  // -verify's output (stdout), with status 1
  };
  const Case cases[] = {
      {"signature byte",
       [&] {
         std::string sig = testrun::ReadFile(list + ".sig");
         sig[sig.size() / 2] = sig[sig.size() / 2] == 'A' ? 'B' : 'A';
         std::ofstream(list + ".sig", std::ios::binary | std::ios::trunc) << sig;
       },
       ""},
      {"list gone", [&] { fs::remove(list); }, ""},
      {"client linked",
       [&] {
         std::ofstream(copy, std::ios::binary) << client;
         fs::remove(path);
         fs::create_symlink(copy, path);
       },
       path + ": damaged\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.harm();
    r = testrun::Run(program, {"-verify"}, env, root);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.verifyOut);
    for (const char* leftover : {"/.current-Ab12Cd", "/.highest-Ef34Gh", "/.server-Ij56Kl"})
      std::ofstream(dir + leftover) << "1.0.0\n";
    r = testrun::Run(program, repair, env, root);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* leftover : {"/.current-Ab12Cd", "/.highest-Ef34Gh", "/.server-Ij56Kl"})
      EXPECT_FALSE(fs::exists(dir + leftover)) << leftover;
    r = testrun::Run(program, {"-verify"}, env, root);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path + ": ok\n");
    EXPECT_EQ(testrun::ReadFile(list), keptList);
    EXPECT_FALSE(fs::is_symlink(path));
  }
  EXPECT_EQ(testrun::ReadFile(copy), client) << "the file the link pointed at is untouched";
}

// -repair of a release whose files the server no longer has, with a newer one listed, says what
// to do instead of ending on a 404.
TEST_F(EndToEnd, RepairOfAReleaseNoLongerOfferedSaysToUpdate) {
  testrun::Ran r = testrun::Run(program, args(), env, root);
  ASSERT_EQ(r.status, 0) << r.err;
  auto moved = serveRelease("1.2.0", client + "x");  // 1.0.0's files are gone from it
  ASSERT_NE(moved, nullptr);
  fs::remove(dir + "/versions/1.0.0/client");
  r = testrun::Run(program, {"-updates", moved->url() + "updates/", "-repair"}, env, root);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.ends_with("\nupdater: 1.0.0 is no longer offered; update to 1.2.0\n"
                      "Start the launcher without -repair to update to 1.2.0.\n"))
      << r.err;
  // Once on standard error, once (with its time) in the log.
  const std::string error = "updater: 1.0.0 is no longer offered; update to 1.2.0\n";
  const std::string log = testrun::ReadFile(dir + "/launcher.log");
  for (const std::string* text : {static_cast<const std::string*>(&r.err), &log}) {
    std::size_t count = 0;
    for (std::size_t at = text->find(error); at != std::string::npos;
         at = text->find(error, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << *text;
  }
}

// Launchers started in pairs during a staged rollout, one seeing N and the other N+1, on one
// installation folder: both start the game (none is refused as older), N+1 ends up current, and
// "highest" never moves down.
TEST_F(EndToEnd, LaunchersDuringARolloutNeverGoBack) {
  std::string highest;
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    const std::string n = "2.0." + std::to_string(2 * round);
    const std::string next = "2.0." + std::to_string(2 * round + 1);
    auto older = serveRelease(n, client);
    auto newer = serveRelease(next, client);
    ASSERT_TRUE(older && newer);
    testrun::Ran ran[2];
    std::thread a([&] {
      ran[0] = testrun::Run(program, {"-updates", older->url() + "updates/"}, env, root + "/home");
    });
    std::thread b([&] {
      ran[1] = testrun::Run(program, {"-updates", newer->url() + "updates/"}, env, root);
    });
    a.join();
    b.join();
    const std::string log = testrun::ReadFile(dir + "/launcher.log");
    EXPECT_EQ(ran[0].status, 0) << ran[0].err << log;
    EXPECT_EQ(ran[1].status, 0) << ran[1].err << log;
    EXPECT_EQ(log.find("older than the newest release"), std::string::npos) << log;
    EXPECT_EQ(testrun::ReadFile(dir + "/current"), next + "\n");
    const std::string now = testrun::ReadFile(dir + "/highest");
    EXPECT_FALSE(updates::Newer(highest, std::string(updates::TrimSpace(now))))
        << highest << " then " << now;
    highest = std::string(updates::TrimSpace(now));
    EXPECT_EQ(highest, next);
  }
}

#ifdef __linux__
// Closing the window while the download is under way ends the process at once with status 0;
// nothing is installed.
TEST_F(EndToEnd, ClosingTheWindowDuringADownloadExitsAtOnce) {
  holdClient = true;
  testrun::Ran r = testrun::Run(program, args(), env, root, 30s, [&](pid_t pid) {
    EXPECT_TRUE(testrun::WaitFor([&] {
      std::lock_guard lock(mu);
      return asked;
    }));
    EXPECT_TRUE(testrun::WaitFor([&] { return testrun::SigtermCaught(pid); }));
    kill(pid, SIGTERM);
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/current"));
}
#endif

}  // namespace
}  // namespace kestrel::cmd
