// The launcher's window, headless: golden pictures of its phases in two themes, the buttons'
// keys, clicks, hover and focus, Cancel and Resume, offline play first, the caption's contrast,
// the scale, and a tick with a huge problem text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/app/app.hpp"
#include "client/launcher/launcher.hpp"
#include "client/launcher/testgate.hpp"
#include "client/ui/core/canvas.hpp"
#include "client/ui/core/frame.hpp"
#include "client/ui/core/input.hpp"
#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/widgets/bars.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {
namespace {

using namespace std::chrono_literals;
using app::Devices;
using app::Key;
constexpr std::int64_t MiB = 1048576;
constexpr gfx::Color kBackground{30, 30, 40, 255};

// Where the fake engine keeps the run.
enum class Stage {
  checking,     // waits in Check
  downloading,  // reports, then waits in Update until released or cancelled
  checkFails,   // Check fails with the message
  updateFails,  // Update fails with the message
  launchFails,  // Launch fails with the message
};

class FakeEngine : public Engine {
 public:
  Stage stage = Stage::checking;
  std::string installed;
  std::string message =
      "updater: Get \"https://127.0.0.1:18490/updates/manifest.json\": Failed "
      "to connect to 127.0.0.1 port 18490 after 0 ms: Couldn't connect to server";
  Report report{.done = 3 * MiB / 2, .total = 10 * MiB};  // what Update reports first
  std::string notes;
  std::atomic<bool> release{false};  // lets a waiting Check or Update go on
  std::atomic<bool> waiting{false};  // a call is waiting
  std::atomic<int> checks{0}, updates{0}, launches{0};
  std::atomic<std::int64_t> resumedFrom{-1};  // the kept bytes the last Update started from
  std::atomic<std::int64_t> onDisk{0};

  Result<updates::Manifest> Check(const Context& ctx) override {
    checks++;
    if (stage == Stage::checkFails) return Fail(Error::New(message));
    if (stage == Stage::checking && !wait(ctx))
      return Fail(Error::New("updater: context canceled"));
    updates::Manifest m;
    m.Version = "1.2.0";
    m.Notes = notes;
    return m;
  }
  std::string Installed() override { return installed; }
  Error Launch(const std::string&) override {
    launches++;
    return stage == Stage::launchFails ? Error::New(message) : Error();
  }
  Result<bool> Update(const Context& ctx, const updates::Manifest&, Progress progress) override {
    updates++;
    resumedFrom = onDisk.load();
    if (stage == Stage::updateFails) return Fail(Error::New(message));
    Report r = report;
    if (onDisk > 0) r = Report{.done = onDisk, .total = report.total, .resumedAt = onDisk};
    progress(r);
    onDisk = r.done;  // these bytes are on disk now, whatever happens next
    if (stage == Stage::downloading && !wait(ctx))
      return Fail(Error::New("updater: download: context canceled"));
    return true;
  }

