// Absurd coordinates for every widget family: NaN, infinities and values like 1e300 draw
// nothing, take no input and answer nothing, and never reach undefined behaviour (the test runs
// under UndefinedBehaviorSanitizer in the first test leg).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "client/ui/core/drag.hpp"
#include "client/ui/core/hints.hpp"
#include "client/ui/core/layout.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"
#include "client/ui/widgets/bars.hpp"
#include "client/ui/widgets/itemresult.hpp"
#include "client/ui/widgets/list.hpp"
#include "client/ui/widgets/paperdoll.hpp"
#include "client/ui/widgets/shortcut.hpp"
#include "client/ui/widgets/slots.hpp"
#include "client/ui/widgets/thought.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

// One widget family at an absurd value v; answers whether the widget answered anything (a
// click, a hover, a drop, a rectangle with a size).
struct Family {
  // Printed with the value in each failed expectation, so a failure names both the family and the
  // number.
  const char* name;
  // Lays the widget out in f at v and returns true if it answered; widgets that return nothing
  // yield false through the comma operator, so only their drawing is checked.
  std::function<bool(Frame& f, double v)> build;
};

// A rectangle counts as an answer when either side is non-zero; NaN also counts, since NaN != 0 is
// true, so a NaN size fails the test.
bool sized(const Rect& r) {
  return r.W != 0 || r.H != 0;
}

