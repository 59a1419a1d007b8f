// The start-up work before the first frame: building the item icon sheet (decode items.png,
// draw the production pictures over it, cut it into views) and loading the theme "terminal".
// Run with --benchmark_repetitions=10 to see the median.
#include <benchmark/benchmark.h>

#include "client/catalogfiles/catalogfiles.hpp"
#include "client/icons/icons.hpp"
#include "client/ui/theme/theme.hpp"
#include "shared/log/log.hpp"

namespace {

using namespace kestrel;

void quietLog() {
  log::SetCapture([](const std::string&) {});
}

void BM_ItemSheet(benchmark::State& state) {
  quietLog();
  embedfs::FS items = catalogfiles::Items();
  for (auto _ : state) {
    auto t = icons::build(items);
    if (!t) state.SkipWithError(t.error().message().c_str());
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ItemSheet)->Unit(benchmark::kMillisecond);

void BM_TerminalTheme(benchmark::State& state) {
  quietLog();
  for (auto _ : state) {
    auto t = ui::LoadNamedTheme("terminal");
    if (!t) state.SkipWithError(t.error().message().c_str());
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TerminalTheme)->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state) {
  quietLog();
  embedfs::FS items = catalogfiles::Items();
  for (auto _ : state) {
    auto sheet = icons::build(items);
    auto theme = ui::LoadNamedTheme("terminal");
    if (!sheet || !theme) state.SkipWithError("start-up failed");
    benchmark::DoNotOptimize(sheet);
    benchmark::DoNotOptimize(theme);
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