 private:
  bool wait(const Context& ctx) {
    waiting = true;
    for (auto end = std::chrono::steady_clock::now() + 10s;
         !release && std::chrono::steady_clock::now() < end;) {
      if (ctx.Cancelled()) {
        waiting = false;
        return false;
      }
      std::this_thread::sleep_for(1ms);
    }
    waiting = false;
    return true;
  }
};

template <typename Cond>
bool waitFor(Cond cond) {
  for (auto end = std::chrono::steady_clock::now() + 10s; !cond();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetCapture([](const std::string&) {});
  }
  void TearDown() override {
    finish();
    log::SetCapture(nullptr);
  }
  void finish() {
    if (!l) return;
    engine->release = true;
    waitFor([&] { return l.use_count() == 1; });
    l.reset();
  }
  // fresh starts over with a new engine (for tables of cases).
  void fresh() {
    finish();
    engine = std::make_shared<FakeEngine>();
  }

  // enter starts a run and waits until it stands in the stage.
  void enter(Stage stage, std::string installed = "") {
    engine->stage = stage;
    engine->installed = std::move(installed);
    auto made = Launcher::New(engine, "", "");
    ASSERT_TRUE(made.has_value()) << made.error().message();
    l = *made;
    l->Start();
    switch (stage) {
      case Stage::checking:
      case Stage::downloading:
        ASSERT_TRUE(waitFor([&] { return engine->waiting.load(); }));
        break;
      default:
        ASSERT_TRUE(waitFor([&] { return l->snapshot().phase == Phase::failed; }));
    }
  }
  bool waitIdle() {
    return waitFor([&] { return l.use_count() == 1; });
  }

  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
  std::shared_ptr<Launcher> l;
};

// render builds the launcher's frame in a theme from input and draws it at 1:1.
gfx::Image render(Launcher& l, const ui::Theme& th, ui::Input in = ui::NewInput(), int w = 520,
                  int h = 260, Error* err = nullptr) {
  ui::Frame f = ui::NewFrame(&th, std::move(in), w, h);
  Error e = l.Build(f);
  if (err) *err = e;
  auto screen = gfx::Image::New(w, h);
  screen->Fill(kBackground);
  f.Finish();
  ui::Canvas canvas;
  canvas.ScaleOverride = 1;
  canvas.Layout(w, h);
  canvas.Present(*screen, &f);
  return *screen;
}

std::shared_ptr<ui::Theme> theme(const char* name) {
  auto t = ui::LoadNamedTheme(name);
  EXPECT_TRUE(t.has_value()) << name;
  return t ? *t : nullptr;
}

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

// Every phase and failure kind, in the terminal theme and the nautical one.
TEST_F(WindowTest, PhasesMatchGoldenPictures) {
  struct Case {
    const char* golden;
    Stage stage;
    const char* installed;
    std::string message;
    Report report;
    std::string notes;
    bool cancel = false;   // press Escape first: paused
    bool details = false;  // press D first: the details shown
  };
  const std::string note =
      "Harbour update: new docks at Saltmere, faster sails for every sloop, and the lighthouse "
      "keeper finally remembers your name. Thanks for playing!";
  const Case cases[] = {
      {"checking", Stage::checking, "1.1.0", "", {}, ""},
      {"downloading",
       Stage::downloading,
       "1.1.0",
       "",
       {.done = 3 * MiB / 2, .total = 10 * MiB},
       note},
      {"resuming",
       Stage::downloading,
       "1.1.0",
       "",
       {.done = 14155776, .total = 40 * MiB, .resumedAt = 14155776},
       ""},
      {"retrying",
       Stage::downloading,
       "1.1.0",
       "",
       {.done = 14155776, .total = 40 * MiB, .retry = 2, .retries = 3, .retryIn = 1.5},
       ""},
      {"waiting", Stage::downloading, "", "", {.done = 0, .total = 0, .waiting = true}, ""},
      {"paused",
       Stage::downloading,
       "1.1.0",
       "",
       {.done = 14155776, .total = 40 * MiB},
       note,
       true},
      {"failed-offline",
       Stage::checkFails,
       "1.1.0",
       "updater: Get \"https://127.0.0.1:18490/updates/manifest.json\": Failed to connect to "
       "127.0.0.1 port 18490 after 0 ms: Couldn't connect to server",
       {},
       ""},
      {"failed-connection-details",
       Stage::checkFails,
       "",
       "updater: Get \"https://127.0.0.1:18490/updates/manifest.json\": Failed to connect to "
       "127.0.0.1 port 18490 after 0 ms: Couldn't connect to server",
       {},
       "",
       false,
       true},
      {"failed-server",
       Stage::updateFails,
       "1.1.0",
       "updater: download https://updates.example/1.2.0/client-linux-amd64: 404 Not Found",
       {},
       ""},
      {"failed-unsafe",
       Stage::checkFails,
       "",
       "updates: the list isn't signed by the release key",
       {},
       ""},
      {"failed-disk-full",
       Stage::updateFails,
       "1.1.0",
       "updater: download: write /home/p/.config/Kestrelmark/versions/1.2.0/.download-1: No "
       "space left on device",
       {},
       ""},
      {"failed-not-writable",
       Stage::updateFails,
       "",
       "updater: create /home/p/.config/Kestrelmark/versions/1.2.0: Permission denied",
       {},
       ""},
      {"failed-older",
       Stage::updateFails,
       "1.1.0",
       "updater: the update list is older than the newest release this launcher knows of",
       {},
       ""},
      {"failed-game-start",
       Stage::launchFails,
       "1.2.0",
       "updater: start the game: exec /home/p/.config/Kestrelmark/versions/1.2.0/client: Exec "
       "format error",
       {},
       "",
       false,
       true},
  };
  auto terminal = theme("terminal"), nautical = theme("nautical");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    fresh();
    engine->message = c.message;
    engine->report = c.report;
    engine->notes = c.notes;
    enter(c.stage, c.installed);
    if (c.cancel) {
      ui::Frame f = ui::NewFrame(terminal.get(), ui::NewInput({Key::Escape}), 520, 260);
      ASSERT_FALSE(l->Build(f));
      ASSERT_EQ(l->snapshot().phase, Phase::paused);
    }
    if (c.details) {
      ui::Frame f = ui::NewFrame(terminal.get(), ui::NewInput({Key::D}), 520, 260);
      ASSERT_FALSE(l->Build(f));
    }
    expectGolden(render(*l, *terminal), c.golden);
    expectGolden(render(*l, *nautical), std::string("nautical-") + c.golden);
  }
}

