// The launcher's window over the real updater when a step fails: an unreachable update server,
// a list signed with another key, a download cut short and a client that cannot start. Each
// ends in the failed phase with the window showing the status, the problem and the toolbar
// inside the launcher's 520 x 260 window, whatever the length of the error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "client/app/app.hpp"
#include "client/cmd/launcher/testrun.hpp"
#include "client/cmd/launcher/updater_engine.hpp"
#include "client/launcher/launcher.hpp"
#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::cmd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using updater::testing::Reply;

TEST(WindowOnFailure, EveryFailureShowsStatusProblemAndToolbar) {
  auto key = updates::GenerateKey();
  auto other = updates::GenerateKey();
  ASSERT_TRUE(key && other);
  const std::string platform(buildinfo::Platform);
  const std::string good = "#!/bin/sh\necho hello\n", broken = "not a program at all";

  // A release of `content`, signed with `signer`.
  auto release = [&](const std::string& content, const updates::KeyPair& signer) {
    updates::Manifest m;
    m.Version = "1.0.0";
    m.Released = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    m.Client[platform] = updates::File{"1.0.0/client", static_cast<std::int64_t>(content.size()),
                                       updates::Sha256Hex(content)};
    std::string list = updates::ManifestJSON(m);
    return std::pair{list, *updates::SignatureText(list, signer.Private)};
  };

  struct Case {
    const char* name;
    const char* status;
    std::string served;  // the client file's content as served
    std::string listed;  // the content the list describes
    const updates::KeyPair* signer;
    bool cutShort;
    bool reachable;
    launcher::FailureKind kind;  // what the player is told, from the real updater's message
  };
  using launcher::FailureKind;
  const Case cases[] = {
      {"unreachable", "Couldn't check for updates.", good, good, &*key, false, false,
       FailureKind::connection},
      {"wrong key", "Couldn't check for updates.", good, good, &*other, false, true,
       FailureKind::unsafe},
      {"cut short", "Couldn't update.", good, good, &*key, true, true, FailureKind::connection},
      {"cannot start", "Couldn't start the game.", broken, broken, &*key, false, true,
       FailureKind::gameStart},
  };
  const char* shots = std::getenv("KESTREL_LAUNCHER_SHOTS");
  log::SetCapture([](const std::string&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [list, sig] = release(c.listed, *c.signer);
    auto server = updater::testing::Server::Start(nullptr, [&](const std::string& path) {
      if (path == "/updates/manifest.json") return Reply::Body(list);
      if (path == "/updates/manifest.json.sig") return Reply::Body(sig);
      if (path == "/updates/1.0.0/client") {
        return c.cutShort ? Reply::CutShort(c.served.substr(0, 5), c.served.size())
                          : Reply::Body(c.served);
      }
      return Reply::Status(404, "Not Found");
    });
    ASSERT_TRUE(server.has_value());
    char pattern[] = "/tmp/launcher_failures_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;

    updater::Options options;
    options.Kind = "";  // the 2D client: the list carries no 2.5D part
    options.Launcher = "";
    options.KeysText = updates::EncodeKey(key->Public) + "\n";
    const std::string url = c.reachable ? (*server)->url() + "updates/"
                                        : "http://127.0.0.1:9/updates/";  // a closed port
    auto u = updater::Updater::New(url, options);
    ASSERT_TRUE(u.has_value()) << u.error().message();
    u->Dir = root + "/Kestrelmark";
    u->limits.retryWaits.clear();  // a cut is retried; here the first failure is the answer
    auto made = launcher::Launcher::New(std::make_shared<UpdaterEngine>(std::move(*u)), "", "");
    ASSERT_TRUE(made.has_value());
    std::shared_ptr<launcher::Launcher> l = std::move(*made);
    l->Start();
    for (auto end = std::chrono::steady_clock::now() + 20s;
         l.use_count() > 1 && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(2ms);
    }
    launcher::Snapshot s = l->snapshot();
    EXPECT_EQ(s.phase, launcher::Phase::failed) << s.status;
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.kind, c.kind) << s.details;
    EXPECT_EQ(s.problem, launcher::Sentence(c.kind));

    app::Headless run(*l, 520, 260);
    ASSERT_FALSE(run.Tick(app::Devices()));
    gfx::Image screen = run.Draw();
    // The window ends above the bottom: its lowest rows show the background again.
    const gfx::Color background{30, 30, 40, 255};
    EXPECT_EQ(screen.At(260, 259), background);
    // The toolbar answers: Escape quits.
    EXPECT_TRUE(Is(run.Tick(app::Devices().Press(app::Key::Escape)), launcher::ErrDone));
    if (shots) {
      EXPECT_FALSE(run.Screenshot(std::string(shots) + "/failure-" + c.name + ".png"));
    }
    server->reset();
    fs::remove_all(root);
  }
  log::SetCapture(nullptr);
}

