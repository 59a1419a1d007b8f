// The launcher's own newer versions: installing them beside the game, finding one that may run,
// keeping two, rolling back and counting failed starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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
using testing::Reply;
using testing::Server;

constexpr const char* kPlatform = "linux-amd64";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own temporary root, a test server that answers from the `files` map, a fresh
// signing key and `u`, a launcher 1.0.0 that trusts only that key; TearDown undoes them in
// reverse.
class Launchers : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so it gets the writable buffer; the installation, the
    // saved copy and the running launcher's file all live under root.
    std::string pattern = (fs::temp_directory_path() / "launchers-test-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    // Every request bumps `hits` and appends its path to `asked` under `mu`, the lock the tests
    // also take to change `files` or read `asked`; a path not in the map gets a 404.
    auto started = Server::Start(nullptr, [this](const std::string& path) {
      std::lock_guard lock(mu);
      hits++;
      asked.push_back(path);
      auto it = files.find(path);
      return it == files.end() ? Reply::Status(404, "Not Found") : Reply::Body(it->second);
    });
    ASSERT_TRUE(started) << started.error().message();
    server = std::move(*started);
    auto made = updates::GenerateKey();
    ASSERT_TRUE(made);
    key = *made;
    // Log lines are discarded by default; TakesAPatchFromTheRunningLauncher swaps in a collector
    // while it installs.
    log::SetCapture([](const std::string&) {});
    u = make("1.0.0");
  }
  void TearDown() override {
    log::SetCapture(nullptr);
    // The server goes before the folder it is serving from is removed.
    server.reset();
    fs::remove_all(root);
  }

  // An empty version makes a development build, which FindLauncher refuses and InstallLauncher
  // ignores. Giving the test key's own encoding as `revoked` leaves `u` no key to check lists
  // against.
  Updater make(const std::string& version, const std::string& revoked = "") {
    Options o;
    o.Launcher = version;
    o.Kind = "";
    o.Platform = kPlatform;
    o.KeysText = updates::EncodeKey(key.Public) + "\n";
    o.RevokedText = revoked;
    auto made = Updater::New(server->url(), o);
    EXPECT_TRUE(made);
    made->Dir = root + "/inst";
    // With no retry waits and no syncing, failing ways fail at once and nothing is flushed.
    made->limits.retryWaits.clear();
    made->limits.sync = false;
    return *made;
  }

  // offer serves release `release` whose launcher section names launcher `v` as `program`, and
  // has u check it.
  updates::Manifest offer(const std::string& release, const std::string& v,
                          const std::string& program, const std::string& listed = "") {
    // `listed` lets the entry describe a program other than the one served. For example, serving
    // "program tw0" while listing "program two" keeps both at 11 bytes, so only the SHA-256 check
    // can catch it.
    const std::string& described = listed.empty() ? program : listed;
    updates::Manifest m;
    m.Version = release;
    m.Released =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // A client entry for the platform that the release lists beside its launcher section.
    m.Client[kPlatform] = {release + "/client", 3, updates::Sha256Hex("abc")};
    m.Launcher =
        updates::Launcher{v,
                          {{kPlatform,
                            {release + "/kestrelmark-launcher-" + kPlatform,
                             std::int64_t(described.size()), updates::Sha256Hex(described)}}}};
    std::string list = updates::ManifestJSON(m);
    std::lock_guard lock(mu);
    files["/manifest.json"] = list;
    files["/manifest.json.sig"] = updates::SignatureText(list, key.Private).value();
    // The served path is the entry's path with a leading "/", since request paths carry one and
    // list paths don't.
    files["/" + release + "/kestrelmark-launcher-" + kPlatform] = program;
    return m;
  }
  // Check must run before InstallLauncher, which refuses a list whose version isn't the one Check
  // verified.
  Result<bool> install(const std::string& release, const std::string& v,
                       const std::string& program) {
    offer(release, v, program);
    auto m = u.Check(Context::Background());
    EXPECT_TRUE(m) << m.error().message();
    return u.InstallLauncher(Context::Background(), *m, nullptr);
  }
  std::string launcherDir() const { return u.Dir + "/launcher"; }

  std::string root;
  std::unique_ptr<Server> server;
  std::mutex mu;
  std::map<std::string, std::string> files;
  // The count of every request; tests compare it before and after to prove nothing was downloaded.
  int hits = 0;
  std::vector<std::string> asked;  // every path requested, in turn
  updates::KeyPair key;
  Updater u;
};

