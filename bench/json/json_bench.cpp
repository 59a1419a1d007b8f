// Parsing one object of n member names and reading it as a record that knows none of them, as a
// hostile theme description would be read. Each name is handled once, so the time grows in
// proportion to n (the library's own builder looked each name up in the members so far: 64,000
// names took 2.3 s).
#include <benchmark/benchmark.h>

#include <string>

#include "shared/jsonread/jsonread.hpp"

namespace kestrel::jsonread {
namespace {

std::string manyNames(int n) {
  std::string doc = "{";
  for (int i = 0; i < n; i++) doc += "\"name" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  doc += "\"size\":1}";
  return doc;
}

void BM_ParseManyNames(benchmark::State& state) {
  const std::string doc = manyNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = Parse(doc);
    int size = 0;
    Error e = ReadObject(*v, "", {{"size", [&](const Value& x, const std::string& p) {
                                     return ReadInt(x, p, size);
                                   }}});
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_ParseManyNames)->Arg(64000)->Arg(256000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::jsonread