// The launcher over the real updater, with a server whose list changes: a refused older list
// (signed, with another game server) leaves the remembered server alone and "Play anyway"
// starts the installed game against it; a client with one byte changed and its kept list gone
// gets its list back from the window's run but is not started.
TEST(WindowOnFailure, ARefusedListKeepsTheServerAndADamagedClientDoesNotStart) {
  auto key = updates::GenerateKey();
  ASSERT_TRUE(key);
  const std::string platform(buildinfo::Platform);
  const std::string game = "#!/bin/sh\necho \"addr=$SERVER_ADDR\"\n";
  std::mutex mu;
  std::string list, sig;
  auto publish = [&](const std::string& version, const std::string& server) {
    updates::Manifest m;
    m.Version = version;
    m.Released = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    m.Server = server;
    m.Client[platform] =
        updates::File{version + "/client", std::int64_t(game.size()), updates::Sha256Hex(game)};
    std::lock_guard lock(mu);
    list = updates::ManifestJSON(m);
    sig = *updates::SignatureText(list, key->Private);
  };
  auto server = updater::testing::Server::Start(nullptr, [&](const std::string& path) {
    std::lock_guard lock(mu);
    if (path == "/manifest.json") return Reply::Body(list);
    if (path == "/manifest.json.sig") return Reply::Body(sig);
    if (path.ends_with("/client")) return Reply::Body(game);
    return Reply::Status(404, "Not Found");
  });
  ASSERT_TRUE(server.has_value());
  char pattern[] = "/tmp/launcher_failures_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern, dir = root + "/Kestrelmark";
  updater::Options options;
  options.Kind = "";
  options.Launcher = "";
  options.KeysText = updates::EncodeKey(key->Public) + "\n";
  auto u = updater::Updater::New((*server)->url(), options);
  ASSERT_TRUE(u.has_value()) << u.error().message();
  u->Dir = dir;
  log::SetCapture([](const std::string&) {});
  auto made = launcher::Launcher::New(std::make_shared<UpdaterEngine>(std::move(*u)), "", dir);
  ASSERT_TRUE(made.has_value());
  std::shared_ptr<launcher::Launcher> l = std::move(*made);
  auto run = [&] {
    l->Start();
    for (auto end = std::chrono::steady_clock::now() + 20s;
         l.use_count() > 1 && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(2ms);
    }
    return l->snapshot();
  };
  const std::string clientLog = dir + "/client.log";
  auto started = [&] {
    for (int i = 0; i < 500 && testrun::ReadFile(clientLog).find('\n') == std::string::npos; i++)
      std::this_thread::sleep_for(10ms);
    return testrun::ReadFile(clientLog);
  };

  publish("1.3.0", "wss://one.example/");
  ASSERT_EQ(run().phase, launcher::Phase::launched);
  EXPECT_EQ(started(), "addr=wss://one.example/\n");
  EXPECT_EQ(testrun::ReadFile(dir + "/server"), "wss://one.example/\n");

  publish("1.2.5", "wss://other.example/");
  launcher::Snapshot s = run();
  EXPECT_EQ(s.phase, launcher::Phase::failed);
  EXPECT_EQ(s.kind, launcher::FailureKind::older);
  EXPECT_EQ(testrun::ReadFile(dir + "/server"), "wss://one.example/\n");
  fs::remove(clientLog);
  l->Play();
  EXPECT_EQ(started(), "addr=wss://one.example/\n");

  publish("1.3.0", "wss://one.example/");
  const std::string client = dir + "/versions/1.3.0/client";
  std::string changed = game;
  changed[12] ^= 1;  // a letter of "echo"
  {
    std::ofstream out(client, std::ios::binary | std::ios::trunc);
    out << changed;
  }
  fs::remove(dir + "/versions/1.3.0/manifest.json");
  fs::remove(clientLog);
  s = run();
  EXPECT_EQ(s.phase, launcher::Phase::failed);
  EXPECT_EQ(s.step, launcher::Step::launch);
  EXPECT_NE(s.details.find("is damaged"), std::string::npos) << s.details;
  EXPECT_TRUE(fs::exists(dir + "/versions/1.3.0/manifest.json")) << "the list is back";
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(clientLog)) << "the damaged client did not start";

  log::SetCapture(nullptr);
  server->reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace kestrel::cmd
