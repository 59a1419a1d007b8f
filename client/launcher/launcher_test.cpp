#include "client/launcher/launcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "client/launcher/testgate.hpp"
#include "client/updater/updater.hpp"
#include "shared/errors/cleantext.hpp"
#include "shared/errors/escape.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = testgate::Gate::kPatience;  // bounds anything a thread does

using testgate::Gate;

updates::Manifest List(std::string version, std::string server) {
  updates::Manifest m;
  m.Version = std::move(version);
  m.Server = std::move(server);
  return m;
}

// FakeEngine answers through replaceable hooks and records what it was asked.
class FakeEngine : public Engine {
 public:
  std::function<Result<updates::Manifest>()> check = [] { return List("1.2", "play:7000"); };
  std::function<Result<bool>(const Progress&)> update = [](const Progress&) { return true; };
  std::function<Error(const std::string&)> launch = [](const std::string&) { return Error(); };
  // When set, Update and Repair see the run's context too.
  std::function<Result<bool>(const Context&, const Progress&)> updateWith;
  std::function<Error(const Context&, const Progress&)> repair;
  // The current version's server as the installation tells it; unset: the engine can't tell.
  std::optional<std::string> current;
  bool held = false;  // a staged rollout holds the checked release back

  Result<updates::Manifest> Check(const Context&) override {
    checks_++;
    return check();
  }
  std::string Installed() override {
    std::lock_guard lock(mu_);
    return installed_;
  }
  void setInstalled(std::string v) {
    std::lock_guard lock(mu_);
    installed_ = std::move(v);
  }
  Error Launch(const std::string& server) override {
    {
      std::lock_guard lock(mu_);
      servers_.push_back(server);
    }
    return launch(server);
  }
  Result<bool> Update(const Context& ctx, const updates::Manifest&, Progress progress) override {
    updates_++;
    return updateWith ? updateWith(ctx, progress) : update(progress);
  }
  Error Repair(const Context& ctx, Progress progress) override {
    return repair ? repair(ctx, progress) : Error::New("updater: no repair here");
  }
  std::optional<std::string> CurrentServer() override { return current; }
  bool HeldBack(const updates::Manifest&) override { return held; }
  int updates() const { return updates_; }

  int checks() const { return checks_; }
  std::vector<std::string> servers() {
    std::lock_guard lock(mu_);
    return servers_;
  }

 private:
  std::atomic<int> checks_{0}, updates_{0};
  std::mutex mu_;
  std::vector<std::string> servers_;
  std::string installed_;
};

// waitIdle waits until no background thread holds the launcher any more.
bool waitIdle(const std::shared_ptr<Launcher>& l) {
  for (auto end = std::chrono::steady_clock::now() + kPatience; l.use_count() > 1;) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class LauncherTest : public ::testing::Test {
 protected:
  std::shared_ptr<Launcher> make(std::string server = "", std::string folder = "") {
    auto l = Launcher::New(engine, std::move(server), std::move(folder));
    EXPECT_TRUE(l.has_value());
    return l ? *l : nullptr;
  }
  // runOnce starts a run and waits for it to end.
  Snapshot runOnce(const std::shared_ptr<Launcher>& l) {
    l->Start();
    EXPECT_TRUE(waitIdle(l));
    return l->snapshot();
  }

  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
};

TEST_F(LauncherTest, NewStartsCheckingWithEmptyTexts) {
  auto l = make();
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::checking);
  EXPECT_EQ(s.status, "");
  EXPECT_EQ(l->Title, "Kestrelmark");
  EXPECT_EQ(ErrDone.message(), "launcher: done");
  EXPECT_TRUE(Is(Wrap("outer", ErrDone), ErrDone));
  EXPECT_FALSE(Is(Error::New("launcher: done"), ErrDone));
}

