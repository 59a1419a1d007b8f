// Mirrors, fresh lists and staged rollout against small servers on 127.0.0.1: files come from
// the mirrors (from the one the installation's id picks), a failing, lying or slow mirror is left
// for the next one, which continues the partial file; an expired list, or a list without expiry
// after one that had it, is refused by the injected clock; a rollout holds back the installations
// outside it but never a first install.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::ReadFile;
using testing::Reply;
using testing::Server;
using testing::WriteFile;

constexpr const char* kPlatform = "linux-amd64";

// An id whose bucket for version meets want (tried in turn: ids are plain hexadecimal counters).
std::string idWhere(const std::function<bool(const std::string&)>& want) {
  for (unsigned i = 0;; ++i) {
    std::string id = Sprintf("%032x", i);
    if (want(id)) return id;
  }
}

bool logged(const log::Captured& c, std::string_view part) {
  return std::any_of(c.lines.begin(), c.lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// One plain-HTTP server on 127.0.0.1 with a table of replies by path (404 for the rest).
struct Site {
  Site() {
    auto s = Server::Start(nullptr, [this](const std::string& path) {
      std::lock_guard lock(mu);
      hits.push_back(path);
      auto it = routes.find(path);
      return it == routes.end() ? Reply::Status(404, "Not Found") : it->second;
    });
    EXPECT_TRUE(s) << s.error().message();
    server = std::move(*s);
  }
  void route(const std::string& path, Reply r) {
    std::lock_guard lock(mu);
    routes[path] = std::move(r);
  }
  std::vector<std::string> requested() {
    std::lock_guard lock(mu);
    return hits;
  }
  std::unique_ptr<Server> server;
  std::mutex mu;
  std::map<std::string, Reply> routes;
  std::vector<std::string> hits;
};

class Distribution : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/distribution-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    auto keys = updates::GenerateKey();
    ASSERT_TRUE(keys);
    seed = keys->Private;
    u.URL = origin.server->url();
    u.Dir = dir + "/inst";
    u.Keys = {keys->Public};
    u.Platform = kPlatform;
    u.limits.retryWaits = {milliseconds(10), milliseconds(20)};
    u.limits.stall = seconds(3);
    u.limits.lockPoll = milliseconds(10);
    u.limits.sync = false;
    for (int i = 0; i < 1000; ++i) body += char('a' + (i * 7 + i / 26) % 26);
    while (body.size() < 300000) body += body.substr(0, 1000);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Serves a signed list of version v (released an hour ago) at the origin.
  updates::Manifest publish(updates::Manifest m) {
    std::string list = updates::ManifestJSON(m);
    origin.route("/manifest.json", Reply::Body(list));
    origin.route("/manifest.json.sig", Reply::Body(*updates::SignatureText(list, seed)));
    return m;
  }
  updates::Manifest release(const std::string& v, std::vector<std::string> mirrors = {}) {
    updates::Manifest m;
    m.Version = v;
    m.Released = time_point_cast<microseconds>(system_clock::now()) - hours(1);
    m.Client[kPlatform] = {v + "/client", std::int64_t(body.size()), updates::Sha256Hex(body)};
    m.Mirrors = std::move(mirrors);
    return m;
  }
  void useID(const std::string& id) {
    fs::create_directories(u.Dir);
    std::ofstream(u.Dir + "/installation-id") << id << "\n";
  }
  // An id that starts at mirror `first` of count.
  static std::string startingAt(std::size_t first, std::size_t count) {
    return idWhere([&](const std::string& id) { return MirrorStart(id, count) == first; });
  }
  void installed(const std::string& v) {
    fs::create_directories(u.Dir + "/versions/" + v);
    std::ofstream(u.clientPath(v)) << "old";
    std::ofstream(u.Dir + "/current") << v << "\n";
  }
  Reply whole() {
    Reply r = Reply::Body(body);
    r.ranges = true;
    return r;
  }

  std::string dir, body;
  updates::Bytes seed;
  Site origin, a, b;
  Updater u;
  Context ctx = Context::Background();
};

TEST_F(Distribution, FilesComeFromTheMirrorTheIdPicksAndTheNextContinuesAfterACut) {
  useID(startingAt(1, 2));  // b first, then a
  auto m = publish(release("1.3.0", {a.server->url(), b.server->url()}));
  Reply cut = whole();
  cut.cutAt = 120000;
  b.route("/1.3.0/client", cut);
  a.route("/1.3.0/client", whole());
  origin.route("/1.3.0/client", Reply::Status(500, "Must Not Be Asked"));

  log::Captured log;
  auto checked = u.Check(ctx);
  ASSERT_TRUE(checked) << checked.error().message();
  auto done = u.Update(ctx, *checked, nullptr);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_TRUE(*done);
  EXPECT_EQ(ReadFile(u.clientPath("1.3.0")), body);
  // The list came from the update address, the file only from the mirrors; the second mirror
  // continued at the byte the first one stopped at.
  EXPECT_EQ(origin.requested(), (std::vector<std::string>{"/manifest.json", "/manifest.json.sig"}));
  EXPECT_EQ(b.server->ranges(), std::vector<std::string>{""});
  EXPECT_EQ(a.server->ranges(), std::vector<std::string>{"bytes=120000-"});
  EXPECT_EQ(b.server->bytesSent() + a.server->bytesSent(), std::int64_t(body.size()));
  const std::string ma = a.server->url(), mb = b.server->url();
  EXPECT_TRUE(logged(log, "updater: 1.3.0/client: from mirror " + mb)) << mb;
  EXPECT_TRUE(logged(log, "updater: 1.3.0/client: switching from mirror " + mb + " to " + ma));
  EXPECT_TRUE(logged(log, "updater: 1.3.0/client: 120000 bytes from mirror " + mb));
  EXPECT_TRUE(logged(log, "updater: 1.3.0/client: 180000 bytes from mirror " + ma));
}

// Bytes kept from one mirror that do not make the listed file with the next mirror's rest: the
// kept bytes are at fault, not the next mirror, so that mirror stays and sends the whole file.
TEST_F(Distribution, ADamagedPartialFromOneMirrorStartsOverAtTheNext) {
  useID(startingAt(1, 2));  // b first, then a
  auto m = publish(release("1.3.0", {a.server->url(), b.server->url()}));
  std::string damaged = body;
  damaged[1000] ^= 1;
  Reply cut = Reply::Body(damaged);
  cut.ranges = true;
  cut.cutAt = 120000;
  b.route("/1.3.0/client", cut);
  a.route("/1.3.0/client", whole());
  log::Captured log;
  auto done = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(ReadFile(u.clientPath("1.3.0")), body);
  EXPECT_EQ(a.server->ranges(), (std::vector<std::string>{"bytes=120000-", ""}));
  EXPECT_EQ(b.server->ranges(), std::vector<std::string>{""});
  EXPECT_FALSE(logged(log, "served another file"));
  EXPECT_TRUE(logged(log,
                     "updater: 1.3.0/client: updater: 1.3.0/client isn't the file listed "
                     "(its SHA-256 differs); starting again from byte 0"));
}

TEST_F(Distribution, AMirrorServingAnotherFileIsDroppedAndNamed) {
  useID(startingAt(0, 2));
  auto m = publish(release("1.3.0", {a.server->url(), b.server->url()}));
  std::string other = body;
  other[1000] ^= 1;
  struct {
    const char* what;
    std::string served;
    const char* why;
  } cases[] = {
      {"same size, other bytes", other, "its SHA-256 differs"},
      {"longer", body + "x", "is more than the 300000 bytes listed"},
  };
  for (const auto& c : cases) {
    fs::remove_all(u.Dir + "/versions");
    Reply liar = Reply::Body(c.served);
    liar.ranges = true;
    a.route("/1.3.0/client", liar);
    b.route("/1.3.0/client", whole());
    log::Captured log;
    auto done = u.Update(ctx, m, nullptr);
    ASSERT_TRUE(done) << c.what << ": " << done.error().message();
    EXPECT_EQ(ReadFile(u.clientPath("1.3.0")), body) << c.what;
    // The lie was not continued: the honest mirror sent the whole file from byte 0.
    EXPECT_EQ(b.server->ranges().back(), "") << c.what;
    EXPECT_TRUE(logged(log, "mirror " + a.server->url() + " served another file")) << c.what;
    EXPECT_TRUE(logged(log, c.why)) << c.what;
  }
  // A shorter body is a cut, not another file: its bytes are kept and the next mirror continues
  // them with a range request.
  {
    fs::remove_all(u.Dir + "/versions");
    Reply cut = Reply::Body(body.substr(0, 1000));
    cut.ranges = true;
    a.route("/1.3.0/client", cut);
    b.route("/1.3.0/client", whole());
    log::Captured log;
    auto done = u.Update(ctx, m, nullptr);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(ReadFile(u.clientPath("1.3.0")), body);
    EXPECT_EQ(b.server->ranges().back(), "bytes=1000-");
    EXPECT_FALSE(logged(log, "served another file"));
    EXPECT_TRUE(logged(log, "switching from mirror " + a.server->url() + " to " + b.server->url() +
                                ": updater: download 1.3.0/client: the "
                                "connection closed after 1000 of the 300000 bytes listed"));
  }
  // When every mirror lies, the update fails, nothing is left half done, 1.3.0 is not current.
  fs::remove_all(u.Dir + "/versions");
  Reply liar = Reply::Body(other);
  a.route("/1.3.0/client", liar);
  b.route("/1.3.0/client", liar);
  auto failed = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(),
            "updater: 1.3.0/client isn't the file listed (its SHA-256 differs)");
  EXPECT_EQ(u.Installed(), "");
  for (auto& e : fs::recursive_directory_iterator(u.Dir))
    EXPECT_FALSE(e.path().filename().string().starts_with(".download-")) << e.path();
}

