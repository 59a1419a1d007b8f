#include "client/ui/core/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <set>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/text.hpp"
#include "shared/jsonread/jsonread.hpp"

namespace kestrel::ui {

const std::array<RollChoice, 4> rollChoices = {{
    {"Roll up", ""},
    {"Roll down", "down"},
    {"Roll left", "left"},
    {"Roll right", "right"},
}};

std::string_view windowId(std::string_view id) {
  if (id.empty()) return {};
  // Never freed: rectangles built during the program's static destruction may still name ids.
  static std::mutex* const mu = new std::mutex;
  static std::set<std::string, std::less<>>* const ids = new std::set<std::string, std::less<>>;
  std::lock_guard lock(*mu);
  auto it = ids->find(id);
  if (it == ids->end()) it = ids->emplace(id).first;
  return *it;
}

namespace {

// v held between lo and hi; lo wins when the range is empty (a piece wider than the screen).
double hold(double v, double lo, double hi) {
  return std::max(lo, std::min(hi, v));
}

// A stored placement held to what moving, resizing and rolling can give on this screen. A saved
// arrangement may come from a larger screen or be damaged (an offset of 1e300 would put the
// window off the screen and, corrected by adding the difference, somewhere else a tick later):
// held first, the window stands on the screen and stays there from its first tick.
Placement onScreen(Placement p, double screenW, double screenH, double maxW, double maxH) {
  p.DX = hold(p.DX, -screenW, screenW);
  p.DY = hold(p.DY, -screenH, screenH);
  p.W = p.W > 0 ? std::min(p.W, maxW) : 0;
  p.H = p.H > 0 ? std::min(p.H, maxH) : 0;
  p.RollW = hold(p.RollW, 0, maxW);
  p.RollH = hold(p.RollH, 0, maxH);
  return p;
}

Placement placementOf(const Layout& l, std::string_view id) {
  auto it = l.Places.find(id);
  return it == l.Places.end() ? Placement{} : it->second;
}

// Sets the entry of id, found and assigned over, so that a steady tick stores no new entry.
template <typename V>
void assignAt(std::map<std::string, V, std::less<>>& m, std::string_view id, const V& v) {
  if (auto it = m.find(id); it != m.end()) {
    it->second = v;
  } else {
    m.emplace(std::string(id), v);
  }
}

// Stores p, except that an untouched window or piece leaves no entry.
void store(Layout& l, std::string_view id, const Placement& p) {
  auto it = l.Places.find(id);
  if (it != l.Places.end()) {
    it->second = p;  // assigned over: the stored roll direction keeps its storage
    return;
  }
  if (p == Placement{}) return;
  l.Places.emplace(std::string(id), p);
}

// The first entry of last tick's for id, of a piece or of a window: a window and a piece that
// happen to share an id must not read each other's rectangles.
const builtRect* lastEntry(const Layout& l, std::string_view id, bool piece) {
  for (const builtRect& b : l.last) {
    if (b.id == id && b.piece == piece) return &b;
  }
  return nullptr;
}

// Whether id is hot: topmost under the mouse at the start of the tick, with nothing being moved.
// An empty hot id means no one, not the unmanaged windows (and nameless pieces) it comes from.
bool isHot(const Layout& l, std::string_view id) {
  return !l.op && !id.empty() && l.hot == id;
}

// Starts a move or resize of id from this tick's mouse; the click is taken by the caller.
void startOp(Layout& l, Input& in, std::string_view id, bool resize, const Placement& p, Rect r) {
  in.MouseMoved = false;
  l.op = std::make_shared<layoutOp>(layoutOp{std::string(id), resize, in.MouseX, in.MouseY, p, r});
}

}  // namespace

bool Layout::Changed() {
  return std::exchange(changed, false);
}

void Layout::Reset() {
  Places.clear();
  op.reset();
  menu.reset();
  changed = true;
}

void Layout::ResetPieces(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) Places.erase(id);
  changed = true;
}

std::pair<double, double> Layout::Size(std::string_view id) const {
  Placement p = placementOf(*this, id);
  return {p.W, p.H};
}

void beginLayout(Frame& f) {
  if (f.Layout() == nullptr) return;
  Layout& l = *f.Layout();
  Input& in = *f.In();
  // This tick's rectangles become last tick's: the input guard and the hot test read them.
  // Swapped, so both lists keep their storage from tick to tick.
  std::swap(l.last, l.cur);
  l.cur.clear();
  rollMenuInput(f);
  if (l.op && !in.MouseDown) {
    l.op.reset();
    l.changed = true;
  }
  l.hot.clear();
  for (auto it = l.last.rbegin(); it != l.last.rend(); ++it) {
    if (it->piece && !l.Arrange) continue;
    if (it->rect.Contains(in.MouseX, in.MouseY)) {
      l.hot = it->id;
      break;
    }
  }
  if (l.op) {
    // Nothing else reacts to the mouse while a window or piece is being dragged.
    in.clickUsed = true;
    in.MouseMoved = false;
    in.Wheel = 0;
  }
}

