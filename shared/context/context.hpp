// Context carries a deadline and a cancel flag into long calls (network fetches, downloads).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace kestrel {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // Background: never cancelled, no deadline.
  static Context Background() { return Context(); }

  // WithTimeout: a child that also ends after d; cancelling the parent cancels the child.
  Context WithTimeout(Clock::duration d) const {
    Context c = *this;
    auto when = Clock::now() + d;
    if (!c.has_deadline_ || when < c.deadline_) c.deadline_ = when;
    c.has_deadline_ = true;
    return c;
  }

  // WithCancel: a child with its own cancel flag (the parent's still applies).
  Context WithCancel() const {
    Context c = *this;
    c.parent_flag_ = flag_;
    c.flag_ = std::make_shared<std::atomic<bool>>(false);
    return c;
  }

  void Cancel() const { flag_->store(true); }

  bool Cancelled() const {
    return flag_->load() || (parent_flag_ && parent_flag_->load());
  }
  bool Expired() const { return has_deadline_ && Clock::now() >= deadline_; }
  // Done: cancelled or past the deadline.
  bool Done() const { return Cancelled() || Expired(); }

  bool HasDeadline() const { return has_deadline_; }
  Clock::time_point Deadline() const { return deadline_; }

 private:
  Context() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  std::shared_ptr<std::atomic<bool>> flag_;
  std::shared_ptr<std::atomic<bool>> parent_flag_;
  bool has_deadline_ = false;
  Clock::time_point deadline_{};
};

}  // namespace kestrel
