/*
 * Checks Input's take-once rules and ReadInput's mapping from device state, running ReadInput
 * inside one headless game tick. Inputs built by NewInput test the key and source bookkeeping
 * directly, while read() covers auto-repeat, remapping, hint queueing, pointer scaling and text
 * filtering. The remap test sets the global Remap, and a guard resets it so later readings are
 * plain. Pointer checks rely on ReadInput remembering the previous reading's pointer, so the order
 * of their reads matters.
 */
#include "client/ui/core/input.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kestrel::ui {
namespace {

// Runs ReadInput inside a headless tick with the given devices.
class Reader : public app::Game {
 public:
  // The screen size equals the window size; the pointer mapping under test comes from the scale
  // field alone.
  void Layout(int w, int h, int* sw, int* sh) override {
    *sw = w;
    *sh = h;
  }
  // Stores this tick's reading; the empty Error lets the tick succeed.
  Error Update() override {
    got = ReadInput(scale);
    return {};
  }
  void Draw(gfx::Image&) override {}
  double scale = 1;
  Input got;
};

// Runs exactly one headless tick on a 640 by 480 window with the given devices and expects Tick to
// report no error.
Input read(const app::Devices& d, double scale = 1) {
  Reader r;
  r.scale = scale;
  app::Headless h(r, 640, 480);
  EXPECT_FALSE(h.Tick(d));
  return r.got;
}

// Resets the global Remap when the test's scope ends, so the tests that follow read without
// remapping.
struct RemapGuard {
  ~RemapGuard() { Remap.reset(); }
};

TEST(Input, KeyIsTakenOnceAndUsesUpItsSource) {
  Input in = NewInput({Key::Q, Key::Escape});
  EXPECT_TRUE(in.Pressed(Key::Q));
  EXPECT_TRUE(in.TakeKey(Key::Q));
  EXPECT_FALSE(in.TakeKey(Key::Q));
  // Taking Q used up its source, while Escape's source is untouched.
  EXPECT_FALSE(in.SourcePressed(Source::OfKey(Key::Q)));
  EXPECT_TRUE(in.SourcePressed(Source::OfKey(Key::Escape)));

  // Consume hides the key but leaves its source untaken.
  in.Consume(Key::Escape);
  // Escape is consumed, so TakeKey refuses it, yet its source still reports pressed.
  EXPECT_FALSE(in.TakeKey(Key::Escape));
  EXPECT_TRUE(in.SourcePressed(Source::OfKey(Key::Escape)));
  // Taking the source uses its key up as well; RawSources still lists everything.
  Input in2 = NewInput({Key::E});
  EXPECT_TRUE(in2.TakeSource(Source::OfKey(Key::E)));
  EXPECT_FALSE(in2.TakeSource(Source::OfKey(Key::E)));
  EXPECT_FALSE(in2.Pressed(Key::E));
  EXPECT_EQ(in2.RawSources(), std::vector<Source>{Source::OfKey(Key::E)});

  Input in3 = NewInput({Key::A, Key::B});
  // ConsumeKeys goes through TakeKey, so B's source is used up as well.
  in3.ConsumeKeys();
  EXPECT_FALSE(in3.Pressed(Key::A));
  EXPECT_FALSE(in3.SourcePressed(Source::OfKey(Key::B)));
}

TEST(Input, ClickAndCharsGoToTheFirstTaker) {
  Input in;
  EXPECT_FALSE(in.TakeClick());
  in.SetMouse(3, 4, true);
  EXPECT_TRUE(in.MouseDown);
  EXPECT_TRUE(in.TakeClick());
  EXPECT_FALSE(in.TakeClick());
  in.SetChars(U"ab");
  EXPECT_EQ(in.TakeChars(), U"ab");
  EXPECT_EQ(in.TakeChars(), U"");
}

// Both keys go down at tick 1 and are held t ticks. Only ArrowDown is a repeat key, so it fires at
// 1, 16, 20 and 24, while Enter fires once.
TEST(Input, AutoRepeatAt16ThenEvery4Ticks) {
  std::vector<int> arrow, letter;
  for (int t = 1; t <= 25; t++) {
    app::Devices d;
    if (t == 1) d.KeysDown = {Key::ArrowDown, Key::Enter};
    d.HoldTicks[static_cast<int>(Key::ArrowDown)] = t;
    d.HoldTicks[static_cast<int>(Key::Enter)] = t;
    Input in = read(d);
    EXPECT_TRUE(in.Held(Key::Enter));
    if (in.Pressed(Key::ArrowDown)) arrow.push_back(t);
    if (in.Pressed(Key::Enter)) letter.push_back(t);
  }
  EXPECT_EQ(arrow, (std::vector<int>{1, 16, 20, 24}));
  EXPECT_EQ(letter, std::vector<int>{1});
}

TEST(Input, RemapBindsMovesAndRepeats) {
  RemapGuard guard;
  Remap = Remapping{};
  // Button 1 and key F both press E, and F is listed in Moved; the test expects F itself not to be
  // pressed.
  Remap->Bound[Source::OfButton(1)] = {Key::E};
  Remap->Bound[Source::OfKey(Key::F)] = {Key::E};
  Remap->Bound[Source::OfKey(Key::J)] = {Key::ArrowDown};
  Remap->Moved = {Key::F};

  app::Devices d;
  d.KeysDown = {Key::F};
  d.ButtonDown[1] = true;
  // A hold count of 16 is the first repeat tick, and J presses ArrowDown.
  d.HoldTicks[static_cast<int>(Key::J)] = 16;
  Input in = read(d);
  EXPECT_TRUE(in.Pressed(Key::E));
  EXPECT_FALSE(in.Pressed(Key::F));
  EXPECT_TRUE(in.Pressed(Key::ArrowDown));  // J repeats because it presses an arrow
  // Taking E uses up both sources that pressed it.
  EXPECT_TRUE(in.TakeKey(Key::E));
  EXPECT_FALSE(in.SourcePressed(Source::OfButton(1)));
  EXPECT_FALSE(in.SourcePressed(Source::OfKey(Key::F)));

  Remap.reset();
  // Without remapping, button 1 presses no key but is still a source that can be taken once.
  Input plain = read(d);
  EXPECT_FALSE(plain.Pressed(Key::E));
  EXPECT_TRUE(plain.TakeSource(Source::OfButton(1)));
  EXPECT_FALSE(plain.TakeSource(Source::OfButton(1)));
}

TEST(Input, QueuedHintKeysArePressedByTheNextReading) {
  QueueKey(Key::Escape);
  Input next = read(app::Devices{});
  EXPECT_TRUE(next.TakeKey(Key::Escape));
  // The queue was cleared by the first reading, so the next one presses nothing.
  EXPECT_FALSE(read(app::Devices{}).Pressed(Key::Escape));

  QueueKey(Key::Digit1);
  Input built = NewInput();
  built.PressQueued();
  EXPECT_TRUE(built.Pressed(Key::Digit1));
  EXPECT_TRUE(queuedKeys().empty());
}

TEST(Input, PointerButtonsAndModifiers) {
  app::Devices d;
  d.PointerX = 101;
  d.PointerY = 50;
  d.ButtonDown[0] = d.ButtonHeld[0] = true;
  d.ButtonDown[2] = true;
  d.WheelY = -1;
  d.HoldTicks[static_cast<int>(Key::ShiftRight)] = 3;
  // Scale 2 halves the pointer: 101/2 = 50.5 and 50/2 = 25.
  Input in = read(d, 2);
  EXPECT_DOUBLE_EQ(in.MouseX, 50.5);
  EXPECT_DOUBLE_EQ(in.MouseY, 25);
  EXPECT_TRUE(in.MouseMoved);
  EXPECT_TRUE(in.Clicked && in.MouseDown && in.RightClicked);
  EXPECT_TRUE(in.Shift);
  EXPECT_FALSE(in.Ctrl);
  EXPECT_EQ(in.Wheel, -1);
  // The left and right buttons are never sources.
  EXPECT_TRUE(in.RawSources().empty());

  // The pointer matches the previous reading, so MouseMoved is false, and scale 1 keeps x at 101.
  Input same = read(d, 1);
  EXPECT_FALSE(same.MouseMoved);
  EXPECT_DOUBLE_EQ(same.MouseX, 101);
}

// The pointer lands on the canvas pixel presented under it, also when the canvas is drawn
// reduced (a scale below 1 shows canvas pixel 2x at screen pixel x for scale 0.5).
TEST(Input, PointerFollowsTheScaleBelowOne) {
  app::Devices d;
  d.PointerX = 101;
  d.PointerY = 50;
  struct Case {
    double scale, x, y;
  } cases[] = {{0.5, 202, 100}, {0.25, 404, 200}, {1.5, 101 / 1.5, 50 / 1.5}, {0, 101, 50}};
  for (auto& c : cases) {
    Input in = read(d, c.scale);
    EXPECT_DOUBLE_EQ(in.MouseX, c.x) << c.scale;
    EXPECT_DOUBLE_EQ(in.MouseY, c.y) << c.scale;
  }
}

TEST(Input, TypeableDropsControlAndFormatCharacters) {
  // Tab and newline are in category Cc, and U+200B, U+00AD and U+FEFF are in Cf. Letters, digits,
  // symbols, the emoji and the space stay.
  EXPECT_EQ(typeable(U"a\tb\nc\u200Bd\u00ADe\uFEFF1$\U0001F600 "), U"abcde1$\U0001F600 ");
  app::Devices d;
  d.Chars = U"x\ry";
  // ReadInput filters device text the same way, so the carriage return is dropped.
  EXPECT_EQ(read(d).chars, U"xy");
}

TEST(Input, KeyNames) {
  struct Case {
    const char* name;
    std::optional<Key> key;
  } cases[] = {{"Esc", Key::Escape},  {"Escape", Key::Escape}, {"Del", Key::Delete},
               {"1", Key::Digit1},    {"Digit1", Key::Digit1}, {"Meta", Key::Meta},
               {"esc", std::nullopt}, {"", std::nullopt}};
  // The names are expected to match exactly: short aliases resolve, but lower-case esc and the
  // empty name find no key.
  for (auto& c : cases) EXPECT_EQ(keyByName(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace kestrel::ui
