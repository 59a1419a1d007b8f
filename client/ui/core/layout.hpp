// Layout: the persistent arrangement of a screen's windows. It remembers where the user moved
// each managed window, how the user sized it and whether (and which way) it is rolled up, and
// lets the caller's own pieces be moved in arrange mode. It also carries what was learned about
// every window in the previous tick, because a window knows its height only when it ends while
// its place, hit areas and the input guard are needed when it begins.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/theme/types.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::ui {

class Frame;
class Window;
struct WindowSpec;

// One window's or piece's stored arrangement; the all-zero value is an untouched window.
struct Placement {
  double DX = 0, DY = 0;  // offset from the natural top-left corner
  double W = 0, H = 0;    // size given by resizing; 0 is the natural size
  bool Rolled = false;
  std::string RollDir{};        // "" (up), "down", "left" or "right"
  double RollW = 0, RollH = 0;  // the size the window had when it was rolled up
  bool operator==(const Placement&) const = default;
};

// One rectangle built in a tick, as the arrangement and the input guard see it.
struct builtRect {
  std::string_view id;  // a windowId; empty for an unmanaged window
  Rect rect;
  Rect grip;  // the resize grip of an unrolled managed window
  double h = 0;
  Rect roll;  // the roll button of a managed window
  Rect nat;   // a piece's rectangle less its stored offset
  bool piece = false;
  int begun = -1;  // a window's place among the windows begun in its tick, from 0
};

// A move or resize in progress.
struct layoutOp {
  std::string id;
  bool resize = false;
  double pressX = 0, pressY = 0;  // the mouse when the button went down
  Placement start;
  Rect startRect;
};

// The open roll menu of a window, anchored below its roll button.
struct rollMenu {
  std::string id;
  double x = 0, y = 0;
};

// windowId answers the one lasting copy of an id. Ids are kept for the program's life (a game
// has a handful of windows and pieces), so the lists of built rectangles refer to them instead
// of copying them every tick.
std::string_view windowId(std::string_view id);

struct Layout {
  std::map<std::string, Placement, std::less<>> Places;
  bool Arrange = false;  // pieces can be moved and are highlighted
  std::shared_ptr<layoutOp> op;
  bool changed = false;
  std::map<std::string, double, std::less<>> natural;  // natural heights in the last tick built
  std::map<std::string, std::vector<int>, std::less<>> flexBases;
  std::vector<builtRect> last;  // built in the previous tick, in order
  std::vector<builtRect> cur;   // built so far this tick
  std::string hot;              // the topmost id under the mouse at the start of the tick
  std::shared_ptr<rollMenu> menu;

  // Changed answers whether the arrangement changed since last asked, and forgets it.
  bool Changed();
  // Reset forgets every placement and ends any move, resize or open menu.
  void Reset();
  void ResetPieces(const std::vector<std::string>& ids);
  bool Busy() const { return op != nullptr; }
  // The stored size of an id; (0, 0) when none.
  std::pair<double, double> Size(std::string_view id) const;
};

// The same questions of a layout that may be absent.
inline bool Busy(const Layout* l) {
  return l != nullptr && l->Busy();
}
inline std::pair<double, double> Size(const Layout* l, std::string_view id) {
  return l ? l->Size(id) : std::pair<double, double>{0, 0};
}

// The arrangement record in a text form for the caller to keep (a JSON object from id to
// placement), and back. A text that cannot be read leaves the layout as it was.
std::string SavePlaces(const Layout& l);
Error RestorePlaces(Layout& l, std::string_view text);

// The roll menu's entries: labels and the roll directions they choose.
struct RollChoice {
  const char* label;
  const char* dir;
};
extern const std::array<RollChoice, 4> rollChoices;

struct RollMenuRects {
  std::array<Rect, 4> entries;
  double x = 0, y = 0, w = 0, h = 0;
};
RollMenuRects rollMenuRects(const Frame& f, const rollMenu& m);
// The open menu's input, run at the start of the tick after it opened.
void rollMenuInput(Frame& f);

// The rectangle a rolled-up window takes, for its placement and its unrolled top-left corner.
Rect rolledRect(const Window& w, const Placement& p, double x, double y);

// Pieces: the caller draws a piece at its natural place plus PieceOffset and reports where it
// drew it with Piece. In arrange mode a piece can be moved with the mouse.
std::pair<double, double> PieceOffset(Frame& f, std::string_view id);
void Piece(Frame& f, std::string_view id, Rect r);

}  // namespace kestrel::ui
