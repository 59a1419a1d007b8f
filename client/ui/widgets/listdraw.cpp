// Building a list for one tick (visible rows, input in a fixed order, row rectangles, drag
// sources and drop targets) and its drawing step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <tuple>

#include "client/ui/core/drag.hpp"
#include "client/ui/core/keep.hpp"
#include "client/ui/theme/iconborder.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/widgets/itemresult.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/popup.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {

namespace {

// The list's drawing step holds what its rows show, laid out and fitted as the list was built:
// texts are views of what the frame keeps, so that the step compares by value and two ticks
// that show the same list give equal steps.

enum class rowKind : uint8_t { Plain, Section, Button, Note };
// What follows the label of a plain row.
enum class rowTail : uint8_t { Label, Columns, Parts, Stepper, Value };
// What stands in the icon column.
enum class rowMark : uint8_t { None, Checkbox, Swatch, Icon };

// A text at x on its row's text line.
struct textAt {
  std::string_view text;
  double x = 0;
  bool operator==(const textAt&) const = default;
};

struct partPicture {
  enum kind : uint8_t { Plain, Toggle, Chooser };
  kind k = Plain;
  Rect r;
  bool lit = false;      // a toggle that is on, a chooser open or under the pointer
  bool hasText = false;  // a chooser shows its selected option only when there is one
  Tone tone = Tone::Text;
  std::string_view text;
  bool operator==(const partPicture&) const = default;
};

struct rowPicture {
  Rect r;
  rowKind kind = rowKind::Plain;
  rowTail tail = rowTail::Label;
  bool lit = false;  // a highlighted row, an active-looking button row
  Tone tone = Tone::Text;
  textAt label;   // fitted to its room
  int digit = 0;  // 1 to 9 on a key cap, 0 for none
  rowMark mark = rowMark::None;
  bool checked = false;
  gfx::Color swatch{};
  std::string_view icon;
  double markX = 0, markY = 0, side = 0;
  textAt value;
  Tone valueTone = Tone::Dim;
  Rect inc, dec;  // a stepper's buttons
  bool incHot = false, decHot = false;
  Items<textAt> cells;
  Items<partPicture> parts;
  bool operator==(const rowPicture&) const = default;
};

void drawParts(gfx::Image& dst, const Theme& th, Items<partPicture> parts, double textY) {
  const double pad = th.Spacing.RowPad;
  for (const partPicture& part : parts) {
    const Rect r = part.r;
    if (part.k == partPicture::Toggle) {
      drawSlice(dst, th, part.lit ? "button_active" : "button", r);
      DrawText(dst, th, part.text, part.tone, r.X + pad + 1, textY);
    } else if (part.k == partPicture::Chooser) {
      drawSlice(dst, th, part.lit ? "button_active" : "button", r);
      if (part.hasText) DrawText(dst, th, part.text, Tone::Text, r.X + pad + 1, textY);
      drawDropArrow(dst, th, r.X + r.W - pad - 5, r.Y + r.H / 2 - 1);
    } else {
      DrawText(dst, th, part.text, part.tone, r.X, textY);
    }
  }
}

void drawRow(gfx::Image& dst, const Theme& th, double keyW, const rowPicture& p) {
  const double pad = th.Spacing.RowPad, lineH = th.lineH;
  const Rect r = p.r;
  const double textY = r.Y + (r.H - lineH) / 2;
  if (p.kind == rowKind::Button) {
    Rect b{r.X + std::round(r.W * 0.05), r.Y + 1, std::round(r.W * 0.9), r.H - 2};
    drawSlice(dst, th, p.lit ? "button_active" : "button", b);
  }
  if (p.kind != rowKind::Plain) {
    DrawText(dst, th, p.label.text, p.tone, p.label.x, textY);
    return;
  }
  if (p.lit) drawSlice(dst, th, "row_highlight", r);
  if (p.digit > 0) {
    const double x0 = r.X + pad + 1;
    const char d[1] = {static_cast<char>('0' + p.digit)};
    const std::string_view digit(d, 1);
    drawSlice(dst, th, "keycap", Rect{x0, r.Y + 1, keyW, r.H - 2});
    DrawText(dst, th, digit, Tone::Text, x0 + (keyW - th.TextWidth(digit)) / 2, textY);
  }
  switch (p.mark) {
    case rowMark::Checkbox:
      drawCheckbox(dst, th, p.checked, p.markX, p.markY, p.side);
      break;
    case rowMark::Swatch:
      gfx::FillRect(dst, p.markX, p.markY, p.side, p.side, p.swatch, false);
      break;
    case rowMark::Icon:
      drawIconFull(dst, th, p.icon, p.markX, p.markY);
      break;
    case rowMark::None:
      break;
  }
  const auto label = [&] { DrawText(dst, th, p.label.text, p.tone, p.label.x, textY); };
  switch (p.tail) {
    case rowTail::Columns:
      label();
      for (const textAt& c : p.cells) DrawText(dst, th, c.text, p.tone, c.x, textY);
      break;
    case rowTail::Parts:
      label();
      drawParts(dst, th, p.parts, textY);
      break;
    case rowTail::Stepper:
      label();
      drawStepButton(dst, th, false, p.decHot, p.dec);
      DrawText(dst, th, p.value.text, Tone::Dim, p.value.x, textY);
      drawStepButton(dst, th, true, p.incHot, p.inc);
      break;
    case rowTail::Value:
      DrawText(dst, th, p.value.text, p.valueTone, p.value.x, textY);
      label();
      break;
    case rowTail::Label:
      label();
      break;
  }
}

struct ListStep {
  const Theme* th = nullptr;
  double keyW = 0;
  Items<rowPicture> rows;
  bool scrollbar = false;
  Rect bar, thumb;
  void operator()(gfx::Image& dst) const {
    for (const rowPicture& r : rows) drawRow(dst, *th, keyW, r);
    if (!scrollbar) return;
    drawSlice(dst, *th, "scrollbar", bar);
    drawSlice(dst, *th, "scroll_thumb", thumb);
  }
  bool operator==(const ListStep&) const = default;
};

// Where a row's text lands and what it shows: the layout the drawing step replays.
struct rowLaying {
  Frame& f;
  const listMetrics& m;
  const std::vector<Column>& columns;
  double mouseX, mouseY;
  int choicePart;  // the open choice's part on this row, or -1

