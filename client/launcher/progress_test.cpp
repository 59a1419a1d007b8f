// The bar's caption: figures for a scripted series of progress samples, and the texts of the
// updater's other states.
#include "client/launcher/progress.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel::launcher {
namespace {

// The window's megabyte is the log's: 1,000,000 bytes.
constexpr std::int64_t MB = 1000000;

// A download of 40 MB at a steady 2 MB/s, sampled every tick (60 a second): the speed
// appears after a second, the time left after three, and a stall hides the time left again
// while the speed falls.
TEST(Caption, ScriptedSeries) {
  RateMeter meter;
  const std::int64_t total = 40 * MB, start = 6 * MB;
  auto at = [&](double t) { return start + static_cast<std::int64_t>(t * 2 * MB); };
  struct Step {
    double t;
    const char* want;
  };
  const Step steps[] = {
      {0.5, "7.0 of 40.0 MB - 18%"},
      {1.0, "8.0 of 40.0 MB - 20% - 2.0 MB/s"},
      {2.5, "11.0 of 40.0 MB - 28% - 2.0 MB/s"},
      {3.0, "12.0 of 40.0 MB - 30% - 2.0 MB/s - 14 s left"},
      {6.2, "18.4 of 40.0 MB - 46% - 2.0 MB/s - 11 s left"},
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
            "18.4 of 40.0 MB - 46% - 1.2 MB/s");
  // Five seconds on, the speed is gone altogether.
  until(13.5, [&](double) { return stalled; });
  const double t = tick / 60.0;
  EXPECT_EQ(Caption(Report{.done = stalled, .total = total}, &meter), "18.4 of 40.0 MB - 46%");
  // Fewer bytes than before (a restart from 0) start the meter over.
  meter.Add(t, 0);
  meter.Add(t + 2, 4 * MB);
  EXPECT_EQ(Caption(Report{.done = 4 * MB, .total = total}, &meter),
            "4.0 of 40.0 MB - 10% - 2.0 MB/s");
}

TEST(Caption, UpdaterStates) {
  struct Case {
    Report r;
    const char* want;
  };
  const Case cases[] = {
      {{.done = 5 * MB, .total = 40 * MB, .waiting = true}, "Another launcher is updating..."},
      {{.done = 5 * MB, .total = 40 * MB, .retry = 2, .retries = 3, .retryIn = 1.2},
       "Retrying in 2 s (retry 2 of 3)..."},
      {{.done = 0, .total = 0, .retry = 1, .retries = 3, .retryIn = 0.9},
       "Retrying in 1 s (retry 1 of 3)..."},
      {{.done = 14155776, .total = 40 * MB, .resumedAt = 14155776}, "Resuming at 14.2 MB..."},
      {{.done = 12 * MB, .total = 40 * MB, .checkingFiles = true, .files = 2},
       "Checked 12.0 of 40.0 MB of the game's files"},
      // Once bytes beyond the resume point arrive, the figures come back.
      {{.done = 14155776 + MB, .total = 40 * MB, .resumedAt = 14155776}, "15.2 of 40.0 MB - 38%"},
      {{.done = 40 * MB - 1, .total = 40 * MB}, "40.0 of 40.0 MB - 99%"},
      {{.done = 40 * MB, .total = 40 * MB}, "40.0 of 40.0 MB - 100%"},
      {{.done = 3 * MB / 2, .total = 10 * MB}, "1.5 of 10.0 MB - 15%"},
  };
  for (const Case& c : cases) EXPECT_EQ(Caption(c.r, nullptr), c.want);
}

// No byte for a while: from three seconds on, the status line says it waits for the server, in
// whole seconds, and the caption drops the speed; a wait the server asked for says so and for how
// long. A finished download, a retry of our own or another launcher's work never say so.
TEST(Caption, WaitsAreSaidPlainly) {
  RateMeter meter;
  meter.Add(0, 0);
  meter.Add(2, 4 * MB);
  const Report r{.done = 2900000, .total = 20 * MB};
  struct Case {
    Report r;
    double quiet;
    const char* line;
    const char* caption;
  };
  const Case cases[] = {
      {r, 2.9, "", "2.9 of 20.0 MB - 15% - 2.0 MB/s"},
      {r, 3, "Waiting for the server... 3 s", "2.9 of 20.0 MB - 15%"},
      {r, 12.7, "Waiting for the server... 12 s", "2.9 of 20.0 MB - 15%"},
      {{.done = 20 * MB, .total = 20 * MB}, 12, "", "20.0 of 20.0 MB - 100% - 2.0 MB/s"},
      {{.done = 1, .total = 2, .retry = 1, .retries = 3, .retryIn = 2},
       12,
       "",
       "Retrying in 2 s (retry 1 of 3)..."},
      {{.done = 5 * MB,
        .total = 40 * MB,
        .retry = 1,
        .retries = 3,
        .retryIn = 29.2,
        .serverAsked = true},
       0,
       "The server asked to wait: retrying in 30 s",
       "Retrying in 30 s (retry 1 of 3)..."},
      {{.done = 1, .total = 2, .waiting = true}, 12, "", "Another launcher is updating..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaitLine(c.r, c.quiet), c.line) << c.quiet;
    EXPECT_EQ(Caption(c.r, &meter, c.quiet), c.caption) << c.quiet;
  }
}

TEST(Caption, SpeedAndTimeTexts) {
  EXPECT_EQ(SpeedText(2.1 * MB), "2.1 MB/s");
  EXPECT_EQ(SpeedText(640 * 1000), "640 kB/s");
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
      {{.total = 40 * MB, .whole = 40 * MB}, "Downloading Kestrelmark 1.3.0..."},
      {{.total = 40 * MB}, "Downloading Kestrelmark 1.3.0..."},
      {{.total = 1200000, .whole = 40 * MB},
       "Downloading Kestrelmark 1.3.0 (1.2 MB instead of 40.0 MB)..."},
      {{.total = 371000, .whole = 1800000},
       "Downloading Kestrelmark 1.3.0 (371 kB instead of 1.8 MB)..."},
      {{.total = 146, .whole = 146000},
       "Downloading Kestrelmark 1.3.0 (1 kB instead of 146 kB)..."},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadStatus("1.3.0", c.r), c.want);
}

}  // namespace
}  // namespace kestrel::launcher
