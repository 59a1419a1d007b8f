#include "client/ui/core/drag.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "client/ui/core/layout.hpp"
#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color slotC{11, 22, 33, 255}, highlightC{70, 70, 0, 255}, iconC{255, 0, 255, 255};

// Ticks of a screen with a drag source at src and a target at dst; the theme has a flat slot
// picture so the dragged item can be found by colour.
class DragDrop : public ::testing::Test {
 protected:
  void SetUp() override { testing::addSlice(*th, "slot", 24, 24, 6, slotC); }

  // The mouse at (x, y): click means the button went down this tick; down that it is held.
  static Input mouse(double x, double y, bool click, bool down, bool released = false,
                     std::initializer_list<Key> keys = {}) {
    Input in = NewInput(keys);
    in.SetMouse(x, y, click);
    in.SetButton(down, released);
    return in;
  }
  Frame begin(Input in) { return NewFrame(th.get(), std::move(in), 200, 150, {.Drag = &drag}); }
  // One tick that builds the source and answers what a target accepting "item" took.
  std::optional<DragPayload> tick(Input in, Frame* out = nullptr) {
    Frame f = begin(std::move(in));
    DragSource(f, src, payload);
    auto got = DropTarget(f, dst, accepts);
    f.Finish();
    if (out != nullptr) *out = std::move(f);
    return got;
  }
  // Presses on the source at (10, 10) and moves to (x, y) with the button held.
  void startDrag(double x = 100, double y = 20) {
    tick(mouse(10, 10, true, true));
    tick(mouse(x, y, false, true));
    ASSERT_TRUE(drag.Active());
  }

  std::unique_ptr<Theme> th = testing::testTheme();
  Drag drag;
  Rect src{0, 0, 40, 40}, dst{100, 0, 40, 40};
  DragPayload payload{"item", "sword", "heart", "Sword", 3, false, {}};
  DropAccepts accepts = [](const DragPayload& p) { return p.Kind == "item"; };
};

TEST_F(DragDrop, StartsOnlyPastThreshold) {
  struct Case {
    double x, y;
    bool active;
  } cases[] = {{12, 10, false}, {12, 12, false}, {13, 10, true}, {10, 7, true}, {30, 30, true}};
  for (auto& c : cases) {
    drag = Drag{};
    tick(mouse(10, 10, true, true));
    ASSERT_TRUE(drag.candidate);
    EXPECT_FALSE(drag.Active());
    tick(mouse(c.x, c.y, false, true));
    EXPECT_EQ(drag.Active().has_value(), c.active) << c.x << "," << c.y;
    EXPECT_EQ(drag.candidate.has_value(), !c.active) << c.x << "," << c.y;
  }
}

TEST_F(DragDrop, ShortPressIsAnOrdinaryClick) {
  Frame f = begin(mouse(10, 10, true, true));
  DragSource(f, src, payload);
  EXPECT_FALSE(f.In()->ClickUsed());  // the source leaves the click to others
  EXPECT_TRUE(f.In()->TakeClick());
  f.Finish();
  tick(mouse(11, 11, false, true));         // a small wobble
  tick(mouse(11, 11, false, false, true));  // released
  EXPECT_FALSE(drag.candidate);
  tick(mouse(60, 60, false, false));  // moving far with the button up starts nothing
  EXPECT_FALSE(drag.Active());
  EXPECT_FALSE(drag.Loose());
}

TEST_F(DragDrop, SourceRules) {
  // A press outside the source, or no press, makes no candidate.
  tick(mouse(50, 50, true, true));
  EXPECT_FALSE(drag.candidate);
  tick(mouse(10, 10, false, true));
  EXPECT_FALSE(drag.candidate);

  // Of overlapping sources the last one built wins.
  Frame f = begin(mouse(10, 10, true, true));
  DragSource(f, src, payload);
  DragPayload other = payload;
  other.ID = "shield";
  DragSource(f, Rect{5, 5, 10, 10}, other);
  f.Finish();
  EXPECT_EQ(drag.candidate->ID, "shield");
  EXPECT_EQ(drag.pressX, 10);

  // While a drag is active a press on a source changes nothing.
  drag = Drag{};
  startDrag();
  Frame g = begin(mouse(10, 10, true, true));
  DragSource(g, src, other);
  g.Finish();
  EXPECT_FALSE(drag.candidate);
  EXPECT_EQ(drag.Active()->ID, "sword");
}

