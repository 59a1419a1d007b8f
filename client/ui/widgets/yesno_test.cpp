/*
 * Tests YesNo by drawing it in a fresh frame for each case and checking the answer pair and that
 * the frame is marked as asking. The first test covers keys, digits, Enter and clicks against a
 * starting selection. The second covers a disabled no row.
 */
#include "client/ui/widgets/yesno.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

// Test theme: rows are 17 high; in a 300-wide window at (0, 0) the list starts at (6, 27), so
// row 0 spans y 27..44 and row 1 y 44..61.
class YesNoTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  struct Answer {
    bool yes, no, asking;
  };
  // Each call builds a new frame, so no input or state carries from one case to the next.
  Answer ask(Input in, ListState& st, const Row& no = Row{.Label = "No"}) {
    Frame f = NewFrame(th.get(), std::move(in), 520, 260);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
    auto [yes, n] = YesNo(w, st, Row{.Label = "Yes"}, no);
    w.End();
    return {yes, n, f.Asking()};
  }
  // The mouse is pressed at (x, y): y 35 falls in row 0 and y 50 in row 1.
  static Input click(double x, double y) {
    Input in;
    in.SetMouse(x, y, true);
    return in;
  }
};

TEST_F(YesNoTest, AnsweredByKeysAndClicks) {
  struct Case {
    const char* name;
    Input in;
    // The row the list starts on; Enter answers with it.
    int selected;
    bool yes, no;
  } cases[] = {
      {"nothing", Input{}, 0, false, false},
      {"Y", NewInput({Key::Y}), 0, true, false},
      {"N", NewInput({Key::N}), 0, false, true},
      {"Escape", NewInput({Key::Escape}), 0, false, true},
      {"Y and N", NewInput({Key::Y, Key::N}), 0, true, false},
      {"digit 2", NewInput({Key::Digit2}), 0, false, true},
      {"digit 1", NewInput({Key::Digit1}), 1, true, false},
      {"Enter on no", NewInput({Key::Enter}), 1, false, true},
      {"click yes", click(50, 35), 1, true, false},
      {"click no", click(50, 50), 0, false, true},
  };
  for (Case& c : cases) {
    ListState st{.Selected = c.selected};
    Answer a = ask(c.in, st);
    EXPECT_EQ(a.yes, c.yes) << c.name;
    EXPECT_EQ(a.no, c.no) << c.name;
    EXPECT_TRUE(a.asking) << c.name;
  }
}

// YesNo reads N and Escape itself, outside the list, so they still answer no when the no row is
// disabled.
TEST_F(YesNoTest, DisabledNoAnswersOnlyToItsKeys) {
  const Row no{.Label = "No", .Disabled = true};
  struct Case {
    const char* name;
    Input in;
    bool no;
  } cases[] = {
      {"click", click(50, 50), false},           {"digit 2", NewInput({Key::Digit2}), false},
      {"Enter", NewInput({Key::Enter}), false},  {"N", NewInput({Key::N}), true},
      {"Escape", NewInput({Key::Escape}), true},
  };
  for (Case& c : cases) {
    // Row 1 is selected so that Enter would land on the disabled row.
    ListState st{.Selected = 1};
    Answer a = ask(c.in, st, no);
    EXPECT_FALSE(a.yes) << c.name;
    EXPECT_EQ(a.no, c.no) << c.name;
  }
}

}  // namespace
}  // namespace kestrel::ui
