#include "client/ui/core/window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/ui/core/keep.hpp"
#include "client/ui/core/misuse.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

double naturalLeftOf(const Frame& f, const keptSpec& s, double width) {
  return s.X >= 0 ? s.X : std::round((f.W() - width) * 0.5);
}

// A one-pixel rule in the disabled tone, as dividers and the line between joined panes.
void rule(gfx::Image& dst, const Theme& th, double x0, double y0, double x1, double y1) {
  gfx::StrokeLine(dst, x0, y0, x1, y1, 1, th.Color(Tone::Disabled), false);
}

// A rule as recorded: comparable with the same rule of an earlier frame.
struct RuleStep {
  const Theme* th;
  double x0, y0, x1, y1;
  void operator()(gfx::Image& dst) const { rule(dst, *th, x0, y0, x1, y1); }
  bool operator==(const RuleStep&) const = default;
};

// The window's panel, title bar, title and subtitle: one comparable step.
struct PanelStep {
  const Theme* th;
  Rect r, bar;
  std::string_view title, sub;  // kept by the frame
  double p, rp, lh;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "panel", r);
    drawSlice(dst, *th, "titlebar", bar);
    DrawText(dst, *th, title, Tone::Title, bar.X + p, bar.Y + rp + 2);
    if (!sub.empty()) DrawText(dst, *th, sub, Tone::TitleDim, bar.X + p, bar.Y + rp + 2 + lh);
  }
  bool operator==(const PanelStep&) const = default;
};

// A scrolling text's visible lines and its scroll bar.
struct ScrollTextStep {
  const Theme* th;
  Items<std::string_view> shown;  // kept by the frame
  Tone tone;
  double ix, iw, top, lh;
  int rows, n, first;
  void operator()(gfx::Image& dst) const {
    for (size_t i = 0; i < shown.size; i++) DrawText(dst, *th, shown[i], tone, ix, top + i * lh);
    if (n - rows <= 0) return;
    double bar = rows * lh;
    drawSlice(dst, *th, "scrollbar", Rect{ix + iw - 6, top, 6, bar});
    double t = std::max(8.0, rows * bar / n);
    drawSlice(dst, *th, "scroll_thumb",
              Rect{ix + iw - 6, top + first * (bar - t) / (n - rows), 6, t});
  }
  bool operator==(const ScrollTextStep&) const = default;
};

// A window rolled sideways: its panel and the title turned a quarter turn.
struct StripStep {
  const Theme* th;
  Rect r, bar;
  std::string_view title;  // kept by the frame
  double tx, ty;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "panel", r);
    drawSlice(dst, *th, "titlebar", bar);
    drawTextSideways(dst, *th, title, Tone::Title, tx, ty);
  }
  bool operator==(const StripStep&) const = default;
};

void drawRollStep(gfx::Image& dst, const Theme* th, bool rolled, Rect r) {
  drawRollButton(dst, *th, rolled, r);
}
void drawGripStep(gfx::Image& dst, const Theme* th, Rect r) {
  drawGrip(dst, *th, r);
}

}  // namespace

// placeWindow and endWindow live with the arrangement (layout.cpp).

void drawRollButton(gfx::Image& dst, const Theme& th, bool rolled, Rect r) {
  drawSlice(dst, th, "keycap", r);
  const char* s = rolled ? "+" : "-";
  DrawText(dst, th, s, Tone::Text, r.X + (r.W - th.TextWidth(s)) * 0.5,
           r.Y + (r.H - th.lineH) * 0.5);
}

void drawGrip(gfx::Image& dst, const Theme& th, Rect r) {
  for (int i = 0; i < 3; i++) {
    gfx::StrokeLine(dst, r.X + 3 * i, r.Y + r.H, r.X + r.W, r.Y + 3 * i, 1, th.Color(Tone::Dim),
                    false);
  }
}

// windowHints lives with the key hints (hints.cpp).