// Escape and C cancel while checking or downloading; Escape and Q quit when paused or failed.
TEST_F(WindowTest, EscapeCancelsThenQuits) {
  struct Case {
    Stage stage;
    Key key;
    Phase after;
    bool quits;
  };
  const Case cases[] = {
      {Stage::checking, Key::Escape, Phase::paused, false},
      {Stage::downloading, Key::Escape, Phase::paused, false},
      {Stage::downloading, Key::C, Phase::paused, false},
      {Stage::downloading, Key::Q, Phase::downloading, false},
      {Stage::checkFails, Key::Escape, Phase::failed, true},
      {Stage::checkFails, Key::Q, Phase::failed, true},
      {Stage::checkFails, Key::A, Phase::failed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.stage) << " " << app::KeyName(c.key));
    fresh();
    enter(c.stage, "1.1.0");
    app::Headless run(*l, 520, 260);
    Error err = run.Tick(Devices().Press(c.key));
    EXPECT_EQ(Is(err, ErrDone), c.quits) << err.message();
    EXPECT_EQ(l->snapshot().phase, c.after);
    if (c.after != Phase::paused) continue;
    EXPECT_EQ(l->snapshot().status, "Update paused.");
    // Paused: Escape now quits.
    EXPECT_TRUE(Is(run.Tick(Devices().Press(Key::Escape)), ErrDone));
  }
}

// Cancel stops the download at once, the bytes stay, and Resume continues from them through
// the engine; the paused window offers Play anyway only with a game installed.
TEST_F(WindowTest, CancelAndResumeKeepThePartialBytes) {
  engine->report = Report{.done = 14155776, .total = 40 * MiB};
  enter(Stage::downloading, "1.1.0");
  app::Headless run(*l, 520, 260);
  ASSERT_FALSE(run.Tick(Devices().Press(Key::C)));
  Snapshot s = l->snapshot();
  EXPECT_EQ(s.phase, Phase::paused);
  EXPECT_EQ(s.done, 14155776);
  // The cancelled download returns by itself: the context was cancelled, not released.
  ASSERT_TRUE(waitFor([&] { return !engine->waiting; }));
  EXPECT_EQ(engine->launches, 0);

  engine->release = true;
  ASSERT_FALSE(run.Tick(Devices().Press(Key::R)));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(engine->updates, 2);
  EXPECT_EQ(engine->resumedFrom, 14155776);  // Resume went on from the kept bytes
  EXPECT_EQ(l->snapshot().phase, Phase::launched);
  EXPECT_EQ(engine->launches, 1);
}

TEST_F(WindowTest, PausedPlayAnywayNeedsAGame) {
  for (const char* installed : {"", "1.1.0"}) {
    SCOPED_TRACE(installed);
    fresh();
    enter(Stage::downloading, installed);
    app::Headless run(*l, 520, 260);
    ASSERT_FALSE(run.Tick(Devices().Press(Key::Escape)));
    ASSERT_FALSE(run.Tick(Devices().Press(Key::P)));
    ASSERT_TRUE(waitFor([&] { return !engine->waiting; }));
    EXPECT_TRUE(waitFor([&] { return engine->launches == (*installed ? 1 : 0); }));
    EXPECT_EQ(l->snapshot().phase, *installed ? Phase::launched : Phase::paused);
  }
}

