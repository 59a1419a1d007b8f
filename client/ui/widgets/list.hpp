// Lists: the records that describe a list (rows, inline parts, column headers, options, drop
// handling), the caller-kept ListState, and the metrics from which every row position follows.
// A list only reads the caller's rows while it is built; what the player did to them (a stepper,
// an option, a check box, a sort header, a drop) comes back in an ItemResult (itemresult.hpp),
// and the caller changes its rows after the call.
// Building and drawing live in listdraw.cpp, keyboard and mouse in listnav.cpp, headers in
// columns.cpp, inline parts and their option popups in rowparts.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/core/frame.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

struct DragPayload;  // what is being dragged (drag.hpp)

// An inline part of a row: a plain text, an on/off toggle or an option chooser.
struct RowPart {
  std::string Text{};
  // When present (even empty) the part is an option chooser showing Options[Selected].
  std::optional<std::vector<std::string>> Options{};
  int Selected = 0;
  bool Toggle = false;
  bool On = false;
  bool Disabled = false;  // a toggle that cannot be switched
};

// One row of a list. The zero row is an empty, plain, selectable row.
struct Row {
  std::string Label{};
  std::vector<std::string> Cells{};  // cell j is shown in column j + 1
  std::string Value{};               // right-aligned; a stepper row's value
  bool ValueInTone = false;
  std::string Icon{};
  std::optional<gfx::Color> Swatch{};  // a colour square in the icon column
  ui::Tone Tone = ui::Tone::Text;      // Text means the default
  bool Disabled = false;               // selectable, never activated
  bool Section = false;                // header, not selectable
  bool Note = false;                   // inset note line, not selectable
  bool Sub = false;
  int Indent = 0;
  bool Stepper = false;
  std::vector<RowPart> Parts{};
  double PartsAt = 0;  // above 0: parts start at this fraction of the row width
  bool Button = false;
  bool Checkbox = false;
  bool Checked = false;
};

// selectable: neither a section nor a note.
inline bool selectable(const Row& r) {
  return !r.Section && !r.Note;
}

// One column header.
struct Column {
  std::string Title{};
  double At = 0;   // start as a fraction of the row width; ignored for column 0
  int Sorted = 0;  // > 0 up arrow, < 0 down arrow
};

// Drop handling for rows: which rows take which payloads. Accepts is asked while the list is
// built and must change nothing; a drop taken is reported in ItemResult::DroppedOn and Dropped.
struct RowDrop {
  std::function<bool(int row, const DragPayload&)> Accepts{};
};

// Options of one list; the zero value is a list that takes keys, digit keys and clicks on its
// rows, with steppers, choosers, check boxes and sort headers that only show (see below).
struct ListOpts {
  int MaxRows = 0;      // 0 or less: as many as fit
  std::string Empty{};  // "" means "(nothing here)"
  bool NoKeys = false;
  bool NoDigits = false;
  bool ClickSelects = false;
  bool DoubleClick = false;
  // When set, every visible row it answers a payload for is a drag source. Asked while the
  // list is built: it answers and changes nothing.
  std::function<std::optional<DragPayload>(int row)> Drag{};
  const RowDrop* Drop = nullptr;  // when set, visible rows are drop targets
  bool Multi = false;
  bool HoverOnly = false;
  bool Indent = false;
  bool SectionGap = false;
  // The features below answer clicks only when they are on; each reports into the ItemResult
  // of the list's result form (the form without one answers only the activated row).
  bool Steppable = false;  // stepper buttons take clicks: StepRow, StepDelta
  bool Choosable = false;  // toggles switch, choosers open their options: ChoiceRow, ...
  std::vector<Column> Columns{};
  bool Sortable = false;   // column headers take clicks and light up: SortClicked
  bool Checkable = false;  // check boxes take clicks: CheckRow
};

struct rowChoice;  // an open option popup on a row part (popup.hpp)

// listMetrics: the lengths that lay out every row of one list, from the whole row list.
struct listMetrics {
  double rowH = 0;
  double keyW = 0;   // digit-key column; 0 when none
  double iconW = 0;  // icon column; 0 when none
  double indentStep = 0;

  listMetrics() = default;
  listMetrics(const Theme& th, const std::vector<Row>& rows, const ListOpts& opts);

  // The label's offset from a row's left edge.
  double labelX(double pad) const;
  // The label's x in row rectangle r, with the Sub and Indent shifts of row.
  double rowLabelX(const Row& row, Rect r, double pad) const;
  double columnX(const std::vector<Column>& columns, int i, Rect r, double pad) const;
  double columnEnd(const std::vector<Column>& columns, int i, Rect r, double pad) const;

  bool operator==(const listMetrics&) const = default;
};

// What a list remembers of its rows to lay them out again without looking every icon up:
// per row the icon name and its column width, and the flags the metrics read.
struct metricsMemo {
  struct row {
    std::string icon;
    double iconW = 0;  // 0: no icon the theme knows
  };
  const Theme* theme = nullptr;
  std::vector<row> rows;
  bool noDigits = false;
  uint64_t version = 0;  // the caller's RowsVersion at the last check
  int64_t tick = -1;     // the input tick of the last check, and the rows checked then
  const Row* checked = nullptr;
  listMetrics m;
};

// ListState is kept by the caller, one per list; the zero value is the initial state.
struct ListState {
  int Selected = 0;  // -1 for none
  int Scroll = 0;    // first visible row
  std::shared_ptr<rowChoice> choice{};
  int clickRow = 0;
  int64_t clickTick = 0;  // 0: no armed click
  std::vector<Rect> rowRects{};
  int rowsFrom = 0;
  std::vector<Rect> laying{};  // the row rectangles of the build in progress (storage reused)
  std::set<int> Marked{};
  int anchor = 0;
  int pendingOne = 0;  // 1 + the row whose release may collapse the marks
  double pressX = 0, pressY = 0;
  // When above 0, the caller promises that rows given with the same version are the rows of
  // the last build and the metrics are reused without looking at them; 0 compares the rows.
  uint64_t RowsVersion = 0;
  metricsMemo memo{};

