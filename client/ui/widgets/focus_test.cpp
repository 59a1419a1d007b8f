// Keyboard focus across widgets: fields own their keys wherever they stand in the tick, Tab
// walks the fields, and a click elsewhere or Escape lets go.
#include "client/ui/core/focus.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/widgets/grid.hpp"
#include "client/ui/widgets/popup.hpp"
#include "client/ui/widgets/prompt.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

// The focus lasts from tick to tick on the thread, as a game loop wants; every test in this
// program starts with nothing focused, so one test's field does not hold another's keys.
class ResetFocus : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { detail::setFocus(nullptr); }
};
const bool resetFocusInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetFocus);
  return true;
}();

// Test theme: Padding 6, so fields in a 300-wide window at (0, 0) span x 6 .. 294.
class FocusTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  std::vector<Cell> cells = std::vector<Cell>(6, Cell{.Icon = "gem", .Qty = 1});

  // One tick: a window at (0, 0) whose content body builds.
  void tick(Input in, const std::function<void(Window&)>& body) {
    Frame f = NewFrame(th.get(), std::move(in), 640, 480);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
    body(w);
    w.End();
  }
  static Input keys(std::initializer_list<Key> k, std::u32string chars = {}, bool shift = false) {
    Input in = NewInput(k);
    in.SetChars(std::move(chars));
    in.Shift = shift;
    return in;
  }
  static Input click(double x, double y) {
    Input in;
    in.SetMouse(x, y, true);
    return in;
  }
};

TEST_F(FocusTest, FocusedFieldOwnsEnterArrowsAndTextBeforeAndAfterAGrid) {
  for (const bool fieldFirst : {true, false}) {
    SCOPED_TRACE(fieldFirst ? "field before the grid" : "field after the grid");
    detail::setFocus(nullptr);
    PromptState field{.Focused = true};
    ListState grid;
    FieldResult fr;
    int activated = -1;
    auto body = [&](Window& w) {
      if (fieldFirst) fr = Field(w, field, {});
      activated = Grid(w, grid, cells, {});
      if (!fieldFirst) fr = Field(w, field, {});
    };
    // The field takes the focus the tick it is first built; from the next tick on, a grid built
    // before it already knows the keys are not its own.
    tick(Input{}, body);
    tick(keys({Key::Enter, Key::ArrowRight, Key::A}, U"a"), body);
    EXPECT_TRUE(fr.Submitted);
    EXPECT_EQ(field.Text, U"a");
    EXPECT_EQ(activated, -1);
    EXPECT_EQ(grid.Selected, 0);

    // A click on empty space in the window lets go: the grid has the keys again.
    tick(click(150, 400), body);
    EXPECT_FALSE(field.Focused);
    tick(keys({Key::ArrowRight, Key::Enter}, U"b"), body);
    EXPECT_FALSE(fr.Submitted);
    EXPECT_EQ(field.Text, U"a");
    EXPECT_EQ(grid.Selected, 1);
    EXPECT_EQ(activated, 1);
  }
}

TEST_F(FocusTest, TabWalksTheFieldsInBuildOrder) {
  std::array<PromptState, 3> fields;
  PromptState search;
  // Three fields, then a search box: four stops.
  bool owned = false;
  auto body = [&](Window& w) {
    for (PromptState& st : fields) Field(w, st, {});
    Toolbar bar(w);
    bar.Search(search, "find", 0);
    bar.End();
    owned = w.Frame().KeyboardOwned();
  };
  auto focused = [&] {
    for (int i = 0; i < 3; i++) {
      if (fields[i].Focused) return i;
    }
    return search.Focused ? 3 : -1;
  };
  fields[0].Focused = true;
  tick(Input{}, body);
  ASSERT_EQ(focused(), 0);
  struct Step {
    Key key;
    bool shift;
    int want;
  } steps[] = {
      {Key::Tab, false, 1},
      {Key::Tab, false, 2},
      {Key::Tab, false, 3},
      {Key::Tab, false, 0},  // wraps round
      {Key::Tab, true, 3},   // Shift+Tab goes back, round the start
      {Key::Escape, false, -1},
      {Key::Tab, false, 0},  // with nothing focused, Tab focuses the
                             // first field
      {Key::Escape, false, -1},
      {Key::Tab, true, 3},  // and Shift+Tab the last
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message()
                 << app::KeyName(s.key) << (s.shift ? " with Shift" : "") << " -> " << s.want);
    tick(keys({s.key}, {}, s.shift), body);
    tick(Input{}, body);  // the focus moves on at the next tick
    EXPECT_EQ(focused(), s.want);
    EXPECT_EQ(owned, s.want >= 0);  // the frame agrees
  }
}