Window Frame::Window(const WindowSpec& spec) {
  const double m = Theme()->Spacing.Margin;
  double width = spec.Width > 0 ? spec.Width : 300;
  width = std::min(width, W() - 2 * m);
  double y0 = spec.Y >= 0 ? spec.Y : m;

  ui::Window win;
  detail::windowCore& w = detail::wcore(win);
  w.f = this;
  w.ops = takeStepList();
  w.spec.Title = Keep(spec.Title);
  w.spec.Subtitle = Keep(spec.Subtitle);
  // With an arrangement the id is looked up among the known ids once, here: the arrangement's
  // records of this tick hold it past the frame, and the window's end reuses it.
  w.spec.ID = Layout() != nullptr ? windowId(spec.ID) : Keep(spec.ID);
  w.spec.X = spec.X;
  w.spec.Y = spec.Y;
  w.spec.Width = width;
  w.spec.MinWidth = spec.MinWidth;
  w.spec.Hints = keepHints(*this, spec.Hints);
  w.x = naturalLeftOf(*this, w.spec, width);
  w.y = y0;
  w.w = width;
  w.order = begun++;
  open.emplace_back();
  open.back().order = w.order;
  if (Layout() != nullptr) {
    const std::string_view id = w.spec.ID;
    // Two windows with one id in a tick share one place in the arrangement: a fault to report.
    // Looked for only while someone listens: the search grows with the windows of the tick.
    if (!id.empty() && twiceID.empty() && detail::checkingMisuse()) {
      auto same = [id](const auto& o) { return o.id == id; };
      if (std::any_of(open.begin(), open.end(), same) ||
          std::any_of(ended.begin(), ended.end(), same))
        twiceID = Keep(spec.ID);
    }
    open.back().id = id;
  }
  detail::coverInput(*this);
  if (win.managed()) placeWindow(*this, win, naturalLeftOf, y0);
  // A window asked for at an absurd place or width is built past every screen: each draw
  // helper drops what lies beyond maxCoord, and no pointer reaches it.
  if (!Usable(spec.X, spec.Y, spec.Width, spec.MinWidth)) w.x = w.y = 4 * maxCoord;
  w.cy = w.rolled ? H() + 100000 : w.y + win.titleHeight() + Theme()->Spacing.Padding;
  return win;
}

bool Window::managed() const {
  return !spec.ID.empty() && f->Layout() != nullptr;
}

double Window::titleHeight() const {
  double h = lineH() + 2 * theme().Spacing.RowPad + 4;
  if (!spec.Subtitle.empty()) h += lineH();
  return h;
}

double Window::footerHeight() const {
  if (spec.Hints.empty()) return 0;
  return 2 * theme().Spacing.RowPad + lineH() + theme().Spacing.Gap;
}

Rect Window::rollButton() const {
  double side = lineH() + 2;
  return Rect{x + w - pad() - side, y + theme().Spacing.RowPad + 1, side, side};
}

double Window::stripWidth() const {
  return lineH() + 2 + 2 * pad();
}

double Window::room() const {
  return std::max(0.0, f->H() - detail::core(*f).bottomReserve - theme().Spacing.Margin - pad() -
                           footerHeight() - cy);
}

namespace {

// Text that wrapping would give back as it is, on one line: printable ASCII words separated by
// single spaces (wrapping collapses other white space), and narrow enough.
bool oneLine(const Theme& th, std::string_view text, double width) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  char prev = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x21 && c != ' ') return false;
    if (static_cast<unsigned char>(c) >= 0x7f) return false;
    if (c == ' ' && prev == ' ') return false;
    prev = c;
  }
  return th.TextWidth(text) <= width;
}

}  // namespace

void Window::Text(std::string_view text, Tone tone) {
  const Theme* th = f->Theme();
  if (oneLine(*th, text, InnerWidth())) {
    draw(TextStep{th, f->Keep(text), tone, x + pad(), cy});
    cy += lineH();
    return;
  }
  for (std::string_view line : keepWrap(*f, text, InnerWidth())) {
    draw(TextStep{th, line, tone, x + pad(), cy});
    cy += lineH();
  }
}

void Window::TextLines(const std::vector<std::string>& lines, Tone tone) {
  const Theme* th = f->Theme();
  int n = static_cast<int>(lines.size());
  int d = lineH() > 0 ? static_cast<int>(room() / lineH()) : 0;
  // Lines past the room left become one "... and N more" line.
  const bool cut = d > 0 && d < n;
  const int whole = cut ? d - 1 : n;
  for (int i = 0; i < whole; i++) {
    draw(TextStep{th, keepFit(*f, lines[i], InnerWidth()), tone, x + pad(), cy});
    cy += lineH();
  }
  if (cut) {
    char more[48];
    const int len = std::snprintf(more, sizeof more, "... and %d more", n - d + 1);
    draw(TextStep{th, keepFit(*f, std::string_view(more, len), InnerWidth()), tone, x + pad(), cy});
    cy += lineH();
  }
}