  // The label fitted to end at end, at x.
  textAt fitted(std::string_view text, double x, double end) const {
    return {keepFit(f, text, end - x), x};
  }

  void parts(rowPicture& p, const Row& row) const {
    const Theme& th = *f.Theme();
    std::vector<Rect>& rects = partRectsScratch();
    partRectsInto(rects, th, m, p.r, row);
    partPicture* out = f.Store().Uninitialized<partPicture>(row.Parts.size());
    for (size_t j = 0; j < row.Parts.size(); j++) {
      const RowPart& part = row.Parts[j];
      partPicture& pp = *::new (static_cast<void*>(out + j)) partPicture{};
      pp.r = rects[j];
      if (part.Toggle) {
        pp.k = partPicture::Toggle;
        pp.lit = part.On && !part.Disabled;
        pp.tone = pp.lit ? Tone::Highlight : Tone::Disabled;
        pp.text = f.Keep(part.Text);
      } else if (part.Options) {
        pp.k = partPicture::Chooser;
        pp.lit = choicePart == static_cast<int>(j) || pp.r.Contains(mouseX, mouseY);
        const auto& opts = *part.Options;
        pp.hasText = part.Selected >= 0 && part.Selected < static_cast<int>(opts.size());
        if (pp.hasText) pp.text = f.Keep(opts[part.Selected]);
      } else {
        pp.tone = p.tone;
        pp.text = f.Keep(part.Text);
      }
    }
    p.parts = {out, row.Parts.size()};
  }

