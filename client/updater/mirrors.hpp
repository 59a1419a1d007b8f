// Mirror rounds and the slow-retrieval rule of a download (see mirrors.cpp).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "client/updater/internal.hpp"

namespace kestrel::updater {

// MirrorRound walks the mirrors of one file, in order from the first. A round tries each mirror
// that has not served a different file at most once; a new round begins after a wait.
class MirrorRound {
 public:
  explicit MirrorRound(std::size_t count);
  std::size_t at() const { return at_; }
  // lied: the mirror in use served another file; it is not asked for this file again.
  void lied() { lied_[at_] = true; }
  bool allLied() const { return std::find(lied_.begin(), lied_.end(), false) == lied_.end(); }
  // othersLeft: a mirror not yet tried in this round remains.
  bool othersLeft() const;
  // next moves to the next mirror of this round; false when none is left.
  bool next();
  // nextRound starts a new round at the mirror after the one in use; false when every mirror lied.
  bool nextRound();

 private:
  std::vector<bool> lied_, tried_;
  std::size_t at_ = 0;
};

// SlowWatch applies the slow-retrieval rule to one exchange: fed the bytes received so far, it
// fails once the rate over the last window is below rate bytes a second.
class SlowWatch {
 public:
  using Clock = std::chrono::steady_clock;
  SlowWatch(std::int64_t rate, std::chrono::milliseconds window) : rate_(rate), window_(window) {}
  Error check(std::int64_t bytes);

 private:
  std::int64_t rate_;
  std::chrono::milliseconds window_;
  std::deque<std::pair<Clock::time_point, std::int64_t>> samples_;
};

}  // namespace kestrel::updater