Rect Window::Area(double h) {
  Rect r{x + pad(), cy, InnerWidth(), h};
  cy += h + theme().Spacing.Gap;
  return r;
}

void Window::Space(double h) {
  cy += h > 0 ? h : theme().Spacing.Gap;
}

void Window::Fill() {
  double r = room();
  if (r > 0) cy += r;
}

void Window::Divider() {
  const Theme* th = f->Theme();
  double x0 = x + pad(), x1 = x0 + InnerWidth(), ly = std::round(cy) + 0.5;
  draw(RuleStep{th, x0, ly, x1, ly});
  cy += th->Spacing.Gap;
}

int Window::WrappedLines(std::string_view text) const {
  return wrapCount(theme(), text, InnerWidth() - 8);
}

int Window::flexRows(int m, int n, double rowH) {
  if (rowH <= 0) return std::max(1, m);
  int fit = static_cast<int>(room() / rowH);
  int r = (m <= 0 || m >= fit) ? fit : m;
  int base = std::max(1, std::min(r, n));
  Window& rw = root ? *root : *this;
  size_t at = rw.bases.size();
  int last = at < rw.lastBases.size() ? rw.lastBases[at] : base;
  if (rw.bases.capacity() == 0) rw.bases = takeIntList();  // given back at End
  rw.bases.push_back(base);
  int want = last + static_cast<int>(flex / rowH);
  want = std::min({want, n, std::max(fit, 1)});
  int result = std::max(want, std::min(base, 3));
  flex -= (result - last) * rowH;
  flexUsed += (result - base) * rowH;
  return result;
}

void Window::ScrollText(ScrollState& st, std::string_view text, Tone tone, int rows) {
  const Theme* th = f->Theme();
  const Items<std::string_view> lines = keepWrap(*f, text, InnerWidth() - 8);
  int n = static_cast<int>(lines.size);
  if (rows <= 0) rows = 1;
  if (flex != 0) {
    int got = flexRows(rows, std::max(n, rows), lineH());
    rows = got < 2 ? 1 : got;
  }
  double lh = lineH(), ix = x + pad(), iw = InnerWidth(), top = cy;
  Input* in = f->In();
  long long topLine = st.Top;  // wide, so that no stored value can overflow with the step
  if (in->Wheel != 0 && Rect{ix, top, iw, rows * lh}.Contains(in->MouseX, in->MouseY)) {
    topLine += in->Wheel > 0 ? -1 : 1;
    in->Wheel = 0;
  }
  st.Top = static_cast<int>(std::clamp(topLine, 0LL, std::max(0LL, 0LL + n - rows)));
  int first = st.Top, end = std::min(st.Top + rows, n);
  const Items<std::string_view> shown{lines.data + first, static_cast<size_t>(end - first)};
  draw(ScrollTextStep{th, shown, tone, ix, iw, top, lh, rows, n, first});
  cy += rows * lh + th->Spacing.Gap;
}

Rect Window::Bounds() const {
  if (rolled) return Rect{x, y, w, titleHeight()};
  return Rect{x, y, w, footerHeight() + (cy - y) + pad()};
}

Rect Window::DropArea() const {
  Rect b = Bounds();
  if (!rolled && minBottom > b.Y + b.H) b.H = minBottom - y;
  return b;
}

std::pair<Window, Window> Window::panes(double lw) {
  double p = pad();
  Window l, r;
  for (Window* pane : {&l, &r}) {
    pane->f = f;
    pane->ops = takeStepList();
    pane->spec = spec;
    pane->y = y;
    pane->cy = cy;
    pane->root = root ? root : this;
    if (minBottom > 0) pane->minBottom = minBottom - p - footerHeight();
  }
  l.x = x;
  l.w = 2 * p + lw;
  r.x = x + lw + 2 * p;
  r.w = w - 2 * p - lw;
  l.spec.Width = l.w;
  r.spec.Width = r.w;
  return {std::move(l), std::move(r)};
}