// A newer launcher is installed with its kept list and recorded as the newest; FindLauncher then
// offers it, open and checked; asking again downloads nothing.
TEST_F(Launchers, InstallsANewerLauncherAndFindsIt) {
  auto done = install("2.0", "2.0.0", "program two");
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_TRUE(*done);
  EXPECT_EQ(readText(u.launcherPath("2.0.0")), "program two");
  struct stat st;
  ASSERT_EQ(::stat(u.launcherPath("2.0.0").c_str(), &st), 0);
  // The installed program must be rwxr-xr-x.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(readText(launcherDir() + "/2.0.0/manifest.json"), files["/manifest.json"]);
  EXPECT_EQ(readText(launcherDir() + "/2.0.0/manifest.json.sig"), files["/manifest.json.sig"]);
  EXPECT_EQ(u.NewestLauncher(), "2.0.0");

  auto found = u.FindLauncher();
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(found->version, "2.0.0");
  EXPECT_EQ(found->path, u.launcherPath("2.0.0"));
  ASSERT_GE(found->fd, 0);
  // FindLauncher hands over an open descriptor with close-on-exec set; the test owns it and closes
  // it.
  EXPECT_EQ(::fcntl(found->fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ::close(found->fd);

  int before = hits;
  // The newest record already names 2.0.0 and its file still matches, so InstallLauncher returns
  // false; the only requests are Check's two, for the list and its signature.
  auto again = u.InstallLauncher(Context::Background(), *u.Check(Context::Background()), nullptr);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(hits, before + 2) << "only the list and its signature";
}

// Nothing is installed, and nothing downloaded, for a launcher that isn't for this one to take.
TEST_F(Launchers, InstallsNothingItMustNot) {
  struct Case {
    const char* name;
    std::string running, offered;
    std::function<void(Launchers&)> prepare;
  };
  // Each case stops at its own early return in InstallLauncher: not newer than the running
  // launcher, a development build, marked bad, newer than release 2.0, or older than the recorded
  // 3.0.0. All of these come before any download.
  const Case cases[] = {
      {"same version", "2.0.0", "2.0.0", nullptr},
      {"older version", "2.0.0", "1.9", nullptr},
      {"development build", "", "2.0.0", nullptr},
      {"marked bad", "1.0.0", "2.0.0", [](Launchers& t) { (void)t.u.MarkLauncherBad("2.0.0"); }},
      {"newer than its release", "1.0.0", "2.1", nullptr},
      {"older than the newest installed", "1.0.0", "2.0.0",
       [](Launchers& t) { writeText(t.launcherDir() + "/newest", "3.0.0\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no installation, so marks and records from earlier cases don't carry
    // over.
    fs::remove_all(root + "/inst");
    u = make(c.running);
    if (c.prepare) c.prepare(*this);
    auto m = offer("2.0", c.offered, "program");
    // Check's own requests come before `before` is taken, so only InstallLauncher's requests would
    // show up in the count.
    ASSERT_TRUE(u.Check(Context::Background()));
    int before = hits;
    auto done = u.InstallLauncher(Context::Background(), m, nullptr);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_FALSE(*done);
    EXPECT_EQ(hits, before);
    EXPECT_FALSE(fs::exists(launcherDir() + "/" + c.offered));
  }
  // A list with no launcher for this platform installs nothing either.
  u = make("1.0.0");
  auto m = offer("2.0", "2.0.0", "program");
  // The entry is moved to another platform, so no entry is listed for this one. InstallLauncher
  // returns false before it checks the list, so the list isn't re-checked here.
  m.Launcher->Files = {{"darwin-arm64", m.Launcher->Files.begin()->second}};
  auto done = u.InstallLauncher(Context::Background(), m, nullptr);
  ASSERT_TRUE(done);
  EXPECT_FALSE(*done);
}

// A download that isn't the listed file is refused: no program, no record.
TEST_F(Launchers, ADamagedDownloadIsNotInstalled) {
  auto m = offer("2.0", "2.0.0", "program tw0", "program two");
  ASSERT_TRUE(u.Check(Context::Background()));
  auto done = u.InstallLauncher(Context::Background(), m, nullptr);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message().find("isn't the file listed (its SHA-256 differs)"),
            std::string::npos)
      << done.error().message();
  // A refused download leaves neither the program nor a newest record.
  EXPECT_FALSE(fs::exists(u.launcherPath("2.0.0")));
  EXPECT_EQ(u.NewestLauncher(), "");
}

// The launcher's own install takes the ways a game file takes: a patch from the running
// launcher's file when the list has one from it, else the compressed copy, else the program
// itself; a way that fails gives way to the next, and what is installed is the listed program.
TEST_F(Launchers, TakesAPatchFromTheRunningLauncher) {
  // Two large, near-identical programs: `next` differs from `old` in 40 bytes at offset 50000 and
  // by an added tail, so a patch from `old` must come out smaller than the compressed copy.
  std::string old(200000, '\0');
  for (std::size_t i = 0; i < old.size(); i++) old[i] = char((i * 7919) >> 5);
  std::string next = old;
  next.replace(50000, 40, std::string(40, 'n'));
  next += "the newer launcher";
  const std::string patch = testing::Zstd(next, old), zst = testing::Zstd(next);
  ASSERT_FALSE(patch.empty());
  ASSERT_LT(patch.size(), zst.size());
  const std::string dir = "/2.0/", name = "kestrelmark-launcher-" + std::string(kPlatform);
  const std::string wholePath = dir + name, patchPath = wholePath + ".p",
                    zstPath = wholePath + ".zst";
  // Flipping one bit keeps the size but changes the digest, so the damaged way fails its check and
  // the next way is tried.
  auto broken = [](std::string s) {
    s[s.size() / 2] ^= 1;
    return s;
  };
  struct Case {
    const char* name;
    std::string running;  // the running launcher's file; "" when it is not known
    std::string servedPatch, servedZst;
    std::vector<std::string> fetched;  // after the list and its signature
    const char* logged;
  };
  // For example, "a running launcher no patch starts from" appends a byte to the running file, so
  // its digest matches no patch key and the install goes straight to the compressed copy.
  const Case cases[] = {
      {"the patch from the running launcher's file",
       old,
       patch,
       zst,
       {patchPath},
       "rebuilt from the patch from the running launcher's file"},
      {"the running launcher unknown",
       "",
       patch,
       zst,
       {zstPath},
       "rebuilt from the compressed file"},
      {"a running launcher no patch starts from",
       old + "x",
       patch,
       zst,
       {zstPath},
       "rebuilt from the compressed file"},
      {"a damaged patch",
       old,
       broken(patch),
       zst,
       {patchPath, zstPath},
       "the patch from the running launcher's file failed"},
      {"a damaged patch and compressed copy",
       old,
       broken(patch),
       broken(zst),
       {patchPath, zstPath, wholePath},
       "taking the whole file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/inst");
    u = make("1.0.0");
    // An empty Program means the running launcher's file is unknown, so fromRunning offers no
    // patch.
    u.Program = "";
    if (!c.running.empty()) {
      u.Program = root + "/running/kestrelmark-launcher";
      writeText(u.Program, c.running);
    }
    updates::Manifest m;
    m.Version = "2.0";
    m.Released =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    m.Client[kPlatform] = {"2.0/client", 3, updates::Sha256Hex("abc")};
    // List paths are relative, hence substr(1) on the served paths.
    updates::File file{wholePath.substr(1), std::int64_t(next.size()), updates::Sha256Hex(next)};
    // Patches are keyed by the SHA-256 of the file they start from; fromRunning uses one only when
    // the running file's digest is that key.
    file.Patches[updates::Sha256Hex(old)] = {patchPath.substr(1), std::int64_t(patch.size()),
                                             updates::Sha256Hex(patch)};
    file.Zst = updates::Blob{zstPath.substr(1), std::int64_t(zst.size()), updates::Sha256Hex(zst)};
    m.Launcher = updates::Launcher{"2.0.0", {{kPlatform, file}}};
    const std::string list = updates::ManifestJSON(m);
    {
      std::lock_guard lock(mu);
      // The whole map is replaced, and `asked` cleared under the same lock, so `want` holds this
      // case's requests only.
      files = {{"/manifest.json", list},
               {"/manifest.json.sig", updates::SignatureText(list, key.Private).value()},
               {wholePath, next},
               {patchPath, c.servedPatch},
               {zstPath, c.servedZst}};
      asked.clear();
    }
    auto checked = u.Check(Context::Background());
    ASSERT_TRUE(checked) << checked.error().message();
    std::string log;
    // The collector captures the local `log` by reference, so it is swapped back out before `log`
    // goes out of scope.
    log::SetCapture([&](const std::string& line) { log += line; });
    auto done = u.InstallLauncher(Context::Background(), *checked, nullptr);
    log::SetCapture([](const std::string&) {});
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_TRUE(*done);
    EXPECT_EQ(readText(u.launcherPath("2.0.0")), next);
    EXPECT_EQ(u.NewestLauncher(), "2.0.0");
    std::vector<std::string> want = {"/manifest.json", "/manifest.json.sig"};
    want.insert(want.end(), c.fetched.begin(), c.fetched.end());
    {
      std::lock_guard lock(mu);
      // The exact order of requests shows which ways were tried and in which turn.
      EXPECT_EQ(asked, want);
    }
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    if (!c.running.empty()) {
      // The running launcher's file is only read, never changed.
      EXPECT_EQ(readText(u.Program), c.running) << "only read";
    }
    // No temporary ".download-" file is left behind in the version folder.
    for (const auto& e : fs::directory_iterator(launcherDir() + "/2.0.0"))
      EXPECT_FALSE(e.path().filename().string().starts_with(".download-")) << e.path();
  }
}

// Every fault in what is installed means no hand-over, with the reason.
TEST_F(Launchers, FindLauncherRefusesWhatMustNotRun) {
  ASSERT_TRUE(install("2.0", "2.0.0", "program two"));
  const std::string saved = root + "/saved";
  // Each case restores this saved copy of the installation, so harms don't add up.
  fs::copy(u.Dir, saved, fs::copy_options::recursive);
  const std::string v2 = launcherDir() + "/2.0.0";
  auto other = updates::GenerateKey();
  ASSERT_TRUE(other);

  struct Case {
    const char* name;
    std::function<void(Launchers&)> harm;
    const char* reason;
  };
  const Case cases[] = {
      {"flipped byte", [&](Launchers& t) { writeText(t.u.launcherPath("2.0.0"), "program tw0"); },
       "updater: launcher 2.0.0 isn't the file listed (its SHA-256 differs)"},
      {"longer", [&](Launchers& t) { writeText(t.u.launcherPath("2.0.0"), "program two!"); },
       "updater: launcher 2.0.0 is 12 bytes, not the 11 listed"},
      {"program is a link",
       [&](Launchers& t) {
         // The content is still right, but the program is now a link; openFile's O_NOFOLLOW fails
         // with ELOOP, reported as " is a link".
         fs::rename(t.u.launcherPath("2.0.0"), t.root + "/elsewhere");
         fs::create_symlink(t.root + "/elsewhere", t.u.launcherPath("2.0.0"));
       },
       " is a link"},
      {"kept list changed",
       [&](Launchers&) { writeText(v2 + "/manifest.json", readText(v2 + "/manifest.json") + " "); },
       "updater: the list kept for launcher 2.0.0: updates: the list isn't signed by the release "
       "key"},
      {"kept list signed by another key",
       [&](Launchers&) {
         writeText(v2 + "/manifest.json.sig",
                   *updates::SignatureText(readText(v2 + "/manifest.json"), other->Private));
       },
       "updater: the list kept for launcher 2.0.0: updates: the list isn't signed by the release "
       "key"},
      {"kept list missing", [&](Launchers&) { fs::remove(v2 + "/manifest.json"); },
       "updater: the list kept for launcher 2.0.0: open "},
      {"folder is a link",
       [&](Launchers& t) {
         // The version folder becomes a link to a real folder, which realFolder refuses.
         fs::rename(v2, t.root + "/v2");
         fs::create_symlink(t.root + "/v2", v2);
       },
       "updater: launcher 2.0.0's folder: " /* ... is a link */},
      {"folder missing", [&](Launchers&) { fs::remove_all(v2); },
       "updater: launcher 2.0.0's folder: lstat "},
      {"record outside",
       [&](Launchers& t) { writeText(t.launcherDir() + "/newest", "../../bin\n"); },
       "updater: the launcher record names \"../../bin\", outside the installation folder"},
      {"record not a version",
       [&](Launchers& t) { writeText(t.launcherDir() + "/newest", "2.x\n"); },
       "updater: the launcher record \"2.x\" isn't a version"},
      {"marked bad", [&](Launchers& t) { ASSERT_FALSE(t.u.MarkLauncherBad("2.0.0")); },
       "updater: launcher 2.0.0 is marked bad"},
      {"not newer", [&](Launchers& t) { t.u = t.make("2.0.0"); },
       "updater: launcher 2.0.0 isn't newer than this one (2.0.0)"},
      {"older", [&](Launchers& t) { t.u = t.make("2.1"); },
       "updater: launcher 2.0.0 isn't newer than this one (2.1)"},
      {"development build", [&](Launchers& t) { t.u = t.make(""); },
       "updater: a development build doesn't hand over (launcher 2.0.0 is installed)"},
      {"signing key revoked",
       [&](Launchers& t) { t.u = t.make("1.0.0", updates::EncodeKey(t.key.Public)); },
       "updater: the list kept for launcher 2.0.0: updates: no release key to check against"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(u.Dir);
    fs::copy(saved, u.Dir, fs::copy_options::recursive);
    // `u` is rebuilt before the harm, because some harms replace it themselves.
    u = make("1.0.0");
    c.harm(*this);
    auto found = u.FindLauncher();
    ASSERT_FALSE(found) << "fd " << found->fd;
    EXPECT_NE(found.error().message().find(c.reason), std::string::npos) << found.error().message();
  }
  // With no record there is nothing to hand over to, and no error.
  fs::remove_all(u.Dir);
  // With no newest record, FindLauncher returns an empty HandOff and no error.
  u = make("1.0.0");
  auto none = u.FindLauncher();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->version, "");
}

// After a change of release key, the newest launcher's list is signed by a key the starting
// launcher doesn't know: the older launcher that it can check is taken instead (it trusts the
// new key too, and hands over in turn). Never one that ran in this start, nor one not newer than
// every launcher that did; and the way a start came is never pruned.
TEST_F(Launchers, FallsBackToAnOlderLauncherItCanCheck) {
  // Installing 3.0.0 keeps 2.0.0, since only the two newest are kept and pruning counts only
  // launchers under launcher/.
  ASSERT_TRUE(install("2.0", "2.0.0", "program 2"));
  ASSERT_TRUE(install("3.0", "3.0.0", "program 3"));
  auto other = updates::GenerateKey();
  ASSERT_TRUE(other);
  const std::string v3 = launcherDir() + "/3.0.0";
  // Re-signing 3.0.0's kept list with an unknown key makes runnable fail for it. FindLauncher then
  // takes 2.0.0: it is older than the recorded version, newer than the running 1.0.0, and it
  // checks.
  writeText(v3 + "/manifest.json.sig",
            *updates::SignatureText(readText(v3 + "/manifest.json"), other->Private));

  auto found = u.FindLauncher();
  ASSERT_TRUE(found) << found.error().message();
  ::close(found->fd);
  EXPECT_EQ(found->version, "2.0.0");
  EXPECT_EQ(found->passedOver,
            "updater: the list kept for launcher 3.0.0: updates: the list isn't signed by the "
            "release key");

  struct Case {
    const char* name;
    std::string running;
    std::vector<std::string> visited;
    const char* reason;
  };
  // In "2.0.0 ran already", 3.0.0 is eligible but fails its signature, and 2.0.0 is skipped
  // because it is in `visited`, so 3.0.0's reason is returned. In "running 2.0.0", 2.0.0 isn't
  // newer than the running launcher.
  const Case cases[] = {
      {"2.0.0 ran already",
       "1.0.0",
       {"2.0.0"},
       "updater: the list kept for launcher 3.0.0: updates: the list isn't signed"},
      {"the newest ran already",
       "1.0.0",
       {"3.0.0"},
       "updater: launcher 3.0.0 ran already in this start"},
      {"a newer one ran",
       "1.0.0",
       {"4.0.0"},
       "updater: launcher 3.0.0 isn't newer than launcher 4.0.0, which ran in this start"},
      {"running 2.0.0", "2.0.0", {"2.0.0"}, "updater: the list kept for launcher 3.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u = make(c.running);
    auto none = u.FindLauncher(c.visited);
    ASSERT_FALSE(none) << none->version;
    EXPECT_NE(none.error().message().find(c.reason), std::string::npos) << none.error().message();
  }

  u = make("1.0.0");
  // Without KeepLaunchers, installing 4.0.0 would keep only 4.0.0 and 3.0.0; the kept list adds
  // 2.0.0 to them.
  u.KeepLaunchers = {"2.0.0"};
  ASSERT_TRUE(install("4.0", "4.0.0", "program 4"));
  for (const char* v : {"2.0.0", "3.0.0", "4.0.0"}) EXPECT_TRUE(fs::exists(u.launcherPath(v))) << v;
}

// Two launchers are kept; a rollback removes the newest and marks it bad, so that it is never
// installed again; a newer one listed later is.
TEST_F(Launchers, KeepsTwoAndRollsBack) {
  // The third install prunes 2.0.0, the oldest of three.
  for (const char* v : {"2.0.0", "3.0.0", "4.0.0"}) {
    auto done = install(v, v, std::string("program ") + v);
    ASSERT_TRUE(done && *done) << v;
  }
  EXPECT_FALSE(fs::exists(launcherDir() + "/2.0.0"));
  EXPECT_TRUE(fs::exists(u.launcherPath("3.0.0")));
  EXPECT_EQ(u.NewestLauncher(), "4.0.0");

  // The rollback marks 4.0.0 bad, records the next older unmarked launcher, 3.0.0, as newest, and
  // removes 4.0.0's folder.
  auto back = u.RollbackLauncher();
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, (std::pair<std::string, std::string>("4.0.0", "3.0.0")));
  EXPECT_FALSE(fs::exists(launcherDir() + "/4.0.0"));
  EXPECT_TRUE(u.LauncherBad("4.0.0"));
  EXPECT_EQ(u.NewestLauncher(), "3.0.0");
  // Release 4.1 lists 4.0.0 again; it would qualify otherwise, but the bad mark stops it.
  auto again = install("4.1", "4.0.0", "program 4.0.0");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again) << "a launcher marked bad is not installed again";
  auto newer = install("5.0", "5.0.0", "program 5.0.0");
  ASSERT_TRUE(newer && *newer);
  EXPECT_EQ(u.NewestLauncher(), "5.0.0");

  ASSERT_TRUE(u.RollbackLauncher());
  // After 5.0.0 is rolled back to 3.0.0, rolling back 3.0.0 finds no older launcher, so the newest
  // record is removed and the second of the pair is empty.
  back = u.RollbackLauncher();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::pair<std::string, std::string>("3.0.0", "")));
  EXPECT_FALSE(fs::exists(launcherDir() + "/newest"));
  back = u.RollbackLauncher();
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().message(), "updater: there's no newer launcher installed to go back from");
}

// Failed starts are counted per version and in a row.
TEST_F(Launchers, CountsFailedStartsInARow) {
  // The failures file holds one line, "<version> <count>": here "2.0.0 1", then "2.0.0 2".
  EXPECT_EQ(u.LauncherFailed("2.0.0"), 1);
  EXPECT_EQ(u.LauncherFailed("2.0.0"), 2);
  u.LauncherStarted("2.0.0");
  EXPECT_EQ(u.LauncherFailed("2.0.0"), 1);
  // A different version overwrites the line, starting again at "3.0.0 1".
  EXPECT_EQ(u.LauncherFailed("3.0.0"), 1) << "another version starts its own count";
  u.LauncherStarted("2.0.0");  // not the version counted: the count stays
  // LauncherStarted removes the file only when its line begins with that version and a space, so
  // "3.0.0 1" survives and the count becomes 2.
  EXPECT_EQ(u.LauncherFailed("3.0.0"), 2);
}

}  // namespace
}  // namespace kestrel::updater
