#include "client/updater/updater.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/updater/testserver.hpp"
#include "shared/errors/cleantext.hpp"
#include "shared/errors/escape.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {
namespace {

namespace fs = std::filesystem;
using testing::Cert;
using testing::ReadFile;
using testing::Reply;
using testing::Server;
using testing::WriteFile;

constexpr const char* kPlatform = "linux-amd64";
constexpr auto npos = std::string::npos;

// Names of leftover downloads anywhere under dir.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().string().starts_with(".download-")) out.push_back(it->path());
  return out;
}

// Names in dir (not below it) that start with prefix.
std::vector<std::string> leftoverNames(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path());
  return out;
}

// Waits for the detached client to finish writing its log.
std::string waitForLog(const std::string& path, const std::string& end) {
  for (int i = 0; i < 500; i++) {
    std::string text = ReadFile(path);
    if (text.find(end) != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadFile(path);
}

// A temporary folder, removed at the end of the test.
struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "updater-test-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string path;
};

// An Updater on a temporary folder, talking to an HTTPS server on 127.0.0.1 with a throwaway
// certificate, trusting one throwaway release key.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("HOME") == nullptr) ::setenv("HOME", tmp.path.c_str(), 1);
    auto cert = testing::MakeCert(tmp.path);
    ASSERT_TRUE(cert) << cert.error().message();
    this->cert = *cert;
    auto server = Server::Start(&this->cert, [this](const std::string& path) {
      std::lock_guard lock(mu);
      hits.push_back(path);
      auto it = routes.find(path);
      if (it == routes.end()) return Reply::Status(404, "Not Found");
      Reply r = it->second.front();
      if (it->second.size() > 1) it->second.erase(it->second.begin());
      return r;
    });
    ASSERT_TRUE(server) << server.error().message();
    this->server = std::move(*server);
    auto keys = updates::GenerateKey();
    ASSERT_TRUE(keys);
    seed = keys->Private;
    u = make("");
  }

  Updater make(const std::string& kind) {
    Options o;
    o.Kind = kind;
    o.Launcher = "";
    o.Platform = kPlatform;
    o.KeysText = "# test key\n" + updates::EncodeKey(updates::PublicKey(seed).value()) + "\n";
    auto made = Updater::New(server->url().substr(0, server->url().size() - 1), o);
    EXPECT_TRUE(made) << made.error().message();
    made->Dir = tmp.path + "/inst";
    made->HTTP.CAFile = cert.certFile;
    // Short limits: retries follow at once, a stall is noticed within seconds.
    made->limits.retryWaits = {std::chrono::milliseconds(10), std::chrono::milliseconds(20),
                               std::chrono::milliseconds(40)};
    made->limits.stall = std::chrono::seconds(3);
    made->limits.lockPoll = std::chrono::milliseconds(10);
    return *made;
  }

  void route(const std::string& path, Reply r) {
    std::lock_guard lock(mu);
    routes[path] = {std::move(r)};
  }
  // The replies to path, one per request in turn; the last one stays.
  void routes_in_turn(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(mu);
    routes[path] = std::move(replies);
  }
  void serve(const std::string& path, const std::string& body) { route(path, Reply::Body(body)); }
  // The paths requested since the last call.
  std::vector<std::string> clearHits() {
    std::lock_guard lock(mu);
    return std::exchange(hits, {});
  }

  // A release of version v whose client for this platform is body, served at v/client.
  updates::Manifest release(const std::string& v, const std::string& body) {
    serve("/" + v + "/client", body);
    return testing::Release(v, body, kPlatform);
  }

  void publish(const updates::Manifest& m) {
    std::string list = updates::ManifestJSON(m);
    serve("/manifest.json", list);
    serve("/manifest.json.sig", updates::SignatureText(list, seed).value());
  }

  // A ready version made by hand.
  void installFake(const std::string& v) { WriteFile(u.clientPath(v), "#!/bin/sh\n", 0755); }

  TempDir tmp;
  Cert cert;
  std::unique_ptr<Server> server;
  std::mutex mu;
  std::map<std::string, std::vector<Reply>> routes;
  std::vector<std::string> hits;
  updates::Bytes seed;
  Updater u;
  Context ctx = Context::Background();
};

TEST(Labels, TitleAndFolderFollowTheFlavour) {
  EXPECT_EQ(Title("2.5d"), "Kestrelmark 2.5D");
  EXPECT_EQ(Title(""), "Kestrelmark (2D)");
  EXPECT_EQ(Title("2.5D"), "Kestrelmark (2D)");
  EXPECT_EQ(DirName("2.5d"), "Kestrelmark-2.5D");
  EXPECT_EQ(DirName("3d"), "Kestrelmark");
}

TEST(New, InstallsUnderTheUserConfigurationFolder) {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string saved_home = home ? home : "", saved_xdg = xdg ? xdg : "";
  Options o;
  o.Kind = "2.5d";
  o.DefaultURL = "https://example.invalid/updates/";
  ::setenv("HOME", "/home/player", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  auto made = Updater::New("", o);
  ASSERT_TRUE(made);
#if defined(__APPLE__)
  EXPECT_EQ(made->Dir, "/home/player/Library/Application Support/Kestrelmark-2.5D");
#else
  EXPECT_EQ(made->Dir, "/home/player/.config/Kestrelmark-2.5D");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(Updater::New("", o)->Dir, "/xdg/Kestrelmark-2.5D");
  ::unsetenv("XDG_CONFIG_HOME");
#endif
  EXPECT_EQ(made->URL, "https://example.invalid/updates/");
  EXPECT_EQ(made->Kind, "2.5d");
  EXPECT_EQ(Updater::New("https://other/", o)->URL, "https://other/");
  ::unsetenv("HOME");
  auto none = Updater::New("", o);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().message().starts_with("updater: where to install: "));
  ::setenv("HOME", saved_home.c_str(), 1);
  if (!saved_xdg.empty()) ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
}

TEST_F(UpdaterTest, InstalledNeedsAReleaseVersionWithItsFiles) {
  EXPECT_EQ(u.Installed(), "");
  installFake("1.2");
  WriteFile(u.Dir + "/current", "1.2\n\n  \n");
  EXPECT_EQ(u.Installed(), "1.2");
  WriteFile(u.Dir + "/current", "1.2.x\n");
  EXPECT_EQ(u.Installed(), "");
  WriteFile(u.Dir + "/current", "1.3\n");  // no client
  EXPECT_EQ(u.Installed(), "");

  Updater pck = make("2.5d");
  WriteFile(pck.Dir + "/current", "1.2\n");
  EXPECT_EQ(pck.Installed(), "") << "a 2.5D version needs its pack too";
  WriteFile(pck.packPath("1.2"), "pack");
  EXPECT_EQ(pck.Installed(), "1.2");
}

TEST_F(UpdaterTest, VersionsPruneAndRollback) {
  for (const char* v : {"2", "5", "3", "4"}) installFake(v);
  fs::create_directories(u.Dir + "/versions/tmp");
  fs::create_directories(u.Dir + "/versions/1.2.x");
  fs::create_directories(u.Dir + "/versions/6");  // not ready
  WriteFile(u.Dir + "/versions/7", "a plain file");
  fs::create_directory_symlink(u.Dir + "/versions/5", u.Dir + "/versions/8");
  EXPECT_EQ(u.Versions(), (std::vector<std::string>{"5", "4", "3", "2"}));

  u.prune("3");
  EXPECT_EQ(u.Versions(), (std::vector<std::string>{"5", "4", "3"}));
  u.prune("5");
  EXPECT_EQ(u.Versions(), (std::vector<std::string>{"5", "4"}));
  for (const char* other : {"tmp", "1.2.x", "6", "7", "8"})
    EXPECT_TRUE(fs::exists(u.Dir + "/versions/" + std::string(other))) << other;

  ASSERT_FALSE(u.setCurrent("5"));
  EXPECT_EQ(ReadFile(u.Dir + "/current"), "5\n");
  auto back = u.Rollback();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, "4");
  EXPECT_EQ(u.Installed(), "4");
  auto none = u.Rollback();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "updater: there's no earlier version installed to go back to");
  EXPECT_EQ(leftoverNames(u.Dir, ".current"), std::vector<std::string>{});

  // A "current" that cannot be replaced: the error comes back and no ".current" is left.
  fs::remove(u.Dir + "/current");
  WriteFile(u.Dir + "/current/blocker", "");
  Error blocked = u.setCurrent("5");
  EXPECT_TRUE(blocked.message().starts_with("rename " + u.Dir + "/.current-")) << blocked.message();
  EXPECT_EQ(leftoverNames(u.Dir, ".current"), std::vector<std::string>{});
}