std::pair<Window, Window> Window::Split(double lw) {
  auto panes = this->panes(lw);
  panes.second.flex = flex;
  flex = 0;
  return panes;
}

std::pair<Window, Window> Window::SplitRight(double rw) {
  auto panes = this->panes(InnerWidth() - rw - 2 * pad());
  panes.first.flex = flex;
  flex = 0;
  return panes;
}

void Window::Join(Window& left, Window& right) {
  double before = cy;
  cy = std::max(left.cy, right.cy);
  for (Window* pane : {&left, &right}) {
    for (DrawStep& s : pane->ops) ops.push_back(std::move(s));
  }
  for (Window* pane : {&left, &right}) {
    if (!pane->overlays.empty() && overlays.capacity() == 0) overlays = takeStepList();
    for (DrawStep& s : pane->overlays) overlays.push_back(std::move(s));
  }
  giveStepList(left.ops);
  giveStepList(right.ops);
  giveStepList(left.overlays);
  giveStepList(right.overlays);
  flexUsed += left.flexUsed + right.flexUsed;
  flex = left.flex + right.flex;
  if (flex > 0) {
    cy += flex;
    flexUsed += flex;
    flex = 0;
  }
  const Theme* th = f->Theme();
  double lx = std::round((left.x + left.w + right.x) * 0.5) + 0.5;
  double y1 = cy - th->Spacing.Gap;
  draw(RuleStep{th, lx, before, lx, y1});
}

void Window::overlay(DrawStep step) {
  if (overlays.capacity() == 0) overlays = takeStepList();
  overlays.push_back(std::move(step));
}

Rect Window::End() {
  const Theme* th = f->Theme();
  const double p = pad(), lh = lineH(), rp = th->Spacing.RowPad;
  double h = footerHeight() + (cy - y) + p;
  bool isManaged = managed();
  if (isManaged) {
    h = endWindow(*f, *this, h);
  } else if (f->Layout() != nullptr) {
    f->Layout()->cur.push_back(builtRect{"", Rect{x, y, w, h}, {}, 0, {}, {}, false, order});
  }
  giveIntList(bases);
  giveIntList(lastBases);
  Rect r{x, y, w, h};
  detail::core(*f).ended.push_back(builtRect{{}, r, {}, h, {}, {}, false, order});
  if (f->Layout() != nullptr) detail::core(*f).ended.back().id = spec.ID;  // the known id
  detail::core(*f).solid.push_back(r);
  detail::core(*f).windows.push_back(r);

  Rect bar = rolled ? r : Rect{x, y, w, titleHeight()};
  double titleRoom = w - 2 * p - (isManaged ? lh + 2 + p : 0);
  if (strip) {
    double ty = y + rp + 1 + (lh + 2) + p;
    std::string_view title = keepFit(*f, spec.Title, (y + h - p) - ty);
    double tx = x + std::round((w - lh) * 0.5);
    f->add(StripStep{th, r, bar, title, tx, ty});
  } else {
    std::string_view title = keepFit(*f, spec.Title, titleRoom);
    // The subtitle's line lies below the roll button, so it has the bar's whole inner width.
    std::string_view sub = keepFit(*f, spec.Subtitle, w - 2 * p);
    f->add(PanelStep{th, r, bar, title, sub, p, rp, lh});
  }
  if (isManaged) {
    bool isRolled = rolled;
    Rect rb = rollButton();
    f->add(StepOf<drawRollStep>(th, isRolled, rb));
  }
  if (!rolled) {
    for (DrawStep& s : ops) f->add(std::move(s));
    if (!spec.Hints.empty()) windowHints(*f, spec.Hints, x + p, y + h - p - (lh + 2 * rp));
    if (isManaged && !f->Layout()->cur.empty()) {
      Rect grip = f->Layout()->cur.back().grip;
      f->add(StepOf<drawGripStep>(th, grip));
    }
    // Overlays (an open dropdown list) go on the frame's top list: the input guard lets such a
    // list take clicks over windows ended later, so it must be seen above them too.
    for (DrawStep& s : overlays) f->addTop(std::move(s));
  }
  // The lists go back to the pool, also those of a rolled window, whose content is not drawn.
  giveStepList(ops);
  giveStepList(overlays);
  detail::leaveWindow(*f, order);
  return r;
}

}  // namespace kestrel::ui
