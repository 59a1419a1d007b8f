// Engine: the four operations the launcher drives. The updater implements them for real; tests
// use a fake. Keeping the launcher behind this interface means the state machine never touches
// the installation folder or the network itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/updater/updater.hpp"
#include "shared/context/context.hpp"
#include "shared/errors/errors.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::launcher {

// Progress receives the updater's reports: bytes on disk, resumes, retries, waits.
using Progress = updater::Progress;
using Report = updater::Report;

class Engine {
 public:
  virtual ~Engine() = default;
  // Check fetches and verifies the release list; a returned list is valid.
  virtual Result<updates::Manifest> Check(const Context& ctx) = 0;
  // Installed is the current game version, empty when none; cheap enough for every tick.
  virtual std::string Installed() = 0;
  // Launch starts the game with this server address (possibly empty) and returns at once.
  virtual Error Launch(const std::string& server) = 0;
  // Update installs the list's release when it is newer: true when a version was installed,
  // false when it was installed already. Reports progress from the calling thread.
  virtual Result<bool> Update(const Context& ctx, const updates::Manifest& manifest,
                              Progress progress) = 0;
  // Repair downloads again the current version's damaged or missing files, checked against the
  // signed list kept beside them.
  virtual Error Repair(const Context& ctx, Progress progress) {
    return Error::New("launcher: repair isn't available");
  }
  // HeldBack: a staged rollout keeps the list's release from this installation for now, so
  // Update will not download it.
  virtual bool HeldBack(const updates::Manifest& manifest) { return false; }
  // CurrentServer is the game server named by the signed list of the current version ("" when
  // it names none); nullopt when the engine can't tell, and the checked list's then counts.
  virtual std::optional<std::string> CurrentServer() { return std::nullopt; }
};

}  // namespace kestrel::launcher