  void cells(rowPicture& p, const Row& row, double pad) const {
    const size_t n = std::min(row.Cells.size(), columns.size() - 1);
    textAt* out = f.Store().Uninitialized<textAt>(n);
    for (size_t j = 0; j < n; j++) {
      const int c = static_cast<int>(j) + 1;
      ::new (static_cast<void*>(out + j)) textAt{
          fitted(row.Cells[j], m.columnX(columns, c, p.r, pad), m.columnEnd(columns, c, p.r, pad))};
    }
    p.cells = {out, n};
  }

  static std::vector<Rect>& partRectsScratch() {
    thread_local std::vector<Rect> rects;
    return rects;
  }

  // The picture of row in rectangle r; lit when selected or marked.
  rowPicture of(const Row& row, Rect r, bool sel, bool marked, int digit) const {
    const Theme& th = *f.Theme();
    const double pad = th.Spacing.RowPad;
    rowPicture p;
    p.r = r;
    if (row.Section) {
      p.kind = rowKind::Section;
      p.tone = Tone::Section;
      double x = row.Indent > 0 ? m.rowLabelX(row, r, pad) : r.X + pad;
      p.label = fitted(row.Label, x, r.X + r.W - pad);
      return p;
    }
    if (row.Button) {
      p.kind = rowKind::Button;
      p.lit = sel;
      // A disabled button row says so by its tone; it would look clickable otherwise.
      p.tone = row.Disabled ? Tone::Disabled : sel ? Tone::Highlight : Tone::Text;
      const double bx = r.X + std::round(r.W * 0.05), bw = std::round(r.W * 0.9);
      p.label = {f.Keep(row.Label), bx + (bw - th.TextWidth(row.Label)) / 2};
      return p;
    }
    if (row.Note) {
      p.kind = rowKind::Note;
      const double inset = m.labelX(pad);
      p.tone = row.Tone == Tone::Text ? Tone::Dim : row.Tone;
      p.label = {keepFit(f, row.Label, r.W - 2 * inset), r.X + inset};
      return p;
    }
    p.lit = sel || marked;
    p.digit = digit;
    const double labelX = m.rowLabelX(row, r, pad);
    if (m.iconW > 0) {
      const double x = labelX - m.iconW - pad;
      p.side = m.iconW - 4;
      p.markX = x + 2;
      p.markY = r.Y + (r.H - p.side) / 2;
      if (row.Checkbox) {
        p.mark = rowMark::Checkbox;
        p.checked = row.Checked;
      } else if (row.Swatch) {
        p.mark = rowMark::Swatch;
        p.swatch = *row.Swatch;
      } else if (!row.Icon.empty() && th.HasIcon(row.Icon)) {
        p.mark = rowMark::Icon;
        p.icon = f.Keep(row.Icon);
        const double s = th.FullIconSize(row.Icon);
        p.markX = x + std::floor((m.iconW - s) / 2);
        p.markY = r.Y + std::floor((r.H - s) / 2);
      }
    }
    p.tone = row.Tone;
    if (row.Disabled) {
      p.tone = Tone::Disabled;
    } else if (p.lit && row.Tone == Tone::Text) {
      p.tone = Tone::Highlight;
    }
    const double right = r.X + r.W - pad - 1;
    if (columns.size() > 1) {
      p.tail = rowTail::Columns;
      p.label = fitted(row.Label, labelX, m.columnEnd(columns, 0, r, pad));
      cells(p, row, pad);
    } else if (!row.Parts.empty()) {
      p.tail = rowTail::Parts;
      p.label = {f.Keep(row.Label), labelX};
      parts(p, row);
    } else if (row.Stepper) {
      p.tail = rowTail::Stepper;
      std::tie(p.inc, p.dec) = stepperRects(th, row.Value, r);
      p.incHot = p.inc.Contains(mouseX, mouseY);
      p.decHot = p.dec.Contains(mouseX, mouseY);
      p.label = fitted(row.Label, labelX, p.dec.X - pad);
      const double vx =
          p.dec.X + p.dec.W + 2 +
          std::round((stepperValueWidth(th, row.Value) - th.TextWidth(row.Value)) / 2);
      p.value = {f.Keep(row.Value), vx};
    } else if (!row.Value.empty()) {
      p.tail = rowTail::Value;
      const double vx = right - th.TextWidth(row.Value);
      p.value = {f.Keep(row.Value), vx};
      p.valueTone = row.ValueInTone ? p.tone : Tone::Dim;
      p.label = fitted(row.Label, labelX, vx - 2 * pad);
    } else {
      p.label = fitted(row.Label, labelX, right);
    }
    return p;
  }
};

bool freeClick(const Input& in) {
  return in.Clicked && !in.ClickUsed();
}

// The list with the number of rows to show given apart from opts, so that a window's list
// need not copy the caller's options to change it. The events of the tick go into res, which
// the caller has emptied; hovered and activated rows are left to the caller.
std::pair<int, double> buildList(Frame& f, ListState& st, const std::vector<Row>& rows,
                                 const AddStep& add, double x, double y, double w, double h,
                                 const ListOpts& opts, int maxRows, ItemResult& res);

// Fills in what a result form adds once the list is built: the activated and the hovered row.
void finishResult(const Frame& f, const ListState& st, int activated, ItemResult& res) {
  res.Activated = activated;
  hoverItems(f, res, st.rowRects.data(), st.rowRects.size(), st.rowsFrom);
}

}  // namespace

