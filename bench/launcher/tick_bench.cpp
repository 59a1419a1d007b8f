// One tick of the launcher's window at 520 x 260, as the frame loop runs it: Update (canvas
// layout, input, a new frame, the window described) and Draw (background, Finish, Present).
// Installed() goes to a real installation folder on disk each tick, as in the launcher.
// Phases: checking, downloading, paused (cancelled mid-download), failed, and failed with the
// details shown for a 60,000-character message (wrapped once, drawn every tick); and
// downloading with bytes arriving before every tick, and downloading with a release note too long
// for the room (its last line shown cut with "..."). The heap blocks a steady tick takes are
// counted (allocs/tick).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "bench/alloc_count.hpp"
#include "client/app/app.hpp"
#include "client/launcher/launcher.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Engine: Installed is the real updater's over a folder with one version; the run stops in
// the phase asked for until the benchmark ends.
class Engine : public launcher::Engine {
 public:
  Engine(updater::Updater u, Phase phase, std::string failure, std::string notes)
      : updater_(std::move(u)),
        phase_(phase),
        failure_(std::move(failure)),
        notes_(std::move(notes)) {}
  Result<updates::Manifest> Check(const Context& ctx) override {
    if (phase_ == Phase::failed) return Fail(Error::New(failure_));
    if (phase_ == Phase::checking) wait(ctx);
    updates::Manifest m;
    m.Version = "1.2.0";
    m.Notes = notes_;
    return m;
  }
  std::string Installed() override { return updater_.Installed(); }
  Error Launch(const std::string&) override { return Error(); }
  Result<bool> Update(const Context& ctx, const updates::Manifest&, Progress progress) override {
    progress({.done = 1572864, .total = 10485760});
    {
      std::lock_guard lock(mu_);
      progress_ = progress;
    }
    if (!wait(ctx)) return Fail(Error::New("updater: download: context canceled"));
    return true;
  }
  // Reports more bytes, as a download does between two ticks.
  // Called under the lock rather than through a copy: copying the function would take a heap
  // block each tick, which the benchmark would count against the launcher.
  void Advance(std::int64_t done) {
    std::lock_guard lock(mu_);
    if (progress_) progress_({.done = done, .total = 10485760});
  }
  void Release() {
    std::lock_guard lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  // wait holds the run until the benchmark ends or the run is cancelled (false then).
  bool wait(const Context& ctx) {
    std::unique_lock lock(mu_);
    while (!released_) {
      if (ctx.Cancelled()) return false;
      cv_.wait_for(lock, 1ms);
    }
    return true;
  }
  updater::Updater updater_;
  Phase phase_;
  std::string failure_;
  std::string notes_;
  std::mutex mu_;
  std::condition_variable cv_;
  Progress progress_;
  bool released_ = false;
};

// moving: the download reports new bytes before every tick, so the bar and its caption change
// and the tick draws them anew (the rest of the window is what the tick before drew). longNote:
// the release carries a note of 2,400 characters.
void Tick(benchmark::State& state, Phase phase, bool details, bool moving = false,
          bool longNote = false) {
  log::SetCapture([](const std::string&) {});
  const fs::path dir = fs::temp_directory_path() / "kestrel_tick_bench";
  fs::create_directories(dir / "versions" / "1.1.0");
  std::ofstream(dir / "versions" / "1.1.0" / "client") << "#!/bin/sh\n";
  std::ofstream(dir / "current") << "1.1.0\n";
  updater::Options options;
  options.Kind = "";
  auto u = updater::Updater::New("http://127.0.0.1:9/updates/", options);
  if (!u) {
    state.SkipWithError(u.error().message().c_str());
    return;
  }
  u->Dir = dir.string();
  std::string failure =
      "updater: Get \"https://127.0.0.1:9/updates/manifest.json\": Failed to "
      "connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server";
  if (details) {
    for (int i = 0; failure.size() < 60000; ++i) failure += " reason" + std::to_string(i);
  }
  // Paused is reached through downloading and Cancel.
  const Phase runTo = phase == Phase::paused ? Phase::downloading : phase;
  std::string notes;
  for (int i = 0; longNote && i < 60; i++) notes += "New docks at Saltmere and faster sails. ";
  auto engine = std::make_shared<Engine>(std::move(*u), runTo, failure, notes);
  auto made = Launcher::New(engine, "", "");
  if (!made) {
    state.SkipWithError(made.error().message().c_str());
    return;
  }
  std::shared_ptr<Launcher> l = std::move(*made);
  l->Start();
  while (l->snapshot().phase != runTo) std::this_thread::sleep_for(1ms);
  if (phase == Phase::paused) l->Pause();

  app::Headless run(*l, 520, 260);  // sets the tick's (empty) input
  (void)run.Tick(details ? app::Devices().Press(app::Key::D) : app::Devices());
  (void)run.Tick(app::Devices());
  auto screen = gfx::Image::New(520, 260);
  std::int64_t done = 1572864;
  auto tick = [&] {
    if (moving) engine->Advance(done += 4096);
    if (Error err = l->Update()) state.SkipWithError(err.message().c_str());
    if (!l->FillsScreen()) screen->Clear();  // as the frame loop does
    l->Draw(*screen);
    benchmark::DoNotOptimize(screen->Width());
  };
  for (int i = 0; i < 5; i++) tick();
  bench::MeasureTicks(state, tick);
  state.SetLabel("target: at most 60 us (worst phase), 0 allocs/tick");
  engine->Release();
  while (l.use_count() > 1) std::this_thread::sleep_for(1ms);
  log::SetCapture(nullptr);
  fs::remove_all(dir);
}

BENCHMARK_CAPTURE(Tick, checking, Phase::checking, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Tick, downloading, Phase::downloading, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Tick, downloading_moving, Phase::downloading, false, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Tick, downloading_note, Phase::downloading, false, false, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Tick, paused, Phase::paused, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Tick, failed, Phase::failed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Tick, failed_details, Phase::failed, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel::launcher