// A rollback takes the game server back with the version: "server" then names the server of the
// list kept for the version now current, replaced whole. A kept list that can't be read, or
// that names no server, leaves the file as it was, and the log says why.
TEST_F(UpdaterTest, RollbackTakesTheGameServerBack) {
  const std::string older = "ws://127.0.0.1:7001/", newer = "ws://127.0.0.1:7002/";
  struct Case {
    const char* name;
    std::string olderServer;                       // in 1.0's list
    std::function<void(const std::string&)> harm;  // given 1.0's folder
    std::string want;                              // "server" after the rollback
    const char* logged;                            // "" when nothing is logged
  };
  const Case cases[] = {
      {"the older list's server", older, nullptr, older + "\n", ""},
      {"no server listed", "", nullptr, newer + "\n",
       "updater: the release list kept for 1.0 names no game server; the remembered one stays as "
       "it was\n"},
      {"kept list gone", older, [](const std::string& f) { fs::remove(f + "/manifest.json"); },
       newer + "\n", "updater: the release list kept for 1.0: open "},
      {"kept list edited", older,
       [](const std::string& f) {
         std::string list = ReadFile(f + "/manifest.json");
         WriteFile(f + "/manifest.json", list.replace(list.find("7001"), 4, "7003"));
       },
       newer + "\n", "updater: the release list kept for 1.0: updates: the list isn't signed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(u.Dir);
    for (auto [v, server] : {std::pair{"1.0", c.olderServer}, std::pair{"1.1", newer}}) {
      updates::Manifest m = release(v, std::string("client ") + v);
      m.Server = server;
      publish(m);
      auto checked = u.Check(ctx);
      ASSERT_TRUE(checked) << checked.error().message();
      ASSERT_TRUE(u.Update(ctx, *checked, nullptr).value_or(false)) << v;
    }
    ASSERT_FALSE(WriteStateFile(u.Dir, "server", newer + "\n"));  // as the window run left it
    if (c.harm) c.harm(u.Dir + "/versions/1.0");
    log::Captured logged;
    auto back = u.Rollback();
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, "1.0");
    EXPECT_EQ(u.currentVersion(), "1.0");
    EXPECT_EQ(ReadFile(u.Dir + "/server"), c.want);
    EXPECT_EQ(leftoverNames(u.Dir, ".server"), std::vector<std::string>{});
    std::string log;
    for (const std::string& line : logged.lines) log += line;
    if (*c.logged == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_TRUE(log.starts_with(c.logged)) << log;
    }
  }
}

// The readiness check keeps the kept list's verdict only for the very bytes it checked: a list
// edited in place (same size, same file), a file replaced, or other keys are checked anew, and
// copies of the Updater that share the verdicts keep their folders apart.
TEST_F(UpdaterTest, TheKeptListVerdictFollowsTheBytes) {
  publish(release("1.0", "client one"));
  auto checked = u.Check(ctx);
  ASSERT_TRUE(checked) << checked.error().message();
  ASSERT_TRUE(u.Update(ctx, *checked, nullptr).value_or(false));
  const std::string list = u.Dir + "/versions/1.0/manifest.json";
  const std::string good = ReadFile(list);
  std::string edited = good;
  edited[edited.find("1.0/client")] = '2';         // "2.0/client": same size, no longer signed
  auto overwrite = [&](const std::string& text) {  // in place: the same file
    std::fstream f(list, std::ios::in | std::ios::out | std::ios::binary);
    f.write(text.data(), std::streamsize(text.size()));
  };
  auto other = updates::GenerateKey();
  ASSERT_TRUE(other);
  const std::vector<updates::Key> keys = u.Keys;
  struct Step {
    const char* name;
    std::function<void()> change;
    bool valid;
  };
  const Step steps[] = {
      {"as installed", [] {}, true},
      {"asked again", [] {}, true},
      {"edited in place", [&] { overwrite(edited); }, false},
      {"put back in place", [&] { overwrite(good); }, true},
      {"replaced", [&] { (void)WriteStateFile(u.Dir + "/versions/1.0", "manifest.json", edited); },
       false},
      {"replaced again",
       [&] { (void)WriteStateFile(u.Dir + "/versions/1.0", "manifest.json", good); }, true},
      {"other keys", [&] { u.Keys = {other->Public}; }, false},
      {"the keys back", [&] { u.Keys = keys; }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    EXPECT_EQ(ReadFile(list).size(), good.size());
    auto seen = u.keptManifestSeen("1.0");
    EXPECT_EQ(bool(seen), s.valid) << (seen ? "" : seen.error().message());
    EXPECT_EQ(bool(u.keptManifest("1.0")), s.valid);
  }
  Updater copy = u;
  copy.Dir = tmp.path + "/elsewhere";
  EXPECT_FALSE(copy.keptManifestSeen("1.0"));
  EXPECT_TRUE(u.keptManifestSeen("1.0"));
}

TEST_F(UpdaterTest, FloorIsTheNewestOfInstalledLauncherAndSeen) {
  EXPECT_EQ(u.Floor(), "");
  u.Launcher = "dev";
  EXPECT_EQ(u.Floor(), "");
  u.saw("2.0");
  u.saw("1.9");  // "highest" only moves forward
  EXPECT_EQ(u.highest(), "2.0");
  EXPECT_EQ(ReadFile(u.Dir + "/highest"), "2.0\n");
  EXPECT_EQ(u.Floor(), "2.0");
  u.Launcher = "2.1";
  EXPECT_EQ(u.Floor(), "2.1");
  installFake("3");
  ASSERT_FALSE(u.setCurrent("3"));
  EXPECT_EQ(u.Floor(), "3");
}

TEST(Base, AcceptsHttpsAndLocalHttpOnly) {
  struct Case {
    std::string url, want, err;
  } cases[] = {
      {"https://updates.example/updates", "https://updates.example/updates/", ""},
      {"https://updates.example/updates/", "https://updates.example/updates/", ""},
      {"http://localhost:8080/u", "http://localhost:8080/u/", ""},
      {"http://127.0.0.1/", "http://127.0.0.1/", ""},
      {"http://updates.example/u", "", "updater: http://updates.example/u/ isn't https"},
      {"HTTPS://updates.example/", "", "updater: HTTPS://updates.example/ isn't https"},
      {"", "", "updater: / isn't https"},
  };
  for (const Case& c : cases) {
    Updater u;
    u.URL = c.url;
    auto got = u.base();
    if (c.err.empty()) {
      ASSERT_TRUE(got) << c.url;
      EXPECT_EQ(*got, c.want);
    } else {
      ASSERT_FALSE(got) << c.url;
      EXPECT_EQ(got.error().message(), c.err);
    }
  }
}

TEST(CheckRedirect, StaysOnTheHostAndOnHttps) {
  std::vector<std::string> one = {"https://updates.example/u/manifest.json"};
  struct Case {
    std::string next;
    std::size_t earlier;
    std::string err;
  } cases[] = {
      {"https://updates.example/a", 1, ""},
      {"https://UPDATES.example:8443/a", 1, ""},
      {"https://updates.example/a", 4, ""},
      {"https://updates.example/a", 5, "updater: too many redirects"},
      {"https://mirror.example/a", 1,
       "updater: refused a redirect to another host (mirror.example)"},
      {"https://user:pw@updates.example/a", 1,
       "updater: refused a redirect to another host (updates.example)"},
      {"http://updates.example/a", 1,
       "updater: refused a redirect off https (http://updates.example/a)"},
      {"ftp://updates.example/a", 1,
       "updater: refused a redirect off https (ftp://updates.example/a)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> via(c.earlier, one[0]);
    Error err = Updater::checkRedirect(c.next, via);
    EXPECT_EQ(err.message(), c.err) << c.next << " after " << c.earlier;
  }
  std::vector<std::string> local = {"https://127.0.0.1:8443/u/manifest.json"};
  EXPECT_FALSE(Updater::checkRedirect("http://127.0.0.1:8080/u/manifest.json", local));
}

TEST_F(UpdaterTest, FetchLimitsAndStatus) {
  serve("/exact", std::string(MaxListSize, 'x'));
  serve("/over", std::string(MaxListSize + 1, 'x'));
  auto exact = u.fetch(ctx, server->url() + "exact", MaxListSize);
  ASSERT_TRUE(exact) << exact.error().message();
  EXPECT_EQ(exact->size(), MaxListSize);
  auto over = u.fetch(ctx, server->url() + "over", MaxListSize);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "updater: " + server->url() + "over is too big");
  auto missing = u.fetch(ctx, server->url() + "missing", 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "updater: " + server->url() + "missing: 404 Not Found");

  Updater untrusting = u;
  untrusting.HTTP.CAFile.clear();  // the throwaway certificate is refused
  auto refused = untrusting.fetch(ctx, server->url() + "exact", MaxListSize);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      refused.error().message().starts_with("updater: Get \"" + server->url() + "exact\": "))
      << refused.error().message();

  Context cancelled = ctx.WithCancel();
  cancelled.Cancel();
  auto stopped = u.fetch(cancelled, server->url() + "exact", MaxListSize);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(),
            "updater: Get \"" + server->url() + "exact\": context canceled");
}

