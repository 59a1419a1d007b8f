// List metrics and the small ListState queries.
#include "client/ui/list.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/iconborder.hpp"

namespace kestrel::ui {

// The icon column is as wide as the widest icon the theme has, plus 4 for a bordered icon; rows
// whose icon is missing add nothing.
listMetrics::listMetrics(const Theme& th, const std::vector<Row>& rows, const ListOpts& opts) {
  const double lineH = th.lineH, pad = th.Spacing.RowPad;
  for (const Row& r : rows) {
    if (r.Icon.empty() || !th.HasIcon(r.Icon)) continue;
    double size = th.FullIconSize(r.Icon) + (iconBorder(r.Icon).Has ? 4 : 0);
    iconW = std::max(iconW, size);
  }
  rowH = lineH + 2 * pad;
  // Icons grow every row: lineH 13 and RowPad 2 give rowH 17, and a 16-pixel bordered icon makes
  // iconW 20 and rowH 22.
  if (iconW > 0) rowH = std::max(rowH, iconW + 2);
  if (iconW == 0) {
    bool small = std::any_of(rows.begin(), rows.end(),
                             [](const Row& r) { return r.Swatch.has_value() || r.Checkbox; });
    if (small) iconW = lineH;  // rows keep their height: the square fits a text line
  }
  // The indent step is never below lineH.
  indentStep = iconW > 0 ? std::max(lineH, pad + iconW) : lineH;
  if (!opts.NoDigits && std::any_of(rows.begin(), rows.end(), selectable)) {
    // Room for one digit plus 6, since digitMap numbers at most nine rows.
    keyW = th.TextWidth("9") + 6;
  }
}

double listMetrics::labelX(double pad) const {
  // 1 + pad, then the key column and the icon column, each followed by pad when present.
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
  // Column 0 and any index out of range start at the label x; others at the fraction At of the
  // width, rounded: W 200 and At 0.6 give X + 120.
  if (i <= 0 || i >= static_cast<int>(columns.size())) return r.X + labelX(pad);
  return r.X + std::round(r.W * columns[i].At);
}

double listMetrics::columnEnd(const std::vector<Column>& columns, int i, Rect r, double pad) const {
  // A column ends 2 * pad before the next one starts; the last ends at the right edge less pad and
  // 1.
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
  // Marked rows, when there are any, win over Selected.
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
  // Computed in long long so extreme i or rowsFrom cannot overflow; a row outside the last build's
  // visible run gives nullopt.
  long long at = static_cast<long long>(i) - rowsFrom;
  if (at < 0 || at >= static_cast<long long>(rowRects.size())) return std::nullopt;
  return rowRects[at];
}

}  // namespace kestrel::ui