TEST_F(Distribution, ServerFaultsMoveToTheNextMirrorAndLocalOnesDoNot) {
  useID(startingAt(0, 2));
  auto m = publish(release("1.3.0", {a.server->url(), b.server->url() + "files"}));
  b.route("/files/1.3.0/client", whole());
  // A mirror that has not got the release yet, one that redirects to another host, one whose
  // host is down: each hands over to the next mirror.
  std::string otherHost =
      "http://localhost:" + std::to_string(b.server->port()) + "/files/1.3.0/client";
  Reply found = Reply::Redirect(302, "Found", otherHost);
  Reply sameHost = Reply::Redirect(302, "Found", "/moved/1.3.0/client");
  struct {
    const char* what;
    std::vector<std::string> mirrors;
    Reply atA;
    std::string why;
  } cases[] = {
      {"not there", {}, Reply::Status(404, "Not Found"), "404 Not Found"},
      {"redirect elsewhere", {}, found, "refused a redirect to another host (localhost)"},
      {"host down", {"http://127.0.0.1:9/", b.server->url() + "files"}, Reply{}, "Get "},
  };
  for (const auto& c : cases) {
    fs::remove_all(u.Dir + "/versions");
    a.route("/1.3.0/client", c.atA);
    updates::Manifest list = m;
    if (!c.mirrors.empty()) list.Mirrors = c.mirrors;
    log::Captured log;
    auto done = u.Update(ctx, list, nullptr);
    ASSERT_TRUE(done) << c.what << ": " << done.error().message();
    EXPECT_EQ(ReadFile(u.clientPath("1.3.0")), body) << c.what;
    EXPECT_TRUE(logged(log, "switching from mirror ")) << c.what;
    EXPECT_TRUE(logged(log, c.why)) << c.what;
  }
  // A redirect on the mirror's own host is followed.
  fs::remove_all(u.Dir + "/versions");
  a.route("/1.3.0/client", sameHost);
  a.route("/moved/1.3.0/client", whole());
  ASSERT_TRUE(u.Update(ctx, m, nullptr));
  EXPECT_EQ(a.requested().back(), "/moved/1.3.0/client");

  // Every mirror failing transiently: rounds with waits, then the last failure is the answer.
  fs::remove_all(u.Dir + "/versions");
  a.route("/1.3.0/client", Reply::Status(503, "Service Unavailable"));
  b.route("/files/1.3.0/client", Reply::Status(503, "Service Unavailable"));
  auto before = a.requested().size();
  auto failed = u.Update(ctx, m, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().ends_with(": 503 Service Unavailable"))
      << failed.error().message();
  EXPECT_EQ(a.requested().size() - before, 3u);  // a first round and two retries
  EXPECT_EQ(u.Installed(), "");
}