// With the update server out of reach and a game installed, playing offline comes first and
// Enter presses it; without a game, Enter presses Retry.
TEST_F(WindowTest, OfflinePlayFirst) {
  for (const char* installed : {"1.1.0", ""}) {
    SCOPED_TRACE(installed);
    fresh();
    enter(Stage::checkFails, installed);
    app::Headless run(*l, 520, 260);
    ASSERT_FALSE(run.Tick(Devices().Press(Key::Enter)));
    if (*installed) {
      ASSERT_TRUE(waitIdle());
      EXPECT_EQ(engine->launches, 1);
      EXPECT_EQ(engine->checks, 1);
    } else {
      EXPECT_TRUE(waitFor([&] { return engine->checks == 2; }));
      EXPECT_EQ(engine->launches, 0);
    }
  }
}

// P and R in one tick: Play only, never a new check beside it; and the next tick, while the
// Play task is still on its way, offers no Retry.
TEST_F(WindowTest, PlayBeforeRetry) {
  enter(Stage::updateFails, "1.1.0");
  app::Headless run(*l, 520, 260);
  ASSERT_FALSE(run.Tick(Devices().Press(Key::P).Press(Key::R)));
  ASSERT_FALSE(run.Tick(Devices().Press(Key::R)));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(engine->launches, 1);
  EXPECT_EQ(engine->checks, 1);
  // The game started: the next tick ends the loop without drawing a window.
  Error err = run.Tick(Devices());
  EXPECT_TRUE(Is(err, ErrDone)) << err.message();
  gfx::Picture shown = run.Draw().ToPicture();
  for (int y = 0; y < shown.H; ++y) {
    for (int x = 0; x < shown.W; ++x) ASSERT_EQ(shown.At(x, y), kBackground) << x << "," << y;
  }
}

// The buttons: a disabled one answers neither key nor click; the pointer lights the one it is
// over; Tab and Shift+Tab move the focus, which Enter presses; a click works like the key.
TEST_F(WindowTest, ButtonsAnswerPointerTabAndKeys) {
  enter(Stage::updateFails, "");  // Play anyway (disabled), Retry, Quit, Details
  auto th = theme("terminal");
  // The focus starts on Retry (Play anyway is disabled): its ring, in the highlight colour, is
  // the only thing of that colour in the window.
  const gfx::Image plain = render(*l, *th);
  const ui::testing::Box ring = ui::testing::boxOf(plain, th->Color(ui::Tone::Highlight));
  ASSERT_GT(ring.n, 0) << "no focus ring";
  const int midY = (ring.Y0 + ring.Y1) / 2, retryX = (ring.X0 + ring.X1) / 2;
  const int playX = ring.X0 - 30;  // Play anyway lies left of Retry
  ASSERT_GT(playX, 8);
  auto pointer = [&](int x, bool click) {
    ui::Input in = ui::NewInput();
    in.SetMouse(x, midY, click);
    return in;
  };
  auto same = [](const gfx::Image& a, const gfx::Image& b) {
    for (int y = 0; y < a.Height(); ++y) {
      for (int x = 0; x < a.Width(); ++x) {
        if (a.At(x, y) != b.At(x, y)) return false;
      }
    }
    return true;
  };
  // Hover: Retry lights up; the disabled button doesn't.
  EXPECT_FALSE(same(render(*l, *th, pointer(retryX, false)), plain));
  EXPECT_TRUE(same(render(*l, *th, pointer(playX, false)), plain));
  // A click on the disabled Play anyway, and its key, do nothing.
  render(*l, *th, pointer(playX, true));
  render(*l, *th, ui::NewInput({Key::P}));
  EXPECT_EQ(engine->launches, 0);
  EXPECT_EQ(l->snapshot().phase, Phase::failed);
  // Tab moves the focus to Quit, Shift+Tab back to Retry, Tab again to Quit: Enter quits.
  render(*l, *th, ui::NewInput({Key::Tab}));
  const ui::testing::Box onQuit =
      ui::testing::boxOf(render(*l, *th), th->Color(ui::Tone::Highlight));
  EXPECT_GT(onQuit.X0, ring.X1);
  ui::Input back = ui::NewInput({Key::Tab});
  back.Shift = true;
  render(*l, *th, back);
  EXPECT_EQ(ui::testing::boxOf(render(*l, *th), th->Color(ui::Tone::Highlight)).X0, ring.X0);
  render(*l, *th, ui::NewInput({Key::Tab}));
  Error err;
  render(*l, *th, ui::NewInput({Key::Enter}), 520, 260, &err);
  EXPECT_TRUE(Is(err, ErrDone));
  // A click on Retry checks again.
  render(*l, *th, pointer(retryX, true));
  EXPECT_TRUE(waitFor([&] { return engine->checks == 2; }));
}

