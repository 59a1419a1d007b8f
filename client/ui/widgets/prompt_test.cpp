#include "client/ui/widgets/prompt.hpp"

#include <gtest/gtest.h>

#include "client/ui/theme/testtheme.hpp"
#include "client/ui/theme/text.hpp"
#include "client/ui/theme/unicode.hpp"
#include "client/ui/widgets/content_test.hpp"
#include "client/ui/widgets/toolbar.hpp"

namespace kestrel::ui {
namespace {

// Test theme: 7 pixels a character, Padding 6, RowPad 2, Gap 4. In a 300-wide window at (0, 0)
// the field row starts at (6, 27), 19 high and 288 wide.
class PromptTest : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
  void TearDown() override { PendingEntry.reset(); }
  Frame frame(Input in = Input{}) { return NewFrame(th.get(), std::move(in), 520, 260); }
  Window window(Frame& f) { return f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300}); }
  static Input typed(std::u32string chars, std::initializer_list<Key> keys = {}) {
    Input in = NewInput(keys);
    in.SetChars(std::move(chars));
    return in;
  }
  // One focused field for one tick; answers what it reported.
  FieldResult type(PromptState& st, Input in, const PromptOpts& opts = {}) {
    Frame f = frame(std::move(in));
    Window w = window(f);
    st.Focused = true;
    FieldResult r = Field(w, st, opts);
    EXPECT_TRUE(f.In()->Typing);
    w.End();
    return r;
  }
};

TEST_F(PromptTest, FocusedFieldTakesTypedCharacters) {
  PromptState st;
  EXPECT_FALSE(type(st, typed(U"ab c")).Submitted);
  EXPECT_EQ(st.Text, U"ab c");

  // Refused: the no-break space and other odd spaces; control and format characters never
  // arrive (scripted input is filtered here as read input is).
  type(st, typed(U"\u00a0\t\n\u200b\u00ad\u2003d"));
  EXPECT_EQ(st.Text, U"ab cd");

  // An unfocused field takes nothing and leaves the characters and keys to others.
  Frame f = frame(typed(U"x", {Key::Backspace, Key::Enter}));
  Window w = window(f);
  st.Focused = false;
  FieldResult r = Field(w, st, {});
  EXPECT_FALSE(r.Submitted || r.Clicked);
  EXPECT_FALSE(f.In()->Typing);
  EXPECT_EQ(f.In()->TakeChars(), U"x");
  EXPECT_TRUE(f.In()->Pressed(Key::Backspace) && f.In()->Pressed(Key::Enter));
  EXPECT_EQ(st.Text, U"ab cd");
  w.End();
}

TEST_F(PromptTest, LengthAndNumericRules) {
  struct Case {
    PromptOpts opts;
    std::u32string start, chars, want;
  } cases[] = {
      {{}, U"", std::u32string(33, U'x'), std::u32string(32, U'x')},  // MaxLen 0: 32
      {{.MaxLen = -3}, U"", std::u32string(40, U'x'), std::u32string(32, U'x')},
      {{.MaxLen = 3}, U"", U"abcd", U"abc"},
      {{.Numeric = true, .Max = 100}, U"", U"15", U"15"},
      {{.Numeric = true, .Max = 100}, U"15", U"0", U"100"},    // 150 is capped
      {{.Numeric = true, .Max = 100}, U"15", U"a", U"15"},     // a letter changes nothing
      {{.Numeric = true}, U"", U"1x2 3", U"123"},              // no cap without Max
      {{.Numeric = true, .Max = 100}, U"", U"0099", U"0099"},  // reads as 99
      // Digits of other scripts are decimal digits and count by their value.
      {{.Numeric = true, .Max = 40}, U"", U"\u0664\u0662", U"40"},
      {{.Numeric = true, .Max = 50}, U"", U"\u0664\u0662", U"\u0664\u0662"},
      {{.Numeric = true, .Max = 2147483647}, U"", std::u32string(25, U'9'), U"2147483647"},
  };
  for (const Case& c : cases) {
    PromptState st{c.start, true};
    type(st, typed(c.chars), c.opts);
    EXPECT_EQ(st.Text, c.want) << c.opts.MaxLen << " " << c.opts.Max;
  }
}

// A field accepts letters, marks, numbers, punctuation, symbols and the plain space as the
// Unicode table assigns them; unassigned code points, private use and odd spaces are refused.
TEST_F(PromptTest, AcceptsOnlyAssignedGraphicCharacters) {
  struct Case {
    char32_t c;
    bool accepted;
  } cases[] = {
      {U'a', true},      {U'\u00c9', true}, {U'\u0301', true},     {U'\u0664', true},
      {U'\u2014', true}, {U'\u20ac', true}, {U'\U0001F600', true}, {U'\u4e2d', true},
      {U' ', true},      {0x0378, false},   {0x50000, false},      {0xE0002, false},
      {0xE000, false},   {0xFFFF, false},   {U'\u3000', false},    {U'\u2028', false},
      {0x10FFFF, false}, {0x110000, false},
  };
  for (auto& c : cases) {
    PromptState st;
    type(st, typed(std::u32string(1, c.c)));
    EXPECT_EQ(st.Text.size(), c.accepted ? 1u : 0u) << std::hex << static_cast<uint32_t>(c.c);
  }
}