TEST_F(DragDrop, PartialOnlyWithShiftAndOneID) {
  struct Case {
    bool shift;
    std::vector<std::string> ids;
    bool passed, want;
  } cases[] = {
      {true, {}, false, true},  {true, {"a"}, false, true},        {true, {"a", "b"}, true, false},
      {false, {}, true, false}, {false, {"a", "b"}, false, false},
  };
  for (auto& c : cases) {
    drag = Drag{};
    Input in = mouse(10, 10, true, true);
    in.Shift = c.shift;
    Frame f = begin(std::move(in));
    DragPayload p = payload;
    p.IDs = c.ids;
    p.Partial = c.passed;
    DragSource(f, src, p);
    ASSERT_TRUE(drag.candidate);
    EXPECT_EQ(drag.candidate->Partial, c.want) << c.shift << " " << c.ids.size();
  }
}

TEST_F(DragDrop, PayloadDrawnUnderThePointer) {
  startDrag(100, 80);
  Frame f;
  tick(mouse(120, 90, false, true), &f);  // over nothing, button held
  ASSERT_EQ(detail::core(f).top.size(), 1u);
  auto img = *gfx::Image::New(200, 150);
  detail::drawUnder(f, img);
  EXPECT_EQ(img.At(120, 90).A, 0);  // not in the main list
  f.Draw(img);
  // A 36-pixel slot centred on the pointer: from (102, 72) to (137, 107).
  EXPECT_EQ(img.At(102, 72), slotC);
  EXPECT_EQ(img.At(137, 107), slotC);
  EXPECT_EQ(img.At(101, 72).A, 0);
  EXPECT_EQ(img.At(138, 107).A, 0);
  EXPECT_EQ(img.At(112, 82), iconC);  // the payload's icon, 10 pixels in
  // The quantity "3" (7 wide) in the slot's bottom-right corner.
  int inCorner = 0, all = 0;
  for (int y = 0; y < 150; y++)
    for (int x = 0; x < 200; x++) {
      if (img.At(x, y) != th->Color(Tone::Text)) continue;
      all++;
      inCorner += x >= 129 && x < 136 && y >= 108 - th->lineH && y < 108;
    }
  EXPECT_GT(all, 0);
  EXPECT_EQ(inCorner, all);
}

// A drag held still over a target draws the same each tick (the item and the target's
// highlight compare equal), and differently once the pointer moves.
TEST_F(DragDrop, StillDragDrawsTheSame) {
  startDrag(110, 20);
  Frame a, b, c;
  tick(mouse(110, 20, false, true), &a);
  tick(mouse(110, 20, false, true), &b);
  tick(mouse(111, 20, false, true), &c);
  ASSERT_EQ(detail::core(a).ops.size(), 1u);  // the target lights up
  EXPECT_TRUE(b.SameDrawing(a));
  EXPECT_FALSE(c.SameDrawing(b));
}

TEST_F(DragDrop, DropOnAcceptingTargetReportedOnce) {
  startDrag();
  Frame f;
  // Hovering lights the target but drops nothing.
  EXPECT_FALSE(tick(mouse(110, 10, false, true), &f));
  auto img = *gfx::Image::New(200, 150);
  detail::drawUnder(f, img);
  EXPECT_EQ(img.At(100, 0), highlightC);

  Frame g = begin(mouse(110, 10, false, false, true));
  auto got = DropTarget(g, dst, accepts);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->ID, "sword");
  EXPECT_EQ(got->Qty, 3);
  EXPECT_FALSE(DropTarget(g, dst, accepts));  // targets built later see no drag
  EXPECT_FALSE(drag.Active());
  g.Finish();
  EXPECT_FALSE(drag.Loose());
  EXPECT_TRUE(detail::core(g).top.empty());
  EXPECT_FALSE(tick(mouse(110, 10, false, false)));
}

