// The gallery's scenes against the committed golden pictures, and the -screenshots run of the
// program end to end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "client/cmd/gallery/gallery.hpp"
#include "client/cmd/gallery/golden.hpp"
#include "client/icons/icons.hpp"

namespace kestrel::gallery {
namespace {

namespace fs = std::filesystem;

const std::vector<std::shared_ptr<ui::Theme>>& themes() {
  static const auto loaded = [] {
    EXPECT_FALSE(icons::Init());
    auto t = BuiltInThemes();
    EXPECT_TRUE(t) << t.error().message();
    return t ? *t : std::vector<std::shared_ptr<ui::Theme>>{};
  }();
  return loaded;
}

struct Shot {
  int Theme, Scene;
  bool Extra = false;  // the scene's second picture
};

class GoldenTest : public ::testing::TestWithParam<Shot> {};

TEST_P(GoldenTest, MatchesTheCommittedPicture) {
  const auto& all = themes();
  ASSERT_EQ(all.size(), 4u);
  const Shot p = GetParam();
  auto shot = Shoot(all, p.Theme, p.Scene, p.Extra);
  ASSERT_TRUE(shot) << shot.error().message();
  const std::string name = ShotName(*all[p.Theme], p.Scene, p.Extra);
  Error err = golden::Compare(*shot, std::string(KESTREL_GALLERY_GOLDEN) + "/" + name,
                              KESTREL_GALLERY_MISMATCH);
  EXPECT_FALSE(err) << err.message() << "\n(scripts/gallery -update rewrites the golden files)";
}

std::vector<Shot> everyShot() {
  std::vector<Shot> shots;
  for (int t = 0; t < 4; t++) {
    for (int s = 0; s < static_cast<int>(Scenes().size()); s++) {
      shots.push_back({t, s});
      if (Scenes()[s].Extra != nullptr) shots.push_back({t, s, true});
    }
  }
  return shots;
}

std::string shotTestName(const ::testing::TestParamInfo<Shot>& info) {
  static const char* const names[] = {"frontier", "nautical", "pirate", "terminal"};
  const SceneInfo& s = Scenes()[info.param.Scene];
  return std::string(names[info.param.Theme]) + "_" + s.ID +
         (info.param.Extra ? std::string("_") + s.Extra : "");
}

INSTANTIATE_TEST_SUITE_P(EveryThemeAndScene, GoldenTest, ::testing::ValuesIn(everyShot()),
                         shotTestName);

// A shot depends on nothing but the theme, the scene and its script: taken again after other
// scenes have run in the same process, it is the same picture.
TEST(Gallery, ShotsDoNotDependOnWhatRanBefore) {
  const auto& all = themes();
  ASSERT_FALSE(all.empty());
  auto first = Shoot(all, 0, 2);
  ASSERT_TRUE(first);
  for (int s = 0; s < static_cast<int>(Scenes().size()); s++) ASSERT_TRUE(Shoot(all, 1, s));
  auto again = Shoot(all, 0, 2);
  ASSERT_TRUE(again);
  gfx::Picture a = first->ToPicture(), b = again->ToPicture();
  EXPECT_TRUE(a.W == b.W && a.H == b.H && a.Pix == b.Pix);
}

// The scripted input reaches the widgets: the lists scene ends with a drag in progress and the
// popups scene with its popup open, so their pictures differ from the unscripted scene.
TEST(Gallery, ScriptsChangeWhatIsShown) {
  const auto& all = themes();
  ASSERT_FALSE(all.empty());
  for (int s : {0, 2, 3, 5}) {
    auto scripted = Shoot(all, 3, s);
    ASSERT_TRUE(scripted);
    Gallery g(all, 1);
    g.UseTheme(3);
    g.Show(s);
    app::Headless run(g, kWidth, kHeight);
    ASSERT_FALSE(run.Run(3));
    gfx::Picture still = run.Draw().ToPicture();
    EXPECT_NE(scripted->ToPicture().Pix, still.Pix) << Scenes()[s].ID;
  }
}

// Plays the lists scene's script in a window of 1920 x 1080 at the given scale, the pointer
// placed as a real window would report it; answers whether the script's drag is going on.
bool dragsAtScale(int scale) {
  Gallery g(themes(), 2);
  g.UseScale(scale);
  g.Show(2);
  app::Headless run(g, 2 * kWidth, 2 * kHeight);
  const int offsetX = (2 * kWidth - scale * kWidth) / 2,
            offsetY = (2 * kHeight - scale * kHeight) / 2;
  if (run.Run(2)) return false;
  for (int step = 0;; step++) {
    std::optional<app::Devices> d = g.Current().Script(step);
    if (!d) break;
    d->PointerX = offsetX + scale * d->PointerX;
    d->PointerY = offsetY + scale * d->PointerY;
    if (run.Tick(*d)) return false;
  }
  return g.Dragging();
}

// The still ticks after a scene's script: the pointer stays where the script left it, with no
// button going down or up, no key and no wheel. Answers Unchanged after each.
std::vector<bool> stillTicks(Gallery& g, app::Headless& run, int scene, int ticks,
                             bool extra = false) {
  g.Show(scene);
  std::vector<bool> out;
  if (run.Run(2)) return out;
  app::Devices last;
  for (int step = 0;; step++) {
    std::optional<app::Devices> d =
        extra ? g.Current().ExtraScript(step) : g.Current().Script(step);
    if (!d) break;
    last = *d;
    if (run.Tick(last)) return out;
  }
  last.KeysDown.clear();
  last.Chars.clear();
  last.ButtonDown = {};
  last.ButtonReleased = {};
  last.WheelY = 0;
  for (int i = 0; i < ticks; i++) {
    if (run.Tick(last)) return out;
    out.push_back(g.Unchanged());
  }
  return out;
}

// A still gallery can sleep: once a scene settles (after its script, or its extra script), a
// tick records the same drawing as the one before it, and any change to what is shown makes
// the next tick differ.
TEST(Gallery, EveryStillSceneIsUnchanged) {
  const auto& all = themes();
  ASSERT_FALSE(all.empty());
  for (int scene = 0; scene < static_cast<int>(Scenes().size()); scene++) {
    Gallery g(all, 1);
    app::Headless run(g, kWidth, kHeight);
    std::vector<bool> still = stillTicks(g, run, scene, 3);
    ASSERT_EQ(still.size(), 3u);
    EXPECT_TRUE(still[1] && still[2]) << Scenes()[scene].ID;
    if (Scenes()[scene].Extra == nullptr) continue;
    Gallery other(all, 1);
    app::Headless otherRun(other, kWidth, kHeight);
    still = stillTicks(other, otherRun, scene, 3, true);
    ASSERT_EQ(still.size(), 3u);
    EXPECT_TRUE(still[1] && still[2]) << Scenes()[scene].ID << " " << Scenes()[scene].Extra;
  }
}

TEST(Gallery, AChangeIsNotUnchanged) {
  const auto& all = themes();
  ASSERT_FALSE(all.empty());
  Gallery g(all, 1);
  app::Headless run(g, kWidth, kHeight);
  // The toolbar scene ends with its sort dropdown open and the pointer resting on it.
  const int toolbar = 1;
  std::vector<bool> still = stillTicks(g, run, toolbar, 3);
  ASSERT_EQ(still.size(), 3u);
  EXPECT_TRUE(still[1]);
  EXPECT_TRUE(still[2]);

  // The arrow key lights another entry of the open list: drawn again, then still once more.
  ASSERT_FALSE(run.Tick(app::Devices().Press(app::Key::ArrowUp)));
  EXPECT_FALSE(g.Unchanged());
  ASSERT_FALSE(run.Tick(app::Devices()));
  ASSERT_FALSE(run.Tick(app::Devices()));
  EXPECT_TRUE(g.Unchanged());

  ASSERT_FALSE(run.Tick(app::Devices().Press(app::Key::Digit1)));
  EXPECT_FALSE(g.Unchanged());  // the windows scene replaced the toolbar
}

// The 960 x 540 canvas fills a window twice its size at x2, and sits in its middle at x1 with
// the background around it; the pointer is mapped back onto the canvas either way. (The
// reference is the scene at x1 in a window of its own size.)
TEST(Gallery, PresentsAtTheChosenScaleInTheMiddleOfTheWindow) {
  const auto& all = themes();
  ASSERT_FALSE(all.empty());
  Gallery one(all, 1);
  app::Headless small(one, kWidth, kHeight);
  ASSERT_FALSE(small.Run(2));
  const gfx::Picture want = small.Draw().ToPicture();

  Gallery two(all, 2);
  app::Headless big(two, 2 * kWidth, 2 * kHeight);
  ASSERT_FALSE(big.Run(2));
  const gfx::Picture x2 = big.Draw().ToPicture();
  two.UseScale(1);
  ASSERT_FALSE(big.Run(1));
  const gfx::Picture x1 = big.Draw().ToPicture();

  // The first differing pixel of each, or (-1, -1). The scale menu in the gallery's bar shows
  // the scale, so the comparison starts below the bar.
  int wrong2X = -1, wrong2Y = -1, wrong1X = -1, wrong1Y = -1;
  for (int y = 100; y < kHeight; y++) {
    for (int x = 0; x < kWidth; x++) {
      const gfx::Color c = want.At(x, y);
      if (wrong2X < 0 && !(x2.At(2 * x, 2 * y) == c && x2.At(2 * x + 1, 2 * y + 1) == c)) {
        wrong2X = x, wrong2Y = y;
      }
      if (wrong1X < 0 && !(x1.At(kWidth / 2 + x, kHeight / 2 + y) == c)) wrong1X = x, wrong1Y = y;
    }
  }
  EXPECT_EQ(wrong2X, -1) << "at x2, canvas pixel " << wrong2X << ", " << wrong2Y;
  EXPECT_EQ(wrong1X, -1) << "at x1, canvas pixel " << wrong1X << ", " << wrong1Y;
  EXPECT_EQ(x1.At(5, 5), (gfx::Color{30, 30, 40, 255}));
  EXPECT_EQ(x1.At(2 * kWidth - 5, 2 * kHeight - 5), (gfx::Color{30, 30, 40, 255}));

  EXPECT_TRUE(dragsAtScale(2));
  EXPECT_TRUE(dragsAtScale(1));
}

// The theme menu in the gallery's bar opens over the scene and switches the theme at once; the
// digit keys choose scenes, 0 the tenth.
TEST(Gallery, TheBarSwitchesThemesAndScenes) {
  Gallery g(themes(), 1);
  g.Show(2);  // the lists, whose own keys must not get the digits
  app::Headless run(g, kWidth, kHeight);
  ASSERT_FALSE(run.Run(2));
  const ui::Rect box = g.ThemeMenuBox();
  ASSERT_GT(box.W, 0);
  ASSERT_FALSE(run.Tick(PressAt(CentreX(box), CentreY(box))));
  ASSERT_FALSE(run.Tick(ReleaseAt(CentreX(box), CentreY(box))));
  ASSERT_FALSE(run.Tick(app::Devices().Press(app::Key::ArrowDown)));
  EXPECT_EQ(g.Theme().Name, "frontier");
  ASSERT_FALSE(run.Tick(app::Devices().Press(app::Key::Enter)));
  EXPECT_EQ(g.Theme().Name, "nautical");

  ASSERT_FALSE(run.Tick(app::Devices().Press(app::Key::Digit4)));
  EXPECT_EQ(g.SceneIndex(), 3);
  ASSERT_FALSE(run.Tick(app::Devices().Press(app::Key::Digit0)));
  EXPECT_EQ(g.SceneIndex(), 9);
}

// A window moved in one run is where it was left in the next: the arrangement is written after
// the move and read back by a new gallery. A file that is no arrangement is replaced.
TEST(Gallery, KeepsTheArrangementOfWindowsForTheNextStart) {
  const fs::path dir =
      fs::temp_directory_path() / ("kestrel-arrangement-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string file = (dir / "sub" / "arrangement.json").string();
  fs::create_directories(dir / "sub");
  std::ofstream(file) << "not an arrangement";

  Gallery first(themes(), 1);
  EXPECT_FALSE(first.KeepArrangementIn(file));
  EXPECT_TRUE(first.Arrangement().Places.empty());
  first.Show(0);
  app::Headless run(first, kWidth, kHeight);
  ASSERT_FALSE(run.Run(2));
  for (int step = 0; step < 3; step++) ASSERT_FALSE(run.Tick(*first.Current().Script(step)));
  ASSERT_FALSE(run.Tick(app::Devices()));
  const ui::Placement moved = first.Arrangement().Places["crew"];
  EXPECT_EQ(moved.DX, 20);
  EXPECT_EQ(moved.DY, 14);

  Gallery next(themes(), 1);
  EXPECT_FALSE(next.KeepArrangementIn(file));
  EXPECT_EQ(next.Arrangement().Places, first.Arrangement().Places);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  fs::remove_all(dir);
}

// An arrangement path that holds no plain file of arrangement size is refused with its name, is
// not waited on or read without end, and is not written over when the windows move.
TEST(Gallery, RefusesArrangementPathsThatAreNoPlainFile) {
  const fs::path dir =
      fs::temp_directory_path() / ("kestrel-arrangement-bad-" + std::to_string(::getpid()));
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* want;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to /dev/zero",
       [](const std::string& f) { ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0); },
       "not a regular file"},
      {"2 MiB",
       [](const std::string& f) {
         std::ofstream{f};
         ASSERT_EQ(::truncate(f.c_str(), 2 << 20), 0);
       },
       "2097152 bytes, more than the 1048576 allowed"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "arrangement.json").string();
    c.make(file);
    const auto type = fs::symlink_status(file).type();
    Gallery g(themes(), 1);
    Error err = g.KeepArrangementIn(file);
    ASSERT_TRUE(err) << c.name;
    EXPECT_NE(err.message().find(file + ": " + c.want), std::string::npos)
        << c.name << ": " << err.message();
    g.Show(0);
    app::Headless run(g, kWidth, kHeight);
    ASSERT_FALSE(run.Run(1));
    for (int step = 0; step < 3; step++) ASSERT_FALSE(run.Tick(*g.Current().Script(step)));
    EXPECT_EQ(g.Arrangement().Places["crew"].DX, 20) << c.name;  // moved, in memory only
    EXPECT_EQ(fs::symlink_status(file).type(), type) << c.name;
    EXPECT_FALSE(fs::exists(file + ".tmp")) << c.name;
  }
  fs::remove_all(dir);
}