TEST_F(UpdaterTest, FetchFollowsFourRedirectsOnTheSameHost) {
  // /r1 -> /r2 -> ... -> /r5 -> /end: four hops from /r1 reach /r5, a fifth is refused.
  for (int i = 1; i <= 5; i++)
    route("/r" + std::to_string(i),
          Reply::Redirect(302, "Found", i < 5 ? "/r" + std::to_string(i + 1) : "/end"));
  serve("/end", "done");
  auto refused = u.fetch(ctx, server->url() + "r1", 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "updater: Get \"" + server->url() + "r5\": updater: too many redirects");
  auto followed = u.fetch(ctx, server->url() + "r2", 100);
  ASSERT_TRUE(followed) << followed.error().message();
  EXPECT_EQ(*followed, "done");

  // Another host name for the same machine is still another host: refused before connecting.
  route("/away", Reply::Redirect(302, "Found",
                                 "https://localhost:" + std::to_string(server->port()) + "/end"));
  auto away = u.fetch(ctx, server->url() + "away", 100);
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error().message(),
            "updater: Get \"" + server->url() +
                "away\": updater: refused a redirect to another host (localhost)");

  // The same host on another port, and plain http there since it is local.
  auto plain = Server::Start(nullptr, [](const std::string&) { return Reply::Body("plain"); });
  ASSERT_TRUE(plain);
  route("/toplain", Reply::Redirect(307, "Temporary Redirect", (*plain)->url() + "x"));
  auto other = u.fetch(ctx, server->url() + "toplain", 100);
  ASSERT_TRUE(other) << other.error().message();
  EXPECT_EQ(*other, "plain");
}

TEST_F(UpdaterTest, CheckVerifiesTheSignedList) {
  updates::Manifest m = release("1.0", "client");
  publish(m);
  auto got = u.Check(ctx);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Version, "1.0");
  // Seen once this launcher installs it (under the lock), not by the check alone.
  EXPECT_EQ(u.highest(), "");
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(hits, (std::vector<std::string>{"/manifest.json", "/manifest.json.sig"}));
  }

  // Each failure keeps the message of the step that found it.
  std::string list = updates::ManifestJSON(m);
  auto other = updates::GenerateKey().value();
  updates::Manifest bad = m;
  bad.Server = "ws://game.example";
  std::string insecure = updates::ManifestJSON(bad);
  struct Case {
    std::string list, sig, err;
  } cases[] = {
      {list, updates::SignatureText(list, other.Private).value(),
       "updates: the list isn't signed by the release key"},
      {list + "\n", updates::SignatureText(list, seed).value(),
       "updates: the list isn't signed by the release key"},
      {list, "c2lnbmF0dXJl\n", "updates: the signature isn't one"},
      {list, std::string(1025, 'A'), "updater: " + server->url() + "manifest.json.sig is too big"},
      {"{not json", updates::SignatureText("{not json", seed).value(), "updates: read the list: "},
      {insecure, updates::SignatureText(insecure, seed).value(),
       "updates: server \"ws://game.example\" must be wss://"},
  };
  for (const Case& c : cases) {
    serve("/manifest.json", c.list);
    serve("/manifest.json.sig", c.sig);
    auto bad = u.Check(ctx);
    ASSERT_FALSE(bad) << c.err;
    EXPECT_TRUE(bad.error().message().starts_with(c.err)) << bad.error().message();
  }
  route("/manifest.json.sig", Reply::Status(404, "Not Found"));
  EXPECT_EQ(u.Check(ctx).error().message(),
            "updater: " + server->url() + "manifest.json.sig: 404 Not Found");
  u.URL = "http://updates.example/";
  clearHits();
  EXPECT_EQ(u.Check(ctx).error().message(), "updater: http://updates.example/ isn't https");
  EXPECT_TRUE(clearHits().empty()) << "refused before any request";
}

TEST_F(UpdaterTest, UpdateInstallsAndSwitches) {
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  Progress progress = [&](const Report& r) { seen.emplace_back(r.done, r.total); };
  auto first = u.Update(ctx, release("4", "client four"), progress);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_TRUE(*first);
  EXPECT_EQ(u.Installed(), "4");
  EXPECT_EQ(ReadFile(u.clientPath("4")), "client four");
  struct stat st;
  ASSERT_EQ(::stat(u.clientPath("4").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (std::pair<std::int64_t, std::int64_t>{11, 11}));

  updates::Manifest same = release("4", "client four");
  clearHits();
  auto again = u.Update(ctx, same, nullptr);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_TRUE(clearHits().empty()) << "nothing is downloaded for the installed version";
  ASSERT_TRUE(u.Update(ctx, release("5", "client five"), nullptr).value_or(false));

  for (const char* older : {"3", "4.0", "5.0"}) {
    auto got = u.Update(ctx, release(older, "x"), nullptr);
    ASSERT_FALSE(got) << older;
    EXPECT_TRUE(Is(got.error(), ErrOlder)) << older;
  }

  // After a rollback the floor stays at the newest seen release.
  u.saw("5");
  ASSERT_EQ(u.Rollback().value_or(""), "4");
  auto lower = u.Update(ctx, release("4.5", "x"), nullptr);
  ASSERT_FALSE(lower);
  EXPECT_TRUE(Is(lower.error(), ErrOlder));
  EXPECT_EQ(lower.error().message(),
            "updater: the update list is older than the newest release this launcher knows of");
  auto back = u.Update(ctx, release("5", "client five"), nullptr);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(*back);
  EXPECT_EQ(u.Installed(), "5");
  EXPECT_TRUE(leftovers(u.Dir).empty());
}

TEST_F(UpdaterTest, FailedDownloadsKeepTheCurrentVersion) {
  const std::string old_client = "#!/bin/sh\necho old\n";
  ASSERT_TRUE(u.Update(ctx, release("1", old_client), nullptr).value_or(false));
  std::string body = "new client";
  // Failures a retry cannot mend: one request each, and nothing left behind.
  struct Case {
    std::string name;
    Reply reply;
    std::string err;
  } cases[] = {
      {"longer", Reply::Body(body + "!"), "updater: 2/client is more than the 10 bytes listed"},
      {"digest", Reply::Body("NEW CLIENT"),
       "updater: 2/client isn't the file listed (its SHA-256 differs)"},
      {"status", Reply::Status(404, "Not Found"),
       "updater: download " + server->url() + "2/client: 404 Not Found"},
  };
  for (const Case& c : cases) {
    updates::Manifest m = release("2", body);
    route("/2/client", c.reply);
    clearHits();
    auto got = u.Update(ctx, m, nullptr);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.err) << c.name;
    EXPECT_EQ(clearHits().size(), 1u) << c.name << ": not retried";
    EXPECT_EQ(u.Installed(), "1") << c.name;
    EXPECT_EQ(ReadFile(u.clientPath("1")), old_client) << c.name;
    EXPECT_FALSE(fs::exists(u.clientPath("2"))) << c.name;
    EXPECT_TRUE(leftovers(u.Dir).empty()) << c.name;
  }

  EXPECT_FALSE(u.Launch("")) << "the previous version still starts";
  EXPECT_EQ(waitForLog(u.Dir + "/client.log", "old"), "old\n");
}