// A run walks checking -> downloading -> starting -> launched; the starting text says whether
// a version was installed.
TEST_F(LauncherTest, RunDownloadsThenLaunches) {
  for (bool installedNew : {true, false}) {
    SCOPED_TRACE(installedNew);
    engine = std::make_shared<FakeEngine>();
    Gate downloading;
    engine->update = [&](const Progress& progress) {
      progress({.done = 5, .total = 10});
      downloading.Pass();
      return installedNew;
    };
    std::shared_ptr<Launcher> l = make();
    std::string statusAtLaunch;
    engine->launch = [&](const std::string&) {
      statusAtLaunch = l->snapshot().status;
      return Error();
    };

    l->Start();
    ASSERT_TRUE(downloading.WaitReached());
    Snapshot s = l->snapshot();
    EXPECT_EQ(s.phase, Phase::downloading);
    EXPECT_EQ(s.status, "Downloading Kestrelmark 1.2...");
    EXPECT_EQ(s.done, 5);
    EXPECT_EQ(s.total, 10);
    downloading.Open();
    ASSERT_TRUE(waitIdle(l));

    s = l->snapshot();
    EXPECT_EQ(s.phase, Phase::launched);
    EXPECT_EQ(s.status, "Have fun!");
    EXPECT_EQ(s.problem, "");
    EXPECT_EQ(statusAtLaunch, installedNew ? "Updated to 1.2. Starting..."
                                           : "Kestrelmark is up to date. Starting...");
    EXPECT_EQ(engine->servers(), std::vector<std::string>{""});  // no folder: nothing remembered
  }
}

// A release that a staged rollout holds back is never said to download: while the update looks,
// the run still says it checks, with no bar and no release note; then the installed game starts.
// A release that is not held back says it downloads before the update begins.
TEST_F(LauncherTest, AHeldBackReleaseIsNeverSaidToDownload) {
  for (bool held : {true, false}) {
    SCOPED_TRACE(held);
    engine = std::make_shared<FakeEngine>();
    engine->held = held;
    engine->check = [] {
      updates::Manifest m = List("1.3", "play:7000");
      m.Notes = "New boats.";
      return m;
    };
    std::shared_ptr<Launcher> l = make();
    Snapshot atUpdate;
    bool reported = false;
    engine->update = [&](const Progress& progress) {
      atUpdate = l->snapshot();
      reported = bool(progress);
      return false;
    };
    std::string statusAtLaunch;
    engine->launch = [&](const std::string&) {
      statusAtLaunch = l->snapshot().status;
      return Error();
    };
    Snapshot s = runOnce(l);
    EXPECT_EQ(atUpdate.phase, held ? Phase::checking : Phase::downloading);
    EXPECT_EQ(atUpdate.status, held ? "Checking for updates..." : "Downloading Kestrelmark 1.3...");
    EXPECT_EQ(atUpdate.notes, held ? "" : "New boats.");
    EXPECT_EQ(reported, !held);
    EXPECT_EQ(statusAtLaunch, "Kestrelmark is up to date. Starting...");
    EXPECT_EQ(s.phase, Phase::launched);
  }
}

// While patches stand in for the files, the caption counts their bytes and the status line says
// what they save.
TEST_F(LauncherTest, StatusSaysWhatPatchesSave) {
  Gate downloading;
  engine->update = [&](const Progress& progress) {
    progress({.done = 600000, .total = 1200000, .whole = 40000000});
    downloading.Pass();
    return true;
  };
  auto l = make();
  l->Start();
  ASSERT_TRUE(downloading.WaitReached());
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.status, "Downloading Kestrelmark 1.2 (1.2 MB instead of 40.0 MB)...");
  EXPECT_EQ(s.done, 600000);
  EXPECT_EQ(s.total, 1200000);
  downloading.Open();
  ASSERT_TRUE(waitIdle(l));
}

TEST_F(LauncherTest, SecondStartWhileRunningStartsNothing) {
  Gate downloading;
  engine->update = [&](const Progress& progress) {
    progress({.done = 3, .total = 9});
    downloading.Pass();
    return true;
  };
  auto l = make();
  l->Start();
  ASSERT_TRUE(downloading.WaitReached());
  l->Start();  // must neither reset the texts and counters nor start a second check
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::downloading);
  EXPECT_EQ(s.done, 3);
  EXPECT_EQ(s.total, 9);
  downloading.Open();
  ASSERT_TRUE(waitIdle(l));
  EXPECT_EQ(engine->checks(), 1);
  EXPECT_EQ(engine->servers().size(), 1u);

  // Once the run has ended a new one may start.
  runOnce(l);
  EXPECT_EQ(engine->checks(), 2);
}

