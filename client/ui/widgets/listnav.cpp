// List behaviour under the keyboard and mouse for one tick: selection, activation, scrolling,
// multi-selection, picking a row by its label, and rows as drop targets.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "client/ui/core/drag.hpp"
#include "client/ui/widgets/itemresult.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {

namespace {

// Checks the bounds before reading the row, so a -1 or an index left over from a longer list
// counts as not selectable; navigate uses this to check Selected and Marked again after the rows
// change.
bool selectableAt(const std::vector<Row>& rows, int i) {
  return i >= 0 && i < static_cast<int>(rows.size()) && selectable(rows[i]);
}

// The nearest selectable row from i in direction dir (+1 or -1), or -1 at the end.
int nextSelectable(const std::vector<Row>& rows, int i, int dir) {
  // The search starts one step past i and never returns i itself, so firstSelectable passes -1 and
  // lastSelectable passes the size; that way row 0 and the last row can be found too.
  for (int j = i + dir; j >= 0 && j < static_cast<int>(rows.size()); j += dir) {
    if (selectable(rows[j])) return j;
  }
  return -1;
}

int firstSelectable(const std::vector<Row>& rows) {
  return nextSelectable(rows, -1, 1);
}
int lastSelectable(const std::vector<Row>& rows) {
  return nextSelectable(rows, static_cast<int>(rows.size()), -1);
}

// Marks exactly the selectable rows between a and b (both ends included, clamped to the list).
void markRange(std::set<int>& marked, const std::vector<Row>& rows, int a, int b) {
  // The old marks are dropped, so a shift move replaces the earlier range rather than adding to
  // it. For example, a=7 and b=3 on 5 rows give lo 3 and hi 4.
  marked.clear();
  int n = static_cast<int>(rows.size());
  int lo = std::clamp(std::min(a, b), 0, n - 1), hi = std::clamp(std::max(a, b), 0, n - 1);
  for (int i = lo; i <= hi; i++) {
    if (selectable(rows[i])) marked.insert(i);
  }
}

void clampScroll(ListState& st, int n, int vis) {
  st.Scroll = std::clamp(st.Scroll, 0, std::max(0, n - vis));
}

// The visible selectable row under the pointer, or -1.
int rowUnder(const std::vector<Row>& rows, const std::vector<Rect>& rects, int first,
             const Input& in, bool last) {
  // With last set, the final matching rectangle wins instead of the first; only hover-only mode
  // asks for this.
  int found = -1;
  for (size_t i = 0; i < rects.size(); i++) {
    int at = first + static_cast<int>(i);
    if (!selectableAt(rows, at) || !rects[i].Contains(in.MouseX, in.MouseY)) continue;
    found = at;
    if (!last) break;
  }
  return found;
}

}  // namespace

int ListState::navigate(const std::vector<Row>& rows, Input& in, int vis,
                        const std::vector<Rect>& rects, const ListOpts& opts) {
  const int n = static_cast<int>(rows.size());
  // In hover-only mode the selection just follows the pointer, and each wheel event scrolls one
  // row whatever its size; nothing is ever activated.
  if (opts.HoverOnly) {
    Selected = rowUnder(rows, rects, Scroll, in, true);
    if (in.Wheel != 0) Scroll += in.Wheel > 0 ? -1 : 1;
    clampScroll(*this, n, vis);
    return -1;
  }

  // The rows may have changed since the last tick, so an invalid selection falls back to the first
  // selectable row and marks on vanished rows are dropped; if no row is selectable, only the
  // scroll is fixed.
  if (!selectableAt(rows, Selected)) Selected = firstSelectable(rows);
  std::erase_if(Marked, [&](int i) { return !selectableAt(rows, i); });
  if (Selected < 0) {
    clampScroll(*this, n, vis);
    return -1;
  }

  int result = -1;
  if (in.Clicked) {
    int row = rowUnder(rows, rects, Scroll, in, false);
    if (row >= 0 && in.TakeClick()) {
      if (!(opts.Multi && multiClick(rows, row, in))) {
        Selected = row;
        // A double click is a second click on the same row within 20 ticks of the first; clickTick
        // 0 means no first click is waiting. Example: a click at tick 100 and one at tick 115 on
        // that row activate it.
        bool dbl =
            opts.DoubleClick && clickTick > 0 && clickRow == row && in.Tick() - clickTick <= 20;
        if (opts.ClickSelects && !dbl) {
          clickRow = row;
          clickTick = in.Tick();
        } else {
          clickTick = 0;
          // A disabled row can be selected by a click, but it is never returned as activated.
          result = rows[row].Disabled ? -1 : row;
        }
      }
    }
  }

  // The wheel scrolls only while the pointer is over a visible row; a positive wheel value moves
  // one row up.
  if (in.Wheel != 0 && std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return r.Contains(in.MouseX, in.MouseY);
      })) {
    Scroll += in.Wheel > 0 ? -1 : 1;
  }

  // pendingOne holds row+1 (0 means none) from a press on an already marked row; if the pointer
  // moved less than 3 pixels by release, it was a click and the multi-selection is cleared.
  if (opts.Multi && pendingOne > 0 && in.Released) {
    if (std::hypot(in.MouseX - pressX, in.MouseY - pressY) < 3) Marked.clear();
    pendingOne = 0;
  }

  bool moved = false;
  if (!opts.NoKeys) {
    const int before = Selected;
    auto page = [&](int dir) {
      // A page moves vis-1 selectable rows and stops early at either end; with vis 10 it moves up
      // to 9 rows.
      for (int k = 0; k < vis - 1; k++) {
        int next = nextSelectable(rows, Selected, dir);
        if (next < 0) break;
        Selected = next;
      }
    };
    // The arrows wrap: up from the first selectable row goes to the last, and down from the last
    // goes to the first.
    if (in.TakeKey(Key::ArrowUp)) {
      int next = nextSelectable(rows, Selected, -1);
      Selected = next >= 0 ? next : lastSelectable(rows);
      moved = true;
    } else if (in.TakeKey(Key::ArrowDown)) {
      int next = nextSelectable(rows, Selected, 1);
      Selected = next >= 0 ? next : firstSelectable(rows);
      moved = true;
    } else if (in.TakeKey(Key::PageUp)) {
      page(-1);
      moved = true;
    } else if (in.TakeKey(Key::PageDown)) {
      page(1);
      moved = true;
    }
    if (opts.Multi) {
      // Shift extends from the anchor, which is the row before the move when nothing is marked
      // yet; a plain move clears the marks and re-anchors.
      if (moved && in.Shift) {
        if (Marked.empty()) anchor = before;
        markRange(Marked, rows, anchor, Selected);
      } else if (moved) {
        Marked.clear();
        anchor = Selected;
      } else if (in.Ctrl && in.TakeKey(Key::A)) {
        markRange(Marked, rows, 0, n - 1);
      }
    }
    if ((in.TakeKey(Key::Enter) || in.TakeKey(Key::NumpadEnter)) && !rows[Selected].Disabled) {
      result = Selected;
    }
    if (!opts.NoDigits) {
      // Digits 1 to 9 stand for the first nine selectable rows, as digitMap numbers them.
      for (int i = 0, k = 0; i < n && k < 9; i++) {
        if (!selectable(rows[i])) continue;
        k++;
        Key main = static_cast<Key>(static_cast<int>(Key::Digit1) + k - 1);
        Key pad = static_cast<Key>(static_cast<int>(Key::Numpad1) + k - 1);
        if (in.TakeKey(main) || in.TakeKey(pad)) {
          Selected = i;
          moved = true;
          if (!rows[i].Disabled) result = i;
        }
      }
    }
  }

  if (moved) {
    // Keeps the selection in view, for example vis 5, Selected 12, Scroll 3 gives Scroll 8; a
    // selection on the top row also shows the section heading just above it.
    if (Selected < Scroll) Scroll = Selected;
    if (Selected >= Scroll + vis) Scroll = Selected - vis + 1;
    if (Scroll > 0 && Selected == Scroll && rows[Scroll - 1].Section) Scroll--;
  }
  clampScroll(*this, n, vis);
  return result;
}

