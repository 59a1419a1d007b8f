// Gate holds an engine call until the test opens it, so that a test can look at the launcher
// while a run stands in a known step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrel::launcher::testgate {

class Gate {
 public:
  // Patience bounds every wait, so a broken test fails instead of hanging.
  static constexpr std::chrono::seconds kPatience{10};

  // Pass is called by the engine: it reports arrival and waits until the gate opens.
  void Pass() {
    std::unique_lock lock(mu_);
    reached_ = true;
    cv_.notify_all();
    cv_.wait_for(lock, kPatience, [&] { return open_; });
  }
  bool WaitReached() {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kPatience, [&] { return reached_; });
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool reached_ = false, open_ = false;
};

}  // namespace kestrel::launcher::testgate