// A drop lands only on a target the player can see at the release point: A's target lies under
// window B, which is drawn above A, so B's target takes the drop even though A's is built first.
TEST_F(DragDrop, DropGoesToTheVisibleTargetOnly) {
  // The previous tick's drawing order comes from the Layout, or from the Drag without one.
  for (bool withLayout : {true, false}) {
    SCOPED_TRACE(withLayout ? "with a Layout" : "without a Layout");
    Layout layout;
    drag = Drag{};
    std::optional<DragPayload> gotA, gotB;
    auto windows = [&](Input in) {
      Frame f = NewFrame(th.get(), std::move(in), 400, 300,
                         {.Layout = withLayout ? &layout : nullptr, .Drag = &drag});
      DragSource(f, Rect{300, 250, 40, 40}, payload);
      Window a = f.Window(WindowSpec{.Title = "A", .X = 20, .Y = 20, .Width = 200});
      gotA = DropTarget(a, a.Area(100), accepts);
      a.End();
      Window b = f.Window(WindowSpec{.Title = "B", .X = 120, .Y = 40, .Width = 200});
      gotB = DropTarget(b, b.Area(100), accepts);
      b.End();
      f.Finish();
      return f;
    };
    windows(mouse(310, 260, true, true));
    windows(mouse(160, 100, false, true));
    ASSERT_TRUE(drag.Active());
    Frame hover = windows(mouse(160, 100, false, true));
    // Only B's target is lit: A's highlight would show left of B.
    auto img = *gfx::Image::New(400, 300);
    detail::drawUnder(hover, img);
    testing::Box box = testing::boxOf(img, highlightC);
    EXPECT_GT(box.n, 0);
    EXPECT_GE(box.X0, 120);

    windows(mouse(160, 100, false, false, true));
    EXPECT_FALSE(gotA);
    ASSERT_TRUE(gotB);
    EXPECT_EQ(gotB->ID, "sword");
  }
}

TEST_F(DragDrop, RefusedOrMissedDropTurnsLoose) {
  DropAccepts refuse = [](const DragPayload& p) { return p.Kind == "spell"; };
  struct Case {
    const char* name;
    double x;
    const DropAccepts* acc;
  } cases[] = {{"refusing target", 110, &refuse}, {"outside", 180, &accepts}};
  for (auto& c : cases) {
    drag = Drag{};
    startDrag();
    Frame f = begin(mouse(c.x, 10, false, true));
    EXPECT_FALSE(DropTarget(f, dst, *c.acc)) << c.name;
    EXPECT_EQ(f.Ops(), 0) << c.name << ": a target that refuses is not lit";
    f.Finish();

    Frame g = begin(mouse(c.x, 10, false, false, true));
    EXPECT_FALSE(DropTarget(g, dst, *c.acc)) << c.name;
    g.Finish();
    EXPECT_FALSE(drag.Active()) << c.name;
    // Loose for the whole next tick, then cleared at its Finish.
    Frame h = begin(mouse(c.x, 10, false, false));
    ASSERT_TRUE(Loose(&drag)) << c.name;
    EXPECT_EQ(Loose(&drag)->ID, "sword");
    h.Finish();
    EXPECT_FALSE(drag.Loose()) << c.name;
  }
}

TEST_F(DragDrop, EscapeCancels) {
  startDrag();
  // A right click does not cancel a drag.
  Input right = mouse(110, 10, false, true);
  right.SetRightClick(110, 10);
  tick(std::move(right));
  ASSERT_TRUE(drag.Active());

  Frame f = begin(mouse(110, 10, false, true, false, {Key::Escape}));
  EXPECT_FALSE(drag.Active());
  EXPECT_FALSE(f.In()->TakeKey(Key::Escape));  // the drag took the key
  EXPECT_FALSE(DropTarget(f, dst, accepts));
  f.Finish();
  EXPECT_TRUE(detail::core(f).top.empty());
  EXPECT_FALSE(tick(mouse(110, 10, false, false, true)));  // releasing drops nothing
  EXPECT_FALSE(drag.Loose());

  // Escape without a drag is left for others.
  Frame g = begin(mouse(0, 0, false, false, false, {Key::Escape}));
  EXPECT_TRUE(g.In()->TakeKey(Key::Escape));
}

TEST_F(DragDrop, WindowMoveBlocksSources) {
  Layout layout;
  layout.op = std::make_shared<layoutOp>();
  Frame f = NewFrame(th.get(), mouse(10, 10, true, true), 200, 150);
  detail::core(f).drag = &drag;  // attached without Begin
  detail::core(f).layout = &layout;
  DragSource(f, src, payload);
  EXPECT_FALSE(drag.candidate);
  layout.op.reset();
  DragSource(f, src, payload);
  EXPECT_TRUE(drag.candidate);
}

TEST_F(DragDrop, NoDragAttached) {
  Frame f = NewFrame(th.get(), mouse(10, 10, true, true, true), 200, 150);
  f.Begin();
  DragSource(f, src, payload);
  EXPECT_FALSE(DropTarget(f, src, accepts));
  f.Finish();
  EXPECT_EQ(f.Ops(), 0);
  EXPECT_TRUE(detail::core(f).top.empty());
  EXPECT_FALSE(Active(nullptr));
  EXPECT_FALSE(Loose(nullptr));
}