// Every failing step ends in the failed phase with the step's text, a plain sentence for the
// player, the exact message as details, and one log line with the whole message.
TEST_F(LauncherTest, FailuresShowStepSentenceAndDetails) {
  struct Case {
    const char* name;
    const char* step;  // which engine call fails: check, update or launch
    Error err;
    const char* status;
    FailureKind kind;
    const char* installed = "";
    bool neutral = false;
    const char* problem = nullptr;  // nullptr: the kind's sentence
  };
  const Case cases[] = {
      {"check, no connection", "check",
       Error::New("updater: Get \"http://127.0.0.1:18490/updates/manifest.json\": Failed to "
                  "connect to 127.0.0.1 port 18490 after 0 ms: Couldn't connect to server"),
       "Couldn't check for updates.", FailureKind::connection},
      {"check, not signed", "check",
       Error::New("updates: the list isn't signed by the release key"),
       "Couldn't check for updates.", FailureKind::unsafe},
      {"check, list expired", "check",
       Error::New("updates: the release list expired on 2027-01-01T00:00:00Z"),
       "Couldn't check for updates.", FailureKind::expired},
      {"check, list without expiry", "check", updater::ErrNoExpiry, "Couldn't check for updates.",
       FailureKind::expired},
      {"update, wrapped download error", "update",
       Wrap("updater: download",
            Error::New("transfer closed with 26959104 bytes remaining to read")),
       "Couldn't update.", FailureKind::connection},
      {"update, older list wrapped", "update", Wrap("updater: install", updater::ErrOlder),
       "Couldn't update.", FailureKind::older},
      // News rather than errors when a game is there to play: a neutral heading, no blame.
      {"update, older list, game installed", "update", Wrap("updater: install", updater::ErrOlder),
       "Kestrelmark 1.3.0 is ready (the server offers nothing newer).", FailureKind::older, "1.3.0",
       true, ""},
      {"check, offline, game installed", "check",
       Error::New("updater: Get \"https://u/manifest.json\": Could not resolve host: u"),
       "You're offline. You can play 1.1.0.", FailureKind::connection, "1.1.0", true,
       "Retry looks for updates once you're connected."},
      {"check, list timed out, no game", "check",
       Error::New("updater: Get \"https://u/manifest.json\": Operation timed out after 15000 "
                  "milliseconds with 0 bytes received"),
       "Couldn't check for updates.", FailureKind::slowServer},
      {"update, disk full", "update",
       Error::New("updater: write /f/.download-1: No space left on device"), "Couldn't update.",
       FailureKind::diskFull, "", false,
       "Your disk is full: the update needs 3.5 MB more in /f. Free some space there, then "
       "Retry."},
      {"launch", "launch", Error::New("updater: start the game: exec client: Exec format error"),
       "Couldn't start the game.", FailureKind::gameStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine = std::make_shared<FakeEngine>();
    std::string which = c.step;
    Error err = c.err;
    if (which == "check") engine->check = [&]() -> Result<updates::Manifest> { return Fail(err); };
    if (which == "update")
      engine->update = [&](const Progress&) -> Result<bool> { return Fail(err); };
    if (which == "launch") engine->launch = [&](const std::string&) { return err; };
    if (which == "update" && c.kind == FailureKind::diskFull) {
      engine->update = [&](const Progress& p) -> Result<bool> {
        p({.done = 500000, .total = 4000000});
        return Fail(err);
      };
    }
    engine->setInstalled(c.installed);

    std::mutex logMu;
    std::vector<std::string> lines;
    log::SetCapture([&](const std::string& line) {
      std::lock_guard lock(logMu);
      lines.push_back(line);
    });
    Snapshot s = runOnce(make("", "/f"));
    log::SetCapture(nullptr);

    EXPECT_EQ(s.phase, Phase::failed);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.neutral, c.neutral);
    EXPECT_EQ(s.problem, c.problem ? std::string(c.problem) : std::string(Sentence(c.kind)));
    EXPECT_EQ(s.details, err.message());
    EXPECT_EQ(s.notes, "");  // a release's note never stands under a failure
    ASSERT_EQ(lines.size(), 1u);
    // The log names the failed step, whatever the window's heading says.
    std::string step(StepText(which == std::string("launch")  ? Step::launch
                              : which == std::string("check") ? Step::check
                                                              : Step::update));
    EXPECT_TRUE(lines[0].ends_with(" launcher: " + step + ": " + err.message() + "\n")) << lines[0];
    EXPECT_EQ(engine->servers().size(), which == "launch" ? 1u : 0u);
  }
}

