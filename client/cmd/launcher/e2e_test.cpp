// A whole launcher run: the built launcher (the build that trusts the end-to-end test's
// throwaway key) checks a signed release served on 127.0.0.1, installs the demo game client,
// starts it and exits 0 with its window headless. The client writes the server it was given to
// client.log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

TEST(EndToEnd, LauncherInstallsAndStartsTheDemoClient) {
  if (buildinfo::ClientFlavour == "2.5d") {
    GTEST_SKIP() << "the demo release carries the 2D client only";
  }
  const char* bin = std::getenv("KESTREL_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "run through ctest, which sets KESTREL_BIN_DIR";
  const std::string program = std::string(bin) + "/client/cmd/launcher/kestrelmark-launcher-e2e";
  const std::string client =
      testrun::ReadFile(std::string(bin) + "/tools/democlient/kestrel-democlient");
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

  // Plain HTTP: the updater accepts it for a loopback address only.
  auto server = updater::testing::Server::Start(nullptr, [&](const std::string& path) {
    if (path == "/updates/manifest.json") return updater::testing::Reply::Body(list);
    if (path == "/updates/manifest.json.sig") return updater::testing::Reply::Body(*sig);
    if (path == "/updates/" + m.Client[platform].File) {
      return updater::testing::Reply::Body(client);
    }
    return updater::testing::Reply::Status(404, "Not Found");
  });
  ASSERT_TRUE(server.has_value()) << server.error().message();

  char pattern[] = "/tmp/launcher_e2e_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  fs::create_directories(root + "/home");
  std::vector<std::string> env = testrun::Environ({"HOME", "XDG_CONFIG_HOME", "SDL_VIDEODRIVER"});
  env.push_back("HOME=" + root + "/home");
  env.push_back("XDG_CONFIG_HOME=" + root + "/config");
  env.push_back("SDL_VIDEODRIVER=dummy");
  testrun::Ran r = testrun::Run(program, {"-updates", (*server)->url() + "updates/"}, env, root);
  const std::string dir = root + "/config/" + updater::DirName(buildinfo::ClientFlavour);
  const std::string log = testrun::ReadFile(dir + "/launcher.log");
  EXPECT_FALSE(r.timedOut) << log;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testrun::ReadFile(dir + "/current"), "1.0.0\n") << log;
  EXPECT_EQ(testrun::ReadFile(dir + "/server"), "ws://127.0.0.1:7777/\n");

  // The client runs on by itself after the launcher has gone; wait for its greeting.
  const std::string clientLog = dir + "/client.log";
  for (auto end = std::chrono::steady_clock::now() + 20s;
       testrun::ReadFile(clientLog).find("Have a good game!") == std::string::npos &&
       std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_NE(testrun::ReadFile(clientLog).find("SERVER_ADDR=ws://127.0.0.1:7777/\n"),
            std::string::npos)
      << testrun::ReadFile(clientLog) << log;
  fs::remove_all(root);
}

}  // namespace
}  // namespace kestrel::cmd