TEST_F(DragDrop, WindowTargetDrawsAmongItsContent) {
  startDrag();
  Frame f = begin(mouse(110, 10, false, true));
  WindowSpec ws;
  ws.Width = 180;
  Window w = f.Window(ws);
  const size_t before = detail::wcore(w).ops.size();
  EXPECT_FALSE(DropTarget(w, dst, accepts));
  EXPECT_EQ(detail::wcore(w).ops.size(), before + 1);
  EXPECT_EQ(f.Ops(), 0);
  // An empty accepts function takes nothing and lights nothing.
  EXPECT_FALSE(DropTarget(w, dst, DropAccepts{}));
  EXPECT_EQ(detail::wcore(w).ops.size(), before + 1);
  w.End();
  f.Finish();
}

// The number and the typed value go from the source to the target unchanged.
TEST_F(DragDrop, NumberAndTypedValueReachTheTarget) {
  struct Place {
    int32_t bag;
    int16_t cell;
  };
  payload.Value = -(int64_t{1} << 40);
  payload.Typed.Set(Place{7, 300});
  startDrag();
  std::optional<DragPayload> got = tick(mouse(110, 10, false, false, true));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Value, -(int64_t{1} << 40));
  ASSERT_TRUE(got->Typed.Get<Place>());
  EXPECT_EQ(got->Typed.Get<Place>()->bag, 7);
  EXPECT_EQ(got->Typed.Get<Place>()->cell, 300);
  EXPECT_EQ(got->ID, "sword");
}

// Types a drag value holds and types it cannot, told at compile time.
struct Sixteen {
  std::array<uint8_t, 16> b;
};
struct Seventeen {
  std::array<uint8_t, 17> b;
};
static_assert(SmallDragValue<Sixteen> && SmallDragValue<double> && SmallDragValue<int8_t>);
static_assert(!SmallDragValue<Seventeen> && !SmallDragValue<std::string> &&
              !SmallDragValue<const int> && !SmallDragValue<int[2]>);
static_assert(std::is_trivially_copyable_v<DragValue> && sizeof(DragValue) <= 24);

TEST(DragValueTest, ReadsBackOnlyAsTheTypeItWasSetAs) {
  struct Place {
    int32_t bag;
    int16_t cell;
  };
  struct Other {  // the same layout, another type
    int32_t bag;
    int16_t cell;
  };
  DragValue v;
  EXPECT_TRUE(v.Empty());
  EXPECT_FALSE(v.Get<int64_t>());

  v.Set(int64_t{-5});
  EXPECT_EQ(v.Get<int64_t>(), -5);
  EXPECT_FALSE(v.Get<uint64_t>());
  EXPECT_FALSE(v.Get<int32_t>());
  EXPECT_FALSE(v.Get<double>());

  v.Set(Place{3, -2});
  ASSERT_TRUE(v.Get<Place>());
  EXPECT_EQ(v.Get<Place>()->bag, 3);
  EXPECT_EQ(v.Get<Place>()->cell, -2);
  EXPECT_FALSE(v.Get<Other>());
  EXPECT_FALSE(v.Get<int64_t>());

  Sixteen full;
  for (int i = 0; i < 16; i++) full.b[i] = static_cast<uint8_t>(0xf0 + i);
  v.Set(full);
  ASSERT_TRUE(v.Get<Sixteen>());
  EXPECT_EQ(v.Get<Sixteen>()->b, full.b);

  // A smaller value set over a larger one leaves none of its bytes: equal to a fresh one.
  v.Set(int8_t{1});
  DragValue fresh;
  fresh.Set(int8_t{1});
  EXPECT_EQ(v, fresh);
  EXPECT_EQ(v.Get<int8_t>(), 1);
  fresh.Set(int8_t{2});
  EXPECT_NE(v, fresh);
  fresh.Set(uint8_t{1});  // the same byte, another type
  EXPECT_NE(v, fresh);

  // A payload's copy carries both; a reset value is empty again.
  DragPayload p{.Kind = "item", .Value = 42};
  p.Typed.Set(Place{1, 2});
  const DragPayload copy = p;
  EXPECT_EQ(copy.Value, 42);
  EXPECT_EQ(copy.Typed, p.Typed);
  p.Typed.Reset();
  EXPECT_TRUE(p.Typed.Empty());
  EXPECT_FALSE(p.Typed.Get<Place>());
  EXPECT_TRUE(copy.Typed.Get<Place>());
}

TEST(DragPayloadTest, Many) {
  DragPayload p;
  EXPECT_FALSE(p.Many());
  p.IDs = {"a"};
  EXPECT_FALSE(p.Many());
  p.IDs = {"a", "b"};
  EXPECT_TRUE(p.Many());
}

}  // namespace
}  // namespace kestrel::ui
