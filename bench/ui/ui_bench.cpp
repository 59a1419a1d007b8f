// A full toolkit tick at the size of a 1080p screen: building a frame with ten windows of
// wrapped text, a toolbar and bars, then presenting it through the canvas at scale 2.
#include <benchmark/benchmark.h>

#include "bench/alloc_count.hpp"
#include "bench/ui/bench_theme.hpp"
#include "client/app/sdl_present.hpp"
#include "client/icons/icons.hpp"
#include "client/ui/core/canvas.hpp"
#include "client/ui/widgets/bars.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

// The caller's side keeps what it shows from tick to tick, as a game screen would: the specs
// of the windows and the dropdown's choices are made once.
void build(Frame& f) {
  static DropdownState dd;
  static PromptState search;
  static int sel = 0;
  static const std::vector<std::string> choices = {"One", "Two"};
  static const std::vector<WindowSpec> specs = [] {
    std::vector<WindowSpec> v;
    for (int i = 0; i < 10; i++) {
      v.push_back(WindowSpec{.Title = "Window " + std::to_string(i),
                             .Subtitle = i % 2 ? "with a subtitle" : "",
                             .X = 10.0 + (i % 5) * 188,
                             .Y = 10.0 + (i / 5) * 260,
                             .Width = 180});
    }
    return v;
  }();
  for (int i = 0; i < 10; i++) {
    Window w = f.Window(specs[static_cast<size_t>(i)]);
    w.Text("The quick brown fox jumps over the lazy dog while the launcher checks for updates.",
           Tone::Text);
    w.Text("Status: downloading 1.5 of 10.0 MB", Tone::Dim);
    Bar(w, BarSpec{.Frac = 0.1 * i, .Second = 0.05, .Label = "1.5 of 10.0 MB"});
    if (i == 0) {
      Toolbar tb(w);
      tb.KeyButton("Play", Key::P);
      tb.KeyButton("Quit", Key::Q);
      tb.Dropdown(dd, sel, choices);
      tb.End();
      Toolbar tb2(w);
      tb2.Search(search, "Search", 0);
      tb2.End();
    }
    w.End();
  }
  Bar(f, Rect{10, 520, 300, 12}, BarSpec{.Frac = 0.7, .Label = "frame bar"});
}