TEST_F(UpdaterTest, TransientFailuresAreRetried) {
  std::string body(50000, 'b');
  Reply ok = Reply::Body(body);
  ok.ranges = true;
  Reply cut = ok;
  cut.cutAt = 20000;
  Reply limited = Reply::Status(429, "Too Many Requests");
  Reply later = Reply::Status(503, "Service Unavailable");
  later.headers.emplace_back("Retry-After", "0");
  updates::Manifest m = release("1", body);
  routes_in_turn("/1/client", {later, limited, cut, ok});
  std::vector<Report> reports;
  log::Captured logged;
  auto got = u.Update(ctx, m, [&](const Report& r) { reports.push_back(r); });
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);
  EXPECT_EQ(clearHits().size(), 4u);
  EXPECT_EQ(server->ranges(), (std::vector<std::string>{"", "", "", "bytes=20000-"}));
  // The window sees each wait and the attempt that resumed.
  std::vector<int> waits;
  for (const Report& r : reports) {
    EXPECT_EQ(r.total, 50000);
    EXPECT_EQ(r.retries, 3);
    if (r.retryIn > 0 && (waits.empty() || waits.back() != r.retry)) waits.push_back(r.retry);
  }
  // The cut attempt brought 40 % of the file: the retries after it start over at 1.
  EXPECT_EQ(waits, (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                          [](const Report& r) { return r.resumedAt == 20000 && r.retry == 1; }));
  EXPECT_EQ(reports.back().done, 50000);
  int retryLines = 0;
  for (const std::string& line : logged.lines) retryLines += line.find(": retry ") != npos;
  EXPECT_EQ(retryLines, 3);
  EXPECT_TRUE(std::any_of(logged.lines.begin(), logged.lines.end(), [](const std::string& l) {
    return l == "updater: download started: 1/client, 50000 bytes, from byte 20000\n";
  }));

  // Three retries, then the last failure is the answer; the bytes on disk stay for next time.
  updates::Manifest two = release("2", body);
  route("/2/client", cut);
  clearHits();
  got = u.Update(ctx, two, nullptr);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("updater: download: ")) << got.error().message();
  EXPECT_EQ(clearHits().size(), 4u);
  EXPECT_EQ(u.Installed(), "1");
  std::vector<std::string> partial = leftovers(u.Dir);
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(fs::file_size(partial[0]), 20000u);

  // A refused connection is retried too.
  Updater closed = u;
  closed.URL = "http://127.0.0.1:9/";
  logged.lines.clear();
  got = closed.Update(ctx, release("3", body), nullptr);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("updater: download: Get "))
      << got.error().message();
  retryLines = 0;
  for (const std::string& line : logged.lines) retryLines += line.find(": retry ") != npos;
  EXPECT_EQ(retryLines, 3);
}

// A server whose reason phrase carries terminal sequences, a title change, a bell, a carriage
// return, stray bytes and a forged log line: every retry and the give-up line are logged
// clean, and the phrase reads back from them whole.
TEST_F(UpdaterTest, HostileReasonPhrasesAreLoggedEscaped) {
  const std::string reason =
      "Busy\x1b[2J\x1b]0;owned\x07 \xc2\x9b"
      "31m\xff\xf5\x80\x80\x80 a\\tb \rcut "
      "2026/01/01 00:00:00 updater: installed 9.9.9";
  updates::Manifest m = release("1", "body");
  route("/1/client", Reply::Status(503, reason));
  log::Captured logged;
  auto got = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(got);
  int hostile = 0;
  for (const std::string& line : logged.lines) {
    EXPECT_EQ(kestrel::testing::CleanText(line), "") << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    auto back = Unescape(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back.has_value()) << line;
    hostile += back->find("503 " + reason) != npos;
  }
  EXPECT_EQ(hostile, 4) << "three retries and the give-up line";
}

// A download cut part way continues from the bytes on disk in the next run, with a range
// request, and the bytes sent in all stay close to the file's size.
TEST_F(UpdaterTest, ResumesWhereTheLastRunStopped) {
  u.limits.retryWaits.clear();  // each run tries once, as a Retry or a new launcher would
  std::string body;
  for (int i = 0; i < 400000; i++) body += char('a' + i % 26);
  updates::Manifest m = release("1", body);
  Reply whole = Reply::Body(body);
  whole.ranges = true;
  Reply cut = whole;
  cut.cutAt = 200000;
  route("/1/client", cut);
  auto first = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(first);
  EXPECT_EQ(u.Installed(), "");

  struct Case {
    std::string name;
    Reply reply;
    std::vector<std::string> ranges;  // the Range headers of the next run's requests
    std::int64_t sent;                // the body bytes that run needs
    std::int64_t sentAtMost;          // and may be sent (a refused answer's bytes in flight)
  };
  Reply ignored = Reply::Body(body);  // ignores the range: a clean restart on its 200 body
  Reply wrongStart = whole;
  wrongStart.contentRange = "bytes 0-399999/400000";
  Reply wrongTotal = whole;
  wrongTotal.contentRange = "bytes 200000-399999/400001";
  const std::vector<std::string> resumed = {"bytes=200000-"};
  const std::vector<std::string> again = {"bytes=200000-", ""};
  Case cases[] = {
      {"honoured", whole, resumed, 200000, 200000},
      {"ignored", ignored, resumed, 400000, 400000},
      {"wrong start", wrongStart, again, 400000, 600000},
      {"wrong total", wrongTotal, again, 400000, 600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(u.Dir + "/current");
    fs::remove_all(u.Dir + "/versions/1/client");
    WriteFile(u.Dir + "/versions/1/.download-" + m.Client[kPlatform].SHA256,
              body.substr(0, 200000));
    route("/1/client", c.reply);
    auto ranges = server->ranges().size();
    auto sent = server->bytesSent();
    std::vector<Report> reports;
    auto got = u.Update(ctx, m, [&](const Report& r) { reports.push_back(r); });
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(ReadFile(u.clientPath("1")), body);
    EXPECT_GE(server->bytesSent() - sent, c.sent);
    EXPECT_LE(server->bytesSent() - sent, c.sentAtMost);
    // The cut run and the resumed one: under 1.1 times the file in all.
    if (c.name == "honoured") {
      EXPECT_LT(double(server->bytesSent()), 1.1 * double(body.size()));
    }
    auto all = server->ranges();
    EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(ranges), all.end()), c.ranges);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().done, 200000) << "kept bytes count as done";
    EXPECT_EQ(reports.front().resumedAt, 200000);
    EXPECT_EQ(reports.back().done, 400000);
    EXPECT_TRUE(leftovers(u.Dir).empty());
  }
  // A kept prefix that is not the file's (a power cut between flushes): the resumed file fails
  // its digest, and the download starts again from byte 0 by itself, once.
  fs::remove_all(u.Dir + "/current");
  fs::remove_all(u.Dir + "/versions/1/client");
  std::string bad = body.substr(0, 200000);
  bad[5] = '!';
  WriteFile(u.Dir + "/versions/1/.download-" + m.Client[kPlatform].SHA256, bad);
  route("/1/client", whole);
  clearHits();
  auto ranges = server->ranges().size();
  log::Captured logged;
  auto got = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);
  EXPECT_EQ(clearHits().size(), 2u);
  auto all = server->ranges();
  EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(ranges), all.end()),
            (std::vector<std::string>{"bytes=200000-", ""}));
  EXPECT_TRUE(std::any_of(logged.lines.begin(), logged.lines.end(), [](const std::string& l) {
    return l.find(
               "1/client isn't the file listed (its SHA-256 differs); starting again from "
               "byte 0") != npos;
  }));
  EXPECT_TRUE(leftovers(u.Dir).empty());
  EXPECT_EQ(u.Installed(), "1");

  // A server whose whole file is wrong stays wrong from byte 0: unsafe after that one restart.
  fs::remove_all(u.Dir + "/current");
  fs::remove_all(u.Dir + "/versions/1/client");
  WriteFile(u.Dir + "/versions/1/.download-" + m.Client[kPlatform].SHA256, bad);
  std::string wrongBody = body;
  wrongBody[300000] = '!';
  Reply wrongFile = Reply::Body(wrongBody);
  wrongFile.ranges = true;
  route("/1/client", wrongFile);
  clearHits();
  got = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "updater: 1/client isn't the file listed (its SHA-256 differs)");
  EXPECT_EQ(clearHits().size(), 2u);
  EXPECT_TRUE(leftovers(u.Dir).empty());
  EXPECT_EQ(u.Installed(), "");
}

TEST_F(UpdaterTest, TheStallRule) {
  u.limits.stall = std::chrono::milliseconds(1500);
  u.limits.retryWaits.clear();
  std::string body(100000, 's');
  updates::Manifest m = release("1", body);
  Reply slow = Reply::Body(body);
  slow.ranges = true;
  slow.stallAt = 1000;
  slow.stallFor = std::chrono::milliseconds(5000);

  // Longer than the limit: the transfer fails with its reason; the bytes so far are reported
  // (not only whole buffers) and kept.
  route("/1/client", slow);
  std::int64_t seen = 0;
  auto start = std::chrono::steady_clock::now();
  auto got = u.Update(ctx, m, [&](const Report& r) { seen = std::max(seen, r.done); });
  ASSERT_FALSE(got);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(got.error().message(), "updater: download: no byte arrived for 1.5 s");
  EXPECT_EQ(seen, 1000);
  ASSERT_EQ(leftovers(u.Dir).size(), 1u);
  EXPECT_EQ(fs::file_size(leftovers(u.Dir)[0]), 1000u);

  // Shorter than the limit: the transfer waits it out, in one request, and resumes the kept
  // bytes.
  slow.stallAt = 50000;
  slow.stallFor = std::chrono::milliseconds(300);
  route("/1/client", slow);
  clearHits();
  got = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(clearHits().size(), 1u);
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);

  // With retries, a stalled transfer continues where it stopped.
  u.limits.retryWaits = {std::chrono::milliseconds(10)};
  slow.stallAt = 30000;
  slow.stallFor = std::chrono::milliseconds(5000);
  Reply whole = Reply::Body(body);
  whole.ranges = true;
  updates::Manifest two = release("2", body);
  routes_in_turn("/2/client", {slow, whole});
  got = u.Update(ctx, two, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(server->ranges().back(), "bytes=30000-");
}

