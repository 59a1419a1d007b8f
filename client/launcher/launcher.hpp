// The launcher's state machine: one run at a time on a background thread (check for a release,
// remember its game server, install it when newer, start the game), with its phase and texts
// kept under one mutex for the window to read once per tick.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/app/app.hpp"
#include "client/launcher/buttons.hpp"
#include "client/launcher/engine.hpp"
#include "client/launcher/failure.hpp"
#include "client/launcher/progress.hpp"
#include "client/launcher/textwrap.hpp"
#include "client/ui/core/canvas.hpp"
#include "client/ui/core/frame.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/widgets/bars.hpp"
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
  paused = 5,  // the player paused checking or downloading; the partial file stays
};

// What a run does after the check: install the list's release, or mend the installed one.
enum class Work { update, repair };

// Snapshot is a copy of what the window shows, taken under the lock.
struct Snapshot {
  Phase phase = Phase::checking;
  std::string status;
  bool neutral = false;      // after a failure: news rather than an error (a game can be played)
  std::string problem;       // after a failure: what happened and what to do, in plain words
  bool afterRepair = false;  // the failure came after a repair (which found the files whole
                             // or mended them)
  std::string details;       // after a failure: the technical message, as logged
  Step step = Step::check;   // the failed step
  FailureKind kind = FailureKind::other;  // what went wrong
  std::int64_t done = 0;
  std::int64_t total = 0;
  Work work = Work::update;  // what the run (or the paused one) does
  Report report;             // the updater's latest report (done and total are its figures)
  std::string notes;         // the release list's note, empty when none
  // After a repair found the installed version no longer offered (kind notOffered): the newer
  // release the server lists, which Retry (an update run) installs. Empty otherwise.
  std::string offered;
  double phaseAt = 0;     // the launcher's clock when the phase began
  double lastByteAt = 0;  // the launcher's clock when the bytes on disk last grew
  // texts counts changes of status, problem, details and notes: the window wraps its texts
  // again only when it moves.
  std::uint64_t texts = 0;
};

// Launcher is shared with its background threads: each one holds a reference, so the object
// lives until the last of them ends even if its owner lets go first. Threads are detached; the
// process never waits for them.
//
// The launcher is also the game the frame loop drives: every tick it describes one window (the
// status line, the progress bar or the problem in plain words with its details on request, the
// release note, and the buttons of the phase). The window's resources are prepared in New and
// touched only by the frame loop's thread.
class Launcher : public app::Game, public std::enable_shared_from_this<Launcher> {
 public:
  // New builds a launcher over engine. server is the server flag's value (empty when not
  // given); folder is the installation folder, where the remembered server lives (empty: no
  // server is remembered).
  static Result<std::shared_ptr<Launcher>> New(std::shared_ptr<Engine> engine, std::string server,
                                               std::string folder);

  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Title is the window's title, the product's name; Flavour ("2D", "2.5D"), when set, is
  // named in the subtitle under it.
  std::string Title = "Kestrelmark";
  std::string Flavour;
  // Clock answers seconds on a steady clock: the time a check has taken, and how long no byte
  // has arrived, are measured with it. Tests set their own before the first Start.
  std::function<double()> Clock;
  // OpenFolder shows a folder in the system's file manager (L opens the folder of the logs).
  // Tests set their own; it is called on the frame loop's thread and must not wait long.
  std::function<Error(const std::string&)> OpenFolder;

  // Start begins a run on a new background thread unless one is busy. After Cancel the
  // cancelled run may still be winding down; the new run then follows on its thread.
  void Start();
  // Repair begins a run that mends the installed version's files, then starts the game.
  void Repair();
  // Pause stops checking or downloading at once: the phase becomes paused ("Update paused.")
  // and the run's context is cancelled. The bytes on disk stay, and stay shown, for the next
  // run, which resumes from them.
  void Pause();
  // Play starts the installed game without checking ("Play anyway"). It runs on the caller's
  // thread, so the window calls it on a background thread of its own; it does not count as a
  // run.
  void Play();

  // snapshot copies the phase, texts and download counters under the lock.
  Snapshot snapshot() const;
  // snapshotInto does the same into a record kept from tick to tick: the texts are copied only
  // when they changed since the record was last filled.
  void snapshotInto(Snapshot& s) const;

  // The window (window.cpp), called by the frame loop on its thread.
  //
  // Layout keeps the outside size and makes the screen as large as the window.
  void Layout(int outside_w, int outside_h, int* screen_w, int* screen_h) override;
  // Update builds this tick's frame from the tick's input; ErrDone ends the loop.
  Error Update() override;
  // Build describes the window in the frame: ErrDone once the game was started (no window
  // then), or when Quit or Escape was taken when paused or after a failure.
  Error Build(ui::Frame& frame);
  // Draw fills the screen with the background and paints the last frame.
  void Draw(gfx::Image& screen) override;
  // Unchanged: the last Update recorded the same drawing as the one before it.
  bool Unchanged() const override { return unchanged; }
  // The background fills the whole screen first.
  bool FillsScreen() const override { return true; }