// A reason phrase with line breaks and stray bytes is logged whole but escaped, on one line.
TEST_F(LauncherTest, LogKeepsHostileMessagesWholeAndEscaped) {
  const std::string reason = "updater: x: 500 Bad\nforged 2026/01/01 line\x1b[31m\xff end";
  engine->check = [&]() -> Result<updates::Manifest> { return Fail(Error::New(reason)); };
  std::vector<std::string> lines;
  log::SetCapture([&](const std::string& line) { lines.push_back(line); });
  Snapshot s = runOnce(make());
  log::SetCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(
      "launcher: Couldn't check for updates: updater: x: 500 Bad\\nforged 2026/01/01 "
      "line\\x1b[31m\\xff end\n"))
      << lines[0];
  EXPECT_EQ(s.details, Escape(reason));    // the window's details hold it as the log does
  EXPECT_EQ(s.kind, FailureKind::server);  // a 500 all the same
}

// Every hostile text reaches the log and the details clean, and both read back to the error's
// exact message.
TEST_F(LauncherTest, HostileTextsReachLogAndDetailsCleanAndReadBack) {
  for (const std::string& text : testing::HostileTexts()) {
    const std::string message = "updater: https://u/manifest.json: 503 " + text;
    engine->check = [&]() -> Result<updates::Manifest> { return Fail(Error::New(message)); };
    std::vector<std::string> lines;
    log::SetCapture([&](const std::string& line) { lines.push_back(line); });
    Snapshot s = runOnce(make());
    log::SetCapture(nullptr);
    ASSERT_EQ(lines.size(), 1u) << Quote(text);
    EXPECT_EQ(testing::CleanText(lines[0]), "") << lines[0];
    const std::string prefix = "launcher: Couldn't check for updates: ";
    const std::size_t at = lines[0].find(prefix);
    ASSERT_NE(at, std::string::npos);
    std::string_view logged(lines[0]);
    logged = logged.substr(at + prefix.size(), logged.size() - at - prefix.size() - 1);
    EXPECT_EQ(Unescape(logged), message) << lines[0];
    EXPECT_EQ(testing::CleanText(s.details), "") << s.details;
    EXPECT_EQ(Unescape(s.details), message) << s.details;
  }
}