TEST_F(PromptTest, DecimalDigits) {
  EXPECT_EQ(unicode::DecimalDigit(U'0'), 0);
  EXPECT_EQ(unicode::DecimalDigit(U'9'), 9);
  EXPECT_EQ(unicode::DecimalDigit(U'\u0669'), 9);   // Arabic-Indic nine
  EXPECT_EQ(unicode::DecimalDigit(U'\uff15'), 5);   // full-width five
  EXPECT_EQ(unicode::DecimalDigit(U'\u00b2'), -1);  // superscript two is not a decimal digit
  EXPECT_EQ(unicode::DecimalDigit(U'\u19da'), -1);  // nor the New Tai Lue one after its digits
  EXPECT_EQ(unicode::DecimalDigit(U'a'), -1);
  EXPECT_EQ(unicode::DecimalDigit(U'\0'), -1);
}

TEST_F(PromptTest, BackspaceAndSubmitKeys) {
  PromptState st{U"ab", true};
  type(st, NewInput({Key::Backspace}));
  EXPECT_EQ(st.Text, U"a");
  type(st, NewInput({Key::Backspace}));
  type(st, NewInput({Key::Backspace}));  // nothing left to delete
  EXPECT_EQ(st.Text, U"");

  EXPECT_TRUE(type(st, NewInput({Key::NumpadEnter})).Submitted);

  // Enter and NumpadEnter together: Enter submits; NumpadEnter stays the focused prompt's, held
  // back from others. Escape is not a prompt's: the caller may take it to cancel.
  Frame f = frame(NewInput({Key::Enter, Key::NumpadEnter, Key::Escape}));
  Window w = window(f);
  EXPECT_TRUE(Prompt(w, st, {}));
  EXPECT_FALSE(f.In()->Pressed(Key::Enter));
  EXPECT_FALSE(f.In()->Pressed(Key::NumpadEnter));
  EXPECT_TRUE(f.In()->Pressed(Key::Escape));
  w.End();
}

// Reads the devices each tick, as a game would, and runs one prompt.
class PromptGame : public app::Game {
 public:
  explicit PromptGame(const Theme* th) : th(th) {}
  void Layout(int w, int h, int* sw, int* sh) override {
    *sw = w;
    *sh = h;
  }
  Error Update() override {
    Frame f = NewFrame(th, ReadInput(1), 520, 260);
    Window w = f.Window(WindowSpec{.X = 0, .Y = 0, .Width = 300});
    Prompt(w, st, {});
    w.End();
    return {};
  }
  void Draw(gfx::Image&) override {}
  const Theme* th;
  PromptState st;
};

TEST_F(PromptTest, HeldBackspaceRepeats) {
  PromptGame g(th.get());
  g.st.Text = std::u32string(10, U'x');
  app::Headless h(g, 520, 260);
  std::vector<int> deletedOn;
  for (int tick = 1; tick <= 24; tick++) {
    app::Devices d;
    if (tick == 1) {
      d.Press(Key::Backspace);
    } else {
      d.Hold(Key::Backspace, tick);
    }
    size_t before = g.st.Text.size();
    ASSERT_FALSE(h.Tick(d));
    if (g.st.Text.size() < before) deletedOn.push_back(tick);
  }
  EXPECT_EQ(deletedOn, (std::vector<int>{1, 16, 20, 24}));
}

TEST_F(PromptTest, TypingHoldsBackKeyShortcuts) {
  // A focused field marks the tick as typing; a key button built after it leaves its letter,
  // and the next tick (WasTyping) still does.
  PromptState st;
  Input in = typed(U"q", {Key::Q});
  auto shared = std::make_shared<Input>(in);
  Frame f = NewFrame(th.get(), shared, 520, 260);
  Window w = window(f);
  Prompt(w, st, {});
  Toolbar tb(w);
  EXPECT_FALSE(tb.KeyButton("Quit", Key::Q));
  tb.End();
  w.End();
  EXPECT_EQ(st.Text, U"q");

  Frame next = frame(NewInput({Key::Q}));
  EXPECT_TRUE(next.In()->WasTyping);
  Window w2 = window(next);
  Toolbar tb2(w2);
  EXPECT_FALSE(tb2.KeyButton("Quit", Key::Q));
  tb2.End();
  w2.End();
}

TEST_F(PromptTest, PendingEntry) {
  // Taken over whole by the next focused field: the first MaxLen acceptable characters, then
  // submitted; in numeric mode letters are dropped.
  PromptState st{U"old", true};
  PendingEntry = std::string(40, 'a');
  EXPECT_TRUE(type(st, typed(U"zz"), PromptOpts{.MaxLen = 10}).Submitted);
  EXPECT_EQ(st.Text, std::u32string(10, U'a'));
  EXPECT_FALSE(PendingEntry.has_value());

  PendingEntry = "a1b2c3d\u00a04";
  type(st, Input{}, PromptOpts{.Numeric = true, .Max = 500});
  EXPECT_EQ(st.Text, U"500");  // 1234 is capped once

  // An unfocused field leaves it pending for the next focused one.
  PendingEntry = "hi";
  Frame f = frame();
  Window w = window(f);
  st.Focused = false;
  EXPECT_FALSE(Field(w, st, {}).Submitted);
  EXPECT_EQ(PendingEntry, "hi");
  w.End();
}

