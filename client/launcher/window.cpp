// The launcher's window: one centred window per tick with the theme's banner across the top,
// then a reading column (the status line, the download bar or the problem in plain words and
// its technical details on request, the release note while it downloads), and a row of buttons
// that fits the phase: the main action (Resume, Play, Retry, Repair) large at the right end,
// the others smaller on the left. Only buttons that can act are shown.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "client/launcher/launcher.hpp"
#include "client/launcher/openfolder.hpp"
#include "client/launcher/textwrap.hpp"
#include "client/ui/core/input.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/bars.hpp"
#include "shared/buildinfo/buildinfo.hpp"
#include "shared/log/log.hpp"

namespace kestrel::launcher {

namespace {

constexpr int kWidth = 520, kHeight = 260;
constexpr gfx::Color kBackground{30, 30, 40, 255};
// Texts from outside are kept to this many bytes before wrapping: more never fits the window,
// and the cut keeps the work bounded whatever a server sends.
constexpr std::size_t kShownBytes = 4096;
constexpr int kMostLines = 40;

// The subtitle names the installed game (with the client's flavour) and the launcher.
std::string subtitle(const std::string& installed, const std::string& flavour) {
  std::string s = flavour.empty() ? "" : flavour + " ";
  s += installed.empty() ? "game not installed yet" : "game " + installed;
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  s += ", launcher " + std::string(buildinfo::ShownVersion(buildinfo::LauncherVersion));
  return s;
}

// The banner: the theme's picture across the top of the window, drawn pixel for pixel and cut
// to the room (centred), so that it stays crisp at every width.
constexpr double kBannerHeight = 48;
struct BannerStep {
  const ui::NineSlice* pic;
  ui::Rect r;
  void operator()(gfx::Image& dst) const {
    const int w = std::min(pic->w, static_cast<int>(r.W));
    const int h = std::min(pic->h, static_cast<int>(r.H));
    const int sx = (pic->w - w) / 2;
    const int dx = static_cast<int>(r.X) + (static_cast<int>(r.W) - w) / 2;
    dst.DrawTiled(pic->img, gfx::IRect{sx, 0, w, h}, gfx::IRect{dx, static_cast<int>(r.Y), w, h});
  }
  bool operator==(const BannerStep&) const = default;
};

// detailsFace draws the technical details: the built-in 7 x 13 bitmap face, narrower and
// plainer than the theme's, and crisp at every whole scale (a theme font drawn at a fraction
// of its size loses pixels).
std::shared_ptr<gfx::Face> detailsFace(const ui::Theme& th) {
  std::shared_ptr<gfx::Face> face = gfx::BitmapFace();
  return face ? face : th.face;
}

// withDots ends a line in "..." within width (a line cut because the room ran out).
std::string withDots(const Measure& measure, std::string line, double width) {
  while (!line.empty() && measure(line + "...") > width) {
    std::size_t k = line.size() - 1;
    while (k > 0 && (static_cast<unsigned char>(line[k]) & 0xC0) == 0x80) --k;
    line.erase(k);
  }
  return line + "...";
}

// The details' lines as recorded. The step reads the wrapped lines where the launcher keeps
// them: they change only in a later Update, after this frame was drawn, and always together
// with the texts' version, which makes two steps of different lines unequal.
struct DetailsStep {
  const gfx::Face* face;
  const std::vector<std::string>* lines;
  std::uint64_t texts;
  int fit;
  const std::string* last;  // the last line shown, cut to the room when more lines follow
  ui::Rect area;
  double lh;
  gfx::Color dim;
  void operator()(gfx::Image& dst) const {
    for (int i = 0; i < fit; ++i) {
      const std::string& line = i == fit - 1 ? *last : (*lines)[static_cast<std::size_t>(i)];
      face->DrawAt(dst, line, area.X, area.Y + i * lh, dim);
    }
  }
  bool operator==(const DetailsStep&) const = default;
};

// Actions of the button rows.
enum class Act { none, pause, resume, play, retry, repair, quit, details, logs };

}  // namespace

const std::string& Launcher::CutLine::Of(const Measure& measure, const ui::Theme& th,
                                         const std::string& text, double w) {
  if (source != text || width != w || theme != &th) {
    source = text;
    width = w;
    theme = &th;
    line = withDots(measure, text, w);
  }
  return line;
}

int InitialScale(int screen_w, int screen_h) {
  int s = 1;
  const double halfArea = 0.5 * static_cast<double>(screen_w) * static_cast<double>(screen_h);
  while (true) {
    const int n = s + 1;
    const double w = double(kWidth) * n, h = double(kHeight) * n;
    if (w * h > halfArea || w > screen_w || h > screen_h) return s;
    s = n;
  }
}

int Launcher::ScaleFor(int outside_w, int outside_h) {
  return std::max(1, std::min(outside_w / kWidth, outside_h / kHeight));
}

Error Launcher::prepareWindow() {
  auto loaded = ui::LoadNamedTheme("terminal");
  if (!loaded) return Wrap("launcher: load the UI theme", loaded.error());
  theme = std::move(*loaded);
  small = detailsFace(*theme);
  w = kWidth;
  h = kHeight;
  OpenFolder = OpenInFileManager;
  // Whole scales only, so the pixel art stays crisp: 1 in a 520 x 260 window.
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
  canvas.ScaleOverride = ScaleFor(w, h);
  ui::CanvasLayout size = canvas.Layout(w, h);
  std::optional<ui::Frame> prev = std::move(frame);
  frame = ui::NewFrame(theme.get(), ui::ReadInput(size.Scale), size.W, size.H);
  frame->Backdrop = kBackground;  // the window owns the whole screen
  finished = false;
  Error err = Build(*frame);
  // Status, problem text and progress all reach the drawing, so an equal drawing means the
  // picture on the screen is still right.
  unchanged = prev && frame->CompareWith(*prev);
  return err;
}

Error Launcher::Build(ui::Frame& f) {
  snapshotInto(seen);
  const Snapshot& s = seen;
  const double now = this->now();
  if (installedSeen.texts != s.texts || now - installedSeen.at >= 1 || now < installedSeen.at) {
    installedSeen.texts = s.texts;
    installedSeen.at = now;
    std::string version = engine->Installed();
    if (installedSeen.subtitle.empty() || version != installedSeen.version) {
      installedSeen.subtitle = subtitle(version, Flavour);
      installedSeen.version = std::move(version);
    }
  }
  const std::string& installed = installedSeen.version;
  // The game is running: end the loop without showing anything more.
  if (s.phase == Phase::launched) return ErrDone;
  const ui::Theme& th = *f.Theme();

  // The window's description is kept from tick to tick, so assigning its texts reuses their
  // storage.
  ui::WindowSpec& spec = windowSpec;
  spec.Title = Title;
  spec.Subtitle = installedSeen.subtitle;
  spec.Width = std::min(f.W(), static_cast<double>(kWidth));
  // Centred on the width the window really gets: the toolkit keeps windows the theme's margin
  // away from the screen's sides. Rounded like the toolkit's own centring, so that an odd
  // leftover never puts the window between pixels.
  const double used = std::min(spec.Width, f.W() - 2 * th.Spacing.Margin);
  spec.X = std::max(0.0, std::round((f.W() - used) / 2));
  spec.Y = std::max(0.0, std::round((f.H() - kHeight) / 2));
  spec.MinWidth = 0;
  spec.ID = "launcher";
  ui::Window win = f.Window(spec);

  // The texts are wrapped when they change (or the width does), never on an ordinary tick.
  const double width = win.InnerWidth();
  const Measure big = [&th](std::string_view t) { return th.TextWidth(t); };
  const Measure tiny = [face = small.get()](std::string_view t) {
    return face ? face->Advance(t) : 0.0;
  };
  if (wrapped.texts != s.texts || wrapped.width != width || wrapped.theme != &th) {
    wrapped.texts = s.texts;
    wrapped.width = width;
    wrapped.theme = &th;
    wrapped.problem = WrapWords(s.problem, width, kMostLines, big);
    wrapped.details = WrapWords(ShowableText(s.details, kShownBytes), width, kMostLines, tiny);
    wrapped.notes = WrapWords(ShowableText(s.notes, kShownBytes), width, kMostLines, big);
  }

  // The buttons of this phase, written over last tick's so that their storage is reused. Only
  // buttons that can act are shown; the primary one is the main action.
  std::size_t count = 0;
  int focus = -1;
  auto add = [&](std::string_view label, ui::Key key, Act act, bool primary = false,
                 bool lit = false) {
    if (buttonSpecs.size() <= count) buttonSpecs.emplace_back();
    if (buttonActs.size() <= count) buttonActs.emplace_back();
    ButtonSpec& b = buttonSpecs[count];
    b.Label.assign(label);
    b.Key = key;
    b.Disabled = false;
    b.Primary = primary;
    b.Lit = lit;
    buttonActs[count] = static_cast<int>(act);
    if (primary) focus = static_cast<int>(count);
    ++count;
  };
  auto addPlay = [&](bool primary) {
    add("Play ", ui::Key::P, Act::play, primary);
    buttonSpecs[count - 1].Label.append(installed);
  };
  const bool failed = s.phase == Phase::failed;
  const bool working = s.phase == Phase::checking || s.phase == Phase::downloading;
  const bool game = !installed.empty();
  const bool logs = !folder.empty() && OpenFolder;
  if (working && !s.status.empty()) {
    add("Pause", ui::Key::P, Act::pause);
  } else if (s.phase == Phase::paused) {
    if (game) addPlay(false);
    add("Quit", ui::Key::Q, Act::quit);
    add("Resume", ui::Key::R, Act::resume, true);
  } else if (failed) {
    // The main action: what most likely gets the player into the game.
    Act main = Act::retry;
    if (game && (s.neutral || s.kind == FailureKind::unsafe || s.kind == FailureKind::older)) {
      main = Act::play;  // the installed game is fine, or retrying soon can't help
    } else if (s.kind == FailureKind::unsafe && logs) {
      main = Act::logs;  // retrying soon can't help: telling us can
    } else if (s.step == Step::launch && game) {
      // Repair mends the files; once a repair found them whole, the logs are what is left.
      main = s.afterRepair && logs ? Act::logs : Act::repair;
    }
    if (main != Act::play && game && s.step != Step::launch) addPlay(false);
    if (main != Act::retry) add("Retry", ui::Key::R, Act::retry);
    // After a repair found the files whole (or mended them), repairing again can't help.
    if (main != Act::repair && game && s.step == Step::launch && !s.afterRepair) {
      add("Repair", ui::Key::F, Act::repair);
    }
    if (logs && main != Act::logs) add("Logs", ui::Key::L, Act::logs);
    add("Quit", ui::Key::Q, Act::quit);
    // One label whether the details are shown or not (the button is lit while they are), so
    // the row never moves.
    if (!s.details.empty()) add("Details", ui::Key::D, Act::details, false, showDetails);
    switch (main) {
      case Act::play:
        addPlay(true);
        break;
      case Act::repair:
        add("Repair", ui::Key::F, Act::repair, true);
        break;
      case Act::logs:
        add("Open log folder", ui::Key::L, Act::logs, true);
        break;
      default:
        add("Retry", ui::Key::R, Act::retry, true);
    }
  }
  if (focus < 0) focus = 0;
  const std::span<const ButtonSpec> specs(buttonSpecs.data(), count);
  const double rowH = specs.empty() ? 0 : ButtonRowHeight(win, specs, small.get());

  // The window always reaches down to where a 260-high block ends, so it keeps its size from
  // phase to phase; the buttons sit at its foot.
  const double foot = std::min(f.H() - th.Spacing.Margin, spec.Y + kHeight - th.Spacing.Margin) -
                      win.pad() - th.Spacing.Gap - rowH;
  auto linesThatFit = [&](double lineH) {
    return lineH > 0 ? std::max(0, static_cast<int>((foot - win.ContentY()) / lineH)) : 0;
  };
  auto showLines = [&](const std::vector<std::string>& lines, CutLine& kept, ui::Tone tone) {
    const int fit = std::min<int>(linesThatFit(th.lineH), static_cast<int>(lines.size()));
    for (int i = 0; i < fit; ++i) {
      const bool cut = i == fit - 1 && fit < static_cast<int>(lines.size());
      win.Text(cut ? kept.Of(big, th, lines[i], width) : lines[i], tone);
    }
  };

  // The banner, when the theme has one and the window has the room.
  if (const ui::NineSlice* banner = th.nineSlice("banner");
      banner && foot - win.ContentY() >= kBannerHeight + 3 * th.lineH) {
    win.draw(BannerStep{banner, win.Area(std::min<double>(kBannerHeight, banner->h))});
    win.Space(2);
  }

  // The status line. Checking says how long it has taken, once a second, so a slow server is
  // seen to be waited for (the drawing changes only when the second does); a download that
  // stands still says why.
  const ui::Tone statusTone = failed && !s.neutral ? ui::Tone::Bad : ui::Tone::Text;
  // How long no byte has arrived, in whole seconds.
  const double quiet = s.phase == Phase::downloading && s.total > 0
                           ? std::floor(std::max(0.0, now - s.lastByteAt))
                           : 0;
  if (std::string line = WaitLine(s.report, quiet);
      s.phase == Phase::downloading && !line.empty()) {
    statusText = std::move(line);
    win.Text(statusText, statusTone);
  } else if (s.phase == Phase::checking && now - s.phaseAt >= 1) {
    statusText.assign(s.status)
        .append(" ")
        .append(std::to_string(static_cast<long long>(now - s.phaseAt)))
        .append(" s");
    win.Text(statusText, statusTone);
  } else {
    win.Text(s.status, statusTone);
  }
  // The speed is measured while bytes can arrive; a pause or a failure starts it over.
  if (s.phase != Phase::downloading) meter.Reset();
  const bool barTime =
      s.phase == Phase::downloading || s.phase == Phase::paused || s.phase == Phase::checking;
  if (barTime && s.total > 0) {
    // A new attempt (a resume, a retry, a wait) starts the speed over.
    const Report& r = s.report;
    if (r.done < lastReport.done || r.resumedAt != lastReport.resumedAt ||
        r.retry != lastReport.retry || r.waiting != lastReport.waiting ||
        r.checkingFiles != lastReport.checkingFiles ||
        (r.retryIn > 0) != (lastReport.retryIn > 0)) {
      meter.Reset();
    }
    lastReport = r;
    ui::BarSpec& bar = barSpec;  // kept, like the window's spec
    bar.Frac = static_cast<double>(s.done) / static_cast<double>(s.total);
    if (s.phase == Phase::downloading) {
      meter.Add(now, s.done);
      CaptionInto(bar.Label, r, &meter, quiet);
    } else if (s.phase == Phase::checking) {
      // Resuming: the bytes on disk stay in view while the list is checked again.
      CaptionInto(bar.Label, Report{.done = s.done, .total = s.total, .resumedAt = s.done},
                  nullptr);
    } else {
      CaptionInto(bar.Label, Report{.done = s.done, .total = s.total}, nullptr);
    }
    ui::Bar(win, bar);
  } else if (s.phase == Phase::downloading) {
    // Before the first bytes: a wait for another launcher or a retry still says so.
    if (s.report.waiting || s.report.retryIn > 0)
      win.Text(CaptionInto(captionText, s.report, nullptr), ui::Tone::Dim);
  }
  if (failed) {
    showLines(wrapped.problem, problemCut, ui::Tone::Text);
    if (showDetails && !wrapped.details.empty()) {
      // Small and dim: the exact message for those who want it, as the log has it.
      const double lh = std::ceil(small->Ascent() + small->Descent()) + 1;
      win.Space(3);
      const int fit = std::min<int>(linesThatFit(lh), static_cast<int>(wrapped.details.size()));
      if (fit > 0) {
        // The step reads the wrapped lines where they are kept: they change only in a later
        // Update, after this frame was drawn.
        const std::string* last = &wrapped.details[fit - 1];
        if (fit < static_cast<int>(wrapped.details.size())) {
          last = &detailsCut.Of(tiny, th, *last, width);
        }
        const ui::Rect area = win.Area(fit * lh);
        win.draw(DetailsStep{small.get(), &wrapped.details, s.texts, fit, last, area, lh,
                             th.Color(ui::Tone::Dim)});
      }
    }
  }
  // The release note while its release downloads (or waits, paused), and as it starts; never
  // under a failure.
  const bool noteTime =
      s.phase == Phase::downloading || s.phase == Phase::starting || s.phase == Phase::paused;
  if (noteTime && !wrapped.notes.empty() && linesThatFit(th.lineH) >= 2) {
    win.Space(2);  // air between the line above's descenders and the rule
    win.Divider();
    win.Space(1);
    showLines(wrapped.notes, notesCut, ui::Tone::Dim);
  }

  Act act = Act::none;
  if (!specs.empty()) {
    if (foot > win.ContentY()) win.Advance(foot - win.ContentY());
    const int pressed = ButtonRow(win, buttons, specs, focus, small.get());
    if (pressed >= 0) act = static_cast<Act>(buttonActs[static_cast<std::size_t>(pressed)]);
    // Escape: Pause while working, Quit when paused or failed.
    if (act == Act::none && f.In()->TakeKey(ui::Key::Escape))
      act = working ? Act::pause : Act::quit;
  }
  win.End();

  switch (act) {
    case Act::pause:
      Pause();
      break;
    case Act::resume:
      if (s.work == Work::repair) {
        Repair();
      } else {
        Start();
      }
      break;
    case Act::play: {
      // Leave the failed or paused phase before the task starts, so that the next tick cannot
      // offer Retry (and start a second game) while the task is still on its way.
      const std::uint64_t g = startPlay();
      std::thread([self = shared_from_this(), g] { self->launch(g); }).detach();
      break;
    }
    case Act::retry:
      showDetails = false;
      Start();
      break;
    case Act::repair:
      showDetails = false;
      Repair();
      break;
    case Act::details:
      showDetails = !showDetails;
      break;
    case Act::logs:
      if (Error err = OpenFolder(folder)) {
        log::Printf("launcher: show the log folder: %s", err.message().c_str());
      }
      break;
    case Act::quit:
      return ErrDone;
    case Act::none:
      break;
  }
  return {};
}

void Launcher::Draw(gfx::Image& screen) {
  if (!frame) {
    screen.Fill(kBackground);
    return;
  }
  // Draw may come more than once per tick; the frame's end of tick runs once.
  if (!finished) {
    frame->Finish();
    finished = true;
  }
  canvas.Present(screen, &*frame);
}

}  // namespace kestrel::launcher