struct Outcome {
  int Status = -1;
  std::string Out, Err;
};

Outcome runGallery(const std::string& args, const fs::path& dir) {
  const fs::path errFile = dir / "stderr.txt";
  const std::string cmd = std::string(KESTREL_GALLERY_BIN) + " " + args + " 2>" + errFile.string();
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  r.Err.assign(std::istreambuf_iterator<char>(err), {});
  return r;
}

class ScreenshotsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kestrel-gallery-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Every theme (the four built-in ones and a folder of the user's) times every scene, each
// path printed once, each file a 960 x 540 picture.
TEST_F(ScreenshotsRun, WritesEverySceneInEveryThemeAndPrintsThePaths) {
  const fs::path own = dir_ / "harbour";
  fs::copy(fs::path(KESTREL_THEMES_DIR) / "nautical", own, fs::copy_options::recursive);
  const fs::path out = dir_ / "shots" / "deeper";
  Outcome r = runGallery("-screenshots " + out.string() + " -theme-dir " + own.string(), dir_);
  ASSERT_EQ(r.Status, 0) << r.Err;

  std::set<std::string> want;
  for (const char* t : {"frontier", "nautical", "pirate", "terminal", "harbour"}) {
    for (const SceneInfo& s : Scenes()) {
      want.insert((out / (std::string(t) + "-" + s.ID + ".png")).string());
      if (s.Extra != nullptr)
        want.insert((out / (std::string(t) + "-" + s.ID + "-" + s.Extra + ".png")).string());
    }
  }
  std::istringstream lines(r.Out);
  std::set<std::string> printed;
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(printed.insert(line).second) << line;
  EXPECT_EQ(printed, want);
  for (const std::string& path : want) {
    auto pic = golden::ReadPNG(path);
    ASSERT_TRUE(pic) << path;
    EXPECT_EQ(pic->W, kWidth);
    EXPECT_EQ(pic->H, kHeight);
  }
}

TEST_F(ScreenshotsRun, AThemeFolderThatIsNoThemeIsAnErrorAndWritesNothing) {
  fs::create_directories(dir_ / "empty");
  const fs::path out = dir_ / "shots";
  Outcome r =
      runGallery("-screenshots " + out.string() + " -theme-dir " + (dir_ / "empty").string(), dir_);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("gallery: theme folder"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ScreenshotsRun, AnUnknownFlagPrintsTheUsageAndExits2) {
  Outcome r = runGallery("-colour red", dir_);
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("-screenshots"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace kestrel::gallery