namespace {

// The open roll menu: its panel, the entry under the pointer lit, the chosen one marked.
struct RollMenuStep {
  const Theme* th;
  Rect box;
  std::array<Rect, 4> entries;
  int lit, chosen;
  double r;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "panel", box);
    for (size_t i = 0; i < rollChoices.size(); i++) {
      const Rect& e = entries[i];
      if (static_cast<int>(i) == lit) {
        drawSlice(dst, *th, "row_highlight", e);
      }
      const bool marked = static_cast<int>(i) == chosen;
      char label[32];
      const int n =
          std::snprintf(label, sizeof label, "%s%s", marked ? "> " : "  ", rollChoices[i].label);
      DrawText(dst, *th,
               std::string_view(label, std::min(sizeof label - 1, static_cast<size_t>(n))),
               marked ? Tone::Highlight : Tone::Text, e.X + r, e.Y + r);
    }
  }
  bool operator==(const RollMenuStep&) const = default;
};

}  // namespace

void finishLayout(Frame& f) {
  if (f.Layout() == nullptr || !f.Layout()->menu || f.Theme() == nullptr) return;
  const Layout& l = *f.Layout();
  RollMenuRects m = rollMenuRects(f, *l.menu);
  const Placement place = placementOf(l, l.menu->id);
  const std::string& dir = place.RollDir;
  const double r = f.Theme()->Spacing.RowPad;
  RollMenuStep step{f.Theme(), Rect{m.x, m.y, m.w, m.h}, m.entries, -1, -1, r};
  for (size_t i = 0; i < rollChoices.size(); i++) {
    if (dir == rollChoices[i].dir) step.chosen = static_cast<int>(i);
    if (m.entries[i].Contains(f.In()->MouseX, f.In()->MouseY)) step.lit = static_cast<int>(i);
  }
  f.addTop(step);
}

RollMenuRects rollMenuRects(const Frame& f, const rollMenu& menu) {
  const Theme& th = *f.Theme();
  double p = th.Spacing.Padding, r = th.Spacing.RowPad;
  RollMenuRects m;
  double widest = 0;
  for (const RollChoice& c : rollChoices) {
    widest = std::max(widest, th.TextWidth(std::string("> ") + c.label));
  }
  m.w = widest + 2 * p;
  m.x = std::max(0.0, std::min(f.W() - m.w, menu.x - m.w));
  double rh = 2 * r + th.lineH;
  m.h = 4 * rh + 2 * r;
  m.y = std::max(0.0, std::min(f.H() - m.h, menu.y));
  for (size_t i = 0; i < m.entries.size(); i++) {
    m.entries[i] = Rect{m.x + 2, m.y + r + static_cast<double>(i) * rh, m.w - 4, rh};
  }
  return m;
}

void rollMenuInput(Frame& f) {
  Layout& l = *f.Layout();
  if (!l.menu) return;
  Input& in = *f.In();
  if (in.TakeKey(Key::Escape)) {
    l.menu.reset();
    return;
  }
  if (!in.Clicked && !in.RightClicked) return;
  if (in.Clicked && f.Theme() != nullptr) {
    RollMenuRects m = rollMenuRects(f, *l.menu);
    for (size_t i = 0; i < m.entries.size(); i++) {
      if (m.entries[i].Contains(in.MouseX, in.MouseY)) {
        l.Places[l.menu->id].RollDir = rollChoices[i].dir;
        l.changed = true;
        break;
      }
    }
  }
  l.menu.reset();
  in.clickUsed = true;
  in.RightClicked = false;
}

Rect rolledRect(const Window& w, const Placement& p, double x, double y) {
  double th = w.titleHeight(), rh = std::max(p.RollH, th), sw = w.stripWidth();
  if (p.RollDir == "down") return Rect{x, y + rh - th, detail::wcore(w).w, th};
  if (p.RollDir == "left") return Rect{x, y, sw, rh};
  if (p.RollDir == "right") return Rect{x + std::max(0.0, p.RollW - sw), y, sw, rh};
  return Rect{x, y, detail::wcore(w).w, th};
}

