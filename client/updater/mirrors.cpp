// Mirrors: where a release's files come from when its list names several base addresses. Each
// installation starts at its own mirror (picked by its id, so players spread over them), keeps the
// order of the list from there, and moves to the next mirror when one fails, lies or is too slow.
// The partial file is shared by all mirrors: a new mirror continues it with a range request.
#include "client/updater/mirrors.hpp"

#include "shared/log/log.hpp"

namespace kestrel::updater {

std::vector<std::string> Updater::sources(const updates::Manifest& manifest,
                                          const std::string& base) {
  if (manifest.Mirrors.empty()) return {base};
  std::size_t start = 0;
  if (auto id = InstallationID()) {
    start = MirrorStart(*id, manifest.Mirrors.size());
  } else {
    log::Printf("updater: no installation id (%s); starting at the first mirror",
                id.error().message().c_str());
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < manifest.Mirrors.size(); ++i)
    out.push_back(updates::MirrorBase(manifest.Mirrors[(start + i) % manifest.Mirrors.size()]));
  return out;
}

std::vector<std::string> addressesOf(const std::vector<std::string>& bases,
                                     const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& b : bases) out.push_back(b + file);
  return out;
}

MirrorRound::MirrorRound(std::size_t count) : lied_(count, false), tried_(count, false) {
  if (count > 0) tried_[0] = true;
}

bool MirrorRound::othersLeft() const {
  for (std::size_t i = 0; i < lied_.size(); ++i)
    if (i != at_ && !lied_[i] && !tried_[i]) return true;
  return false;
}

bool MirrorRound::next() {
  for (std::size_t step = 1; step < lied_.size(); ++step) {
    std::size_t i = (at_ + step) % lied_.size();
    if (!lied_[i] && !tried_[i]) {
      at_ = i;
      tried_[i] = true;
      return true;
    }
  }
  return false;
}

bool MirrorRound::nextRound() {
  std::fill(tried_.begin(), tried_.end(), false);
  for (std::size_t step = 1; step <= lied_.size(); ++step) {
    std::size_t i = (at_ + step) % lied_.size();
    if (!lied_[i]) {
      at_ = i;
      tried_[i] = true;
      return true;
    }
  }
  return false;
}

Error SlowWatch::check(std::int64_t bytes) {
  auto now = Clock::now();
  if (samples_.empty() || now - samples_.back().first >= window_ / 20)
    samples_.push_back({now, bytes});
  // Keep one sample at or before the start of the window, to measure the window from.
  while (samples_.size() > 1 && now - samples_[1].first >= window_) samples_.pop_front();
  const auto& [since, then] = samples_.front();
  if (now - since < window_) return {};
  double seconds = std::chrono::duration<double>(now - since).count();
  double rate = double(bytes - then) / seconds;
  if (rate >= double(rate_)) return {};
  return Errorf("slower than %lld kB/s over %.0f s (%.1f kB/s)",
                static_cast<long long>(rate_ / 1000), seconds, rate / 1000);
}

}  // namespace kestrel::updater
