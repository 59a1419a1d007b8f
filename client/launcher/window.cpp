// The launcher's window: one centred window per tick with the status line, the download bar or
// the problem text, and after a failure the toolbar with Play anyway, Retry and Quit.
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "client/launcher/launcher.hpp"
#include "client/ui/draw.hpp"
#include "client/ui/input.hpp"
#include "client/ui/toolbar.hpp"
#include "client/ui/widgets.hpp"
#include "client/ui/window.hpp"
#include "shared/buildinfo/buildinfo.hpp"

namespace kestrel::launcher {

namespace {

constexpr int kWidth = 520, kHeight = 260;
constexpr gfx::Color kBackground{30, 30, 40, 255};
constexpr double kBytesPerMB = 1048576;

double mb(std::int64_t bytes) {
  return static_cast<double>(bytes) / kBytesPerMB;
}

std::string subtitle(const std::string& installed) {
  std::string s = "Launcher " + std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion));
  if (!installed.empty()) s += ", game " + installed;
  return s;
}

// keepToolbarOnScreen cuts a problem text too long for the window (a long chain of wrapped
// causes, say) so that the toolbar below it stays on the screen and clickable; the last line
// kept ends in "...". The whole message is in the log.
void keepToolbarOnScreen(const ui::Theme& th, const ui::Window& win,
                         std::vector<std::string>& lines) {
  const ui::Spacing& sp = th.Spacing;
  const double toolbar = 2 * sp.RowPad + th.lineH + 2 + sp.Gap;
  const int fits = th.lineH > 0 ? static_cast<int>((win.room() - toolbar) / th.lineH) : 1;
  if (static_cast<int>(lines.size()) <= std::max(fits, 1)) return;
  lines.resize(std::max(fits, 1));
  lines.back() = ui::Fit(th, lines.back() + "...", win.w - 40);
}

}  // namespace

Error Launcher::prepareWindow() {
  auto loaded = ui::LoadNamedTheme("terminal");
  if (!loaded) return Wrap("launcher: load the UI theme", loaded.error());
  theme = std::move(*loaded);
  w = kWidth;
  h = kHeight;
  // One logical pixel per screen pixel: the launcher's window is small and drawn as it is.
  canvas.ScaleOverride = 1;
  return {};
}

void Launcher::Layout(int outside_w, int outside_h, int* screen_w, int* screen_h) {
  w = outside_w;
  h = outside_h;
  *screen_w = outside_w;
  *screen_h = outside_h;
}

Error Launcher::Update() {
  ui::CanvasLayout size = canvas.Layout(w, h);
  std::optional<ui::Frame> prev = std::move(frame);
  frame = ui::NewFrame(theme.get(), ui::ReadInput(size.Scale), size.W, size.H);
  finished = false;
  Error err = Build(*frame);
  // Status, problem text and progress all reach the drawing, so an equal drawing means the
  // picture on the screen is still right.
  unchanged = prev && frame->SameDrawing(*prev);
  return err;
}

Error Launcher::Build(ui::Frame& f) {
  const Snapshot s = snapshot();
  const std::string installed = engine->Installed();
  // The game is running: end the loop without showing anything more.
  if (s.phase == Phase::launched) return ErrDone;

  ui::WindowSpec spec;
  spec.Title = Title;
  spec.Subtitle = subtitle(installed);
  spec.Width = std::min(f.W, static_cast<double>(kWidth));
  // Centred on the width the window really gets: the toolkit keeps windows the theme's margin
  // away from the screen's sides, so in a screen narrower than 520 plus two margins centring
  // on the asked width would leave the window against the left edge. Rounded like the
  // toolkit's own centring, so that an odd leftover never puts the window between pixels.
  const double used = std::min(spec.Width, f.W - 2 * f.Theme->Spacing.Margin);
  spec.X = std::max(0.0, std::round((f.W - used) / 2));
  spec.Y = std::max(0.0, std::round((f.H - kHeight) / 2));
  spec.MinWidth = 0;
  spec.ID = "launcher";
  ui::Window win = f.Window(spec);

  const bool failed = s.phase == Phase::failed;
  win.Text(s.status, failed ? ui::Tone::Bad : ui::Tone::Text);
  if (s.phase == Phase::downloading && s.total > 0) {
    ui::BarSpec bar;
    bar.Frac = static_cast<double>(s.done) / static_cast<double>(s.total);
    bar.Label = Sprintf("%.1f of %.1f MB", mb(s.done), mb(s.total));
    ui::Bar(win, bar);
  } else if (!s.problem.empty()) {
    std::vector<std::string> lines = ui::wrap(*f.Theme, s.problem, win.w - 40);
    if (failed) keepToolbarOnScreen(*f.Theme, win, lines);
    for (const std::string& line : lines) win.Text(line, ui::Tone::Dim);
  }

  bool quit = false;
  if (failed) {
    ui::Toolbar bar(win);
    const bool play = bar.KeyButton("Play anyway", ui::Key::P, false, installed.empty());
    const bool retry = bar.KeyButton("Retry", ui::Key::R, false, false);
    quit = bar.KeyButton("Quit", ui::Key::Q, false, false);
    if (!quit) quit = f.In->TakeKey(ui::Key::Escape);
    bar.End();
    // At most one of the two per tick, Play anyway first: they would race for the game.
    if (play) {
      // Leave the failed phase before the task starts, so that the next tick cannot offer
      // Retry (and start a second game) while the task is still on its way.
      set(Phase::starting, "Starting...");
      std::thread([self = shared_from_this()] { self->Play(); }).detach();
    } else if (retry) {
      Start();
    }
  }
  win.End();
  return quit ? ErrDone : Error();
}

void Launcher::Draw(gfx::Image& screen) {
  screen.Fill(kBackground);
  if (!frame) return;
  // Draw may come more than once per tick; the frame's end of tick runs once.
  if (!finished) {
    frame->Finish();
    finished = true;
  }
  canvas.Present(screen, &*frame);
}

}  // namespace kestrel::launcher