TEST_F(PromptTest, ButtonsAndClicks) {
  // Field with OK "Go": the button is 12 + 14 = 26 wide at x 268; the field is 288 - 30 wide,
  // ending at 264.
  struct Case {
    bool focused;
    double mx;
    bool submitted, clicked, focusedAfter;
  } cases[] = {
      {false, 270, true, false, false},  // the button submits an unfocused field
      {false, 100, false, true, true},   // the field reports the click and takes the focus
      {true, 265, false, false, false},  // the gap between them: a click elsewhere lets go
      {true, 268, true, false, true},    // the field's own button keeps the focus
      {true, 263, false, true, true},
  };
  for (const Case& c : cases) {
    Input in;
    in.SetMouse(c.mx, 30, true);
    Frame f = frame(in);
    Window w = window(f);
    PromptState st{U"x", c.focused};
    FieldResult r = Field(w, st, PromptOpts{.OK = "Go"});
    EXPECT_EQ(r.Submitted, c.submitted) << c.mx;
    EXPECT_EQ(r.Clicked, c.clicked) << c.mx;
    EXPECT_EQ(f.In()->ClickUsed(), c.submitted || c.clicked) << c.mx;
    EXPECT_EQ(st.Focused, c.focusedAfter) << c.mx;
    w.End();
  }
}

TEST_F(PromptTest, LayoutAndDrawing) {
  const gfx::Color input{30, 30, 30, 255}, button{60, 10, 10, 255};
  struct Case {
    bool prompt;
    PromptOpts opts;
    gfx::Color atRight;  // the row's colour near the window's inner right edge
  } cases[] = {
      {true, {}, button},             // Prompt's default "OK" button
      {true, {.NoOK = true}, input},  // no button: the field spans the row
      {true, {.OK = "Send", .NoOK = true}, button},
      {false, {}, input},  // Field has no default button
  };
  for (const Case& c : cases) {
    Frame f = frame();
    Window w = window(f);
    PromptState st;
    if (c.prompt) {
      Prompt(w, st, c.opts);
    } else {
      Field(w, st, c.opts);
    }
    EXPECT_EQ(w.ContentY(), 27 + 19 + 4);
    w.End();
    gfx::Image img = *gfx::Image::New(300, 100);
    f.Draw(img);
    EXPECT_EQ(img.At(290, 30), c.atRight);
    EXPECT_EQ(img.At(8, 29), input);
  }

  // The text 4 pixels in and 3 down: with the caret in the highlight tone while focused, in
  // the text tone without it otherwise; the caption 6 pixels into its button.
  for (bool focused : {true, false}) {
    Frame f = frame();
    Window w = window(f);
    PromptState st{U"ab", focused};
    Field(w, st, PromptOpts{.OK = "Go"});
    gfx::Image got = testing::windowContent(w, 300, 60);
    w.End();
    gfx::Image want = *gfx::Image::New(300, 60);
    th->nineSlice("input")->Draw(want, Rect{6, 27, 258, 19});
    DrawText(want, *th, focused ? "ab_" : "ab", focused ? Tone::Highlight : Tone::Text, 10, 30);
    th->nineSlice("button")->Draw(want, Rect{268, 27, 26, 19});
    DrawText(want, *th, "Go", Tone::Text, 274, 30);
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 300; x++) ASSERT_EQ(got.At(x, y), want.At(x, y)) << x << "," << y;
  }

  // A label line above moves the field down one line.
  Frame f = frame();
  Window w = window(f);
  PromptState st;
  Prompt(w, st, PromptOpts{.Label = "Name"});
  EXPECT_EQ(w.ContentY(), 27 + 13 + 19 + 4);
  w.End();
}

TEST_F(PromptTest, LongTextShowsItsEnd) {
  // 280 pixels of room hold 40 characters: the caret and the last 39 characters.
  std::u32string text = U"b" + std::u32string(44, U'a') + U"z";
  std::string shown = fieldText(*th, text, true, 280);
  EXPECT_EQ(shown, std::string(38, 'a') + "z_");
  EXPECT_EQ(fieldText(*th, text, false, 280), std::string(39, 'a') + "z");
  EXPECT_EQ(fieldText(*th, U"abc", false, 280), "abc");
  EXPECT_EQ(fieldText(*th, std::u32string(20000, U'a'), false, 280), std::string(40, 'a'));
  EXPECT_EQ(fieldText(*th, U"", true, 280), "_");
  EXPECT_EQ(fieldText(*th, U"", false, 280), "");
  EXPECT_EQ(fieldText(*th, U"\u00e9", true, 3), "_");        // only the caret fits: it stays
  EXPECT_EQ(fieldText(*th, U"\u00e9", false, 3), "\u00e9");  // a lone character stays too
}

}  // namespace
}  // namespace kestrel::ui