TEST_F(UpdaterTest, CleanUpRemovesForeignAndOrphanedTemporaries) {
  std::string body = "client two";
  updates::Manifest m = release("2", body);
  std::string mine = u.Dir + "/versions/2/.download-" + m.Client[kPlatform].SHA256;
  std::string foreign = u.Dir + "/versions/2/.download-" + std::string(64, 'a');
  std::string orphan = u.Dir + "/versions/2/.download-abc123";  // an older launcher's
  std::string readyOne = u.Dir + "/versions/1/.download-" + std::string(64, 'b');
  // State temporaries left by a kill between write and rename go whatever their age; one that a
  // live writer holds (locked, as WriteReplacing keeps it) stays.
  std::string stateOld = u.Dir + "/.current-Xy12Zw";
  std::string stateNew = u.Dir + "/.highest-Qr34St";
  std::string stateServer = u.Dir + "/.server-Ab56Cd";
  std::string stateHeld = u.Dir + "/.highest-Held00";
  installFake("1");
  WriteFile(mine, "client");
  for (const std::string& f :
       {foreign, orphan, readyOne, stateOld, stateNew, stateServer, stateHeld})
    WriteFile(f, "x");
  fs::last_write_time(stateOld, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  int held = ::open(stateHeld.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  Reply whole = Reply::Body(body);
  whole.ranges = true;
  route("/2/client", whole);
  auto got = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(server->ranges().back(), "bytes=6-") << "its own partial file is resumed";
  EXPECT_EQ(ReadFile(u.clientPath("2")), body);
  EXPECT_TRUE(leftovers(u.Dir).empty());
  EXPECT_FALSE(fs::exists(stateOld));
  EXPECT_FALSE(fs::exists(stateNew));
  EXPECT_FALSE(fs::exists(stateServer));
  EXPECT_TRUE(fs::exists(stateHeld)) << "a live writer holds it";
  ::close(held);
  // Any start that takes the lock cleans them: here a rollback.
  for (const std::string& f : {stateOld, stateNew}) WriteFile(f, "x");
  ASSERT_TRUE(u.Rollback());
  EXPECT_FALSE(fs::exists(stateOld));
  EXPECT_FALSE(fs::exists(stateNew));
  EXPECT_FALSE(fs::exists(stateHeld));
  // And so does every window run's check.
  for (const std::string& f : {stateOld, stateServer}) WriteFile(f, "x");
  publish(m);
  ASSERT_TRUE(u.Check(ctx));
  EXPECT_FALSE(fs::exists(stateOld));
  EXPECT_FALSE(fs::exists(stateServer));
}

// Two launchers on one folder: one installs, the other waits for the lock and then finds the
// version installed; the file is sent once.
TEST_F(UpdaterTest, TwoUpdatersRacingInOneFolder) {
  std::string body(300000, 'r');
  updates::Manifest m = release("1", body);
  Reply slow = Reply::Body(body);
  slow.stallAt = 1000;
  slow.stallFor = std::chrono::milliseconds(500);
  route("/1/client", slow);
  Updater other = u;
  Result<bool> results[2];
  std::thread a([&] { results[0] = u.Update(ctx, m, nullptr); });
  std::thread b([&] { results[1] = other.Update(ctx, m, nullptr); });
  a.join();
  b.join();
  ASSERT_TRUE(results[0]) << results[0].error().message();
  ASSERT_TRUE(results[1]) << results[1].error().message();
  EXPECT_NE(*results[0], *results[1]) << "one installs, the other finds it installed";
  EXPECT_EQ(server->bytesSent(), std::int64_t(body.size()));
  EXPECT_EQ(u.Installed(), "1");
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);
  EXPECT_TRUE(leftovers(u.Dir).empty());
  EXPECT_EQ(leftoverNames(u.Dir, ".current"), std::vector<std::string>{});

  // While another holds the folder, the update says that it waits, and goes on once it may.
  int held = ::open((u.Dir + "/update.lock").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::atomic<bool> waiting{false};
  updates::Manifest two = release("2", body);
  std::thread c([&] {
    results[0] = u.Update(ctx, two, [&](const Report& r) {
      if (r.waiting) waiting = true;
    });
  });
  for (int i = 0; i < 2000 && !waiting; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(waiting);
  EXPECT_EQ(u.Installed(), "1");
  ::close(held);
  c.join();
  ASSERT_TRUE(results[0]) << results[0].error().message();
  EXPECT_TRUE(*results[0]);
  EXPECT_EQ(u.Installed(), "2");

  // A rollback waits for the holder too, and moves "current" back only once it may.
  held = ::open((u.Dir + "/update.lock").c_str(), O_RDWR);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Result<std::string> back = Fail(Error::New("not run"));
  std::thread d([&] { back = u.Rollback(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(u.Installed(), "2");
  ::close(held);
  d.join();
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, "1");
  EXPECT_EQ(u.Installed(), "1");
}

// The signed list stays beside the installed files; -verify and -repair work from it.
TEST_F(UpdaterTest, VerifyAndRepair) {
  std::string body = "#!/bin/sh\necho one\n";
  updates::Manifest m = release("1", body);
  publish(m);
  EXPECT_EQ(u.Verify().error().message(),
            "updater: the game isn't installed yet: it needs one update first");
  auto checked = u.Check(ctx);
  ASSERT_TRUE(checked);
  ASSERT_TRUE(u.Update(ctx, *checked, nullptr).value_or(false));
  EXPECT_EQ(ReadFile(u.Dir + "/versions/1/manifest.json"), updates::ManifestJSON(m));
  EXPECT_TRUE(fs::exists(u.Dir + "/versions/1/manifest.json.sig"));
  auto states = [&] {
    std::vector<std::string> out;
    auto got = u.Verify();
    EXPECT_TRUE(got) << got.error().message();
    if (got)
      for (const auto& f : *got) out.push_back(f.path + " " + StateName(f.state));
    return out;
  };
  const std::string path = u.clientPath("1");
  EXPECT_EQ(states(), std::vector<std::string>{path + " ok"});

  struct Case {
    std::string name;
    std::function<void()> harm;
    std::string state;
    bool installed;  // Installed still names the version (sizes only, no digest)
  } cases[] = {
      {"flipped byte",
       [&] {
         std::string flipped = body;
         flipped[3] ^= 1;
         WriteFile(path, flipped, 0755);
       },
       "damaged", true},
      {"truncated", [&] { WriteFile(path, "", 0755); }, "damaged", false},
      {"missing", [&] { fs::remove(path); }, "missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.harm();
    EXPECT_EQ(states(), std::vector<std::string>{path + " " + c.state});
    EXPECT_EQ(u.Installed(), c.installed ? "1" : "");
    Error repaired = u.Repair(ctx, nullptr);
    ASSERT_FALSE(repaired) << repaired.message();
    EXPECT_EQ(ReadFile(path), body);
    EXPECT_EQ(states(), std::vector<std::string>{path + " ok"});
    EXPECT_EQ(u.Installed(), "1");
  }

  // A kept list that is not the signed one is refused by -verify; -repair fetches the server's
  // list for the same version and keeps it again. The same for a damaged signature and for a
  // list that is gone.
  const std::string list = u.Dir + "/versions/1/manifest.json";
  struct ListHarm {
    std::string name;
    std::function<void()> harm;
    std::string verify;
  } harms[] = {
      {"list edited", [&] { WriteFile(list, updates::ManifestJSON(m) + " "); },
       "updater: the release list kept for 1: updates: the list isn't signed by the release key"},
      {"signature byte",
       [&] {
         std::string sig = ReadFile(list + ".sig");
         sig[sig.size() / 2] = sig[sig.size() / 2] == 'A' ? 'B' : 'A';
         WriteFile(list + ".sig", sig);
       },
       ""},
      {"list gone", [&] { fs::remove(list); },
       "updater: the release list kept for 1: open " + list + ": no such file or directory"},
  };
  for (const ListHarm& h : harms) {
    SCOPED_TRACE(h.name);
    h.harm();
    auto refused = u.Verify();
    ASSERT_FALSE(refused);
    if (!h.verify.empty()) {
      EXPECT_EQ(refused.error().message(), h.verify);
    }
    EXPECT_EQ(u.Installed(), "1") << "an unreadable list says nothing about the files";
    clearHits();
    Error repaired = u.Repair(ctx, nullptr);
    ASSERT_FALSE(repaired) << repaired.message();
    EXPECT_EQ(clearHits(), (std::vector<std::string>{"/manifest.json", "/manifest.json.sig"}));
    EXPECT_EQ(ReadFile(list), updates::ManifestJSON(m));
    EXPECT_EQ(states(), std::vector<std::string>{path + " ok"});
  }
  // A list whose sizes were edited (its signature then fails) does not make the game vanish.
  std::string edited = ReadFile(list);
  edited.replace(edited.find(std::to_string(body.size())), std::to_string(body.size()).size(),
                 "999");
  WriteFile(list, edited);
  EXPECT_EQ(u.Installed(), "1");
  // The window's run with the server offering the same version rewrites it.
  auto same = u.Check(ctx);
  ASSERT_TRUE(same);
  EXPECT_EQ(u.Update(ctx, *same, nullptr).value_or(true), false);
  EXPECT_EQ(ReadFile(list), updates::ManifestJSON(m));
  // The server lists another version of the same age or older: -repair can't heal the list.
  WriteFile(list, "{}");
  updates::Manifest zero = release("0.9", "old");
  publish(zero);
  Error refused = u.Repair(ctx, nullptr);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused.message().find("; the server lists 0.9"), npos) << refused.message();
  publish(m);

  // A version installed before lists were kept gets the list of the next check that offers it.
  fs::remove(u.Dir + "/versions/1/manifest.json");
  fs::remove(u.Dir + "/versions/1/manifest.json.sig");
  checked = u.Check(ctx);
  ASSERT_TRUE(checked);
  EXPECT_EQ(u.Update(ctx, *checked, nullptr).value_or(true), false);
  EXPECT_EQ(states(), std::vector<std::string>{path + " ok"});
}

TEST_F(UpdaterTest, TrailersAfterTheBodyChangeNothing) {
  // libcurl hands trailer fields to the header callback (some versions the blank line after them
  // as well): they must not be taken for a new response nor open a second temporary file.
  std::string body = "client with trailers";
  updates::Manifest m = release("1", body);
  Reply chunked =
      Reply::Body(Sprintf("%zx\r\n", body.size()) + body + "\r\n0\r\nX-Checksum: 1\r\n\r\n");
  chunked.headers.emplace_back("Transfer-Encoding", "chunked");
  route("/1/client", chunked);
  auto got = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);
  EXPECT_TRUE(leftovers(u.Dir).empty());
}

TEST_F(UpdaterTest, AFailedWriteKeepsItsBytes) {
  // A file size limit makes writes fail part way, as a full disk would. What reached the disk
  // stays: once there is room, the next run continues from it.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string body(100000, 'c');
  updates::Manifest m = release("1", body);
  Reply whole = Reply::Body(body);
  whole.ranges = true;
  route("/1/client", whole);
  auto got = u.Update(ctx, m, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("updater: download: write " + u.Dir +
                                                "/versions/1/.download-"))
      << got.error().message();
  EXPECT_EQ(u.Installed(), "");
  auto kept = leftovers(u.Dir);
  ASSERT_EQ(kept.size(), 1u);
  const auto size = fs::file_size(kept[0]);
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, 20000u);

  got = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(server->ranges().back(), "bytes=" + std::to_string(size) + "-");
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);
}

// A body that ends before the listed size is a cut, with or without a Content-Length: retried,
// its bytes kept and continued, and told as a connection failure; never "unsafe".
TEST_F(UpdaterTest, CutsKeepTheirBytesAndAreRetried) {
  std::string body;
  for (int i = 0; i < 100000; i++) body += char('a' + i % 23);
  Reply whole = Reply::Body(body);
  whole.ranges = true;
  Reply unannounced = whole;
  unannounced.noLength = true;
  unannounced.cutAt = 30000;
  Reply announced = whole;
  announced.cutAt = 30000;
  struct Case {
    const char* name;
    Reply cut;
  } cases[] = {{"without Content-Length", unannounced}, {"with Content-Length", announced}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updates::Manifest m = release(std::to_string(++n), body);
    const std::string path = "/" + m.Version + "/client";
    routes_in_turn(path, {c.cut, whole});
    auto ranges = server->ranges().size();
    auto got = u.Update(ctx, m, nullptr);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(ReadFile(u.clientPath(m.Version)), body);
    auto all = server->ranges();
    EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(ranges), all.end()),
              (std::vector<std::string>{"", "bytes=30000-"}));
  }
  // Cut every time: after the retries the error says what happened, and the bytes stay.
  updates::Manifest m = release("9", body);
  route("/9/client", unannounced);
  clearHits();
  auto got = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "updater: download 9/client: the connection closed after 30000 of the 100000 bytes "
            "listed");
  EXPECT_EQ(clearHits().size(), 4u);
  auto kept = leftovers(u.Dir);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(fs::file_size(kept[0]), 30000u);
  EXPECT_FALSE(fs::exists(u.clientPath("9")));
}

