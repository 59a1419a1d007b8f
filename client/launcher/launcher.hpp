// The launcher's state machine: one run at a time on a background thread (check for a release,
// remember its game server, install it when newer, start the game), with its phase and texts
// kept under one mutex for the window to read once per tick.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "client/launcher/engine.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::launcher {

// ErrDone ("launcher: done") ends the frame loop normally: the game was started, or the user
// quit. Recognised by identity through any wrapping.
extern const Error ErrDone;

// Where a run stands; the values are stable.
enum class Phase : int {
  checking = 0,
  downloading = 1,
  starting = 2,
  failed = 3,
  launched = 4,
};

// Snapshot is a copy of what the window shows, taken under the lock.
struct Snapshot {
  Phase phase = Phase::checking;
  std::string status;
  std::string problem;
  std::int64_t done = 0;
  std::int64_t total = 0;
};

// Launcher is shared with its background threads: each one holds a reference, so the object
// lives until the last of them ends even if its owner lets go first. Threads are detached; the
// process never waits for them.
//
// The window (layout, per-tick update, build and draw) is added on top of this class; it will
// then be the game the frame loop drives. Its resources are prepared in New (prepareWindow) and
// are touched only by the frame loop's thread.
class Launcher : public std::enable_shared_from_this<Launcher> {
 public:
  // New builds a launcher over engine. server is the server flag's value (empty when not
  // given); folder is the installation folder, where the remembered server lives (empty: no
  // server is remembered).
  static Result<std::shared_ptr<Launcher>> New(std::shared_ptr<Engine> engine, std::string server,
                                               std::string folder);

  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Title is the window's title; start-up sets it to the product label.
  std::string Title = "Kestrelmark";

  // Start begins a run on a new background thread unless one is running.
  void Start();
  // Play starts the installed game without checking ("Play anyway"). It runs on the caller's
  // thread, so the window calls it on a background thread of its own; it does not count as a
  // run.
  void Play();

  // snapshot copies the phase, texts and download counters under the lock.
  Snapshot snapshot() const;

 private:
  Launcher(std::shared_ptr<Engine> engine, std::string server, std::string folder);

  // prepareWindow loads what the window draws with; New fails with its error.
  Error prepareWindow();

  void run();
  void launch();
  std::string gameServer() const;
  void rememberServer(const std::string& address) const;
  void set(Phase phase, std::string status);
  void fail(std::string_view step, const Error& err);

  // Fixed after New.
  const std::shared_ptr<Engine> engine;
  const std::string server;
  const std::string serverFile;

  // mu guards exactly the fields below it. It is held only for short copies, never while
  // calling the engine or the logger.
  mutable std::mutex mu;
  Phase phase = Phase::checking;
  std::string status;
  std::string problem;
  std::int64_t done = 0;
  std::int64_t total = 0;
  bool running = false;
};

}  // namespace kestrel::launcher
