// Text fitting and wrapping on long texts in the "terminal" theme's face: the time to wrap a
// text of 4,000 and 16,000 characters to a 300-pixel column, and to shorten a text of that
// length (one long word) to 100 pixels with "...". Both measure each character once, so the
// time grows in proportion to the length (measuring every prefix again took 20 ms and 300 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ui/bench_theme.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/theme/theme.hpp"

namespace kestrel::ui {
namespace {

// Running text of about n characters: words of varied length, an ellipsis now and then.
std::string prose(size_t n) {
  static const char* words[] = {"the", "launcher", "checks", "for", "updates\u2026", "while",
                                "a",   "quick",    "brown",  "fox", "jumps"};
  std::string s;
  for (size_t i = 0; s.size() < n; i++) {
    s += words[i % (sizeof words / sizeof words[0])];
    s += ' ';
  }
  s.resize(n);
  return s;
}

void BM_Wrap(benchmark::State& state) {
  const Theme& th = theme();
  const std::string text = prose(static_cast<size_t>(state.range(0)));
  size_t lines = 0;
  for (auto _ : state) {
    auto out = Wrap(th, text, 300);
    lines = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Wrap)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_FitLongWord(benchmark::State& state) {
  const Theme& th = theme();
  const std::string text(static_cast<size_t>(state.range(0)), 'w');
  for (auto _ : state) {
    auto out = Fit(th, text, 100);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FitLongWord)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::ui