TEST_F(Distribution, ASlowMirrorIsLeftWhileAnotherRemains) {
  u.limits.slowRate = 200000;
  u.limits.slowWindow = milliseconds(400);
  useID(startingAt(0, 2));
  auto m = publish(release("1.3.0", {a.server->url(), b.server->url()}));
  Reply slow = whole();
  slow.stallAt = 50000;
  slow.stallFor = milliseconds(1500);  // under the stall limit: only the slow rule can leave it
  a.route("/1.3.0/client", slow);
  b.route("/1.3.0/client", slow);
  log::Captured log;
  auto start = steady_clock::now();
  auto done = u.Update(ctx, m, nullptr);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(ReadFile(u.clientPath("1.3.0")), body);
  // a was left for b, which continued; b, slow too, was the last one left and finished.
  EXPECT_TRUE(logged(log, "switching from mirror " + a.server->url() + " to " + b.server->url() +
                              ": updater: download: slower than 200 kB/s"));
  EXPECT_EQ(b.server->ranges(), std::vector<std::string>{"bytes=50000-"});
  EXPECT_FALSE(logged(log, "switching from mirror " + b.server->url()));
  std::printf("slow mirror left and the file finished at the next one in %.2f s\n",
              duration<double>(steady_clock::now() - start).count());
}

