// List metrics and the small ListState queries.
#include "client/ui/widgets/list.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/theme/iconborder.hpp"

namespace kestrel::ui {

namespace {

// The icon column an icon needs: its full size, plus the border's ring; 0 when the theme and
// the item icons do not know it.
double iconWidth(const Theme& th, const std::string& icon) {
  if (icon.empty() || !th.HasIcon(icon)) return 0;
  return th.FullIconSize(icon) + (iconBorder(icon).Has ? 4 : 0);
}

// The metrics from what the rows add up to: the widest icon, whether some row has a swatch or
// a check box, and whether some row is selectable.
listMetrics metricsOf(const Theme& th, double widestIcon, bool small, bool anySelectable,
                      const ListOpts& opts) {
  const double lineH = th.lineH, pad = th.Spacing.RowPad;
  listMetrics m;
  m.iconW = widestIcon;
  m.rowH = lineH + 2 * pad;
  if (m.iconW > 0) m.rowH = std::max(m.rowH, m.iconW + 2);
  if (m.iconW == 0 && small) m.iconW = lineH;  // rows keep their height: the square fits a line
  m.indentStep = m.iconW > 0 ? std::max(lineH, pad + m.iconW) : lineH;
  if (!opts.NoDigits && anySelectable) m.keyW = th.TextWidth("9") + 6;
  return m;
}

}  // namespace

listMetrics::listMetrics(const Theme& th, const std::vector<Row>& rows, const ListOpts& opts) {
  double widest = 0;
  bool small = false, anySelectable = false;
  for (const Row& r : rows) {
    widest = std::max(widest, iconWidth(th, r.Icon));
    small = small || r.Swatch.has_value() || r.Checkbox;
    anySelectable = anySelectable || selectable(r);
  }
  *this = metricsOf(th, widest, small, anySelectable, opts);
}

const listMetrics& ListState::metrics(const Theme& th, const std::vector<Row>& rows,
                                      const ListOpts& opts, int64_t tick) {
  metricsMemo& mm = memo;
  const bool same =
      mm.theme == &th && mm.rows.size() == rows.size() && mm.noDigits == opts.NoDigits;
  if (same && tick >= 0 && mm.tick == tick && mm.checked == rows.data()) return mm.m;
  mm.tick = tick;
  mm.checked = rows.data();
  if (same && RowsVersion > 0 && mm.version == RowsVersion) return mm.m;
  if (mm.theme != &th) mm.rows.clear();
  mm.theme = &th;
  mm.noDigits = opts.NoDigits;
  mm.version = RowsVersion;
  mm.rows.resize(rows.size());
  // Icons are looked up only for rows whose icon name is not the one they had.
  double widest = 0;
  bool small = false, anySelectable = false;
  for (size_t i = 0; i < rows.size(); i++) {
    const Row& r = rows[i];
    metricsMemo::row& e = mm.rows[i];
    if (e.icon != r.Icon) {
      e.icon = r.Icon;
      e.iconW = iconWidth(th, r.Icon);
    }
    widest = std::max(widest, e.iconW);
    small = small || r.Swatch.has_value() || r.Checkbox;
    anySelectable = anySelectable || selectable(r);
  }
  mm.m = metricsOf(th, widest, small, anySelectable, opts);
  return mm.m;
}

double listMetrics::labelX(double pad) const {
  double x = 1 + pad;
  if (keyW > 0) x += keyW + pad;
  if (iconW > 0) x += iconW + pad;
  return x;
}

double listMetrics::rowLabelX(const Row& row, Rect r, double pad) const {
  double x = r.X + labelX(pad) + row.Indent * indentStep;
  if (row.Sub) x += 2 * pad + iconW;
  return x;
}

double listMetrics::columnX(const std::vector<Column>& columns, int i, Rect r, double pad) const {
  if (i <= 0 || i >= static_cast<int>(columns.size())) return r.X + labelX(pad);
  return r.X + std::round(r.W * columns[i].At);
}

double listMetrics::columnEnd(const std::vector<Column>& columns, int i, Rect r, double pad) const {
  if (i + 1 < static_cast<int>(columns.size())) return columnX(columns, i + 1, r, pad) - 2 * pad;
  return r.X + r.W - pad - 1;
}

double IndentStep(const Theme& th) {
  return th.lineH;
}

double NoteInset(const Theme& th, const std::vector<Row>& rows, const ListOpts& opts) {
  return listMetrics(th, rows, opts).labelX(th.Spacing.RowPad);
}

std::vector<int> digitMap(const std::vector<Row>& rows) {
  std::vector<int> digits(rows.size(), 0);
  int next = 1;
  for (size_t i = 0; i < rows.size() && next <= 9; i++) {
    if (selectable(rows[i])) digits[i] = next++;
  }
  return digits;
}

std::vector<int> ListState::Chosen() const {
  if (!Marked.empty()) return {Marked.begin(), Marked.end()};
  if (Selected >= 0) return {Selected};
  return {};
}

bool ListState::IsChosen(int i) const {
  if (!Marked.empty()) return Marked.contains(i);
  return i == Selected;
}

void ListState::ClearMarks() {
  Marked.clear();
  pendingOne = 0;
}

std::optional<Rect> ListState::RowRect(int i) const {
  long long at = static_cast<long long>(i) - rowsFrom;
  if (at < 0 || at >= static_cast<long long>(rowRects.size())) return std::nullopt;
  return rowRects[at];
}

}  // namespace kestrel::ui
