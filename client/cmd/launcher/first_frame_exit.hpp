// FirstFrameExit measures start-up for the start-up benchmark and a test. With
// KESTREL_EXIT_AFTER_FIRST_FRAME set, the launcher's game is wrapped in it: it prints when the
// first frame was drawn (the monotonic clock, for a caller that timed the spawn, and the time
// since main began) and ends the process on the next tick, after that frame was presented.
// It passes every call through unchanged, so all it can do to a run is end it early.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client/app/app.hpp"

namespace kestrel::cmd {

inline std::int64_t MonotonicNanos() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class FirstFrameExit : public app::Game {
 public:
  FirstFrameExit(app::Game& game, std::int64_t started) : game_(game), started_(started) {}

  void Layout(int ow, int oh, int* sw, int* sh) override { game_.Layout(ow, oh, sw, sh); }
  Error Update() override {
    if (drawn_) {
      std::fflush(stdout);
      std::_Exit(0);
    }
    return game_.Update();
  }
  void Draw(gfx::Image& screen) override {
    game_.Draw(screen);
    if (drawn_) return;
    drawn_ = true;
    const std::int64_t now = MonotonicNanos();
    std::printf("first frame: monotonic %lld ns, %.3f ms after main\n", static_cast<long long>(now),
                static_cast<double>(now - started_) / 1e6);
  }

 private:
  app::Game& game_;
  std::int64_t started_;
  bool drawn_ = false;
};

}  // namespace kestrel::cmd
