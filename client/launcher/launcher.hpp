// The launcher's state machine: one run at a time on a background thread (check for a release,
// remember its game server, install it when newer, start the game), with its phase and texts
// kept under one mutex for the window to read once per tick.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "client/app/app.hpp"
#include "client/launcher/engine.hpp"
#include "client/ui/canvas.hpp"
#include "client/ui/frame.hpp"
#include "client/ui/theme.hpp"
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
// The launcher is also the game the frame loop drives: every tick it describes one window (the
// status line, a progress bar or the problem text, and after a failure Play anyway, Retry and
// Quit). The window's resources are prepared in New and touched only by the frame loop's thread.
class Launcher : public app::Game, public std::enable_shared_from_this<Launcher> {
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

  // The window (window.cpp), called by the frame loop on its thread.
  //
  // Layout keeps the outside size and makes the screen as large as the window.
  void Layout(int outside_w, int outside_h, int* screen_w, int* screen_h) override;
  // Update builds this tick's frame from the tick's input; ErrDone ends the loop.
  Error Update() override;
  // Build describes the window in the frame: ErrDone once the game was started (no window
  // then), or when Quit or Escape was taken after a failure.
  Error Build(ui::Frame& frame);
  // Draw fills the screen with the background and paints the last frame.
  void Draw(gfx::Image& screen) override;
  // Unchanged: the last Update recorded the same drawing as the one before it.
  bool Unchanged() const override { return unchanged; }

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

  // The window's, touched only by the frame loop's thread.
  std::shared_ptr<ui::Theme> theme;
  ui::Canvas canvas;
  std::optional<ui::Frame> frame;
  bool finished = false;   // Finish has run for frame
  bool unchanged = false;  // frame draws what the frame before it drew
  int w = 0, h = 0;
};

}  // namespace kestrel::launcher