std::vector<Rect> rowRectsFor(const Theme& th, const std::vector<Row>& rows, int scroll, int vis,
                              double x, double y, double w, double rowH, const ListOpts& opts,
                              double* gap) {
  std::vector<Rect> rects;
  rowRectsInto(rects, th, rows, scroll, vis, x, y, w, rowH, opts, gap);
  return rects;
}

void rowRectsInto(std::vector<Rect>& rects, const Theme& th, const std::vector<Row>& rows,
                  int scroll, int vis, double x, double y, double w, double rowH,
                  const ListOpts& opts, double* gap) {
  const double p = th.Spacing.Padding;
  rects.clear();
  double total = 0;
  for (int i = 0; i < vis; i++) {
    long long at = static_cast<long long>(scroll) + i;
    if (at < 0 || at >= static_cast<long long>(rows.size())) break;
    const Row& row = rows[at];
    if (opts.SectionGap && i > 0 && row.Section) total += th.Spacing.Gap;
    Rect r{x, y + i * rowH + total, w, rowH};
    if (opts.Indent && !row.Section && !row.Button) {
      r.X += p;
      r.W -= 2 * p;
    }
    rects.push_back(r);
  }
  if (gap) *gap = total;
}

void drawCheckbox(gfx::Image& dst, const Theme& th, bool checked, double x, double y, double side) {
  gfx::StrokeRect(dst, x + 0.5, y + 0.5, side - 1, side - 1, 1, th.Color(Tone::Text), false);
  if (checked) {
    gfx::FillRect(dst, x + 2, y + 2, side - 4, side - 4, th.Color(Tone::Highlight), false);
  }
}

int List(Window& w, ListState& st, const std::vector<Row>& rows, const ListOpts& opts) {
  ItemResult unread;
  return List(w, st, rows, opts, unread);
}

int List(Window& w, ListState& st, const std::vector<Row>& rows, const ListOpts& opts,
         ItemResult& res) {
  res = ItemResult{};
  int maxRows = opts.MaxRows;
  if (w.flexible() && !rows.empty()) {
    const listMetrics& m = st.metrics(w.theme(), rows, opts, w.Frame().In()->Tick());
    maxRows = w.flexRows(opts.MaxRows, static_cast<int>(rows.size()), m.rowH);
  }
  AddStep add = [&w](DrawStep s) { w.draw(std::move(s)); };
  auto [result, used] = buildList(w.Frame(), st, rows, add, w.ContentX(), w.ContentY(),
                                  w.InnerWidth(), w.room(), opts, maxRows, res);
  w.Advance(used + w.theme().Spacing.Gap);
  finishResult(w.Frame(), st, result, res);
  return result;
}