// Returns true when it has handled the click itself (Ctrl toggle, Shift range, or a press inside a
// multi-selection); false means a plain click, which clears the marks and lets navigate select the
// row.
bool ListState::multiClick(const std::vector<Row>& rows, int row, const Input& in) {
  if (in.Ctrl) {
    // The first Ctrl click keeps the current selection marked, so the toggle adds to it.
    if (Marked.empty() && selectableAt(rows, Selected)) Marked.insert(Selected);
    if (!Marked.erase(row)) Marked.insert(row);
    Selected = anchor = row;
    return true;
  }
  if (in.Shift) {
    if (Marked.empty()) anchor = Selected;
    // With no earlier row to anchor on, the range starts at the clicked row.
    if (anchor == -1) anchor = row;
    markRange(Marked, rows, anchor, row);
    Selected = row;
    return true;
  }
  if (Marked.size() < 2 || !Marked.contains(row)) {
    Marked.clear();
    anchor = row;
    return false;
  }
  Selected = row;
  pendingOne = row + 1;
  pressX = in.MouseX;
  pressY = in.MouseY;
  return true;
}

// An exact label match wins at once; otherwise the first prefix match beats the first match
// anywhere in the label plus value. With pick "ca", "Scan" at 0 and "Cards" at 1 give 1. A pick
// with no match stays pending.
std::optional<int> takePick(const std::vector<Row>& rows) {
  if (PendingPick.empty()) return std::nullopt;
  const std::string pick = foldCase(PendingPick);
  int prefix = -1, contains = -1;
  for (size_t i = 0; i < rows.size(); i++) {
    const Row& r = rows[i];
    if (!selectable(r) || r.Disabled) continue;
    std::string label = foldCase(trimSpace(r.Label));
    if (label == pick) {
      prefix = static_cast<int>(i);
      contains = -1;
      break;
    }
    if (prefix < 0 && label.starts_with(pick)) {
      prefix = static_cast<int>(i);
    } else if (contains < 0 && (label + " " + foldCase(r.Value)).find(pick) != std::string::npos) {
      contains = static_cast<int>(i);
    }
  }
  int found = prefix >= 0 ? prefix : contains;
  if (found < 0) return std::nullopt;
  PendingPick.clear();
  return found;
}

void dropOnRows(Frame& f, const RowDrop& drop, const std::vector<Rect>& rects, int first,
                const AddStep& add, ItemResult& res) {
  // Without an Accepts test, no row is a drop target.
  if (!drop.Accepts) return;
  for (size_t i = 0; i < rects.size(); i++) {
    int row = first + static_cast<int>(i);
    auto accepts = [&](const DragPayload& p) { return drop.Accepts(row, p); };
    if (auto got = dropTarget(f, accepts, add, rects[i])) {
      // One drop a tick: the first target that takes the payload ends the drag.
      res.DroppedOn = row;
      res.Dropped = std::move(got);
    }
  }
}

}  // namespace kestrel::ui