// The updater's own messages, as it writes them, sort into the kinds the player is told about.
TEST(Classify, UpdaterMessages) {
  struct Case {
    Step step;
    std::string message;
    FailureKind kind;
  };
  const Case cases[] = {
      {Step::check, "updater: Get \"https://u/manifest.json\": Could not resolve host: u",
       FailureKind::connection},
      {Step::check, "updater: context deadline exceeded", FailureKind::slowServer},
      {Step::update, "updater: download: Connection reset by peer", FailureKind::connection},
      {Step::update, "updater: download: Operation timed out after 30000 milliseconds",
       FailureKind::slowServer},
      {Step::update, "updater: download: no byte arrived for 30 s", FailureKind::connection},
      {Step::check, "updater: https://u/manifest.json: 404 Not Found", FailureKind::server},
      {Step::update, "updater: download: the server answered the range with \"bytes 0-1/9\"",
       FailureKind::server},
      {Step::update, "updater: download https://u/1.0/client-linux-amd64: 503 Service Unavailable",
       FailureKind::server},
      {Step::check, "updater: https://u/manifest.json is too big", FailureKind::server},
      {Step::check, "updater: refused a redirect to another host (evil)", FailureKind::server},
      {Step::check, "updates: the signature isn't one", FailureKind::unsafe},
      {Step::check, "updates: read the list: json: version: want a string, got number",
       FailureKind::unsafe},
      {Step::check, "updater: Get \"https://u/\": SSL certificate problem: self-signed certificate",
       FailureKind::unsafe},
      {Step::update, "updater: 1.0/client is 5 bytes, not the 6 listed", FailureKind::unsafe},
      {Step::update, "updater: 1.0/client isn't the file listed (its SHA-256 differs)",
       FailureKind::unsafe},
      {Step::update, "updater: release 1.0 has no client for darwin-amd64",
       FailureKind::unsupported},
      {Step::update, "updater: write /h/.download-x: No space left on device",
       FailureKind::diskFull},
      {Step::update, "updater: create /h/versions/1.0: Permission denied",
       FailureKind::notWritable},
      {Step::update, "updater: rename /h/.current: Read-only file system",
       FailureKind::notWritable},
      {Step::launch, "updater: start the game: fork /h/client: Permission denied",
       FailureKind::gameStart},
      {Step::repair, "updater: something new", FailureKind::other},
      {Step::check, "updates: the release list expired on 2027-01-01T00:00:00Z",
       FailureKind::expired},
      // A body shorter than listed is a cut; one longer than listed is a wrong file.
      {Step::update,
       "updater: download 1.0/client: the connection closed after 3000000 of the 8388608 bytes "
       "listed",
       FailureKind::connection},
      {Step::update, "updater: 1.0/client is more than the 15 bytes listed", FailureKind::unsafe},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Classify(c.step, Error::New(c.message)), c.kind) << c.message;
  }
  EXPECT_EQ(Classify(Step::check, Wrap("updater: x", updater::ErrOlder)), FailureKind::older);
  EXPECT_EQ(Classify(Step::update, Error::New(updater::ErrOlder.message())), FailureKind::older);
  EXPECT_EQ(Classify(Step::check, Wrap("updater: x", updater::ErrNoExpiry)), FailureKind::expired);
  EXPECT_EQ(Classify(Step::check, Error::New(updater::ErrNoExpiry.message())),
            FailureKind::expired);
  EXPECT_EQ(Sentence(FailureKind::expired),
            "The update server's release list is out of date, so nothing new can be installed "
            "from it. Try again later.");
  EXPECT_EQ(Classify(Step::repair, Error::WithCause("updater: 1.1.0 is no longer offered; update "
                                                    "to 1.2.0",
                                                    updater::ErrNotOffered)),
            FailureKind::notOffered);
  // A slow server is not blamed on the player's connection; what can't be mended by retrying
  // points at the logs.
  EXPECT_EQ(Sentence(FailureKind::slowServer),
            "The update server is slow or unreachable right now. Retry in a little while.");
  EXPECT_EQ(Sentence(FailureKind::connection),
            "Can't reach the update server. Check your connection, then Retry.");
  EXPECT_EQ(Sentence(FailureKind::unsafe),
            "The update didn't pass its safety check, so it wasn't installed. Retry won't help: "
            "open the log folder (L) and send us launcher.log.");
  // The heading and the sentence never say the same thing twice.
  for (int k = 0; k <= static_cast<int>(FailureKind::other); ++k) {
    for (Step step : {Step::check, Step::update, Step::launch, Step::repair}) {
      const Told t = Tell(step, FailureKind(k), {});
      EXPECT_EQ(t.sentence.find("didn't start"), std::string::npos) << t.sentence;
      EXPECT_EQ(t.sentence.find("please tell us"), std::string::npos) << t.sentence;
    }
  }
}

TEST_F(LauncherTest, RetryClearsProblemAndCounters) {
  engine->update = [](const Progress& progress) -> Result<bool> {
    progress({.done = 5, .total = 10});
    return Fail(Error::New("updater: disk full"));
  };
  auto l = make();
  log::SetCapture([](const std::string&) {});
  Snapshot s = runOnce(l);
  ASSERT_EQ(s.phase, Phase::failed);
  EXPECT_EQ(s.done, 5);
  EXPECT_EQ(s.kind, FailureKind::other);

  Gate checking;
  engine->check = [&] {
    checking.Pass();
    return List("1.3", "");
  };
  engine->update = [](const Progress&) { return true; };
  l->Start();
  s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::checking);
  EXPECT_EQ(s.status, "Checking for updates...");
  EXPECT_EQ(s.problem, "");
  EXPECT_EQ(s.details, "");
  EXPECT_EQ(s.done, 0);
  EXPECT_EQ(s.total, 0);
  ASSERT_TRUE(checking.WaitReached());
  checking.Open();
  ASSERT_TRUE(waitIdle(l));
  log::SetCapture(nullptr);
  EXPECT_EQ(l->snapshot().phase, Phase::launched);
}

TEST_F(LauncherTest, PlayLaunchesWithoutChecking) {
  auto l = make("flag:1");
  log::SetCapture([](const std::string&) {});
  engine->launch = [](const std::string&) { return Error::New("updater: start the game: nope"); };
  l->Play();
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::failed);
  EXPECT_EQ(s.status, "Couldn't start the game.");
  EXPECT_EQ(s.kind, FailureKind::gameStart);
  EXPECT_EQ(s.details, "updater: start the game: nope");

  engine->launch = [](const std::string&) { return Error(); };
  l->Play();
  log::SetCapture(nullptr);
  EXPECT_EQ(l->snapshot().phase, Phase::launched);
  EXPECT_EQ(l->snapshot().status, "Have fun!");
  EXPECT_EQ(engine->checks(), 0);
  EXPECT_EQ(engine->servers(), (std::vector<std::string>{"flag:1", "flag:1"}));
}

