/*
 * Turns download reports into the progress bar's caption and the status line. RateMeter keeps
 * (time, bytes) samples in a fixed ring: Add appends a sample (or replaces the newest) and trims
 * the window. Speed and Steady then read rates between samples through speedSince. CaptionInto
 * checks the updater's states in a fixed order (waiting, retrying, resuming) before it shows
 * figures. It asks the meter only for the figures, and shows the time left only once Steady holds.
 */
#include "client/launcher/progress.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel::launcher {

namespace {
constexpr double kMiB = 1048576;
}

void RateMeter::Add(double t, std::int64_t done) {
  if (n_ > 0 && done < at(n_ - 1).done) n_ = 0;  // a new attempt from fewer bytes
  if (n_ > 0 && t < at(n_ - 1).t) n_ = 0;        // the clock went back: start over
  // When the two newest samples are under kSpacing apart, the newest is overwritten instead of
  // appended, so 32 slots still cover the window at 60 ticks a second.
  if (n_ >= 2 && t - at(n_ - 2).t < kSpacing) {
    ring_[(start_ + n_ - 1) % kCap] = {t, done};  // too close: the newest moves on
  } else {
    // Ring full: drop the oldest before appending.
    if (n_ == kCap) {
      start_ = (start_ + 1) % kCap;
      --n_;
    }
    ring_[(start_ + n_) % kCap] = {t, done};
    ++n_;
  }
  // Drop what fell out of the window, keeping one sample at or before its start.
  while (n_ >= 2 && at(1).t <= t - kWindow) {
    start_ = (start_ + 1) % kCap;
    --n_;
  }
}

double RateMeter::speedSince(double t0) const {
  // The newest sample at or before t0 (the oldest when none is) to the newest of all.
  int i = 0;
  while (i + 1 < n_ && at(i + 1).t <= t0) ++i;
  const Sample &a = at(i), &b = at(n_ - 1);
  // Equal times give 0 rather than dividing by zero.
  return b.t > a.t ? static_cast<double>(b.done - a.done) / (b.t - a.t) : 0;
}

std::optional<double> RateMeter::Speed() const {
  if (n_ < 2) return std::nullopt;
  const double span = at(n_ - 1).t - at(0).t;
  // A stall yields 0 here, not nullopt; CaptionInto hides a speed that is not positive.
  if (span < kFirstSpeed) return std::nullopt;
  return speedSince(at(0).t);
}

bool RateMeter::Steady() const {
  std::optional<double> whole = Speed();
  if (!whole || *whole <= 0) return false;
  if (at(n_ - 1).t - at(0).t < kSteadyAfter) return false;
  // The rate from the newest sample at or before one second ago.
  const double recent = speedSince(at(n_ - 1).t - 1);
  return std::abs(recent - *whole) <= kSteadyBand * *whole;
}

std::string MB(std::int64_t bytes) {
  return Sprintf("%.1f", static_cast<double>(bytes) / kMiB);
}

namespace {

std::string SizeText(std::int64_t bytes) {
  if (bytes >= kMiB) return MB(bytes) + " MB";
  // Rounds to the nearest KB, at least 1: 146 bytes gives (146+512)/1024 = 0, shown as 1 KB.
  return Sprintf("%lld KB",
                 static_cast<long long>(std::max<std::int64_t>(1, (bytes + 512) / 1024)));
}

}  // namespace

std::string DownloadStatus(std::string_view version, const Report& r) {
  std::string out = "Downloading Kestrelmark ";
  out.append(version);
  if (r.total > 0 && r.whole > r.total)
    out.append(" (")
        .append(SizeText(r.total))
        .append(" instead of ")
        .append(SizeText(r.whole))
        .append(")");
  return out.append("...");
}

std::string TimeLeft(double seconds) {
  const auto s = static_cast<long long>(std::ceil(std::max(seconds, 1.0)));
  if (s < 90) return Sprintf("%lld s left", s);
  // Rounded to the nearest minute: 250 s gives 280/60 = 4; 7500 s gives 125, shown as "2 h 5 min".
  const long long minutes = (s + 30) / 60;
  if (minutes < 90) return Sprintf("%lld min left", minutes);
  return Sprintf("%lld h %lld min left", minutes / 60, minutes % 60);
}

std::string SpeedText(double bytesPerSecond) {
  if (bytesPerSecond >= kMiB) return Sprintf("%.1f MB/s", bytesPerSecond / kMiB);
  return Sprintf("%.0f KB/s", bytesPerSecond / 1024);
}

const std::string& CaptionInto(std::string& out, const Report& r, const RateMeter* meter) {
  if (r.waiting) {
    out.assign("Another launcher is updating...");
    return out;
  }
  if (r.retryIn > 0) {
    const int secs = static_cast<int>(std::ceil(r.retryIn));
    // The attempt shown is at least 1, and the total is never below the attempt.
    out.assign(Sprintf("Retrying in %d s (attempt %d of %d)...", secs, std::max(r.retry, 1),
                       std::max({r.retries, r.retry, 1})));
    return out;
  }
  if (r.resumedAt > 0 && r.done <= r.resumedAt) {
    out.assign("Resuming at ").append(MB(r.resumedAt)).append(" MB...");
    return out;
  }
  out.assign(MB(r.done)).append(" of ").append(MB(r.total)).append(" MB");
  if (r.total > 0) {
    // Rounded to the nearest whole percent in exact arithmetic, but 100 % only once everything
    // is there.
    const std::int64_t done = std::clamp<std::int64_t>(r.done, 0, r.total);
    // Example: 1.5 of 10 MiB gives (150+5)/10 = 15; 40 MiB minus one byte would round to 100 and
    // is held at 99.
    std::int64_t pct = (done * 100 + r.total / 2) / r.total;
    if (done < r.total) pct = std::min<std::int64_t>(pct, 99);
    out.append(" - ").append(std::to_string(pct)).append(" %");
  }
  if (!meter) return out;
  std::optional<double> speed = meter->Speed();
  if (!speed || *speed <= 0) return out;
  out.append(" - ").append(SpeedText(*speed));
  if (meter->Steady() && r.total > r.done) {
    out.append(" - ").append(TimeLeft(static_cast<double>(r.total - r.done) / *speed));
  }
  return out;
}

// Allocates a fresh string on each call; CaptionInto reuses the caller's storage.
std::string Caption(const Report& r, const RateMeter* meter) {
  std::string s;
  CaptionInto(s, r, meter);
  return s;
}

}  // namespace kestrel::launcher
