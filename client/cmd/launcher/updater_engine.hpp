// UpdaterEngine lets the launcher drive the real installation: it forwards the four engine
// operations, and Repair, to an Updater. The updater itself knows nothing of the launcher.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "client/launcher/engine.hpp"
#include "client/updater/updater.hpp"

namespace kestrel::cmd {

class UpdaterEngine : public launcher::Engine {
 public:
  explicit UpdaterEngine(updater::Updater u) : updater_(std::move(u)) {}

  Result<updates::Manifest> Check(const Context& ctx) override {
    auto list = updater_.Check(ctx);
    std::lock_guard lock(mu_);
    if (list) checked_ = *list;
    return list;
  }
  std::string Installed() override { return updater_.Installed(); }
  Error Launch(const std::string& server) override {
    Error err = updater_.Launch(server);
    std::lock_guard lock(mu_);
    if (!err) launched_ = true;
    return err;
  }
  Result<bool> Update(const Context& ctx, const updates::Manifest& manifest,
                      launcher::Progress progress) override {
    return updater_.Update(ctx, manifest, progress);
  }
  bool HeldBack(const updates::Manifest& manifest) override { return updater_.HeldBack(manifest); }
  Error Repair(const Context& ctx, launcher::Progress progress) override {
    return updater_.Repair(ctx, progress);
  }
  std::optional<std::string> CurrentServer() override { return updater_.CurrentServer(); }

  // AfterLaunch: the list last checked, once the game has been started (for the launcher's own
  // update, which waits until then); nothing otherwise.
  std::optional<updates::Manifest> AfterLaunch() {
    std::lock_guard lock(mu_);
    if (!launched_) return std::nullopt;
    return checked_;
  }
  // The updater, for the work done after the window has closed (no run uses it then).
  updater::Updater& Updater() { return updater_; }

 private:
  updater::Updater updater_;
  std::mutex mu_;  // the run's thread writes these, main reads them after the window closed
  std::optional<updates::Manifest> checked_;
  bool launched_ = false;
};

}  // namespace kestrel::cmd