// PartialFile stands for a download on disk: bytes written survive a cancel, and the next
// update continues from them, as the updater does with its kept partial files.
struct PartialFile {
  static constexpr std::int64_t kTotal = 1000;
  std::atomic<std::int64_t> onDisk{0};
  std::atomic<int> inside{0}, most{0};  // updates running at once, and the most seen
  Gate wrote;                           // the first attempt wrote some bytes
  Gate unwind;                          // the cancelled attempt may return

  Result<bool> update(const Context& ctx, const Progress& progress) {
    most = std::max(most.load(), ++inside);
    struct Leave {
      std::atomic<int>& n;
      ~Leave() { --n; }
    } leave{inside};
    const std::int64_t from = onDisk;
    progress({.done = from, .total = kTotal, .resumedAt = from});
    while (onDisk < kTotal) {
      if (ctx.Cancelled()) {
        if (from == 0) unwind.Pass();  // the first attempt lingers until the test lets it go
        return Fail(Error::New("updater: download: context canceled"));
      }
      onDisk += 100;
      progress({.done = onDisk, .total = kTotal, .resumedAt = from});
      if (onDisk == 300 && from == 0) wrote.Pass();  // waits here until cancelled and opened
    }
    return true;
  }
};

// Pause pauses at once and keeps the bytes; Resume continues from them. Resume pressed while
// the cancelled download is still winding down waits for it: never two updates at once.
TEST_F(LauncherTest, PausePausesAndResumeContinues) {
  PartialFile file;
  engine->updateWith = [&](const Context& ctx, const Progress& p) { return file.update(ctx, p); };
  auto l = make();
  std::vector<std::string> lines;
  log::SetCapture([&](const std::string& line) { lines.push_back(line); });
  l->Start();
  ASSERT_TRUE(file.wrote.WaitReached());
  l->Pause();
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::paused);
  EXPECT_EQ(s.status, "Update paused.");
  EXPECT_EQ(s.done, 300);
  EXPECT_EQ(s.total, PartialFile::kTotal);
  file.wrote.Open();
  ASSERT_TRUE(file.unwind.WaitReached());  // the cancelled attempt saw the cancel

  l->Start();  // Resume, while the first attempt has not returned yet
  s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::checking);
  // The bytes on disk stay in view while the list is checked again.
  EXPECT_EQ(s.done, 300);
  EXPECT_EQ(s.total, PartialFile::kTotal);
  EXPECT_EQ(s.report.resumedAt, 300);
  file.unwind.Open();
  ASSERT_TRUE(waitIdle(l));
  log::SetCapture(nullptr);

  s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::launched);
  EXPECT_EQ(engine->updates(), 2);
  EXPECT_EQ(file.most, 1);
  EXPECT_EQ(s.report.resumedAt, 300);  // the second attempt went on from the kept bytes
  EXPECT_EQ(engine->servers().size(), 1u);
  EXPECT_TRUE(lines.empty()) << "a cancel is no failure: " << lines[0];
}

// Pause does nothing outside checking and downloading.
TEST_F(LauncherTest, PauseOnlyWhileWorking) {
  auto l = make();
  log::SetCapture([](const std::string&) {});
  engine->check = []() -> Result<updates::Manifest> { return Fail(Error::New("updater: no")); };
  runOnce(l);
  l->Pause();
  log::SetCapture(nullptr);
  EXPECT_EQ(l->snapshot().phase, Phase::failed);
}

// Repair mends the installed version with progress, then starts the game; its failure has its
// own status line.
TEST_F(LauncherTest, RepairThenLaunch) {
  engine->repair = [](const Context&, const Progress& p) {
    p({.done = 7, .total = 9});
    return Error();
  };
  auto l = make();
  l->Repair();
  ASSERT_TRUE(waitIdle(l));
  EXPECT_EQ(l->snapshot().phase, Phase::launched);
  EXPECT_EQ(l->snapshot().done, 7);
  EXPECT_EQ(engine->checks(), 0);

  engine->repair = [](const Context&, const Progress&) {
    return Error::New("updater: repair: No space left on device");
  };
  log::SetCapture([](const std::string&) {});
  l->Repair();
  ASSERT_TRUE(waitIdle(l));
  log::SetCapture(nullptr);
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.status, "Couldn't repair the game.");
  EXPECT_EQ(s.kind, FailureKind::diskFull);
  EXPECT_EQ(s.step, Step::repair);
}