void placeWindow(Frame& f, Window& w, double (*naturalLeft)(const Frame&, const keptSpec&, double),
                 double y0) {
  Layout& l = *f.Layout();
  Input& in = *f.In();
  const std::string_view id = detail::wcore(w).spec.ID;
  const double margin = f.Theme()->Spacing.Margin, maxH = detail::maxWindowH(f);
  const double maxW = std::max(160.0, f.W() - 2 * margin);
  Placement p = onScreen(placementOf(l, id), f.W(), f.H(), maxW, maxH);
  const builtRect* e = lastEntry(l, id, false);
  const bool hot = isHot(l, id);
  const double mx = in.MouseX, my = in.MouseY;

  // The roll button: a click rolls or unrolls, a right click opens the direction menu.
  if (e && hot && in.Clicked && !in.clickUsed && e->roll.Contains(mx, my)) {
    in.TakeClick();
    if (p.Rolled) {
      p.Rolled = false;
    } else {
      p.Rolled = true;
      p.RollW = e->rect.W;
      p.RollH = e->h;
    }
    l.changed = true;
  } else if (e && hot && in.RightClicked && e->roll.Contains(mx, my)) {
    in.RightClicked = false;
    l.menu = std::make_shared<rollMenu>(
        rollMenu{std::string(id), e->roll.X + e->roll.W, e->roll.Y + e->roll.H + 1});
  }

  const double minW = std::min(maxW, std::max(160.0, detail::wcore(w).spec.MinWidth));

  if (l.op && l.op->id == id) {
    double dx = mx - l.op->pressX, dy = my - l.op->pressY;
    if (l.op->resize) {
      const Rect& s = l.op->startRect;
      p.W = std::round(std::clamp(s.W + dx, minW, maxW));
      p.H = std::round(std::clamp(s.H + dy, 60.0, maxH));
      // Keep the left and top edges where they were, also for a centred window.
      p.DX = s.X - naturalLeft(f, detail::wcore(w).spec, p.W);
      p.DY = s.Y - y0;
    } else {
      p.DX = l.op->start.DX + dx;
      p.DY = l.op->start.DY + dy;
    }
  }

  if (p.W > 0) detail::wcore(w).w = std::clamp(p.W, minW, maxW);

  const double rx = p.DX + naturalLeft(f, detail::wcore(w).spec, detail::wcore(w).w),
               ry = y0 + p.DY;
  const Rect r =
      p.Rolled ? rolledRect(w, p, rx, ry) : Rect{rx, ry, detail::wcore(w).w, w.titleHeight()};

  // Hold the window on the screen, and let the stored offset follow the correction. Its whole
  // height is known from last tick only.
  double x = std::max(0.0, std::min(f.W() - r.W, r.X));
  double t = (e && !p.Rolled) ? std::max(r.H, e->h) : r.H;
  if (!p.Rolled && p.H > 0) t = std::max(t, p.H);  // a sized window is at least that tall
  double y = std::max(0.0, std::min(f.H() - t, r.Y));
  p.DX += x - r.X;
  p.DY += y - r.Y;

  detail::wcore(w).x = x;
  detail::wcore(w).y = y;
  detail::wcore(w).rolled = p.Rolled;
  detail::wcore(w).rolledH = r.H;
  if (p.Rolled) {
    detail::wcore(w).w = r.W;
    detail::wcore(w).strip = p.RollDir == "left" || p.RollDir == "right";
  }
  store(l, id, p);

  if (p.H > 0) {
    if (auto it = l.natural.find(id); it != l.natural.end()) {
      detail::wcore(w).flex = std::min(p.H, maxH) - it->second;
      auto b = l.flexBases.find(id);
      if (b != l.flexBases.end()) {
        detail::wcore(w).lastBases =
            takeIntList();  // storage of a list that ended, given back at End
        detail::wcore(w).lastBases.assign(b->second.begin(), b->second.end());
      }
    }
    if (!p.Rolled) detail::wcore(w).minBottom = y + std::min(p.H, maxH);
  }

  if (!hot || !in.Clicked || in.clickUsed) return;
  if (e && !p.Rolled && e->grip.Contains(mx, my)) {
    in.TakeClick();
    startOp(l, in, id, true, p, Rect{x, y, detail::wcore(w).w, e->h});
    return;
  }
  Rect bar{x, y, detail::wcore(w).w, p.Rolled ? detail::wcore(w).rolledH : w.titleHeight()};
  if (bar.Contains(mx, my)) {
    in.TakeClick();
    startOp(l, in, id, false, p, bar);
  }
}

