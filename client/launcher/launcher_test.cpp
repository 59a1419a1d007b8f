#include "client/launcher/launcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "client/launcher/testgate.hpp"
#include "client/updater/updater.hpp"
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

  Result<updates::Manifest> Check(const Context&) override {
    checks_++;
    return check();
  }
  std::string Installed() override { return ""; }
  Error Launch(const std::string& server) override {
    {
      std::lock_guard lock(mu_);
      servers_.push_back(server);
    }
    return launch(server);
  }
  Result<bool> Update(const Context&, const updates::Manifest&, Progress progress) override {
    return update(progress);
  }

  int checks() const { return checks_; }
  std::vector<std::string> servers() {
    std::lock_guard lock(mu_);
    return servers_;
  }

 private:
  std::atomic<int> checks_{0};
  std::mutex mu_;
  std::vector<std::string> servers_;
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

// Every failing step ends in the failed phase with the step's text and a readable problem, and
// one log line with the whole message.
TEST_F(LauncherTest, FailuresShowStepAndProblem) {
  struct Case {
    const char* name;
    const char* step;  // which engine call fails: check, update or launch
    Error err;
    const char* status;
    const char* problem;
  };
  const std::string older =
      "The update server offered an older version than you have. Play anyway, or try again "
      "later.";
  const Case cases[] = {
      {"check, updater prefix dropped", "check",
       Error::New("updater: manifest.json: 404 Not Found"), "Couldn't check for updates.",
       "manifest.json: 404 Not Found"},
      {"check, updates prefix kept", "check",
       Error::New("updates: the list isn't signed by the release key"),
       "Couldn't check for updates.", "updates: the list isn't signed by the release key"},
      {"update, wrapped download error", "update",
       Wrap("updater: download", Error::New("connection refused")), "Couldn't update.",
       "download: connection refused"},
      {"update, only one prefix dropped", "update", Error::New("updater: updater: twice"),
       "Couldn't update.", "updater: twice"},
      {"update, prefix not at the start", "update", Error::New("xupdater: y"), "Couldn't update.",
       "xupdater: y"},
      {"update, older list", "update", updater::ErrOlder, "Couldn't update.", older.c_str()},
      {"update, older list wrapped", "update", Wrap("updater: install", updater::ErrOlder),
       "Couldn't update.", older.c_str()},
      {"launch", "launch",
       Error::New("updater: the game isn't installed yet: it needs one update first"),
       "Couldn't start the game.", "the game isn't installed yet: it needs one update first"},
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

    std::mutex logMu;
    std::vector<std::string> lines;
    log::SetCapture([&](const std::string& line) {
      std::lock_guard lock(logMu);
      lines.push_back(line);
    });
    Snapshot s = runOnce(make());
    log::SetCapture(nullptr);

    EXPECT_EQ(s.phase, Phase::failed);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.problem, c.problem);
    ASSERT_EQ(lines.size(), 1u);
    std::string step(c.status);
    step.pop_back();  // the logged step has no full stop
    EXPECT_TRUE(lines[0].ends_with(" launcher: " + step + ": " + err.message() + "\n")) << lines[0];
    EXPECT_EQ(engine->servers().size(), which == "launch" ? 1u : 0u);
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
  EXPECT_EQ(s.problem, "start the game: nope");

  engine->launch = [](const std::string&) { return Error(); };
  l->Play();
  log::SetCapture(nullptr);
  EXPECT_EQ(l->snapshot().phase, Phase::launched);
  EXPECT_EQ(l->snapshot().status, "Have fun!");
  EXPECT_EQ(engine->checks(), 0);
  EXPECT_EQ(engine->servers(), (std::vector<std::string>{"flag:1", "flag:1"}));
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

}  // namespace
}  // namespace kestrel::launcher