// A repair says what it found, and a start that still fails after it says so with that finding
// and points at the logs, never repeating itself.
TEST_F(LauncherTest, RepairTellsWhatItFound) {
  struct Case {
    int files, broken;
    const char* during;  // the status while the broken files download again ("" none)
    const char* status;  // after the start failed again
  };
  const Case cases[] = {
      {1, 0, "", "The game's file is intact, but the game still won't start."},
      {3, 0, "", "All 3 of the game's files are intact, but the game still won't start."},
      {2, 1, "Repairing 1 damaged or missing file...",
       "Repaired 1 file, but the game still won't start."},
      {3, 2, "Repairing 2 damaged or missing files...",
       "Repaired 2 files, but the game still won't start."},
  };
  log::SetCapture([](const std::string&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    engine = std::make_shared<FakeEngine>();
    engine->setInstalled("1.2.0");
    std::string during;
    auto l = make("", "/f");
    engine->repair = [&](const Context&, const Progress& p) {
      p({.total = 90, .checkingFiles = true, .files = c.files});
      EXPECT_EQ(l->snapshot().status, "Checking the game's files...");
      p({.done = 90, .total = 90, .checkingFiles = true, .files = c.files});
      p({.total = 30, .files = c.files, .broken = c.broken});
      if (c.broken > 0) during = l->snapshot().status;
      return Error();
    };
    engine->launch = [](const std::string&) { return Error::New("updater: start: exec failed"); };
    l->Repair();
    ASSERT_TRUE(waitIdle(l));
    Snapshot s = l->snapshot();
    EXPECT_EQ(during, c.during);
    EXPECT_EQ(s.phase, Phase::failed);
    EXPECT_EQ(s.status, c.status);
    EXPECT_TRUE(s.afterRepair);
    EXPECT_EQ(s.problem, "Open the log folder (L) and send us launcher.log and client.log.");
  }
  log::SetCapture(nullptr);
}

// The time without a byte counts from the last byte, or from the end of a wait that explained
// the still bar (a retry's countdown, another launcher's work); a report with no new bytes
// doesn't restart it.
TEST_F(LauncherTest, QuietTimeCountsFromTheLastByteOrWait) {
  std::atomic<double> t{0};
  struct Step {
    double at;
    Report r;
    double lastByteAt;  // what the snapshot says after this report
  };
  const Step steps[] = {
      {10, {.done = 5, .total = 10}, 10},
      {20, {.done = 5, .total = 10}, 10},
      {30, {.done = 5, .total = 10, .retry = 1, .retries = 3, .retryIn = 2}, 30},
      {32, {.done = 5, .total = 10, .retry = 1, .retries = 3}, 32},
      {40, {.done = 5, .total = 10, .retry = 1, .retries = 3}, 32},
      {50, {.done = 6, .total = 10, .retry = 1, .retries = 3}, 50},
  };
  std::vector<double> seen;
  auto l = make();
  l->Clock = [&] { return t.load(); };
  engine->update = [&](const Progress& p) -> Result<bool> {
    for (const Step& s : steps) {
      t = s.at;
      p(s.r);
      seen.push_back(l->snapshot().lastByteAt);
    }
    return true;
  };
  runOnce(l);
  ASSERT_EQ(seen.size(), std::size(steps));
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], steps[i].lastByteAt) << i;
}

// The list's note reaches the window with the downloading phase.
TEST_F(LauncherTest, NotesComeWithTheList) {
  Gate downloading;
  engine->check = [] {
    updates::Manifest m = List("1.5", "");
    m.Notes = "New sails.";
    return m;
  };
  engine->update = [&](const Progress&) {
    downloading.Pass();
    return true;
  };
  auto l = make();
  l->Start();
  ASSERT_TRUE(downloading.WaitReached());
  EXPECT_EQ(l->snapshot().notes, "New sails.");
  downloading.Open();
  ASSERT_TRUE(waitIdle(l));
}

