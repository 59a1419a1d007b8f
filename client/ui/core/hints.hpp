// Key hints: a key cap with a key's name followed by what the key does, in a row. Rows stand in
// a window's footer, in a hint bar with a background, or bare anywhere on the screen. Clicking a
// hint presses its key in the next tick, so every command shown as a hint works with the mouse.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/core/frame.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

// The key name a hint shows and matches: its Key after KeyRenames.
std::string hintKey(const Hint& h);

// A hint as views of its texts: what a window keeps of its footer and what recorded rows show.
struct HintView {
  std::string_view Key;
  std::string_view Label;
  bool operator==(const HintView&) const = default;
};
// keepHints copies hints into the frame's store, texts and all.
Items<HintView> keepHints(Frame& f, std::span<const Hint> hints);

// Where each hint of a row starting at (x, y) lies.
std::vector<Rect> hintRects(const Theme& th, const std::vector<Hint>& hints, double x, double y);
// Draws a row with hint lit (-1 for none) lit and answers the row's width; with no image it
// only measures.
double drawHintsHover(gfx::Image* dst, const Theme& th, const std::vector<Hint>& hints, int lit,
                      double x, double y);
// The hint under the mouse, or -1; a click on it is taken and queues its key for the next tick.
int clickHints(Frame& f, const std::vector<Hint>& hints, double x, double y);

// The width and height of a hint bar.
std::pair<double, double> HintBarSize(const Theme& th, const std::vector<Hint>& hints);
// A hint bar with a background at (x, y); it counts for OverUI.
Rect HintBar(Frame& f, const std::vector<Hint>& hints, double x, double y);
// A bare row of hints at (x, y); answers its width.
double Hints(Frame& f, const std::vector<Hint>& hints, double x, double y);
// The same for hints the frame keeps (keepHints): a window's footer.
double keptHints(Frame& f, Items<HintView> hints, double x, double y);

}  // namespace kestrel::ui
