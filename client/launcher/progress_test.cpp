// The bar's caption: figures for a scripted series of progress samples, and the texts of the
// updater's other states.
#include "client/launcher/progress.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel::launcher {
namespace {

constexpr std::int64_t MiB = 1048576;

// A download of 40 MiB at a steady 2 MiB/s, sampled every tick (60 a second): the speed
// appears after a second, the time left after three, and a stall hides the time left again
// while the speed falls.
TEST(Caption, ScriptedSeries) {
  RateMeter meter;
  const std::int64_t total = 40 * MiB, start = 6 * MiB;
  auto at = [&](double t) { return start + static_cast<std::int64_t>(t * 2 * MiB); };
  struct Step {
    double t;
    const char* want;
  };
  const Step steps[] = {
      {0.5, "7.0 of 40.0 MB - 18 %"},
      {1.0, "8.0 of 40.0 MB - 20 % - 2.0 MB/s"},
      {2.5, "11.0 of 40.0 MB - 28 % - 2.0 MB/s"},
      {3.0, "12.0 of 40.0 MB - 30 % - 2.0 MB/s - 14 s left"},
      {6.2, "18.4 of 40.0 MB - 46 % - 2.0 MB/s - 11 s left"},
  };
  int tick = 0;  // 60 a second
  auto until = [&](double seconds, auto bytes) {
    for (; tick <= static_cast<int>(std::lround(seconds * 60)); ++tick) {
      meter.Add(tick / 60.0, bytes(tick / 60.0));
    }
  };
  for (const Step& s : steps) {
    until(s.t, at);
    Report r{.done = at(s.t), .total = total};
    EXPECT_EQ(Caption(r, &meter), s.want) << s.t;
  }
  // Two seconds without a byte: the last second's speed is far from the window's, so the time
  // left is hidden; the speed over five seconds has fallen.
  const std::int64_t stalled = at(6.2);
  until(8.2, [&](double) { return stalled; });
  EXPECT_EQ(Caption(Report{.done = stalled, .total = total}, &meter),
            "18.4 of 40.0 MB - 46 % - 1.2 MB/s");
  // Five seconds on, the speed is gone altogether.
  until(13.5, [&](double) { return stalled; });
  const double t = tick / 60.0;
  EXPECT_EQ(Caption(Report{.done = stalled, .total = total}, &meter), "18.4 of 40.0 MB - 46 %");
  // Fewer bytes than before (a restart from 0) start the meter over.
  meter.Add(t, 0);
  meter.Add(t + 2, 4 * MiB);
  EXPECT_EQ(Caption(Report{.done = 4 * MiB, .total = total}, &meter),
            "4.0 of 40.0 MB - 10 % - 2.0 MB/s");
}

TEST(Caption, UpdaterStates) {
  struct Case {
    Report r;
    const char* want;
  };
  const Case cases[] = {
      {{.done = 5 * MiB, .total = 40 * MiB, .waiting = true}, "Another launcher is updating..."},
      {{.done = 5 * MiB, .total = 40 * MiB, .retry = 2, .retries = 3, .retryIn = 1.2},
       "Retrying in 2 s (attempt 2 of 3)..."},
      {{.done = 0, .total = 0, .retry = 1, .retries = 3, .retryIn = 0.9},
       "Retrying in 1 s (attempt 1 of 3)..."},
      {{.done = 14155776, .total = 40 * MiB, .resumedAt = 14155776}, "Resuming at 13.5 MB..."},
      // Once bytes beyond the resume point arrive, the figures come back.
      {{.done = 14155776 + MiB, .total = 40 * MiB, .resumedAt = 14155776},
       "14.5 of 40.0 MB - 36 %"},
      {{.done = 40 * MiB - 1, .total = 40 * MiB}, "40.0 of 40.0 MB - 99 %"},
      {{.done = 40 * MiB, .total = 40 * MiB}, "40.0 of 40.0 MB - 100 %"},
      {{.done = 3 * MiB / 2, .total = 10 * MiB}, "1.5 of 10.0 MB - 15 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(Caption(c.r, nullptr), c.want);
}

TEST(Caption, SpeedAndTimeTexts) {
  EXPECT_EQ(SpeedText(2.1 * MiB), "2.1 MB/s");
  EXPECT_EQ(SpeedText(640 * 1024), "640 KB/s");
  EXPECT_EQ(TimeLeft(11.2), "12 s left");
  EXPECT_EQ(TimeLeft(0.2), "1 s left");
  EXPECT_EQ(TimeLeft(89), "89 s left");
  EXPECT_EQ(TimeLeft(250), "4 min left");
  EXPECT_EQ(TimeLeft(7500), "2 h 5 min left");
}

// The status line says what patches and compressed copies save, and nothing when they don't.
TEST(DownloadStatus, SaysWhatPatchesSave) {
  struct Case {
    Report r;
    const char* want;
  };
  const Case cases[] = {
      {{}, "Downloading Kestrelmark 1.3.0..."},
      {{.total = 40 * MiB, .whole = 40 * MiB}, "Downloading Kestrelmark 1.3.0..."},
      {{.total = 40 * MiB}, "Downloading Kestrelmark 1.3.0..."},
      {{.total = 1258291, .whole = 40 * MiB},
       "Downloading Kestrelmark 1.3.0 (1.2 MB instead of 40.0 MB)..."},
      {{.total = 380000, .whole = 1835008},
       "Downloading Kestrelmark 1.3.0 (371 KB instead of 1.8 MB)..."},
      {{.total = 146, .whole = 150000},
       "Downloading Kestrelmark 1.3.0 (1 KB instead of 146 KB)..."},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadStatus("1.3.0", c.r), c.want);
}

}  // namespace
}  // namespace kestrel::launcher