// A retry that made progress earns the retries back; a server that never lets a transfer get
// anywhere still ends after three.
TEST_F(UpdaterTest, TheRetryBudgetFollowsProgress) {
  std::string body(8 << 20, 'p');
  for (std::size_t i = 0; i < body.size(); i += 4096) body[i] = char('a' + (i / 4096) % 26);
  Reply whole = Reply::Body(body);
  whole.ranges = true;
  struct Case {
    const char* name;
    std::int64_t every;  // the connection breaks after this many bytes of each answer
    bool finishes;
    std::size_t requests;
  } cases[] = {
      {"a cut every 1,000,000 bytes", 1000000, true, 9},
      {"a cut every 1,000 bytes", 1000, false, 4},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updates::Manifest m = release(std::to_string(++n), body);
    Reply cut = whole;
    cut.cutAfter = c.every;
    route("/" + m.Version + "/client", cut);
    clearHits();
    std::int64_t most = 0;
    auto got = u.Update(ctx, m, [&](const Report& r) { most = std::max(most, r.done); });
    EXPECT_EQ(bool(got), c.finishes) << (got ? "" : got.error().message());
    EXPECT_EQ(clearHits().size(), c.requests);
    if (c.finishes) {
      EXPECT_EQ(ReadFile(u.clientPath(m.Version)), body);
    }
    EXPECT_LE(most, std::int64_t(body.size()));
  }
}

// The list is fetched again after a 429 or a 5xx, waiting at least what Retry-After asks.
TEST_F(UpdaterTest, TheListIsRetriedLikeFiles) {
  updates::Manifest m = release("1", "client");
  publish(m);
  std::string list = updates::ManifestJSON(m);
  Reply busy = Reply::Status(429, "Too Many Requests");
  busy.headers.emplace_back("Retry-After", "1");
  routes_in_turn("/manifest.json",
                 {busy, Reply::Status(503, "Service Unavailable"), Reply::Body(list)});
  clearHits();
  auto start = std::chrono::steady_clock::now();
  auto got = u.Check(ctx);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(clearHits(), (std::vector<std::string>{"/manifest.json", "/manifest.json",
                                                   "/manifest.json", "/manifest.json.sig"}));
  // A 404 is an answer: not retried.
  route("/manifest.json", Reply::Status(404, "Not Found"));
  EXPECT_FALSE(u.Check(ctx));
  EXPECT_EQ(clearHits().size(), 1u);
}

// Progress never reports more than the total, even for a body longer than listed; a first
// install that fails leaves no empty version folder.
TEST_F(UpdaterTest, ProgressStaysWithinTheTotalAndNoEmptyFolderStays) {
  std::string body(15, 'x');
  updates::Manifest m = release("1", body);
  route("/1/client", Reply::Body(body + "y"));
  std::int64_t most = 0;
  auto got = u.Update(ctx, m, [&](const Report& r) {
    EXPECT_LE(r.done, r.total);
    most = std::max(most, r.done);
  });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "updater: 1/client is more than the 15 bytes listed");
  EXPECT_EQ(most, 15);
  EXPECT_FALSE(fs::exists(u.Dir + "/versions/1"));
  route("/1/client", Reply::Status(404, "Not Found"));
  EXPECT_FALSE(u.Update(ctx, m, nullptr));
  EXPECT_FALSE(fs::exists(u.Dir + "/versions/1"));
}

