// The launcher's window, headless: golden pictures of its phases, the failure toolbar's keys and
// clicks, and the end of the loop once the game runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/app/app.hpp"
#include "client/launcher/launcher.hpp"
#include "client/launcher/testgate.hpp"
#include "client/ui/canvas.hpp"
#include "client/ui/frame.hpp"
#include "client/ui/theme.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {
namespace {

using namespace std::chrono_literals;
using app::Devices;
using app::Key;
constexpr double MiB = 1048576;

// The phase a test wants the launcher in, reached through a fake engine.
enum class Stage { checking, downloading, failed };

class FakeEngine : public Engine {
 public:
  Stage stage = Stage::checking;
  std::string installed;
  std::int64_t total = static_cast<std::int64_t>(10 * MiB);  // the download's size as reported
  std::string problem = "updater: the update server can't be reached: connection refused";
  testgate::Gate hold;      // held until the test ends, so the run stays in one phase
  bool holdLaunch = false;  // Launch waits at the gate too
  std::atomic<int> checks{0}, launches{0};

  Result<updates::Manifest> Check(const Context&) override {
    checks++;
    if (stage == Stage::failed) return Fail(Error::New(problem));
    if (stage == Stage::checking) hold.Pass();
    updates::Manifest m;
    m.Version = "1.2.0";
    return m;
  }
  std::string Installed() override { return installed; }
  Error Launch(const std::string&) override {
    launches++;
    if (holdLaunch) hold.Pass();
    return Error();
  }
  Result<bool> Update(const Context&, const updates::Manifest&, Progress progress) override {
    progress({.done = total > 0 ? static_cast<std::int64_t>(1.5 * MiB) : 0, .total = total});
    hold.Pass();
    return true;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetCapture([](const std::string&) {});
  }
  void TearDown() override {
    engine->hold.Open();
    for (auto end = std::chrono::steady_clock::now() + 10s;
         l && l.use_count() > 1 && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(1ms);
    }
    log::SetCapture(nullptr);
  }

  // enter starts a run and waits until it stands in the stage.
  void enter(Stage stage, std::string installed = "") {
    engine->stage = stage;
    engine->installed = std::move(installed);
    auto made = Launcher::New(engine, "", "");
    ASSERT_TRUE(made.has_value()) << made.error().message();
    l = *made;
    l->Start();
    if (stage == Stage::failed) {
      ASSERT_TRUE(waitFor([&] { return l->snapshot().phase == Phase::failed; }));
    } else {
      ASSERT_TRUE(engine->hold.WaitReached());
    }
  }