// The list's server is remembered in the installation folder; a list without one keeps the
// remembered address, and the server flag wins over both.
TEST_F(LauncherTest, ServerRememberedAndFlagWins) {
  char pattern[] = "/tmp/launcher_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string folder = root + "/not/yet/there";  // created with its parents
  const std::string file = folder + "/server";

  auto l = make("", folder);
  runOnce(l);
  EXPECT_EQ(readFile(file), "play:7000\n");

  engine->check = [] { return List("1.3", ""); };
  runOnce(l);
  EXPECT_EQ(readFile(file), "play:7000\n");

  // Written by hand with white space around it: trimmed.
  std::ofstream(file) << "  \t other:1 \n\n";
  runOnce(l);

  auto flagged = make("flag:9", folder);
  engine->check = [] { return List("1.4", "next:2"); };
  runOnce(flagged);
  EXPECT_EQ(readFile(file), "next:2\n");  // still written from the list

  EXPECT_EQ(engine->servers(),
            (std::vector<std::string>{"play:7000", "play:7000", "other:1", "flag:9"}));
  std::filesystem::remove_all(root);
}

// Only a list whose version is (or becomes) current names the game server: a refused list
// leaves the remembered address alone, and when the installation tells the current version's
// server (another launcher installed a newer release meanwhile), that one is remembered.
TEST_F(LauncherTest, OnlyTheCurrentVersionsServerIsRemembered) {
  char pattern[] = "/tmp/launcher_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string file = folder + "/server";
  log::SetCapture([](const std::string&) {});
  auto l = make("", folder);
  engine->check = [] { return List("1.3.0", "wss://one.example/"); };
  runOnce(l);
  ASSERT_EQ(readFile(file), "wss://one.example/\n");

  struct Case {
    const char* name;
    Result<bool> updated;
    std::optional<std::string> current;
    std::string remembered;
  } cases[] = {
      {"older list refused", Fail(updater::ErrOlder), std::nullopt, "wss://one.example/\n"},
      {"unsafe list refused", Fail(Error::New("updates: the signature isn't one")), std::nullopt,
       "wss://one.example/\n"},
      {"a newer release installed meanwhile", false, "wss://newer.example/",
       "wss://newer.example/\n"},
      {"installed from this list", true, std::nullopt, "wss://other.example/\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->check = [] { return List("1.2.5", "wss://other.example/"); };
    engine->update = [&](const Progress&) { return c.updated; };
    engine->current = c.current;
    Snapshot s = runOnce(l);
    EXPECT_EQ(s.phase, c.updated ? Phase::launched : Phase::failed);
    EXPECT_EQ(readFile(file), c.remembered);
  }
  // Play anyway after a refused list starts the game with the remembered address.
  engine->check = [] { return List("1.0", "wss://evil.example/"); };
  engine->update = [](const Progress&) -> Result<bool> { return Fail(updater::ErrOlder); };
  runOnce(l);
  l->Play();
  EXPECT_EQ(engine->servers().back(), "wss://other.example/");
  // A remembered address that isn't one (edited by hand, several lines) is not handed on.
  std::ofstream(file) << "wss://a.example/\nLD_PRELOAD=/x.so\n";
  l->Play();
  EXPECT_EQ(engine->servers().back(), "");
  log::SetCapture(nullptr);
  std::filesystem::remove_all(folder);
}

// A repair that finds the installed release gone from the server, with a newer one listed,
// names it; Retry (an update run) is what the window offers then.
TEST_F(LauncherTest, ARepairOfAReleaseNoLongerOfferedOffersTheUpdate) {
  log::SetCapture([](const std::string&) {});
  engine->repair = [](const Context&, const Progress&) {
    return Error::WithCause("updater: 1.1.0 is no longer offered; update to 1.2.0",
                            updater::ErrNotOffered);
  };
  auto l = make();
  l->Repair();
  ASSERT_TRUE(waitIdle(l));
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::failed);
  EXPECT_EQ(s.kind, FailureKind::notOffered);
  EXPECT_EQ(s.offered, "1.2.0");
  EXPECT_EQ(s.problem, "This version is no longer offered. Retry updates to 1.2.0.");
  s = runOnce(l);
  EXPECT_EQ(s.phase, Phase::launched);
  EXPECT_EQ(s.offered, "");
  log::SetCapture(nullptr);
}

}  // namespace
}  // namespace kestrel::launcher
