// UpdaterEngine lets the launcher drive the real installation: it forwards the four engine
// operations, and Repair, to an Updater. The updater itself knows nothing of the launcher.
#pragma once

#include <string>
#include <utility>

#include "client/launcher/engine.hpp"
#include "client/updater/updater.hpp"

namespace kestrel::cmd {

class UpdaterEngine : public launcher::Engine {
 public:
  explicit UpdaterEngine(updater::Updater u) : updater_(std::move(u)) {}

  Result<updates::Manifest> Check(const Context& ctx) override { return updater_.Check(ctx); }
  std::string Installed() override { return updater_.Installed(); }
  Error Launch(const std::string& server) override { return updater_.Launch(server); }
  Result<bool> Update(const Context& ctx, const updates::Manifest& manifest,
                      launcher::Progress progress) override {
    return updater_.Update(ctx, manifest, progress);
  }
  Error Repair(const Context& ctx, launcher::Progress progress) override {
    return updater_.Repair(ctx, progress);
  }
  std::optional<std::string> CurrentServer() override { return updater_.CurrentServer(); }

 private:
  updater::Updater updater_;
};

}  // namespace kestrel::cmd
