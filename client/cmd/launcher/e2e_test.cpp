// A whole launcher run against a signed release served on 127.0.0.1: the real updater checks,
// installs and starts the demo game client, which writes the server it was given to client.log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/cmd/launcher/updater_engine.hpp"
#include "client/launcher/launcher.hpp"
#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::cmd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// waitFor polls cond for a generous while; background threads and the started client need it.
template <typename Cond>
bool waitFor(Cond cond) {
  for (auto end = std::chrono::steady_clock::now() + 20s; !cond();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(EndToEnd, RunInstallsAndStartsTheDemoClient) {
  const char* bin = std::getenv("KESTREL_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "run through ctest, which sets KESTREL_BIN_DIR";
  const std::string client = slurp(std::string(bin) + "/tools/democlient/kestrel-democlient");
  ASSERT_FALSE(client.empty());

  char pattern[] = "/tmp/launcher_e2e_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;

  // A throwaway release key and a release of the demo client signed with it.
  auto key = updates::GenerateKey();
  ASSERT_TRUE(key.has_value());
  const std::string platform(buildinfo::Platform);
  updates::Manifest m;
  m.Version = "1.0.0";
  m.Released = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
  m.Server = "ws://127.0.0.1:7777/";
  m.Client[platform] =
      updates::File{"1.0.0/client-" + platform, static_cast<std::int64_t>(client.size()),
                    updates::Sha256Hex(client)};
  const std::string list = updates::ManifestJSON(m);
  auto sig = updates::SignatureText(list, key->Private);
  ASSERT_TRUE(sig.has_value());

  auto server = updater::testing::Server::Start(nullptr, [&](const std::string& path) {
    if (path == "/updates/manifest.json") return updater::testing::Reply::Body(list);
    if (path == "/updates/manifest.json.sig") return updater::testing::Reply::Body(*sig);
    if (path == "/updates/" + m.Client[platform].File) {
      return updater::testing::Reply::Body(client);
    }
    return updater::testing::Reply::Status(404, "Not Found");
  });
  ASSERT_TRUE(server.has_value()) << server.error().message();

  updater::Options options;
  options.Kind = "";
  options.Launcher = "";
  options.KeysText = updates::EncodeKey(key->Public) + "\n";
  auto u = updater::Updater::New((*server)->url() + "updates/", options);
  ASSERT_TRUE(u.has_value()) << u.error().message();
  u->Dir = root + "/Kestrelmark";  // instead of the user's configuration folder
  const std::string dir = u->Dir;

  auto l = launcher::Launcher::New(std::make_shared<UpdaterEngine>(std::move(*u)), "", dir);
  ASSERT_TRUE(l.has_value());
  (*l)->Start();
  ASSERT_TRUE(waitFor([&] { return l->use_count() == 1; }));  // the run has ended
  launcher::Snapshot s = (*l)->snapshot();
  EXPECT_EQ(s.phase, launcher::Phase::launched) << s.status << " " << s.problem;
  EXPECT_EQ(s.done, s.total);
  EXPECT_EQ(s.total, static_cast<std::int64_t>(client.size()));

  EXPECT_EQ(slurp(dir + "/current"), "1.0.0\n");
  EXPECT_EQ(slurp(dir + "/server"), "ws://127.0.0.1:7777/\n");
  // The client runs on by itself; wait for its greeting.
  const std::string log = dir + "/client.log";
  EXPECT_TRUE(waitFor([&] { return slurp(log).find("Have a good game!") != std::string::npos; }));
  EXPECT_NE(slurp(log).find("SERVER_ADDR=ws://127.0.0.1:7777/\n"), std::string::npos) << slurp(log);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kestrel::cmd