 private:
  Launcher(std::shared_ptr<Engine> engine, std::string server, std::string folder);

  // prepareWindow loads what the window draws with; New fails with its error.
  Error prepareWindow();

  void begin(Work work);
  // startPlay leaves the failed or paused phase for starting and answers the generation the
  // launch belongs to.
  std::uint64_t startPlay();
  void run(std::uint64_t gen, Work work, Context ctx);
  void runOnce(std::uint64_t gen, Work work, const Context& ctx);
  void launch(std::uint64_t gen);
  std::string gameServer() const;
  void rememberServer(const std::string& address) const;
  // set and fail change the state only for the run of generation gen: a cancelled run that is
  // still winding down cannot overwrite what came after it.
  void set(std::uint64_t gen, Phase phase, std::string status);
  void fail(std::uint64_t gen, Step step, const Error& err);
  double now() const;

  // Fixed after New.
  const std::shared_ptr<Engine> engine;
  const std::string server;
  const std::string serverFile;
  const std::string folder;  // the installation folder, which holds the logs

  // mu guards exactly the fields below it. It is held only for short copies, never while
  // calling the engine or the logger.
  mutable std::mutex mu;
  Phase phase = Phase::checking;
  std::string status;
  bool neutral = false;
  std::string problem;
  std::int64_t done = 0;
  std::int64_t total = 0;
  Report report;
  std::string details;
  Step step = Step::check;
  FailureKind kind = FailureKind::other;
  std::string notes;
  std::string offered;
  std::uint64_t texts = 0;
  double phaseAt = 0, lastByteAt = 0;
  std::string repairNote;  // what the latest repair found, for a failed start after it
  bool running = false;    // a run thread exists
  bool busy = false;       // a run is working for the current generation
  bool queued = false;     // a run waits for the winding-down thread to take it over
  Work queuedWork = Work::update;
  Work work = Work::update;    // the latest run's
  std::uint64_t gen = 0;       // bumped by every Start, Repair, Cancel and Play
  std::optional<Context> ctx;  // the working run's, for Cancel

  // The window's, touched only by the frame loop's thread.
  std::shared_ptr<ui::Theme> theme;
  ui::Canvas canvas;
  std::optional<ui::Frame> frame;
  bool finished = false;   // Finish has run for frame
  bool unchanged = false;  // frame draws what the frame before it drew
  int w = 0, h = 0;
  std::shared_ptr<gfx::Face> small;  // the details' face, plainer than the theme's
  RateMeter meter;
  Report lastReport;  // what the meter last saw, to start it over on a new attempt
  ButtonRowState buttons;
  // This tick's snapshot and buttons, kept so that their storage serves the next tick.
  Snapshot seen;
  std::vector<ButtonSpec> buttonSpecs;
  std::vector<int> buttonActs;  // what each button does
  ui::WindowSpec windowSpec;
  ui::BarSpec barSpec;
  std::string captionText;  // a wait or retry told before the first bytes
  std::string statusText;   // the status line with the time checking has taken
  bool showDetails = false;
  // The installed version and the subtitle that names it. Asking the engine opens files, so
  // the answer is kept for a second, or until the launcher's texts change (every change of
  // phase changes them).
  struct InstalledSeen {
    std::uint64_t texts = ~std::uint64_t{0};
    double at = 0;
    std::string version;
    std::string subtitle;
  } installedSeen;
  // The last line shown of the problem, the details and the release note, ended in "..." when
  // the room ran out before the lines did; measured again only when that line or the width
  // changes, never on an ordinary tick.
  struct CutLine {
    // Of answers source ended in "..." within width, as measure measures it in theme th.
    const std::string& Of(const Measure& measure, const ui::Theme& th, const std::string& source,
                          double width);
    std::string source;
    double width = -1;
    const ui::Theme* theme = nullptr;
    std::string line;
  } problemCut, detailsCut, notesCut;
  // Wrapped texts, made again only when the texts or the width change.
  struct Wrapped {
    std::uint64_t texts = ~std::uint64_t{0};
    double width = -1;
    const ui::Theme* theme = nullptr;
    std::vector<std::string> problem, details, notes;
  } wrapped;

 public:
  // ScaleFor is the whole scale the window is drawn at in an outside size: the largest that
  // fits 520 x 260, at least 1.
  static int ScaleFor(int outside_w, int outside_h);
};

// InitialScale is the whole scale the launcher's window opens at on a screen (its usable
// area): the largest that keeps the window within half the screen's area and inside the
// screen; 1 at least. 2 on 1920 x 1080, 3 on 2560 x 1440.
int InitialScale(int screen_w, int screen_h);

}  // namespace kestrel::launcher