  template <typename Cond>
  static bool waitFor(Cond cond) {
    for (auto end = std::chrono::steady_clock::now() + 10s; !cond();) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // waitIdle: no background thread holds the launcher any more.
  bool waitIdle() {
    return waitFor([&] { return l.use_count() == 1; });
  }

  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
  std::shared_ptr<Launcher> l;
};

// expectGolden compares the picture with testdata/<name>.png, or rewrites that file when
// KESTREL_UPDATE_GOLDEN is set. A mismatch leaves the picture drawn in the temporary folder.
void expectGolden(const gfx::Image& img, const std::string& name) {
  const std::string path = std::string(KESTREL_LAUNCHER_TESTDATA) + "/" + name + ".png";
  gfx::Picture got = img.ToPicture();
  if (std::getenv("KESTREL_UPDATE_GOLDEN")) {
    ASSERT_FALSE(gfx::WritePNG(path, got)) << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto want =
      gfx::DecodePNG(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(want.has_value()) << path << ": " << want.error().message();
  ASSERT_EQ(got.W, want->W);
  ASSERT_EQ(got.H, want->H);
  int differ = 0;
  for (int y = 0; y < got.H; ++y) {
    for (int x = 0; x < got.W; ++x) differ += got.At(x, y) != want->At(x, y);
  }
  if (differ > 0) {
    const std::string drawn = std::filesystem::temp_directory_path() / (name + ".got.png");
    (void)gfx::WritePNG(drawn, got);
    ADD_FAILURE() << name << ": " << differ << " pixels differ from " << path
                  << "; drawn: " << drawn
                  << " (KESTREL_UPDATE_GOLDEN=1 rewrites the golden picture)";
  }
}

// Checking shows the title, subtitle and status; downloading 1.5 of 10 MiB the bar at 0.15
// with its label; failed the status in the bad tone, the problem and the toolbar (Play anyway
// disabled: nothing installed).
TEST_F(WindowTest, PhasesMatchGoldenPictures) {
  struct Case {
    Stage stage;
    const char* installed;
    const char* golden;
  };
  const Case cases[] = {
      {Stage::checking, "1.1.0", "checking"},
      {Stage::downloading, "1.1.0", "downloading"},
      {Stage::failed, "", "failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TearDown();
    engine = std::make_shared<FakeEngine>();
    SetUp();
    enter(c.stage, c.installed);
    app::Headless run(*l, 520, 260);
    ASSERT_FALSE(run.Tick(Devices()));
    expectGolden(run.Draw(), c.golden);
  }
}

// Escape and Q quit only after a failure; elsewhere no toolbar exists and they do nothing.
TEST_F(WindowTest, QuitKeysOnlyWhenFailed) {
  struct Case {
    Stage stage;
    Key key;
    bool quits;
  };
  const Case cases[] = {
      {Stage::checking, Key::Escape, false}, {Stage::downloading, Key::Escape, false},
      {Stage::downloading, Key::Q, false},   {Stage::failed, Key::Escape, true},
      {Stage::failed, Key::Q, true},         {Stage::failed, Key::A, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.stage) << " " << app::KeyName(c.key));
    TearDown();
    engine = std::make_shared<FakeEngine>();
    SetUp();
    enter(c.stage, "1.1.0");
    app::Headless run(*l, 520, 260);
    Error err = run.Tick(Devices().Press(c.key));
    EXPECT_EQ(Is(err, ErrDone), c.quits) << err.message();
    EXPECT_EQ(err.ok(), !c.quits) << err.message();
  }
}

// P and R in one tick: Play anyway only, never a new check beside it.
TEST_F(WindowTest, PlayAnywayBeforeRetry) {
  enter(Stage::failed, "1.1.0");
  app::Headless run(*l, 520, 260);
  ASSERT_FALSE(run.Tick(Devices().Press(Key::P).Press(Key::R)));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(engine->launches, 1);
  EXPECT_EQ(engine->checks, 1);
  // The game started: the next tick ends the loop without drawing a window.
  Error err = run.Tick(Devices());
  EXPECT_TRUE(Is(err, ErrDone)) << err.message();
  gfx::Picture shown = run.Draw().ToPicture();
  for (int y = 0; y < shown.H; ++y) {
    for (int x = 0; x < shown.W; ++x) {
      ASSERT_EQ(shown.At(x, y), (gfx::Color{30, 30, 40, 255})) << x << "," << y;
    }
  }
}

// While the Play anyway task is still on its way, the window has left the failed phase: R in
// the next tick starts no second run (which would start the game a second time).
TEST_F(WindowTest, NoRetryWhilePlayAnywayRuns) {
  enter(Stage::failed, "1.1.0");
  engine->holdLaunch = true;
  app::Headless run(*l, 520, 260);
  ASSERT_FALSE(run.Tick(Devices().Press(Key::P)));
  EXPECT_EQ(l->snapshot().phase, Phase::starting);
  ASSERT_FALSE(run.Tick(Devices().Press(Key::R)));
  ASSERT_TRUE(engine->hold.WaitReached());
  EXPECT_EQ(engine->checks, 1);
  EXPECT_EQ(engine->launches, 1);
}

// With nothing installed Play anyway answers neither its key nor a click; Retry still does.
// The click point is first shown to start the game when a version is installed.
TEST_F(WindowTest, PlayAnywayDisabledWithNothingInstalled) {
  constexpr int kPlayX = 60, kPlayY = 88;  // inside the Play anyway button
  for (const char* installed : {"1.1.0", ""}) {
    SCOPED_TRACE(installed);
    TearDown();
    engine = std::make_shared<FakeEngine>();
    SetUp();
    enter(Stage::failed, installed);
    app::Headless run(*l, 520, 260);
    ASSERT_FALSE(run.Tick(Devices().Click(kPlayX, kPlayY)));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(engine->launches, *installed ? 1 : 0);
    if (*installed) continue;
    ASSERT_FALSE(run.Tick(Devices().Release()));
    ASSERT_FALSE(run.Tick(Devices().Press(Key::P)));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(engine->launches, 0);
    EXPECT_EQ(l->snapshot().phase, Phase::failed);
    ASSERT_FALSE(run.Tick(Devices().Press(Key::R)));
    ASSERT_TRUE(waitFor([&] { return engine->checks == 2; }));
  }
}

// Before the first bytes arrive (a total of 0) the downloading window shows its status line
// only, no bar: it is as high as the checking window, and lower than once the total is known.
TEST_F(WindowTest, NoBarBeforeTheFirstBytes) {
  auto theme = ui::LoadNamedTheme("terminal");
  ASSERT_TRUE(theme.has_value());
  auto height = [&](Launcher& launcher) {
    ui::Frame f = ui::NewFrame(theme->get(), ui::NewInput(), 520, 260);
    EXPECT_FALSE(launcher.Build(f));
    return f.Windows().empty() ? 0.0 : f.Windows()[0].H;
  };
  enter(Stage::checking, "1.1.0");
  const double checking = height(*l);
  for (std::int64_t total : {std::int64_t{0}, std::int64_t{4096}}) {
    SCOPED_TRACE(total);
    TearDown();
    engine = std::make_shared<FakeEngine>();
    engine->total = total;
    SetUp();
    enter(Stage::downloading, "1.1.0");
    ASSERT_EQ(l->snapshot().total, total);
    if (total == 0) {
      EXPECT_EQ(height(*l), checking);
    } else {
      EXPECT_GT(height(*l), checking);
    }
  }
}

// The window is centred and at most 520 wide (less the theme's margins, 8 in "terminal", in a
// narrow screen), its top where a 260-high block would be centred and never above the screen.
TEST_F(WindowTest, WindowPlacement) {
  enter(Stage::failed, "1.1.0");
  auto theme = ui::LoadNamedTheme("terminal");
  ASSERT_TRUE(theme.has_value());
  struct Case {
    int w, h;
    double x, y, width;
  };
  const Case cases[] = {
      {520, 260, 8, 0, 504},  {800, 600, 140, 170, 520}, {536, 300, 8, 20, 520},
      {537, 301, 9, 21, 520},  // halves round away from zero: whole pixels only
      {300, 200, 8, 0, 284},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    ui::Frame f = ui::NewFrame(theme->get(), ui::NewInput(), c.w, c.h);
    ASSERT_FALSE(l->Build(f));
    ASSERT_EQ(f.Windows().size(), 1u);
    ui::Rect r = f.Windows()[0];
    EXPECT_EQ(r.X, c.x);
    EXPECT_EQ(r.Y, c.y);
    EXPECT_EQ(r.W, c.width);
  }
}

// A problem text far too long for the window is cut so that the toolbar stays on the screen
// and answers clicks.
TEST_F(WindowTest, LongProblemKeepsTheToolbarOnScreen) {
  engine->problem.clear();
  for (int i = 0; i < 200; ++i) engine->problem += "word" + std::to_string(i) + " ";
  enter(Stage::failed, "1.1.0");
  auto theme = ui::LoadNamedTheme("terminal");
  ASSERT_TRUE(theme.has_value());
  ui::Frame f = ui::NewFrame(theme->get(), ui::NewInput(), 520, 260);
  ASSERT_FALSE(l->Build(f));
  ASSERT_EQ(f.Windows().size(), 1u);
  ui::Rect r = f.Windows()[0];
  EXPECT_LE(r.Y + r.H, 260);
  EXPECT_GT(r.H, 200) << "the room is used";

  // Retry is the middle button on the toolbar's row, the last row of the window.
  app::Headless run(*l, 520, 260);
  ASSERT_FALSE(run.Tick(Devices().Click(215, static_cast<int>(r.Y + r.H) - 20)));
  EXPECT_TRUE(waitFor([&] { return engine->checks == 2; }));
}

// In every built-in theme each phase's window fits the launcher's 520 x 260 window. With
// KESTREL_LAUNCHER_SHOTS set to a folder, the phases are also written there as pictures.
TEST_F(WindowTest, FitsInEveryTheme) {
  const char* shots = std::getenv("KESTREL_LAUNCHER_SHOTS");
  for (Stage stage : {Stage::checking, Stage::downloading, Stage::failed}) {
    TearDown();
    engine = std::make_shared<FakeEngine>();
    SetUp();
    enter(stage, "1.1.0");
    for (const char* name : {"frontier", "nautical", "pirate", "terminal"}) {
      SCOPED_TRACE(testing::Message() << name << " " << static_cast<int>(stage));
      auto theme = ui::LoadNamedTheme(name);
      ASSERT_TRUE(theme.has_value()) << theme.error().message();
      ui::Frame f = ui::NewFrame(theme->get(), ui::NewInput(), 520, 260);
      ASSERT_FALSE(l->Build(f));
      ASSERT_EQ(f.Windows().size(), 1u);
      ui::Rect r = f.Windows()[0];
      EXPECT_GE(r.X, 0);
      EXPECT_GE(r.Y, 0);
      EXPECT_LE(r.X + r.W, 520);
      EXPECT_LE(r.Y + r.H, 260);
      if (!shots) continue;
      auto screen = gfx::Image::New(520, 260);
      ASSERT_TRUE(screen.has_value());
      screen->Fill(gfx::Color{30, 30, 40, 255});
      f.Finish();
      ui::Canvas canvas;
      canvas.ScaleOverride = 1;
      canvas.Layout(520, 260);
      canvas.Present(*screen, &f);
      const char* phase[] = {"checking", "downloading", "failed"};
      std::string path = std::string(shots) + "/" + name + "-" + phase[static_cast<int>(stage)];
      EXPECT_FALSE(gfx::WritePNG(path + ".png", screen->ToPicture())) << path;
      // Three times as large, to look at single pixels.
      gfx::Picture big = gfx::Picture::New(3 * 520, 3 * 260);
      gfx::ScaleInto(big, gfx::IRect{0, 0, 3 * 520, 3 * 260}, screen->ToPicture(),
                     gfx::Filter::Nearest);
      EXPECT_FALSE(gfx::WritePNG(path + "-x3.png", big)) << path;
    }
  }
}

}  // namespace
}  // namespace kestrel::launcher

namespace kestrel::launcher {
namespace {

// A window with nothing new to show says so, so that the frame loop can rest: two ticks in a
// row record the same drawing in every phase that waits (the failure's toolbar, the download
// bar), and a new window size makes the next drawing differ.
TEST_F(WindowTest, UnchangedWhileNothingMoves) {
  for (Stage stage : {Stage::failed, Stage::downloading}) {
    SCOPED_TRACE(static_cast<int>(stage));
    TearDown();
    engine = std::make_shared<FakeEngine>();
    SetUp();
    enter(stage, "1.1.0");
    app::Headless run(*l, 520, 260);
    ASSERT_FALSE(run.Tick(Devices()));
    EXPECT_FALSE(l->Unchanged()) << "the first tick has nothing to compare with";
    ASSERT_FALSE(run.Tick(Devices()));
    EXPECT_TRUE(l->Unchanged());
    run.Resize(600, 300);
    ASSERT_FALSE(run.Tick(Devices()));
    EXPECT_FALSE(l->Unchanged());
    ASSERT_FALSE(run.Tick(Devices()));
    EXPECT_TRUE(l->Unchanged());
  }
}

}  // namespace
}  // namespace kestrel::launcher