// Fifteen families times six values gives ninety cases, each in a fresh frame and on a fresh
// image.
TEST(AbsurdCoordinates, DrawNothingAndAnswerNothingInEveryFamily) {
  const auto th = testing::testTheme();
  const std::vector<Row> rows = {{.Label = "one"}, {.Label = "two"}};
  // A list with every part that answers a click, each switched on, and a drop target.
  const std::vector<Row> partRows = {
      {.Label = "box", .Checkbox = true},
      {.Label = "vol", .Value = "3", .Stepper = true},
      {.Label = "mode", .Parts = {{.Text = "on", .Toggle = true}, {.Options = {{"a", "b"}}}}}};
  // The drop target accepts every payload, so only the absurd position can keep DroppedOn and
  // Dropped from being set.
  const RowDrop drop{.Accepts = [](int, const DragPayload&) { return true; }};
  const ListOpts allParts{.Drop = &drop,
                          .Steppable = true,
                          .Choosable = true,
                          .Columns = {{.Title = "Name"}, {.Title = "Qty", .At = 0.5}},
                          .Sortable = true,
                          .Checkable = true};
  // Captured by reference in the hint lambdas; it outlives every call because the loop below runs
  // in this scope.
  const std::vector<Hint> hints = {{"Esc", "close"}};
  const Family families[] = {
      {"bar",
       [](Frame& f, double v) {
         return Bar(f, Rect{v, 0, 50, 8}, {.Frac = 0.5}), false;
       }},
      {"bar of absurd width",
       [](Frame& f, double v) {
         // At the origin, so only the size is absurd; a 1e12 square would cover the pressed point
         // at (4, 4).
         return Bar(f, Rect{0, 0, v, v}, {.Frac = 0.5}), false;
       }},
      {"slot",
       [](Frame& f, double v) { return Slot(f, v, 0, {.Icon = "heart", .Qty = 2}), false; }},
      {"badge", [](Frame& f, double v) { return sized(Badge(f, 0, v, "heart", "x", Tone::Text)); }},
      {"stepper",
       [](Frame& f, double v) {
         // Either a sized rectangle or a non-zero step counts as an answer.
         StepperResult r = Stepper(f, v, v, "3");
         return sized(r.R) || r.Step != 0;
       }},
      {"thought", [](Frame& f, double v) { return sized(Thought(f, "hmm", v, 10)); }},
      {"yell", [](Frame& f, double v) { return sized(Yell(f, "hey", 10, v)); }},
      {"shortcut",
       [](Frame& f, double v) {
         auto [r, clicked] = Shortcut(f, v, 0, {.Icon = "heart", .Key = "1", .Label = "use"});
         return sized(r) || clicked;
       }},
      {"hint bar", [&](Frame& f, double v) { return sized(HintBar(f, hints, v, 0)); }},
      {"hints", [&](Frame& f, double v) { return Hints(f, hints, 0, v) != 0; }},
      {"drag source and drop target",
       [](Frame& f, double v) {
         DragSource(f, Rect{v, v, v, v}, {.Kind = "item", .ID = "a"});
         // The source's result is ignored; the target must return an empty optional even though
         // the pointer is down and a drag is wired in.
         return DropTarget(f, Rect{v, 0, 100, 100}, [](const DragPayload&) { return true; })
             .has_value();
       }},
      {"window with text, a list and a toolbar",
       [&](Frame& f, double v) {
         // Only the position is absurd here; the width stays 120, unlike the last family.
         Window w = f.Window({.Title = "far", .X = v, .Y = v, .Width = 120});
         w.Text("text", Tone::Text);
         ListState st;
         // A negative index means no row was activated.
         int activated = List(w, st, rows, {});
         Toolbar bar(w);
         bool pressed = bar.Button("go");
         // The toolbar is ended before its window, as it was opened inside it.
         bar.End();
         w.End();
         return activated >= 0 || pressed;
       }},
      {"window with a list of every part, in the result form",
       [&](Frame& f, double v) {
         Window w = f.Window({.Title = "far", .X = v, .Y = v, .Width = 120});
         ListState st;
         ItemResult r;
         List(w, st, partRows, allParts, r);
         w.End();
         // Any field set, including a choice left open in the list state, counts as an answer.
         return r.Activated >= 0 || r.Hovered >= 0 || r.SortClicked >= 0 || r.StepRow >= 0 ||
                r.ChoiceRow >= 0 || r.CheckRow >= 0 || r.DroppedOn >= 0 || r.Dropped || st.choice;
       }},
      {"paperdoll with a labelled socket",
       [](Frame& f, double v) {
         Window w = f.Window({.Title = "doll", .X = v, .Y = 0, .Width = 120});
         PaperdollState st;
         const std::string_view rows[] = {"##", "#"};
         PaperdollResult r =
             Paperdoll(w, st, {{.X = 1, .Y = 1, .Label = "hand"}, {.X = v, .Y = v, .Label = "v"}},
                       {.Height = v, .Figure = {2, rows}});
         w.End();
         return r.Clicked >= 0 || std::any_of(r.Slots.begin(), r.Slots.end(),
                                              [](const Rect& s) { return Usable(s); });
       }},
      {"window of absurd width",
       [](Frame& f, double v) {
         Window w = f.Window({.Title = "wide", .X = 0, .Y = 0, .Width = v});
         w.Text("text", Tone::Text);
         w.End();
         return false;
       }},
  };
  // Infinite and NaN values propagate through arithmetic, 1e300 squared overflows to infinity, and
  // 1e12 is finite but far outside the 160 by 100 screen.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1e300,
                           -1e300,
                           1e12};
  for (const Family& family : families) {
    for (double v : values) {
      // The pointer presses at the screen's top-left, where a widget at 0 would be.
      Input in;
      // The press lands where a widget clamped or moved to 0 would sit, so such a widget would
      // take the click.
      in.MouseX = in.MouseY = 4;
      in.Clicked = in.MouseDown = true;
      Drag drag;
      Frame f = NewFrame(th.get(), in, 160, 100);
      // Each case gets its own drag state, so a drag started by one case cannot carry into the
      // next.
      detail::core(f).drag = &drag;
      const bool answered = family.build(f, v);
      EXPECT_FALSE(answered) << family.name << " at " << v;
      // Same size as the frame; a pixel with any alpha counts as drawn.
      gfx::Image img = *gfx::Image::New(160, 100);
      f.Draw(img);
      int drawn = 0;
      for (int y = 0; y < 100; y++)
        for (int x = 0; x < 160; x++) drawn += img.At(x, y).A != 0;
      EXPECT_EQ(drawn, 0) << family.name << " at " << v;
    }
  }
}

}  // namespace
}  // namespace kestrel::ui