TEST_F(Distribution, ExpiryByTheInjectedClock) {
  installed("1.2.0");
  updates::Manifest m = release("1.3.0");
  m.Expires = m.Released + days(7);
  publish(m);
  a.route("/1.3.0/client", whole());
  const updates::Time expiry = *m.Expires;
  struct {
    updates::Time now;
    bool ok;
  } cases[] = {
      {expiry - seconds(1), true},
      {expiry, false},
      {expiry + days(365), false},
  };
  for (const auto& c : cases) {
    u.Clock = [&] { return c.now; };
    auto got = u.Check(ctx);
    EXPECT_EQ(bool(got), c.ok) << updates::FormatTime(c.now);
    if (!got) {
      EXPECT_EQ(got.error().message(),
                "updates: the release list expired on " + updates::FormatTime(expiry));
    }
  }
  EXPECT_EQ(u.ListExpiry(), expiry);
  EXPECT_EQ(u.Installed(), "1.2.0");

  // After a list that expires, a list without expiry is refused, also by a new launcher run.
  u.Clock = nullptr;
  publish(release("1.4.0"));
  Updater again = u;
  const std::string floor = again.Newest();
  auto got = again.Check(ctx);
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrNoExpiry));
  EXPECT_EQ(again.Newest(), floor);  // the refused list did not move the floor
  // With an expiry again, it is taken, and its expiry recorded.
  updates::Manifest fresh = release("1.4.0");
  fresh.Expires = fresh.Released + days(30);
  publish(fresh);
  ASSERT_TRUE(again.Check(ctx));
  EXPECT_EQ(again.ListExpiry(), fresh.Expires);
}

