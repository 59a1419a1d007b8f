// The paperdoll: a blocky figure scaled to the window with item slots placed on it in figure
// cells. The arrow keys step through the slots and a click selects and reports one. The figure
// is the built-in human below or one of the caller's; a slot may carry a short label.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/types.hpp"
#include "client/ui/widgets/slots.hpp"

namespace kestrel::ui {

// A figure as rows of cells, row 0 at the top, '#' for a filled cell and anything else for an
// empty one. Cols is the figure's width in cells: a row shorter than it is empty past its end
// and a longer one is cut. A figure with no rows or no columns draws nothing and takes no room
// but its slots' (its cells then count one pixel). The rows are read during the call only: the
// widget keeps what it draws.
struct FigureView {
  int Cols = 0;
  std::span<const std::string_view> Rows{};
};

// The built-in figure: 16 columns by 30 rows, facing the viewer (its right hand is on the
// viewer's left).
constexpr int figureCols = 16, figureRows = 30;
inline constexpr std::string_view figure[figureRows] = {
    "......####......",  //  0  head (rows 0-4, columns 5-10)
    ".....######.....",  //  1
    ".....######.....",  //  2
    ".....######.....",  //  3
    "......####......",  //  4
    ".......##.......",  //  5  neck
    "...##########...",  //  6  shoulders
    "..############..",  //  7  chest (rows 6-12)
    ".##############.",  //  8
    ".##.########.##.",  //  9  arms (columns 1-2 and 13-14)
    ".##.########.##.",  // 10
    ".##.########.##.",  // 11
    ".##.########.##.",  // 12
    ".##..######..##.",  // 13
    ".##..######..##.",  // 14
    ".##..######..##.",  // 15
    "###..######..###",  // 16  hands (rows 16-17, columns 0-2 and 13-15)
    "###.########.###",  // 17
    "....########....",  // 18  waist
    "....###..###....",  // 19  legs (rows 19-27, columns 4-6 and 9-11)
    "....###..###....",  // 20
    "....###..###....",  // 21
    "....###..###....",  // 22
    "....###..###....",  // 23
    "....###..###....",  // 24
    "....###..###....",  // 25
    "....###..###....",  // 26
    "....###..###....",  // 27
    "...####..####...",  // 28  feet (rows 28-29, columns 3-6 and 9-12)
    "...####..####...",  // 29
};

// A point in figure cells from the figure's top-left corner: (0.5, 0.5) is the middle of the
// top-left cell.
struct FigurePoint {
  double X = 0, Y = 0;
};
// The middles of the built-in figure's parts, for placing sockets on it.
inline constexpr FigurePoint figureHead{8, 2.5}, figureNeck{8, 5.5}, figureChest{8, 9.5},
    figureWaist{8, 18.5}, figureRightHand{1.5, 17}, figureLeftHand{14.5, 17},
    figureRightLeg{5.5, 23.5}, figureLeftLeg{10.5, 23.5}, figureRightFoot{5, 29},
    figureLeftFoot{11, 29};

// A slot on the figure.
struct Socket {
  double X = 0, Y = 0;  // the slot's centre in figure cells from the figure's top-left corner
  SlotSpec Slot{};
  std::string Label{};  // a short text under the slot, shortened to stay inside the widget
  Tone LabelTone = Tone::Text;
};

struct PaperdollOpts {
  double Height = 0;  // for the whole widget; 0 or less: the window's remaining room
  bool NoKeys = false;
  FigureView Figure{figureCols, figure};  // the socket cells refer to this figure
};

// PaperdollState is kept by the caller.
struct PaperdollState {
  int Selected = 0;
};

struct PaperdollResult {
  int Clicked = -1;         // the socket clicked this tick, or -1
  std::vector<Rect> Slots;  // every socket's slot rectangle in socket order
};

// The widget is as wide as the window's content and half a slot taller than the figure at both
// ends, plus a line below when a socket has a label. The figure is drawn at the largest whole
// number of pixels a cell that fits (at least 1), centred.
PaperdollResult Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
                          const PaperdollOpts& opts);
// The same into a result the caller keeps from tick to tick (its list's storage is reused).
void Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
               const PaperdollOpts& opts, PaperdollResult& res);
// The same reporting the clicked socket as Activated and the hovered socket into res.
void Paperdoll(Window& w, PaperdollState& st, const std::vector<Socket>& sockets,
               const PaperdollOpts& opts, ItemResult& res);

// Draws a figure with cells of side c from (left, top), one rectangle per run of '#' cells.
void drawFigure(gfx::Image& dst, const FigureView& fig, gfx::Color color, double left, double top,
                double c);

}  // namespace kestrel::ui