void BM_FrameAt960x540Scale2(benchmark::State& state) {
  const Theme& th = theme();
  Canvas cv;
  auto screen = *gfx::Image::New(1920, 1080);
  auto tick = [&] {
    CanvasLayout l = cv.Layout(1920, 1080);
    Input in;
    in.SetMouse(500, 300, false);
    Frame f = NewFrame(&th, in, l.W, l.H);
    build(f);
    f.Finish();
    screen.Fill(gfx::Color{30, 30, 40, 255});
    cv.Present(screen, &f);
    benchmark::DoNotOptimize(screen.At(100, 100));
  };
  for (int i = 0; i < 5; i++) tick();  // storage reused from tick to tick is made here
  bench::MeasureTicks(state, tick);
  state.SetLabel("target: at most 1.2 ms, 0 allocs/tick");
}
BENCHMARK(BM_FrameAt960x540Scale2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A list of 10,000 rows with item icons in a window, built (not drawn) once per tick: the
// metrics and icon lookups must cost what the visible rows cost, not what the whole list does.
// With arg 1 the window's height was set by the user (its list is flexible).
void BM_List10000IconRows(benchmark::State& state) {
  const Theme& th = theme();
  if (Error err = icons::Init()) return state.SkipWithError(err.message().c_str());
  std::vector<std::string> names;
  for (const auto& [name, img] : icons::Icons()) names.push_back(name);
  if (names.empty()) return state.SkipWithError("no item icons");
  std::vector<Row> rows(10000);
  for (size_t i = 0; i < rows.size(); i++) {
    rows[i].Label = "Item " + std::to_string(i);
    rows[i].Icon = names[i % names.size()];
    rows[i].Value = std::to_string(i % 97);
  }
  ListState st;
  Layout arrangement;
  const bool resized = state.range(0) == 1;
  auto tick = [&] {
    Frame f = NewFrame(&th, Input{}, 960, 540, {.Layout = &arrangement});
    Window w =
        f.Window(WindowSpec{.Title = "Stock", .X = 20, .Y = 20, .Width = 400, .ID = "stock"});
    benchmark::DoNotOptimize(List(w, st, rows, ListOpts{.MaxRows = 12}));
    w.End();
    f.Finish();
  };
  // The player made the window taller than its content: its list gets the extra rows.
  if (resized) arrangement.Places["stock"].H = 400;
  for (int i = 0; i < 3; i++) tick();
  bench::MeasureTicks(state, tick);
  state.SetLabel("target: at most 0.15 ms");
}
BENCHMARK(BM_List10000IconRows)->ArgName("resized")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ten managed windows whose ids are longer than a string holds in itself, with an arrangement
// attached: a steady tick copies no id (allocs/tick).
void BM_ManagedWindowsWithLongIds(benchmark::State& state) {
  const Theme& th = theme();
  Layout arrangement;
  static const std::vector<WindowSpec> specs = [] {
    std::vector<WindowSpec> v;
    for (int i = 0; i < 10; i++) {
      v.push_back(WindowSpec{.Title = "Window " + std::to_string(i),
                             .X = 10.0 + (i % 5) * 188,
                             .Y = 10.0 + (i / 5) * 260,
                             .Width = 180,
                             .ID = "inventory.backpack.window" + std::to_string(i)});
    }
    return v;
  }();
  auto tick = [&] {
    Frame f = NewFrame(&th, Input{}, 960, 540, {.Layout = &arrangement});
    for (const WindowSpec& spec : specs) {
      Window w = f.Window(spec);
      w.Text("Status: downloading 1.5 of 10.0 MB", Tone::Dim);
      w.End();
    }
    f.Finish();
  };
  for (int i = 0; i < 5; i++) tick();
  bench::MeasureTicks(state, tick);
  state.SetLabel("target: 0 allocs/tick");
}
BENCHMARK(BM_ManagedWindowsWithLongIds)->Unit(benchmark::kMicrosecond);

// The parts of the tick above: building and drawing onto the canvas alone, then presenting
// an empty frame (the screen fill and the scaled canvas copy).
void BM_BuildAndDrawOnly(benchmark::State& state) {
  const Theme& th = theme();
  auto canvas = *gfx::Image::New(960, 540);
  for (auto _ : state) {
    Frame f = NewFrame(&th, Input{}, 960, 540);
    build(f);
    f.Finish();
    canvas.Clear();
    f.Draw(canvas);
    benchmark::DoNotOptimize(canvas.At(100, 100));
  }
}
BENCHMARK(BM_BuildAndDrawOnly)->Unit(benchmark::kMillisecond);

void BM_PresentEmptyFrame(benchmark::State& state) {
  Canvas cv;
  auto screen = *gfx::Image::New(1920, 1080);
  for (auto _ : state) {
    CanvasLayout l = cv.Layout(1920, 1080);
    Frame f = NewFrame(nullptr, Input{}, l.W, l.H);
    screen.Fill(gfx::Color{30, 30, 40, 255});
    cv.Present(screen, &f);
    benchmark::DoNotOptimize(screen.At(100, 100));
  }
}
BENCHMARK(BM_PresentEmptyFrame)->Unit(benchmark::kMillisecond);

// The last step of a tick: the 1920 x 1080 screen onto a window surface of its size (SDL's
// dummy driver, whose surface is RGB888 as most X11 windows' are).
void BM_SdlPresent1080(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError(SDL_GetError());
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1920, 1080, 0);
  if (!window) return state.SkipWithError(SDL_GetError());
  auto screen = *gfx::Image::New(1920, 1080);
  screen.Fill(gfx::Color{30, 30, 40, 255});
  gfx::FillRect(screen, 200, 100, 900, 500, gfx::Color{200, 120, 40, 160}, false);
  for (auto _ : state) {
    if (Error err = app::Present(window, screen)) {
      state.SkipWithError(err.message().c_str());
      break;
    }
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlPresent1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::ui