TEST_F(Distribution, RolloutHoldsBackInstallationsOutsideItButNeverAFirstInstall) {
  a.route("/1.3.0/client", whole());
  updates::Manifest m = release("1.3.0", {a.server->url()});
  m.Rollout = 20;
  struct {
    const char* what;
    bool firstInstall;
    int rollout;
    bool inside;
    bool installs;
  } cases[] = {
      {"outside", false, 20, false, false},
      {"inside", false, 20, true, true},
      {"first install outside at 1 %", true, 1, false, true},
      {"everyone at 100 %", false, 100, true, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(u.Dir);
    if (!c.firstInstall) installed("1.2.0");
    m.Rollout = c.rollout;
    useID(idWhere([&](const std::string& id) {
      return (RolloutBucket(id, "1.3.0") < c.rollout) == c.inside;
    }));
    log::Captured log;
    // The launcher asks first, quietly, so that its window never says it downloads a release
    // that is held back; the answer is Update's.
    EXPECT_EQ(u.HeldBack(m), !c.installs) << c.what;
    EXPECT_TRUE(log.lines.empty()) << c.what << ": " << log.lines.front();
    auto done = u.Update(ctx, m, nullptr);
    ASSERT_TRUE(done) << c.what << ": " << done.error().message();
    EXPECT_EQ(*done, c.installs) << c.what;
    EXPECT_EQ(u.Installed(), c.installs ? "1.3.0" : "1.2.0") << c.what;
    EXPECT_EQ(logged(log,
                     "updater: release 1.3.0 is rolling out to 20 %; this installation is "
                     "not in it yet"),
              !c.installs)
        << c.what;
    // The one mirror the list names is where the file came from, and the log says so.
    EXPECT_EQ(logged(log, "updater: 1.3.0/client: from mirror " + a.server->url()), c.installs)
        << c.what;
  }
}

TEST(Rollout, BucketsAreStableAndShareOut) {
  // Stable: the same id and version give the same bucket; another version reshuffles.
  std::string id = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(RolloutBucket(id, "1.3.0"), RolloutBucket(id, "1.3.0"));
  int moved = 0;
  std::vector<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    ids.push_back(updates::Sha256Hex("id " + std::to_string(i)).substr(0, 32));
    moved += RolloutBucket(ids.back(), "1.3.0") != RolloutBucket(ids.back(), "1.4.0");
  }
  EXPECT_GT(moved, 900);
  auto heldBack = [&](int rollout) {
    return std::count_if(ids.begin(), ids.end(), [&](const std::string& i) {
      return RolloutBucket(i, "1.3.0") >= rollout;
    });
  };
  EXPECT_EQ(heldBack(0), 1000);  // nobody is in a rollout to 0 %
  EXPECT_EQ(heldBack(100), 0);
  EXPECT_GE(heldBack(50), 450);
  EXPECT_LE(heldBack(50), 550);
  // Mirrors: the starting mirror spreads the same way.
  std::vector<int> starts(3);
  for (const auto& i : ids) starts[MirrorStart(i, 3)]++;
  for (int s : starts) EXPECT_GT(s, 250);
}

TEST_F(Distribution, TheIdIsMadeOnFirstUseAndKept) {
  EXPECT_EQ(u.KnownInstallationID(), "");
  EXPECT_FALSE(fs::exists(u.Dir));  // asking creates nothing
  auto id = u.InstallationID();
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(u.KnownInstallationID(), *id);
  EXPECT_EQ(*u.InstallationID(), *id);
  Updater other;
  other.Dir = u.Dir;
  EXPECT_EQ(*other.InstallationID(), *id);
  // A damaged id file is replaced by a new id rather than used.
  std::ofstream(u.Dir + "/installation-id") << "not an id\n";
  EXPECT_EQ(u.KnownInstallationID(), "");
  auto fresh = u.InstallationID();
  ASSERT_TRUE(fresh);
  EXPECT_NE(*fresh, *id);
}

}  // namespace
}  // namespace kestrel::updater