std::pair<int, double> ListAt(Frame& f, ListState& st, const std::vector<Row>& rows,
                              const AddStep& add, double x, double y, double w, double h,
                              const ListOpts& opts) {
  ItemResult unread;
  return ListAt(f, st, rows, add, x, y, w, h, opts, unread);
}

std::pair<int, double> ListAt(Frame& f, ListState& st, const std::vector<Row>& rows,
                              const AddStep& add, double x, double y, double w, double h,
                              const ListOpts& opts, ItemResult& res) {
  res = ItemResult{};
  auto got = buildList(f, st, rows, add, x, y, w, h, opts, opts.MaxRows, res);
  finishResult(f, st, got.first, res);
  return got;
}

namespace {

std::pair<int, double> buildList(Frame& f, ListState& st, const std::vector<Row>& rows,
                                 const AddStep& add, double x, double y, double w, double h,
                                 const ListOpts& opts, int maxRows, ItemResult& res) {
  const Theme& th = *f.Theme();
  Input& in = *f.In();
  const double pad = th.Spacing.RowPad;
  const listMetrics m = st.metrics(th, rows, opts, in.Tick());
  // The header takes one row height; it is laid out on the rows' width (below), so that its
  // columns stand over their cells when a scrollbar narrows the rows.
  const double header = opts.Columns.empty() ? 0 : m.rowH;
  y += header;
  h -= header;
  const int n = static_cast<int>(rows.size());
  if (n == 0) {
    if (header > 0) columnHeaders(f, add, Rect{x, y - header, w, m.rowH}, m, opts, res);
    // No row is laid out, so none may be reported by RowRect from an earlier build.
    st.rowRects.clear();
    st.rowsFrom = 0;
    add(TextStep{&th, f.Keep(emptyText(opts.Empty)), Tone::Disabled, x + pad, y + pad});
    return {-1, header + m.rowH};
  }

  // Whole rows that fit, kept in int range (a NaN or negative room fits none).
  const double fitD = m.rowH > 0 ? std::floor(h / m.rowH) : 1;
  const int fitRows = fitD >= n ? n : fitD >= 1 ? static_cast<int>(fitD) : 0;
  int vis = maxRows;
  if (maxRows <= 0 || maxRows >= fitRows) vis = fitRows;
  vis = std::clamp(vis, 1, n);
  const double rowW = vis < n ? w - 8 : w;
  if (header > 0) columnHeaders(f, add, Rect{x, y - header, rowW, m.rowH}, m, opts, res);
  // A scroll left over from an earlier, longer list must not lay out rows that do not exist.
  st.Scroll = std::clamp(st.Scroll, 0, std::max(0, n - vis));
  // The row rectangles as the scroll stands now, in the state's reused storage.
  std::vector<Rect>& rects = st.laying;
  auto layRows = [&](double* gap = nullptr) -> const std::vector<Rect>& {
    rowRectsInto(rects, th, rows, st.Scroll, vis, x, y, rowW, m.rowH, opts, gap);
    return rects;
  };

  if (opts.Choosable) rowChoices(f, st, rows, layRows(), m, res);
  if (opts.Checkable && freeClick(in)) {
    layRows();
    for (size_t i = 0; i < rects.size(); i++) {
      int at = st.Scroll + static_cast<int>(i);
      const Row& row = rows[at];
      if (!row.Checkbox) continue;
      Rect r = rects[i];
      Rect box{m.rowLabelX(row, r, pad) - m.iconW - pad, r.Y, m.iconW, r.H};
      if (box.Contains(in.MouseX, in.MouseY) && in.TakeClick()) {
        st.Selected = at;
        res.CheckRow = at;
        break;
      }
    }
  }
  if (opts.Steppable && freeClick(in)) {
    layRows();
    for (size_t i = 0; i < rects.size(); i++) {
      int at = st.Scroll + static_cast<int>(i);
      if (!rows[at].Stepper) continue;
      auto [inc, dec] = stepperRects(th, rows[at].Value, rects[i]);
      int delta = inc.Contains(in.MouseX, in.MouseY)   ? 1
                  : dec.Contains(in.MouseX, in.MouseY) ? -1
                                                       : 0;
      if (delta != 0 && in.TakeClick()) {
        st.Selected = at;
        res.StepRow = at;
        res.StepDelta = delta;
        break;
      }
    }
  }

  int result = st.navigate(rows, in, vis, layRows(), opts);
  if (result == -1 && !opts.NoKeys && !opts.HoverOnly) {
    if (auto picked = takePick(rows)) {
      st.Selected = *picked;
      result = *picked;
    }
  }
  if (result >= 0 && opts.Choosable && !st.choice) {
    int part = nextChooser(rows[result], 0);
    if (part >= 0) {
      openChoice(st, rows, result, part, !in.Clicked);
      result = -1;
    }
  }

  double gap = 0;
  layRows(&gap);
  if (opts.Drag) {
    // Only a row a press may start a drag from is asked for its payload: a payload is
    // usually made of copies of the caller's texts, and most ticks start no drag.
    for (size_t i = 0; i < rects.size(); i++) {
      if (!dragMayStart(f, rects[i])) continue;
      if (auto payload = opts.Drag(st.Scroll + static_cast<int>(i))) {
        DragSource(f, rects[i], std::move(*payload));
      }
    }
  }
  // Drag is to answer and change nothing; should it change the caller's rows all the same,
  // only rows that still exist are kept and drawn.
  const size_t left = rows.size() > static_cast<size_t>(st.Scroll) ? rows.size() - st.Scroll : 0;
  if (rects.size() > left) rects.resize(left);
  st.rowRects.assign(rects.begin(), rects.end());
  st.rowsFrom = st.Scroll;

  ListStep step;
  step.th = &th;
  step.keyW = m.keyW;
  if (vis < n) {
    step.scrollbar = true;
    const double barH = vis * m.rowH + gap, barX = x + w - 6;
    step.bar = Rect{barX, y, 6, barH};
    const double t = std::max(8.0, barH * vis / n);
    step.thumb = Rect{barX, y + (barH - t) * st.Scroll / (n - vis), 6, t};
  }
  // The rows that carry digits: the first nine selectable ones (found without a per-row map,
  // so a long list pays only for the rows up to the ninth).
  int digitRows[9], digitCount = 0;
  const int now = static_cast<int>(rows.size());  // as Drag left them
  for (int i = 0; !opts.NoDigits && i < now && digitCount < 9; i++)
    if (selectable(rows[i])) digitRows[digitCount++] = i;
  auto digitOf = [&](int at) {
    for (int d = 0; d < digitCount; d++)
      if (digitRows[d] == at) return d + 1;
    return 0;
  };
  const rowLaying lay{f, m, opts.Columns, in.MouseX, in.MouseY, -1};
  rowPicture* pictures = f.Store().Uninitialized<rowPicture>(rects.size());
  for (size_t i = 0; i < rects.size(); i++) {
    const int at = st.Scroll + static_cast<int>(i);
    const bool sel = !opts.HoverOnly && at == st.Selected;
    rowLaying rowLay = lay;
    if (st.choice && st.choice->row == at) rowLay.choicePart = st.choice->part;
    ::new (static_cast<void*>(pictures + i))
        rowPicture(rowLay.of(rows[at], rects[i], sel, st.Marked.contains(at), digitOf(at)));
  }
  step.rows = {pictures, rects.size()};
  add(std::move(step));

  if (opts.Drop) dropOnRows(f, *opts.Drop, st.rowRects, st.Scroll, add, res);
  return {result, header + vis * m.rowH + gap};
}

}  // namespace

}  // namespace kestrel::ui
