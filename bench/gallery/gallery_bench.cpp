// One gallery tick of the lists scene with its script played up to the drag in progress (the
// marked rows held over the stash): Update builds the bar and the three windows around the
// 1,000-row list, Draw fills the 1920 x 1080 screen and presents the 960 x 540 canvas at x2.
// Target: under 3 ms a tick. Each scene's steady tick, where its script ends, also reports
// the heap blocks it takes (allocs/tick; target 0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench/alloc_count.hpp"
#include "client/cmd/gallery/gallery.hpp"
#include "client/icons/icons.hpp"

namespace kestrel::gallery {
namespace {

constexpr int kScale = 2;

void check(const Error& err) {
  if (err) {
    std::fprintf(stderr, "gallery_bench: %s\n", err.message().c_str());
    std::exit(1);
  }
}

// The scripted devices at scale 2: the script's pointer is in logical pixels.
app::Devices scaled(app::Devices d) {
  d.PointerX *= kScale;
  d.PointerY *= kScale;
  return d;
}

// playScript shows a scene and plays its script (its extra script when extra); it answers the
// devices of the last step.
app::Devices playScript(Gallery& g, app::Headless& run, int scene, bool extra) {
  g.Show(scene);
  check(run.Tick(app::Devices()));
  check(run.Tick(app::Devices()));
  app::Devices last;
  for (int step = 0;; step++) {
    std::optional<app::Devices> d =
        extra ? g.Current().ExtraScript(step) : g.Current().Script(step);
    if (!d) break;
    last = scaled(*d);
    check(run.Tick(last));
  }
  return last;
}

// A gallery in the terminal theme at scale 2 whose scene has played its script; every tick
// then keeps the pointer and the held button where the script left them.
struct SceneRun {
  explicit SceneRun(int scene, bool extra = false) {
    check(icons::Init());
    auto themes = BuiltInThemes();
    if (!themes) check(themes.error());
    g.emplace(*themes, kScale);
    g->UseTheme(3);
    run.emplace(*g, kWidth * kScale, kHeight * kScale);
    last = playScript(*g, *run, scene, extra);
    last.ButtonDown = {};
    last.KeysDown.clear();
  }
  void tick() {
    check(run->Tick(last));
    g->Draw(screen);
    benchmark::DoNotOptimize(screen.At(960, 540));
  }
  std::optional<Gallery> g;
  std::optional<app::Headless> run;
  app::Devices last;
  gfx::Image screen = *gfx::Image::New(kWidth * kScale, kHeight* kScale);
};

void BM_ListsSceneWithDragAt1080p(benchmark::State& state) {
  SceneRun s(2);
  if (!s.g->Dragging()) check(Errorf("the lists script left no drag in progress"));
  for (auto _ : state) s.tick();
  state.SetLabel("target < 3 ms");
}
BENCHMARK(BM_ListsSceneWithDragAt1080p)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A scene's steady tick where its script ends: the same tick again and again.
void BM_SceneTick(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));
  SceneRun s(scene);
  for (int i = 0; i < 5; i++) s.tick();
  bench::MeasureTicks(state, [&] { s.tick(); });
  state.SetLabel(std::string(Scenes()[static_cast<std::size_t>(scene)].ID) +
                 ", target 0 allocs/tick");
}
BENCHMARK(BM_SceneTick)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// The same for the scenes with a second picture, after its script.
void BM_SceneExtraTick(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));
  SceneRun s(scene, true);
  for (int i = 0; i < 5; i++) s.tick();
  bench::MeasureTicks(state, [&] { s.tick(); });
  const SceneInfo& info = Scenes()[static_cast<std::size_t>(scene)];
  state.SetLabel(std::string(info.ID) + "-" + info.Extra + ", target 0 allocs/tick");
}
BENCHMARK(BM_SceneExtraTick)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::gallery
