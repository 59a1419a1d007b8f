// The download's caption: bytes, percent, speed over the last few seconds and the time left
// once the speed is steady; or what the updater is doing instead (resuming, waiting to retry,
// waiting for another launcher).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "client/launcher/engine.hpp"

namespace kestrel::launcher {

// RateMeter keeps a few seconds of (time, bytes) samples and answers the speed over them.
// Times are seconds on any steady clock; the window feeds it once per tick.
class RateMeter {
 public:
  static constexpr double kWindow = 5;        // seconds of samples the speed is measured over
  static constexpr double kSpacing = 0.25;    // samples closer than this replace the newest
  static constexpr double kFirstSpeed = 1;    // the speed is shown after this many seconds
  static constexpr double kSteadyAfter = 3;   // ... and the time left after this many
  static constexpr double kSteadyBand = 0.3;  // when the last second's speed is this close

  // Add records the bytes done at a time. Fewer bytes than before start the meter over.
  void Add(double t, std::int64_t done);
  void Reset() { n_ = 0; }
  // Speed in bytes per second, once the samples span kFirstSpeed seconds.
  std::optional<double> Speed() const;
  // Steady: the samples span kSteadyAfter seconds and the speed of the last second is within
  // kSteadyBand of the whole window's.
  bool Steady() const;

 private:
  struct Sample {
    double t;
    std::int64_t done;
  };
  static constexpr int kCap = 32;                                       // > kWindow / kSpacing + 2
  const Sample& at(int i) const { return ring_[(start_ + i) % kCap]; }  // 0 = oldest
  double speedSince(double t0) const;
  std::array<Sample, kCap> ring_{};
  int start_ = 0, n_ = 0;
};

// MB writes bytes as mebibytes with one decimal ("13.5").
std::string MB(std::int64_t bytes);

// Caption is the bar's text for a report: "Another launcher is updating...", "Retrying in 2 s
// (attempt 2 of 3)...", "Resuming at 13.5 MB..." or "18.4 of 40.0 MB - 46 % - 2.1 MB/s - 12 s
// left" (speed and time left only when known). Without a meter, bytes and percent only.
std::string Caption(const Report& r, const RateMeter* meter);
// CaptionInto writes the caption over out, whose storage a caller keeps from tick to tick.
const std::string& CaptionInto(std::string& out, const Report& r, const RateMeter* meter);

// DownloadStatus: the status line while version downloads, "Downloading Kestrelmark 1.3.0...";
// while patches or compressed copies stand in for the files (r.whole > r.total), what that saves:
// "Downloading Kestrelmark 1.3.0 (1.2 MB instead of 40.0 MB)..." (under 1 MB in KB).
std::string DownloadStatus(std::string_view version, const Report& r);

// TimeLeft: "12 s left", "4 min left", "2 h 5 min left".
std::string TimeLeft(double seconds);
// Speed: "2.1 MB/s", or "640 KB/s" under 1 MB/s.
std::string SpeedText(double bytesPerSecond);

}  // namespace kestrel::launcher
