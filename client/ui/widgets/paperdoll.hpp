// The paperdoll: a blocky human figure scaled to the window with item slots placed on it in
// figure cells. The arrow keys step through the slots and a click selects and reports one.
#pragma once

#include <vector>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {

// A slot on the figure.
struct Socket {
  double X = 0, Y = 0;  // the slot's centre in figure cells from the figure's top-left corner
  SlotSpec Slot{};
};

struct PaperdollOpts {
  double Height = 0;  // for the whole widget; 0 or less: the window's remaining room
  bool NoKeys = false;
};

// PaperdollState is kept by the caller.
struct PaperdollState {
  int Selected = 0;
};

struct PaperdollResult {
  int Clicked = -1;         // the socket clicked this tick, or -1
  std::vector<Rect> Slots;  // every socket's slot rectangle in socket order
};

// The figure: 16 columns by 30 rows, row 0 at the top, '#' for a filled cell.
constexpr int figureCols = 16, figureRows = 30;
extern const char* const figure[figureRows];

PaperdollResult Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
                          const PaperdollOpts& opts);
// The same into a result the caller keeps from tick to tick (its list's storage is reused).
void Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
               const PaperdollOpts& opts, PaperdollResult& res);
// The same reporting the clicked socket as Activated and the hovered socket into res.
void Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
               const PaperdollOpts& opts, ItemResult& res);

// Draws the figure with cells of side c from (left, top), one rectangle per run of '#' cells.
void drawFigure(gfx::Image& dst, gfx::Color color, double left, double top, double c);

}  // namespace kestrel::ui
