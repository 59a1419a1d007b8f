// Building a list for one tick (visible rows, input in a fixed order, row rectangles, drag
// sources and drop targets) and its drawing step.
#include <algorithm>
#include <cmath>

#include "client/ui/drag.hpp"
#include "client/ui/draw.hpp"
#include "client/ui/iconborder.hpp"
#include "client/ui/list.hpp"
#include "client/ui/popup.hpp"
#include "client/ui/slots.hpp"

namespace kestrel::ui {

namespace {

// What the drawing step needs, copied at build time.
struct listPicture {
  const Theme* th = nullptr;
  std::vector<Row> rows;  // the visible rows only
  std::vector<Rect> rects;
  std::vector<int> digits;  // per visible row, 0 for none
  std::vector<bool> marked;
  int sel = -1;  // index into rows, -1 for none
  // Copies of the metrics and rows, so the step draws the values of build time even if the
  // caller's rows change.
  listMetrics m;
  std::vector<Column> columns;
  int choiceRow = -1, choicePart = -1;  // visible index and part of the open choice
  double mouseX = 0, mouseY = 0;
  bool scrollbar = false;
  Rect area;  // the list below any header
  // vis, n and scroll place the scrollbar thumb; gap is the extra height of section gaps.
  int vis = 0, n = 0, scroll = 0;
  double gap = 0;
};

void drawSlice(gfx::Image& dst, const Theme& th, const char* name, Rect r) {
  if (const NineSlice* s = th.nineSlice(name)) s->Draw(dst, r);
}

// The label shortened to end at end, drawn at x.
void drawLabel(gfx::Image& dst, const Theme& th, const std::string& label, Tone tone, double x,
               double y, double end) {
  // fit cuts the label to end - x pixels, so it stops before end.
  drawText(dst, th, fit(th, label, end - x), tone, x, y);
}

void drawParts(gfx::Image& dst, const listPicture& p, int i, Tone tone, double textY) {
  const Theme& th = *p.th;
  const double pad = th.Spacing.RowPad;
  const Row& row = p.rows[i];
  std::vector<Rect> rects = partRects(th, p.m, p.rects[i], row);
  for (size_t j = 0; j < row.Parts.size(); j++) {
    const RowPart& part = row.Parts[j];
    const Rect r = rects[j];
    if (part.Toggle) {
      // A disabled toggle is drawn off whatever On says.
      bool on = part.On && !part.Disabled;
      drawSlice(dst, th, on ? "button_active" : "button", r);
      drawText(dst, th, part.Text, on ? Tone::Highlight : Tone::Disabled, r.X + pad + 1, textY);
    } else if (part.Options) {
      // An options part lights while its choice is open or while the mouse is over it; its text
      // shows only when Selected is a valid option index.
      bool lit = (p.choiceRow == i && p.choicePart == static_cast<int>(j)) ||
                 r.Contains(p.mouseX, p.mouseY);
      drawSlice(dst, th, lit ? "button_active" : "button", r);
      const auto& opts = *part.Options;
      if (part.Selected >= 0 && part.Selected < static_cast<int>(opts.size())) {
        drawText(dst, th, opts[part.Selected], Tone::Text, r.X + pad + 1, textY);
      }
      drawDropArrow(dst, th, r.X + r.W - pad - 5, r.Y + r.H / 2 - 1);
    } else {
      drawText(dst, th, part.Text, tone, r.X, textY);
    }
  }
}

void drawStepper(gfx::Image& dst, const listPicture& p, int i, double textY) {
  const Theme& th = *p.th;
  const Row& row = p.rows[i];
  auto [inc, dec] = stepperRects(th, row.Value, p.rects[i]);
  drawStepButton(dst, th, false, dec.Contains(p.mouseX, p.mouseY), dec);
  // The value is centred in the stepper's value room after the decrease button and 2 pixels:
  // button ending at 50, room 30, text 18 gives 52 + 6 = 58.
  double vx = dec.X + dec.W + 2 +
              std::round((stepperValueWidth(th, row.Value) - th.TextWidth(row.Value)) / 2);
  drawText(dst, th, row.Value, Tone::Dim, vx, textY);
  drawStepButton(dst, th, true, inc.Contains(p.mouseX, p.mouseY), inc);
}

void drawRow(gfx::Image& dst, const listPicture& p, int i) {
  const Theme& th = *p.th;
  const double pad = th.Spacing.RowPad, lineH = th.lineH;
  const Row& row = p.rows[i];
  const Rect r = p.rects[i];
  // Text is centred in the row: rowH 17 and lineH 13 give textY = r.Y + 2.
  const double textY = r.Y + (r.H - lineH) / 2;
  const bool sel = i == p.sel;
  // Kinds are tried in order section, button, note, ordinary; each of the first three returns
  // early.
  if (row.Section) {
    double x = row.Indent > 0 ? p.m.rowLabelX(row, r, pad) : r.X + pad;
    drawLabel(dst, th, row.Label, Tone::Section, x, textY, r.X + r.W - pad);
    return;
  }
  if (row.Button) {
    // A button row spans the middle 90% of the width (200 gives x + 10, width 180), inset one
    // pixel at top and bottom.
    Rect b{r.X + std::round(r.W * 0.05), r.Y + 1, std::round(r.W * 0.9), r.H - 2};
    drawSlice(dst, th, sel ? "button_active" : "button", b);
    // A disabled button row says so by its tone; it would look clickable otherwise.
    const Tone tone = row.Disabled ? Tone::Disabled : sel ? Tone::Highlight : Tone::Text;
    drawText(dst, th, row.Label, tone, b.X + (b.W - th.TextWidth(row.Label)) / 2, textY);
    return;
  }
  if (row.Note) {
    double inset = p.m.labelX(pad);
    // A note in the default Text tone is drawn dim; the same inset is kept on both sides.
    Tone tone = row.Tone == Tone::Text ? Tone::Dim : row.Tone;
    drawText(dst, th, fit(th, row.Label, r.W - 2 * inset), tone, r.X + inset, textY);
    return;
  }
  // Selected and marked rows are lit; a lit row in Text tone turns Highlight, and Disabled
  // overrides both.
  const bool lit = sel || p.marked[i];
  if (lit) drawSlice(dst, th, "row_highlight", r);
  const double x0 = r.X + pad + 1;
  if (p.digits[i] > 0) {
    drawSlice(dst, th, "keycap", Rect{x0, r.Y + 1, p.m.keyW, r.H - 2});
    std::string d = std::to_string(p.digits[i]);
    drawText(dst, th, d, Tone::Text, x0 + (p.m.keyW - th.TextWidth(d)) / 2, textY);
  }
  const double labelX = p.m.rowLabelX(row, r, pad);
  if (p.m.iconW > 0) {
    // The icon column ends pad before the label; checkbox and swatch squares are iconW - 4 wide,
    // inset by 2 and centred in the row.
    const double x = labelX - p.m.iconW - pad;
    const double side = p.m.iconW - 4;
    if (row.Checkbox) {
      drawCheckbox(dst, th, row.Checked, x + 2, r.Y + (r.H - side) / 2, side);
    } else if (row.Swatch) {
      gfx::FillRect(dst, x + 2, r.Y + (r.H - side) / 2, side, side, *row.Swatch, false);
    } else if (!row.Icon.empty() && th.HasIcon(row.Icon)) {
      double s = th.FullIconSize(row.Icon);
      // Icons are centred in the column and the row, floored to whole pixels.
      drawIconFull(dst, th, row.Icon, x + std::floor((p.m.iconW - s) / 2),
                   r.Y + std::floor((r.H - s) / 2));
    }
  }
  Tone tone = row.Tone;
  if (row.Disabled) {
    tone = Tone::Disabled;
  } else if (lit && row.Tone == Tone::Text) {
    tone = Tone::Highlight;
  }
  const double right = r.X + r.W - pad - 1;
  // The rest of the row is laid out by the first of columns, parts, stepper, value, or the label
  // alone.
  if (p.columns.size() > 1) {
    drawLabel(dst, th, row.Label, tone, labelX, textY, p.m.columnEnd(p.columns, 0, r, pad));
    // Cell j goes to column j + 1; cells beyond the columns are not drawn.
    for (size_t j = 0; j < row.Cells.size() && j + 1 < p.columns.size(); j++) {
      int c = static_cast<int>(j) + 1;
      drawLabel(dst, th, row.Cells[j], tone, p.m.columnX(p.columns, c, r, pad), textY,
                p.m.columnEnd(p.columns, c, r, pad));
    }
  } else if (!row.Parts.empty()) {
    drawText(dst, th, row.Label, tone, labelX, textY);
    drawParts(dst, p, i, tone, textY);
  } else if (row.Stepper) {
    Rect dec = stepperRects(th, row.Value, r).second;
    drawLabel(dst, th, row.Label, tone, labelX, textY, dec.X - pad);
    drawStepper(dst, p, i, textY);
  } else if (!row.Value.empty()) {
    // The value is right-aligned, and the label is cut to end 2 * pad before it.
    double vx = right - th.TextWidth(row.Value);
    drawText(dst, th, row.Value, row.ValueInTone ? tone : Tone::Dim, vx, textY);
    drawLabel(dst, th, row.Label, tone, labelX, textY, vx - 2 * pad);
  } else {
    drawLabel(dst, th, row.Label, tone, labelX, textY, right);
  }
}

void drawList(gfx::Image& dst, const listPicture& p) {
  for (size_t i = 0; i < p.rows.size(); i++) drawRow(dst, p, static_cast<int>(i));
  if (!p.scrollbar) return;
  const Theme& th = *p.th;
  double h = p.vis * p.m.rowH + p.gap;
  // A 6-pixel track at the area's right edge, in the room left when rows are 8 narrower.
  double x = p.area.X + p.area.W - 6;
  drawSlice(dst, th, "scrollbar", Rect{x, p.area.Y, 6, h});
  // The thumb is at least 8 long, else h * vis / n; h 170, vis 10, n 40 gives 42.5. The scrollbar
  // exists only when vis < n, so n - vis is never 0.
  double t = std::max(8.0, h * p.vis / p.n);
  drawSlice(dst, th, "scroll_thumb", Rect{x, p.area.Y + (h - t) * p.scroll / (p.n - p.vis), 6, t});
}

bool freeClick(const Input& in) {
  return in.Clicked && !in.ClickUsed();
}

}  // namespace

// Lays out at most vis rows from scroll down, stopping at the end of rows. With SectionGap every
// section row after the first visible adds Gap, pushing it and all rows below; the total goes to
// gap. Indent narrows ordinary rows by Padding on each side.
std::vector<Rect> rowRectsFor(const Theme& th, const std::vector<Row>& rows, int scroll, int vis,
                              double x, double y, double w, double rowH, const ListOpts& opts,
                              double* gap) {
  const double p = th.Spacing.Padding;
  std::vector<Rect> rects;
  double total = 0;
  for (int i = 0; i < vis; i++) {
    // long long so scroll + i cannot overflow.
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
  return rects;
}

void drawCheckbox(gfx::Image& dst, const Theme& th, bool checked, double x, double y, double side) {
  // The half-pixel offset puts the one-pixel outline on pixel centres; the fill sits 2 pixels
  // inside.
  gfx::StrokeRect(dst, x + 0.5, y + 0.5, side - 1, side - 1, 1, th.Color(Tone::Text), false);
  if (checked) {
    gfx::FillRect(dst, x + 2, y + 2, side - 4, side - 4, th.Color(Tone::Highlight), false);
  }
}

// In a flex window MaxRows comes from flexRows given the row count and height. The list fills the
// window's inner width and remaining room, and the cursor moves down by the height used plus Gap.
int List(Window& w, ListState& st, const std::vector<Row>& rows, const ListOpts& opts) {
  ListOpts o = opts;
  if (w.flex != 0 && !rows.empty()) {
    const listMetrics& m = st.metrics(w.theme(), rows, opts, w.f->In->Tick());
    o.MaxRows = w.flexRows(opts.MaxRows, static_cast<int>(rows.size()), m.rowH);
  }
  AddStep add = [&w](DrawStep s) { w.draw(std::move(s)); };
  auto [result, used] =
      list(*w.f, st, rows, add, w.x + w.pad(), w.cy, w.w - 2 * w.pad(), w.room(), o);
  w.cy += used + w.theme().Spacing.Gap;
  return result;
}

// Order: header, empty case, visible count, scroll clamp, checkbox and stepper clicks, navigation,
// digit picks, choice opening, drag sources, draw step, drop targets. A stage that takes the click
// keeps later stages from acting on it.
std::pair<int, double> list(Frame& f, ListState& st, const std::vector<Row>& rows,
                            const AddStep& add, double x, double y, double w, double h,
                            const ListOpts& opts) {
  const Theme& th = *f.Theme;
  Input& in = *f.In;
  const double pad = th.Spacing.RowPad;
  const listMetrics m = st.metrics(th, rows, opts, in.Tick());
  // The header takes one row height; it is laid out on the rows' width (below), so that its
  // columns stand over their cells when a scrollbar narrows the rows.
  const double header = opts.Columns.empty() ? 0 : m.rowH;
  y += header;
  h -= header;
  const int n = static_cast<int>(rows.size());
  if (n == 0) {
    if (header > 0) columnHeaders(f, add, Rect{x, y - header, w, m.rowH}, m, opts);
    // No row is laid out, so none may be reported by RowRect from an earlier build.
    st.rowRects.clear();
    st.rowsFrom = 0;
    std::string text(emptyText(opts));
    const Theme* tp = &th;
    add([tp, text, x, y, pad](gfx::Image& dst) {
      drawText(dst, *tp, text, Tone::Disabled, x + pad, y + pad);
    });
    // An empty list selects nothing and takes the header plus one row for its empty text.
    return {-1, header + m.rowH};
  }

  // Whole rows that fit, kept in int range (a NaN or negative room fits none).
  const double fitD = m.rowH > 0 ? std::floor(h / m.rowH) : 1;
  // A NaN fails both tests and gives 0.
  const int fitRows = fitD >= n ? n : fitD >= 1 ? static_cast<int>(fitD) : 0;
  int vis = opts.MaxRows;
  // MaxRows of 0 or less, or above what fits, means as many as fit; the clamp then shows at least
  // one row even when none fit.
  if (opts.MaxRows <= 0 || opts.MaxRows >= fitRows) vis = fitRows;
  vis = std::clamp(vis, 1, n);
  // Rows are 8 narrower while a scrollbar is shown.
  const double rowW = vis < n ? w - 8 : w;
  if (header > 0) columnHeaders(f, add, Rect{x, y - header, rowW, m.rowH}, m, opts);
  // A scroll left over from an earlier, longer list must not lay out rows that do not exist.
  st.Scroll = std::clamp(st.Scroll, 0, std::max(0, n - vis));
  // Reads st.Scroll at each call, so rectangles taken after navigation follow a scroll made this
  // tick.
  auto rectsNow = [&](double* gap = nullptr) {
    return rowRectsFor(th, rows, st.Scroll, vis, x, y, rowW, m.rowH, opts, gap);
  };

  if (opts.Choose) rowChoices(f, st, rows, rectsNow(), m, opts);
  if (opts.Check && freeClick(in)) {
    std::vector<Rect> rects = rectsNow();
    for (size_t i = 0; i < rects.size(); i++) {
      int at = st.Scroll + static_cast<int>(i);
      const Row& row = rows[at];
      if (!row.Checkbox) continue;
      Rect r = rects[i];
      // The checkbox hit box is the row's icon column at full row height.
      Rect box{m.rowLabelX(row, r, pad) - m.iconW - pad, r.Y, m.iconW, r.H};
      if (box.Contains(in.MouseX, in.MouseY) && in.TakeClick()) {
        st.Selected = at;
        opts.Check(at);
        break;
      }
    }
  }
  if (opts.Step && freeClick(in)) {
    std::vector<Rect> rects = rectsNow();
    for (size_t i = 0; i < rects.size(); i++) {
      int at = st.Scroll + static_cast<int>(i);
      if (!rows[at].Stepper) continue;
      auto [inc, dec] = stepperRects(th, rows[at].Value, rects[i]);
      // The increase button is tested first; only the first stepper hit counts.
      int delta = inc.Contains(in.MouseX, in.MouseY)   ? 1
                  : dec.Contains(in.MouseX, in.MouseY) ? -1
                                                       : 0;
      if (delta != 0 && in.TakeClick()) {
        st.Selected = at;
        opts.Step(at, delta);
        break;
      }
    }
  }

  int result = st.navigate(rows, in, vis, rectsNow(), opts);
  // Digit picks apply only when navigation chose nothing and keys are on.
  if (result == -1 && !opts.NoKeys && !opts.HoverOnly) {
    if (auto picked = takePick(rows)) {
      st.Selected = *picked;
      result = *picked;
    }
  }
  // Choosing a row that has a chooser part opens that choice instead of reporting the row.
  if (result >= 0 && opts.Choose && !st.choice) {
    int part = nextChooser(rows[result], 0);
    if (part >= 0) {
      openChoice(st, rows, result, part, !in.Clicked);
      result = -1;
    }
  }

  double gap = 0;
  std::vector<Rect> rects = rectsNow(&gap);
  if (opts.Drag) {
    for (size_t i = 0; i < rects.size(); i++) {
      if (auto payload = opts.Drag(st.Scroll + static_cast<int>(i))) {
        DragSource(f, rects[i], *payload);
      }
    }
  }
  // Drag may have changed the caller's rows: keep and draw only rows that still exist.
  const size_t left = rows.size() > static_cast<size_t>(st.Scroll) ? rows.size() - st.Scroll : 0;
  if (rects.size() > left) rects.resize(left);
  st.rowRects = rects;
  st.rowsFrom = st.Scroll;

  listPicture p;
  p.th = &th;
  p.rects = rects;
  p.m = m;
  p.columns = opts.Columns;
  p.mouseX = in.MouseX;
  p.mouseY = in.MouseY;
  p.scrollbar = vis < n;
  p.area = Rect{x, y, w, h};
  p.vis = vis;
  p.n = n;
  p.scroll = st.Scroll;
  p.gap = gap;
  // The rows that carry digits: the first nine selectable ones (found without a per-row map,
  // so a long list pays only for the rows up to the ninth).
  int digitRows[9], digitCount = 0;
  const int now = static_cast<int>(rows.size());  // callbacks may have changed the rows
  // Digits are counted over the rows as they are now, matching the rows drawn.
  for (int i = 0; !opts.NoDigits && i < now && digitCount < 9; i++)
    if (selectable(rows[i])) digitRows[digitCount++] = i;
  auto digitOf = [&](int at) {
    for (int d = 0; d < digitCount; d++)
      if (digitRows[d] == at) return d + 1;
    return 0;
  };
  for (size_t i = 0; i < rects.size(); i++) {
    int at = st.Scroll + static_cast<int>(i);
    p.rows.push_back(rows[at]);
    p.digits.push_back(digitOf(at));
    p.marked.push_back(st.Marked.contains(at));
    // A HoverOnly list never shows a selection.
    if (!opts.HoverOnly && at == st.Selected) p.sel = static_cast<int>(i);
    if (st.choice && st.choice->row == at) {
      p.choiceRow = static_cast<int>(i);
      p.choicePart = st.choice->part;
    }
  }
  add([p = std::move(p)](gfx::Image& dst) { drawList(dst, p); });

  // Drop targets are recorded after the list's step, so their highlight is drawn over the rows.
  if (opts.Drop) dropOnRows(f, *opts.Drop, rects, st.Scroll, add);
  // The height counts all vis rows even if fewer were drawn after a drag changed the rows.
  return {result, header + vis * m.rowH + gap};
}

}  // namespace kestrel::ui