  // The list metrics of rows, reusing what is known of rows that did not change: within a
  // tick (a window whose height the user set asks twice), for an unchanged RowsVersion, and
  // per row for rows whose icon and flags are as before.
  const listMetrics& metrics(const Theme& th, const std::vector<Row>& rows, const ListOpts& opts,
                             int64_t tick);

  // The marked rows ascending, else the selected row, else nothing.
  std::vector<int> Chosen() const;
  bool IsChosen(int i) const;
  void ClearMarks();
  // Row i's rectangle at the last build, or nothing when it was not visible.
  std::optional<Rect> RowRect(int i) const;

  // One tick of keyboard and mouse; answers the activated row or -1.
  int navigate(const std::vector<Row>& rows, Input& in, int vis, const std::vector<Rect>& rowRects,
               const ListOpts& opts);
  // A click on a selectable row of a Multi list; true when multi-selection used it.
  bool multiClick(const std::vector<Row>& rows, int row, const Input& in);
};

// The theme's line height: a list's indent step when it has no icon column.
double IndentStep(const Theme& th);
// The left inset of a note row's text.
double NoteInset(const Theme& th, const std::vector<Row>& rows, const ListOpts& opts);

// The text an empty list or grid shows, from its options' Empty.
inline std::string_view emptyText(std::string_view empty) {
  return empty.empty() ? std::string_view("(nothing here)") : empty;
}

// The digit of each of the first nine selectable rows: digitMap[i] is 1..9, or 0.
std::vector<int> digitMap(const std::vector<Row>& rows);

// Lists in windows and on the frame. add records a drawing step in the caller's layer.
using AddStep = std::function<void(DrawStep)>;
struct ItemResult;  // itemresult.hpp
// The row activated this tick, or -1. A list with steppers, choosers, check boxes, sortable
// headers or drops switched on is built with the result form, which reports them.
int List(Window& w, ListState& st, const std::vector<Row>& rows, const ListOpts& opts);
// The same, filling res with this tick's events: the activated and hovered rows, a stepper, a
// choice, a check box, a sort header and a drop.
int List(Window& w, ListState& st, const std::vector<Row>& rows, const ListOpts& opts,
         ItemResult& res);
// A list at a free place on the frame (a popup's): answers the activated row (or -1) and the
// height used.
std::pair<int, double> ListAt(Frame& f, ListState& st, const std::vector<Row>& rows,
                              const AddStep& add, double x, double y, double w, double h,
                              const ListOpts& opts);
// The same, filling res as the window's result form does.
std::pair<int, double> ListAt(Frame& f, ListState& st, const std::vector<Row>& rows,
                              const AddStep& add, double x, double y, double w, double h,
                              const ListOpts& opts, ItemResult& res);

// The row rectangles of vis rows shown from st.Scroll, with section gaps and indents; gap
// receives the total section gap.
std::vector<Rect> rowRectsFor(const Theme& th, const std::vector<Row>& rows, int scroll, int vis,
                              double x, double y, double w, double rowH, const ListOpts& opts,
                              double* gap = nullptr);
// The same written over out, whose storage is reused.
void rowRectsInto(std::vector<Rect>& out, const Theme& th, const std::vector<Row>& rows, int scroll,
                  int vis, double x, double y, double w, double rowH, const ListOpts& opts,
                  double* gap = nullptr);

void drawCheckbox(gfx::Image& dst, const Theme& th, bool checked, double x, double y, double side);

// Pick by text: the row PendingPick names, clearing it, or nothing (the text stays pending).
std::optional<int> takePick(const std::vector<Row>& rows);

// Drop targets on visible rows; first is the row index of rowRects[0]. A drop taken is written
// into res.
void dropOnRows(Frame& f, const RowDrop& drop, const std::vector<Rect>& rowRects, int first,
                const AddStep& add, ItemResult& res);

// Column headers in rect; answers the header height (rect.H). A header clicked is written into
// res.
double columnHeaders(Frame& f, const AddStep& add, Rect rect, const listMetrics& m,
                     const ListOpts& opts, ItemResult& res);
// A 5 x 3 sort arrow in the box from (floor x, floor y - 2).
void drawSortArrow(gfx::Image& dst, const Theme& th, bool up, gfx::Color c, double x, double y);

// Row parts and steppers.
std::vector<Rect> partRects(const Theme& th, const listMetrics& m, Rect rowRect, const Row& row);
std::vector<Rect> PartRects(const Theme& th, Rect rowRect, const Row& row);
// partRects written over out, whose storage is reused.
void partRectsInto(std::vector<Rect>& out, const Theme& th, const listMetrics& m, Rect rowRect,
                   const Row& row);
// The clicks on row parts and the open option popup; a toggle switched or an option picked is
// written into res.
void rowChoices(Frame& f, ListState& st, const std::vector<Row>& rows,
                const std::vector<Rect>& rowRects, const listMetrics& m, ItemResult& res);
// Opens a choice on part of row, its popup list starting at the part's Selected.
void openChoice(ListState& st, const std::vector<Row>& rows, int row, int part, bool keys);
// The first part of row with Options at or after part from, or -1.
int nextChooser(const Row& row, int from);
// (increase, decrease) buttons of a stepper row.
std::pair<Rect, Rect> stepperRects(const Theme& th, std::string_view value, Rect r);
void drawDropArrow(gfx::Image& dst, const Theme& th, double x, double y);

}  // namespace kestrel::ui