TEST_F(FocusTest, ClicksMoveAndReleaseTheFocus) {
  PromptState a, b;
  std::array<Rect, 2> box;
  auto body = [&](Window& w) {
    box[0] = Rect{6, w.ContentY(), 288, 19};
    Field(w, a, {});
    box[1] = Rect{6, w.ContentY(), 288, 19};
    Field(w, b, {});
  };
  tick(Input{}, body);
  struct Step {
    const char* what;
    std::function<Input()> input;
    bool wantA, wantB;
  } steps[] = {
      {"click on a", [&] { return click(box[0].X + 5, box[0].Y + 5); }, true, false},
      {"click on b, built after a", [&] { return click(box[1].X + 5, box[1].Y + 5); }, false, true},
      {"click on a, built before b", [&] { return click(box[0].X + 5, box[0].Y + 5); }, true,
       false},
      {"click elsewhere", [&] { return click(500, 400); }, false, false},
      {"click on b", [&] { return click(box[1].X + 5, box[1].Y + 5); }, false, true},
      {"Escape", [&] { return keys({Key::Escape}); }, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    tick(s.input(), body);
    EXPECT_EQ(a.Focused, s.wantA);
    EXPECT_EQ(b.Focused, s.wantB);
  }
  // The caller moves the focus by setting the flag.
  a.Focused = true;
  tick(Input{}, body);
  tick(Input{}, body);
  EXPECT_TRUE(a.Focused);
  EXPECT_FALSE(b.Focused);
}

TEST_F(FocusTest, OwnedKeysAreHeldBackFromTheGameButNotFunctionKeys) {
  PromptState st{.Focused = true};
  tick(Input{}, [&](Window& w) { Field(w, st, {}); });
  Frame f = NewFrame(th.get(), keys({Key::A, Key::Enter, Key::Tab, Key::Escape, Key::F5}, U"a"),
                     640, 480);
  Input& in = *f.In();
  EXPECT_TRUE(f.KeyboardOwned());
  EXPECT_EQ(f.FocusOwner(), &st);
  for (Key k : {Key::A, Key::Enter, Key::Tab, Key::Escape}) {
    EXPECT_FALSE(in.Pressed(k)) << app::KeyName(k);
    EXPECT_FALSE(in.TakeKey(k)) << app::KeyName(k);
  }
  EXPECT_TRUE(in.TakeChars().empty());
  EXPECT_TRUE(in.Pressed(Key::F5));
  // Letting go gives every key back at once.
  f.Focus(nullptr);
  EXPECT_TRUE(in.TakeKey(Key::A));
  EXPECT_EQ(in.TakeChars(), U"a");
}

TEST_F(FocusTest, AFieldThatIsNoLongerBuiltLosesTheFocus) {
  PromptState st{.Focused = true};
  ListState grid;
  tick(Input{}, [&](Window& w) { Field(w, st, {}); });
  tick(Input{}, [&](Window& w) { w.Text("the field's window closed", Tone::Text); });
  int activated = -1;
  tick(keys({Key::Enter}), [&](Window& w) { activated = Grid(w, grid, cells, {}); });
  EXPECT_EQ(activated, 0);
}

TEST_F(FocusTest, AnOpenPopupTakesKeysBeforeAnAlwaysFocusedPrompt) {
  PromptState name;
  PopupState menu{.X = 320, .Y = 10};
  const std::vector<Row> rows = {{.Label = "one"}, {.Label = "two"}};
  bool closed = false;
  auto body = [&](Window& w) {
    Frame& f = w.Frame();
    closed = Popup(f, menu, "Orders", rows, ListOpts{}).second;
    Prompt(w, name, {});
  };
  tick(Input{}, body);
  tick(keys({Key::ArrowDown}, U"x"), body);
  EXPECT_EQ(menu.List.Selected, 1);
  EXPECT_EQ(name.Text, U"x");  // the prompt still types
  // A prompt leaves Escape to its caller: the popup closes on it.
  tick(keys({Key::Escape}), body);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(name.Focused);
}

}  // namespace
}  // namespace kestrel::ui
