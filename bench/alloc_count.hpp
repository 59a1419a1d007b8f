// A counting replacement of the global allocation functions, for benchmarks that report how
// many heap blocks a steady tick takes. Include it in exactly one file of a benchmark program.
// While TraceAllocations(true) is in force and KESTREL_ALLOC_TRACE is set, each allocation
// also prints the stack that made it to standard error, to find where a tick still allocates.
#pragma once

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace kestrel::bench {

inline std::atomic<uint64_t> allocations{0};
inline std::atomic<bool> tracing{false};

inline void TraceAllocations(bool on) {
  tracing.store(on && std::getenv("KESTREL_ALLOC_TRACE") != nullptr, std::memory_order_relaxed);
}

// MeasureTicks runs tick once per iteration of state and reports the heap blocks a tick takes
// as the counter allocs/tick (with their stacks printed under KESTREL_ALLOC_TRACE). Run a few
// ticks first: storage reused from tick to tick is made then.
template <typename Tick>
void MeasureTicks(benchmark::State& state, Tick tick);

// Prints the caller's stack; tracing is off meanwhile, since printing may allocate itself.
inline void traceOne(std::size_t n) {
  if (!tracing.exchange(false, std::memory_order_relaxed)) return;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  char head[64];
  const int len = snprintf(head, sizeof head, "-- allocation of %zu bytes\n", n);
  (void)!write(2, head, static_cast<size_t>(len));
  backtrace_symbols_fd(frames, depth, 2);
  tracing.store(true, std::memory_order_relaxed);
}

// Heap blocks taken so far by this process.
inline uint64_t Allocations() {
  return allocations.load(std::memory_order_relaxed);
}

template <typename Tick>
void MeasureTicks(benchmark::State& state, Tick tick) {
  const uint64_t before = Allocations();
  TraceAllocations(true);
  for (auto _ : state) tick();
  TraceAllocations(false);
  state.counters["allocs/tick"] = benchmark::Counter(static_cast<double>(Allocations() - before) /
                                                     static_cast<double>(state.iterations()));
}

}  // namespace kestrel::bench

void* operator new(std::size_t n) {
  kestrel::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  kestrel::bench::traceOne(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return ::operator new(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  kestrel::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return ::operator new(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