double endWindow(Frame& f, Window& w, double h) {
  Layout& l = *f.Layout();
  if (detail::wcore(w).rolled) {
    l.cur.push_back(builtRect{
        detail::wcore(w).spec.ID,  // looked up as the window began (Frame::Window)
        Rect{detail::wcore(w).x, detail::wcore(w).y, detail::wcore(w).w, detail::wcore(w).rolledH},
        {},
        detail::wcore(w).rolledH,
        w.rollButton(),
        {},
        false,
        detail::wcore(w).order});
    return detail::wcore(w).rolledH;
  }
  const std::string_view id = detail::wcore(w).spec.ID;
  assignAt(l.natural, id, h - detail::wcore(w).flexUsed);
  assignAt(l.flexBases, id, detail::wcore(w).bases);
  if (auto it = l.Places.find(id); it != l.Places.end() && it->second.H > 0) {
    h = std::max(h, std::min(it->second.H, detail::maxWindowH(f)));
  }
  l.cur.push_back(builtRect{
      id,
      Rect{detail::wcore(w).x, detail::wcore(w).y, detail::wcore(w).w, h},
      Rect{detail::wcore(w).x + detail::wcore(w).w - 11, detail::wcore(w).y + h - 11, 9, 9},
      h,
      w.rollButton(),
      {},
      false,
      detail::wcore(w).order});
  return h;
}

std::pair<double, double> PieceOffset(Frame& f, std::string_view id) {
  if (f.Layout() == nullptr) return {0, 0};
  Layout& l = *f.Layout();
  Placement p = placementOf(l, id);
  p.DX = hold(p.DX, -f.W(), f.W());
  p.DY = hold(p.DY, -f.H(), f.H());
  if (l.op && !l.op->resize && l.op->id == id) {
    p.DX = l.op->start.DX + (f.In()->MouseX - l.op->pressX);
    p.DY = l.op->start.DY + (f.In()->MouseY - l.op->pressY);
  }
  if (const builtRect* e = lastEntry(l, id, true)) {
    // Keep the piece on the screen.
    p.DX = hold(p.DX, -e->nat.X, f.W() - e->nat.W - e->nat.X);
    p.DY = hold(p.DY, -e->nat.Y, f.H() - e->nat.H - e->nat.Y);
  }
  store(l, id, p);
  return {p.DX, p.DY};
}

void Piece(Frame& f, std::string_view id, Rect r) {
  if (f.Layout() == nullptr || !Usable(r) || !(r.W > 0) || !(r.H > 0)) return;
  Layout& l = *f.Layout();
  Input& in = *f.In();
  Placement p = placementOf(l, id);
  l.cur.push_back(
      builtRect{windowId(id), r, {}, 0, {}, Rect{r.X - p.DX, r.Y - p.DY, r.W, r.H}, true});
  if (!l.Arrange) return;
  bool hot = isHot(l, id);
  if (hot && in.Clicked && !in.clickUsed && r.Contains(in.MouseX, in.MouseY)) {
    in.TakeClick();
    startOp(l, in, id, false, p, r);
  }
  const Theme* th = f.Theme();
  if (th == nullptr) return;
  f.add(SliceStep{th, "row_highlight", r});
}

std::string SavePlaces(const Layout& l) {
  jsonread::Value doc = jsonread::Value::object();
  for (const auto& [id, p] : l.Places) {
    doc[id] = {{"DX", p.DX},       {"DY", p.DY},         {"W", p.W},
               {"H", p.H},         {"Rolled", p.Rolled}, {"RollDir", p.RollDir},
               {"RollW", p.RollW}, {"RollH", p.RollH}};
  }
  return doc.dump();
}

Error RestorePlaces(Layout& l, std::string_view text) {
  auto doc = jsonread::Parse(text);
  if (!doc) return Wrap("ui: arrangement", doc.error());
  // A saved arrangement is always an object; "null" would otherwise empty the table.
  if (!doc->is_object()) return Wrap("ui: arrangement", jsonread::TypeError("", "an object", *doc));
  std::map<std::string, Placement> places;
  Error err = jsonread::ReadTable(
      *doc, "", places, [](const jsonread::Value& v, const std::string& path, Placement& p) {
        return jsonread::ReadObject(
            v, path,
            {
                {"DX", [&](auto& x, auto& at) { return jsonread::ReadFloat(x, at, p.DX); }},
                {"DY", [&](auto& x, auto& at) { return jsonread::ReadFloat(x, at, p.DY); }},
                {"W", [&](auto& x, auto& at) { return jsonread::ReadFloat(x, at, p.W); }},
                {"H", [&](auto& x, auto& at) { return jsonread::ReadFloat(x, at, p.H); }},
                {"Rolled", [&](auto& x, auto& at) { return jsonread::ReadBool(x, at, p.Rolled); }},
                {"RollDir",
                 [&](auto& x, auto& at) { return jsonread::ReadString(x, at, p.RollDir); }},
                {"RollW", [&](auto& x, auto& at) { return jsonread::ReadFloat(x, at, p.RollW); }},
                {"RollH", [&](auto& x, auto& at) { return jsonread::ReadFloat(x, at, p.RollH); }},
            });
      });
  if (err) return Wrap("ui: arrangement", err);
  l.Places = {std::make_move_iterator(places.begin()), std::make_move_iterator(places.end())};
  l.op.reset();
  l.menu.reset();
  return {};
}

}  // namespace kestrel::ui