// The window is centred and at most 520 wide (less the theme's margins, 8 in "terminal", in a
// narrow screen), its top where a 260-high block would be centred and never above the screen,
// and it reaches down to that block's foot.
TEST_F(WindowTest, WindowPlacement) {
  enter(Stage::checkFails, "1.1.0");
  auto th = theme("terminal");
  struct Case {
    int w, h;
    double x, y, width, height;
  };
  const Case cases[] = {
      {520, 260, 8, 0, 504, 252},  {800, 600, 140, 170, 520, 252},
      {536, 300, 8, 20, 520, 252}, {537, 301, 9, 21, 520, 252},  // whole pixels only
      {300, 200, 8, 0, 284, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    ui::Frame f = ui::NewFrame(th.get(), ui::NewInput(), c.w, c.h);
    ASSERT_FALSE(l->Build(f));
    ASSERT_EQ(f.Windows().size(), 1u);
    ui::Rect r = f.Windows()[0];
    EXPECT_EQ(r.X, c.x);
    EXPECT_EQ(r.Y, c.y);
    EXPECT_EQ(r.W, c.width);
    EXPECT_LE(r.Y + r.H, c.y + c.height + 0.5);
    EXPECT_GE(r.Y + r.H, c.y + c.height - 4);
  }
}

// The opening scale: the largest whole one within half the screen's area and inside it.
TEST(Scale, InitialScaleForScreens) {
  struct Case {
    int w, h, want;
  };
  const Case cases[] = {
      {1920, 1080, 2}, {2560, 1440, 3}, {3840, 2160, 5}, {1366, 768, 1},
      {1280, 800, 1},  {2880, 1800, 4}, {400, 300, 1},   {0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InitialScale(c.w, c.h), c.want) << c.w << "x" << c.h;
  }
  EXPECT_EQ(Launcher::ScaleFor(520, 260), 1);
  EXPECT_EQ(Launcher::ScaleFor(1040, 520), 2);
  EXPECT_EQ(Launcher::ScaleFor(1100, 600), 2);
  EXPECT_EQ(Launcher::ScaleFor(1560, 700), 2);
  EXPECT_EQ(Launcher::ScaleFor(300, 100), 1);
}

// In a window twice as large every logical pixel is drawn as a crisp 2 x 2 block: the same
// picture, enlarged.
TEST_F(WindowTest, WholeScaleDrawsCrisp) {
  enter(Stage::checkFails, "1.1.0");
  app::Headless one(*l, 520, 260);
  ASSERT_FALSE(one.Tick(Devices()));
  gfx::Picture small = one.Draw().ToPicture();
  app::Headless two(*l, 1040, 520);
  ASSERT_FALSE(two.Tick(Devices()));
  gfx::Picture big = two.Draw().ToPicture();
  ASSERT_EQ(big.W, 1040);
  int differ = 0;
  for (int y = 0; y < 520; ++y) {
    for (int x = 0; x < 1040; ++x) differ += big.At(x, y) != small.At(x / 2, y / 2);
  }
  EXPECT_EQ(differ, 0);
}

// A 60,000-character problem text from a server is wrapped once, cut to the room with "...",
// and later ticks take well under a millisecond: the toolbar stays on the screen.
TEST_F(WindowTest, HugeProblemTextTicksFast) {
  engine->message = "updater: https://u/manifest.json: 500 ";
  for (int i = 0; engine->message.size() < 60000; ++i) {
    engine->message += "reason" + std::to_string(i) + (i % 7 ? " " : "\n\x01");
  }
  enter(Stage::checkFails, "1.1.0");
  app::Headless run(*l, 520, 260);
  ASSERT_FALSE(run.Tick(Devices().Press(Key::D)));  // the details shown: the heavy case
  double best = 1e9;
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(run.Tick(Devices()));
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  EXPECT_LT(best, 1.0) << "a tick with the text wrapped already";
  RecordProperty("best_tick_ms", std::to_string(best));
  gfx::Image shown = run.Draw();
  EXPECT_EQ(shown.At(260, 259), kBackground);                   // the window ends above the bottom
  EXPECT_TRUE(Is(run.Tick(Devices().Press(Key::Q)), ErrDone));  // and its buttons answer
}

// The caption is readable wherever it lies: each of its pixels against what the bar has
// behind it, over the fill and over the empty part, in every theme. The bar is drawn with and
// without its caption; the pixels that differ are the caption's.
// (The toolkit's bar draws the caption's part over the fill in a contrasting tone.)
TEST(CaptionContrast, ReadableOverFillAndTrack) {
  for (const char* name : {"frontier", "nautical", "pirate", "terminal"}) {
    SCOPED_TRACE(name);
    auto th = theme(name);
    ASSERT_TRUE(th);
    int caption = 0;
    double worst = 1e9;
    // The launcher's bar: across the window's inner width, the fill ending before, inside and
    // after the caption.
    for (double frac : {0.2, 0.46, 0.8}) {
      auto draw = [&](std::string_view label) {
        auto img = gfx::Image::New(500, 24);
        img->Fill(kBackground);
        ui::drawBar(*img, *th, label, std::nullopt, 4, 4, 492, th->lineH + 2, frac, 0);
        return img->ToPicture();
      };
      const gfx::Picture with = draw("18.4 of 40.0 MB - 46 % - 2.1 MB/s - 12 s left");
      const gfx::Picture without = draw("");
      for (int y = 0; y < with.H; ++y) {
        for (int x = 0; x < with.W; ++x) {
          if (with.At(x, y) == without.At(x, y)) continue;
          ++caption;
          worst = std::min(worst, gfx::Contrast(with.At(x, y), without.At(x, y)));
        }
      }
    }
    EXPECT_GT(caption, 100);
    EXPECT_GE(worst, 4.5);
  }
}

// In every built-in theme each phase's window fits the launcher's 520 x 260 window. With
// KESTREL_LAUNCHER_SHOTS set to a folder, the phases are also written there as pictures.
TEST_F(WindowTest, FitsInEveryTheme) {
  const char* shots = std::getenv("KESTREL_LAUNCHER_SHOTS");
  const Stage stages[] = {Stage::checking, Stage::downloading, Stage::checkFails,
                          Stage::launchFails};
  const char* phase[] = {"checking", "downloading", "check-failed", "start-failed"};
  for (int k = 0; k < 4; ++k) {
    const Stage stage = stages[k];
    fresh();
    engine->message = "updater: start the game: a long message " + std::string(300, 'x');
    enter(stage, "1.1.0");
    for (const char* name : {"frontier", "nautical", "pirate", "terminal"}) {
      SCOPED_TRACE(testing::Message() << name << " " << static_cast<int>(stage));
      auto th = theme(name);
      ui::Frame f = ui::NewFrame(th.get(), ui::NewInput(), 520, 260);
      ASSERT_FALSE(l->Build(f));
      ASSERT_EQ(f.Windows().size(), 1u);
      ui::Rect r = f.Windows()[0];
      EXPECT_GE(r.X, 0);
      EXPECT_GE(r.Y, 0);
      EXPECT_LE(r.X + r.W, 520);
      EXPECT_LE(r.Y + r.H, 260);
      if (!shots) continue;
      std::string path = std::string(shots) + "/" + name + "-" + phase[k];
      gfx::Image screen = render(*l, *th);
      EXPECT_FALSE(gfx::WritePNG(path + ".png", screen.ToPicture())) << path;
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
  for (Stage stage : {Stage::checkFails, Stage::downloading}) {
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
