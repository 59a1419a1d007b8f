// Window: a titled panel described during one tick. Content stacks from the top down at the
// content cursor; End settles the height from what the content used, registers the window with
// the frame and moves its drawing into the frame's main list.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/ui/core/frame.hpp"
#include "client/ui/core/hints.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

struct WindowSpec {
  std::string Title{};
  std::string Subtitle{};  // a second title line in the dim tone
  double X = 0;            // negative: centred
  double Y = 0;            // negative: at the theme's margin from the top
  double Width = 0;        // 0 or less: 300
  double MinWidth = 0;     // smallest width a user resize may give a managed window
  std::vector<Hint> Hints{};
  std::string ID{};  // a managed window when non-empty and the frame has a Layout
};

// What a window keeps of its WindowSpec while it is built: the texts are views of the frame's
// store, so that beginning a window copies no text of its own.
struct keptSpec {
  std::string_view Title{};
  std::string_view Subtitle{};
  double X = 0, Y = 0, Width = 0, MinWidth = 0;
  Items<HintView> Hints{};
  std::string_view ID{};
};

// ScrollState is the first line shown by ScrollText, kept by the caller.
struct ScrollState {
  int Top = 0;
};

class Window;

namespace detail {

// What a window keeps while it is built. Widgets move the content cursor through Window's own
// calls; the core (the arrangement, panes, the frame) reaches the rest through wcore.
struct windowCore {
  Frame* f = nullptr;
  keptSpec spec;
  double x = 0, y = 0, w = 0;
  double cy = 0;  // the content cursor
  std::vector<DrawStep> ops;
  std::vector<DrawStep> overlays;  // drawn above all windows (an open dropdown list)
  double flex = 0;                 // the height left for flexible content (a user resize)
  double flexUsed = 0;
  std::vector<int> bases;
  std::vector<int> lastBases;
  Window* root = nullptr;  // the window a pane was split from
  bool rolled = false;
  double rolledH = 0;
  bool strip = false;
  double minBottom = 0;
  int order = -1;  // its place among the windows begun this tick
};

windowCore& wcore(Window& w);
const windowCore& wcore(const Window& w);

}  // namespace detail

class Window : private detail::windowCore {
 public:
  // Content operations.
  void Text(std::string_view text, Tone tone);
  void TextLines(const std::vector<std::string>& lines, Tone tone);
  Rect Area(double h);
  void Space(double h);
  void Fill();
  void Divider();
  void ScrollText(ScrollState& st, std::string_view text, Tone tone, int rows);
  int WrappedLines(std::string_view text) const;
  Rect Bounds() const;
  Rect DropArea() const;
  // Two side-by-side panes; join them back with Join. Split gives the flexible height to the
  // right pane, SplitRight to the left one.
  std::pair<Window, Window> Split(double left_inner_w);
  std::pair<Window, Window> SplitRight(double right_inner_w);
  void Join(Window& left, Window& right);
  // Ends the window and answers its rectangle. Call exactly once for a window from Frame.
  Rect End();

  // For widgets of a game's own: the frame the window belongs to, where its content goes next
  // (ContentX, ContentY, InnerWidth wide), moving that cursor down, and recording a drawing
  // step among the window's content.
  ui::Frame& Frame() const { return *f; }
  double ContentX() const { return x + pad(); }
  double ContentY() const { return cy; }
  double InnerWidth() const { return w - 2 * pad(); }
  void Advance(double dy) { cy += dy; }
  void draw(DrawStep step) { ops.push_back(std::move(step)); }
  const ui::Theme& theme() const { return *f->Theme(); }
  double pad() const { return f->Theme()->Spacing.Padding; }
  double lineH() const { return f->Theme()->lineH; }

  // Measures.
  double titleHeight() const;
  double footerHeight() const;
  Rect rollButton() const;
  double stripWidth() const;
  double room() const;
  bool managed() const;
  // Whether a user resize left flexible height for the content.
  bool flexible() const { return flex != 0; }
  // The visible row count that flexible content gets (m wanted, n useful, rows rowH high).
  int flexRows(int m, int n, double rowH);
  // Records a step drawn above all windows (an open dropdown list).
  void overlay(DrawStep step);

 private:
  friend detail::windowCore& detail::wcore(Window& w);
  friend const detail::windowCore& detail::wcore(const Window& w);
  // The two panes of Split and SplitRight, the flexible height left where it was.
  std::pair<Window, Window> panes(double left_inner_w);
};

namespace detail {
inline windowCore& wcore(Window& w) {
  return w;
}
inline const windowCore& wcore(const Window& w) {
  return w;
}
}  // namespace detail

// Arrangement hooks for managed windows: placing one as it begins, recording one as it ends
// (answering its settled height), and drawing its roll button and resize grip.
void placeWindow(Frame& f, Window& w,
                 double (*naturalLeft)(const Frame&, const keptSpec&, double width), double y0);
double endWindow(Frame& f, Window& w, double h);
void drawRollButton(gfx::Image& dst, const Theme& th, bool rolled, Rect r);
void drawGrip(gfx::Image& dst, const Theme& th, Rect r);
// The footer's key hints: handles a click on one and records their drawing.
void windowHints(Frame& f, Items<HintView> hints, double x, double y);

}  // namespace kestrel::ui