// Links planted in the installation folder are never followed: the player's files they point
// at stay as they were, the install lands in the folder itself, and -verify calls a linked
// file damaged, which -repair replaces.
TEST_F(UpdaterTest, PlantedLinksAreNeverFollowed) {
  std::string body(300000, 'k');
  updates::Manifest m = release("1", body);
  const std::string partial = u.Dir + "/versions/1/.download-" + m.Client[kPlatform].SHA256;
  const std::string mine = tmp.path + "/player/notes.txt";
  const std::string big = std::string(400000, 'n');
  struct Case {
    std::string name;
    std::string target;  // the player's file or folder
    std::string content;
    std::function<void()> plant;
  } cases[] = {
      {"partial file linked to a big file", mine, big, [&] { fs::create_symlink(mine, partial); }},
      {"partial file linked to a small file", mine, "dear diary",
       [&] { fs::create_symlink(mine, partial); }},
      {"partial file hard-linked", mine, "dear diary",
       [&] { fs::create_hard_link(mine, partial); }},
      {"version folder linked", tmp.path + "/player/elsewhere", "",
       [&] {
         fs::remove_all(u.Dir + "/versions/1");
         fs::create_symlink(tmp.path + "/player/elsewhere", u.Dir + "/versions/1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(u.Dir);
    fs::remove_all(tmp.path + "/player");
    if (c.content.empty()) {
      fs::create_directories(c.target);
    } else {
      WriteFile(c.target, c.content, 0644);
    }
    fs::create_directories(u.Dir + "/versions/1");
    c.plant();
    auto got = u.Update(ctx, m, nullptr);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(u.Installed(), "1");
    EXPECT_FALSE(fs::is_symlink(u.Dir + "/versions/1"));
    EXPECT_EQ(ReadFile(u.clientPath("1")), body);
    if (c.content.empty()) {
      EXPECT_TRUE(fs::is_empty(c.target)) << "nothing installed there";
    } else {
      EXPECT_EQ(ReadFile(c.target), c.content);
      EXPECT_EQ(fs::status(c.target).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
  }

  // A client replaced by a link to an intact copy elsewhere: damaged, not started, repaired.
  const std::string copy = tmp.path + "/player/client-copy";
  WriteFile(copy, body, 0755);
  publish(m);
  auto checked = u.Check(ctx);
  ASSERT_TRUE(checked);
  EXPECT_EQ(u.Update(ctx, *checked, nullptr).value_or(true), false);  // keeps the list
  fs::remove(u.clientPath("1"));
  fs::create_symlink(copy, u.clientPath("1"));
  auto states = u.Verify();
  ASSERT_TRUE(states) << states.error().message();
  ASSERT_EQ(states->size(), 1u);
  EXPECT_EQ((*states)[0].state, Updater::FileState::damaged);
  EXPECT_EQ(u.Installed(), "") << "a linked client is no game of ours";
  EXPECT_TRUE(u.Launch(""));
  ASSERT_FALSE(u.Repair(ctx, nullptr));
  EXPECT_FALSE(fs::is_symlink(u.clientPath("1")));
  EXPECT_EQ(ReadFile(u.clientPath("1")), body);
  EXPECT_EQ(ReadFile(copy), body);
  EXPECT_EQ(u.Installed(), "1");

  // The lock's file and the client's log: links there are replaced, never written through.
  const std::string diary = tmp.path + "/player/diary.txt";
  WriteFile(diary, "dear diary", 0644);
  for (const char* name : {"/update.lock", "/client.log", "/client.log.1"}) {
    fs::remove(u.Dir + name);
    fs::create_symlink(diary, u.Dir + name);
  }
  ASSERT_FALSE(u.Repair(ctx, nullptr));
  // The client's log is opened before the client starts (this one is no program: exec fails).
  EXPECT_NE(u.Launch("").message().find("exec "), npos);
  EXPECT_EQ(ReadFile(diary), "dear diary");
  EXPECT_FALSE(fs::is_symlink(u.Dir + "/client.log"));
}

// Launchers that see different lists during a staged rollout (one server offers N, another
// N+1) check and install on one folder at once: none fails as older when its list is newer
// than what was installed when it started, and "highest" never moves down.
TEST_F(UpdaterTest, LaunchersSeeingNAndNPlusOneNeverGoBack) {
  // The second server of the rollout: the newer list and its files.
  std::mutex newerMu;
  std::map<std::string, Reply> newer;
  auto second = Server::Start(&cert, [&](const std::string& path) {
    std::lock_guard lock(newerMu);
    auto it = newer.find(path);
    return it == newer.end() ? Reply::Status(404, "Not Found") : it->second;
  });
  ASSERT_TRUE(second);
  std::atomic<bool> done{false};
  std::vector<std::string> seen;
  std::thread watch([&] {
    while (!done) {
      std::string h = u.highest();
      if (seen.empty() || seen.back() != h) seen.push_back(h);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 6; round++) {
    SCOPED_TRACE(round);
    const std::string n = "2.0." + std::to_string(2 * round);
    const std::string next = "2.0." + std::to_string(2 * round + 1);
    const std::string body(200000, char('a' + round));
    auto slowly = [&](const std::string& content) {
      Reply r = Reply::Body(content);
      r.stallAt = 1000;
      r.stallFor = std::chrono::milliseconds(round % 2 ? 40 : 120);
      return r;
    };
    updates::Manifest older = release(n, body + "n");
    publish(older);
    route("/" + n + "/client", slowly(body + "n"));
    updates::Manifest newest = release(next, body + "m");
    {
      std::string list = updates::ManifestJSON(newest);
      std::lock_guard lock(newerMu);
      newer["/manifest.json"] = Reply::Body(list);
      newer["/manifest.json.sig"] = Reply::Body(updates::SignatureText(list, seed).value());
      newer["/" + next + "/client"] = slowly(body + "m");
    }
    const std::string before = u.Installed();
    Updater a = u, b = u;
    b.URL = (*second)->url();
    Result<bool> results[2];
    auto run = [&](Updater& who, Result<bool>& out) {
      auto list = who.Check(ctx);
      if (!list) {
        out = Fail(list.error());
        return;
      }
      out = who.Update(ctx, *list, nullptr);
    };
    // Which launcher comes first changes from round to round.
    std::thread t0([&] { run(round % 2 ? b : a, results[round % 2]); });
    std::thread t1([&] { run(round % 2 ? a : b, results[1 - round % 2]); });
    t0.join();
    t1.join();
    EXPECT_TRUE(results[0]) << n << ": " << results[0].error().message() << " (before: " << before
                            << ")";
    EXPECT_TRUE(results[1]) << next << ": " << results[1].error().message();
    EXPECT_EQ(u.Installed(), next);
    EXPECT_EQ(u.highest(), next);
  }
  done = true;
  watch.join();
  for (std::size_t i = 1; i < seen.size(); i++)
    EXPECT_FALSE(updates::Newer(seen[i - 1], seen[i])) << seen[i - 1] << " then " << seen[i];

  // The slow one checked N before the other installed N+1 in full: it starts N+1, no "older".
  const std::string n = "2.1.0", next = "2.1.1";
  publish(release(n, "n"));
  Updater slow = u, quick = u;
  quick.URL = (*second)->url();
  updates::Manifest newest = release(next, "m");
  {
    std::string list = updates::ManifestJSON(newest);
    std::lock_guard lock(newerMu);
    newer["/manifest.json"] = Reply::Body(list);
    newer["/manifest.json.sig"] = Reply::Body(updates::SignatureText(list, seed).value());
    newer["/" + next + "/client"] = Reply::Body("m");
  }
  auto slowList = slow.Check(ctx);
  ASSERT_TRUE(slowList);
  auto quickList = quick.Check(ctx);
  ASSERT_TRUE(quickList);
  ASSERT_TRUE(quick.Update(ctx, *quickList, nullptr).value_or(false));
  auto late = slow.Update(ctx, *slowList, nullptr);
  ASSERT_TRUE(late) << late.error().message();
  EXPECT_FALSE(*late);
  EXPECT_EQ(slow.Installed(), next);
  // A list older than what was installed before the check is still refused.
  auto again = slow.Check(ctx);
  ASSERT_TRUE(again);
  EXPECT_TRUE(Is(slow.Update(ctx, *again, nullptr).error(), ErrOlder));
}

// A client whose file changed since it was verified is checked before it starts; an unchanged
// one costs no hashing.
TEST_F(UpdaterTest, AChangedClientIsCheckedBeforeItStarts) {
  std::string body = "#!/bin/sh\necho fine\n";
  updates::Manifest m = release("1", body);
  publish(m);
  auto checked = u.Check(ctx);
  ASSERT_TRUE(checked);
  ASSERT_TRUE(u.Update(ctx, *checked, nullptr).value_or(false));
  const std::string path = u.clientPath("1"), log = u.Dir + "/client.log";
  auto hashed = [](const log::Captured& c) {
    return std::any_of(c.lines.begin(), c.lines.end(), [](const std::string& l) {
      return l.starts_with("updater: checked the game's client");
    });
  };
  {
    log::Captured logged;
    ASSERT_FALSE(u.Launch(""));
    EXPECT_FALSE(hashed(logged)) << "verified at install: no hashing at start";
    EXPECT_EQ(waitForLog(log, "fine"), "fine\n");
  }
  // One byte changed, same size: not started, whether the kept list is there or not.
  std::string changed = body;
  changed[13] = 'F';
  struct Case {
    const char* name;
    std::function<void()> harm;
    std::string err;
  } cases[] = {
      {"byte changed", [&] { WriteFile(path, changed, 0755); },
       "updater: the game's client " + path +
           " is damaged: it isn't the file listed (its size or SHA-256 differs); Repair "
           "downloads it again"},
      {"byte changed, list gone",
       [&] {
         WriteFile(path, changed, 0755);
         fs::remove(u.Dir + "/versions/1/manifest.json");
       },
       "updater: the game's client changed since it was last checked, and it can't be checked "
       "now: updater: the release list kept for 1: open " +
           u.Dir + "/versions/1/manifest.json: no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.harm();
    fs::remove(log);
    Error err = u.Launch("");
    EXPECT_EQ(err.message(), c.err);
    EXPECT_FALSE(fs::exists(log)) << "the client did not start";
  }
  // The window's run restores the list; the damaged client still does not start; repaired, it
  // is hashed once and then no more.
  checked = u.Check(ctx);
  ASSERT_TRUE(checked);
  EXPECT_EQ(u.Update(ctx, *checked, nullptr).value_or(true), false);
  EXPECT_EQ(u.Launch("").message(), cases[0].err);
  WriteFile(path, body, 0755);  // put back by hand: a new file, checked once
  {
    log::Captured logged;
    ASSERT_FALSE(u.Launch(""));
    EXPECT_TRUE(hashed(logged));
  }
  {
    log::Captured logged;
    ASSERT_FALSE(u.Launch(""));
    EXPECT_FALSE(hashed(logged));
  }
}

// A release whose files are gone from the server, with a newer one listed: repair says so.
TEST_F(UpdaterTest, RepairOfAReleaseNoLongerOffered) {
  std::string body = "#!/bin/sh\necho 110\n";
  updates::Manifest old = release("1.1.0", body);
  publish(old);
  auto checked = u.Check(ctx);
  ASSERT_TRUE(checked);
  ASSERT_TRUE(u.Update(ctx, *checked, nullptr).value_or(false));
  publish(release("1.2.0", "#!/bin/sh\necho 120\n"));
  route("/1.1.0/client", Reply::Status(404, "Not Found"));
  WriteFile(u.clientPath("1.1.0"), "", 0755);
  Error err = u.Repair(ctx, nullptr);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "updater: 1.1.0 is no longer offered; update to 1.2.0");
  EXPECT_TRUE(Is(err, ErrNotOffered));
  EXPECT_EQ(OfferedInstead(err), "1.2.0");
  EXPECT_EQ(OfferedInstead(ErrOlder), "");
  // With the kept list gone too, the server's list (for 1.2.0) says the same.
  fs::remove(u.Dir + "/versions/1.1.0/manifest.json");
  EXPECT_EQ(u.Repair(ctx, nullptr).message(), err.message());
  // A 404 with nothing newer listed is the plain error.
  publish(old);
  Error plain = u.Repair(ctx, nullptr);
  EXPECT_FALSE(Is(plain, ErrNotOffered));
  EXPECT_NE(plain.message().find("404 Not Found"), npos) << plain.message();
}

// "current", "highest" and "server" are replaced through a flushed temporary and a rename;
// the reader of a state file is capped, and does not follow a link.
TEST_F(UpdaterTest, StateFilesAreReplacedWholeAndReadCapped) {
  fs::create_directories(u.Dir);
  ASSERT_FALSE(WriteStateFile(u.Dir, "server", "wss://play.example/\n"));
  EXPECT_EQ(ReadStateFile(u.Dir + "/server").value_or(""), "wss://play.example/\n");
  EXPECT_TRUE(leftoverNames(u.Dir, ".server-").empty());
  WriteFile(u.Dir + "/server", std::string(MaxStateSize + 1, 'w'));
  EXPECT_FALSE(ReadStateFile(u.Dir + "/server"));
  WriteFile(tmp.path + "/elsewhere", "wss://elsewhere/\n");
  fs::remove(u.Dir + "/server");
  fs::create_symlink(tmp.path + "/elsewhere", u.Dir + "/server");
  EXPECT_FALSE(ReadStateFile(u.Dir + "/server"));
  // Writing replaces the link itself; the file it pointed at stays.
  ASSERT_FALSE(WriteStateFile(u.Dir, "server", "wss://mine/\n"));
  EXPECT_FALSE(fs::is_symlink(u.Dir + "/server"));
  EXPECT_EQ(ReadFile(tmp.path + "/elsewhere"), "wss://elsewhere/\n");
}

TEST_F(UpdaterTest, FlavourPicksTheFiles) {
  updates::Manifest m = release("3", "2d client");
  Updater two5 = make("2.5d");
  EXPECT_EQ(two5.Update(ctx, m, nullptr).error().message(),
            "updater: release 3 has no 2.5D client");
  m.Client25D = updates::Client25D{};
  m.Client25D->Files["windows-amd64"] = m.Client[kPlatform];
  m.Client25D->Pack = m.Client[kPlatform];
  EXPECT_EQ(two5.files(m).error().message(),
            "updater: release 3 has no 2.5D client for linux-amd64");
  m.Client.clear();
  EXPECT_EQ(u.files(m).error().message(), "updater: release 3 has no client for linux-amd64");
}

TEST_F(UpdaterTest, The25DClientComesBeforeItsPack) {
  Updater two5 = make("2.5d");
  std::string engine(3000, 'e'), pack(5000, 'p');
  updates::Manifest m;
  m.Version = "7";
  m.Released =
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  m.Client25D = updates::Client25D{};
  m.Client25D->Files[kPlatform] = {"7/engine", 3000, updates::Sha256Hex(engine)};
  m.Client25D->Pack = {"7/data.pck", 5000, updates::Sha256Hex(pack)};
  serve("/7/engine", engine);
  serve("/7/data.pck", pack);
  std::vector<std::int64_t> done;
  auto got = two5.Update(ctx, m, [&](const Report& r) {
    EXPECT_EQ(r.total, 8000);
    done.push_back(r.done);
  });
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(two5.Installed(), "7");
  EXPECT_EQ(ReadFile(two5.clientPath("7")), engine);
  EXPECT_EQ(ReadFile(two5.packPath("7")), pack);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(hits, (std::vector<std::string>{"/7/engine", "/7/data.pck"}));
  }
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), 8000);
  EXPECT_TRUE(std::find(done.begin(), done.end(), 3000) != done.end());
}

TEST_F(UpdaterTest, UpdateRefusesAnUncheckedList) {
  updates::Manifest m = release("1", "x");
  m.Version = "../../escape";
  auto got = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "updates: version \"../../escape\" isn't a release version");
  EXPECT_FALSE(fs::exists(u.Dir + "/escape"));
  EXPECT_FALSE(fs::exists(tmp.path + "/escape"));
}

TEST_F(UpdaterTest, LaunchStartsTheClientWithItsServer) {
  EXPECT_EQ(u.Launch("").message(),
            "updater: the game isn't installed yet: it needs one update first");
  WriteFile(u.clientPath("1"), "#!/bin/sh\necho \"server=$SERVER_ADDR\"\necho done >&2\n", 0755);
  ASSERT_FALSE(u.setCurrent("1"));
  std::string log = u.Dir + "/client.log";

  ::setenv("SERVER_ADDR", "wss://inherited", 1);
  ASSERT_FALSE(u.Launch(""));
  EXPECT_EQ(waitForLog(log, "done"), "server=wss://inherited\ndone\n");
  ASSERT_FALSE(u.Launch("wss://given"));
  EXPECT_EQ(waitForLog(log, "done"), "server=wss://given\ndone\n");
  EXPECT_EQ(ReadFile(log + ".1"), "server=wss://inherited\ndone\n");
  ::unsetenv("SERVER_ADDR");
  // The client is no child of ours: nothing is left to reap.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // A client that cannot start still rotates the logs.
  ::chmod(u.clientPath("1").c_str(), 0644);
  Error err = u.Launch("wss://given");
  EXPECT_EQ(err.message(),
            "updater: start the game: exec " + u.clientPath("1") + ": permission denied");
  EXPECT_EQ(ReadFile(log), "");
  EXPECT_EQ(ReadFile(log + ".1"), "server=wss://given\ndone\n");
}

}  // namespace
}  // namespace kestrel::updater
