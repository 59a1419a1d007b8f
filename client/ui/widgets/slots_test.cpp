#include "client/ui/widgets/slots.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

const gfx::Color slotC{11, 22, 33, 255}, equippedC{33, 22, 11, 255}, badgeC{5, 90, 5, 255},
    keycapC{50, 50, 50, 255}, iconC{255, 0, 255, 255};

using testing::Box;
using testing::boxOf;

// The bounding box of the pixels that differ between two pictures of the same size.
Box diffBox(const gfx::Image& a, const gfx::Image& b) {
  Box r;
  for (int y = 0; y < a.Height(); y++)
    for (int x = 0; x < a.Width(); x++) {
      if (a.At(x, y) == b.At(x, y)) continue;
      r.X0 = std::min(r.X0, x), r.Y0 = std::min(r.Y0, y);
      r.X1 = std::max(r.X1, x), r.Y1 = std::max(r.Y1, y);
      r.n++;
    }
  return r;
}

// The test theme with the slot and badge pictures, each a flat colour of its own. lineH is 13.
class SlotWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::addSlice(*th, "slot", 24, 24, 6, slotC);
    testing::addSlice(*th, "slot_equipped", 24, 24, 6, equippedC);
    testing::addSlice(*th, "badge", 12, 12, 3, badgeC);
  }
  std::unique_ptr<Theme> th = testing::testTheme();
  gfx::Image img = *gfx::Image::New(80, 80);
  gfx::Color tone(Tone t) const { return th->Color(t); }
};

TEST_F(SlotWidgets, Size) {
  EXPECT_EQ(SlotSize(*th), 36);  // item cells are 24 wide: 24 + 12
  testing::addSlice(*th, "slot", 40, 40, 6, slotC);
  EXPECT_EQ(SlotSize(*th), 40);  // a wider picture wins
  auto terminal = LoadNamedTheme("terminal");
  ASSERT_TRUE(terminal) << terminal.error().message();
  EXPECT_EQ(SlotSize(**terminal), 36);
}

TEST_F(SlotWidgets, FrameAndIconPlacement) {
  drawSlot(img, *th, "", 0, "", false, false, 10, 10);
  EXPECT_EQ(boxOf(img, slotC).n, 36 * 36);
  EXPECT_EQ(boxOf(img, slotC).X0, 10);
  auto bare = *gfx::Image::New(80, 80);
  drawSlot(bare, *th, "", 0, "", false, false, 10, 10);

  img.Clear();
  drawSlot(img, *th, "", 0, "", true, false, 10, 10);  // equipped: the other picture
  EXPECT_EQ(boxOf(img, equippedC).n, 36 * 36);
  EXPECT_EQ(boxOf(img, slotC).n, 0);

  // A theme icon (16) sits 10 pixels in, an item icon (24) 6 pixels in.
  struct Case {
    const char* icon;
    int in, size;
  } cases[] = {{"heart", 10, 16}, {"item:iron", 6, 24}};
  for (auto& c : cases) {
    img.Clear();
    drawSlot(img, *th, c.icon, 0, "", false, false, 10, 10);
    Box d = diffBox(img, bare);
    ASSERT_GT(d.n, 0) << c.icon;
    EXPECT_GE(d.X0, 10 + c.in) << c.icon;
    EXPECT_GE(d.Y0, 10 + c.in) << c.icon;
    EXPECT_LE(d.X1, 10 + c.in + c.size - 1) << c.icon;
    EXPECT_LE(d.Y1, 10 + c.in + c.size - 1) << c.icon;
  }
  img.Clear();
  drawSlot(img, *th, "heart", 0, "", false, false, 10, 10);
  Box heart = boxOf(img, iconC);  // the flat theme icon fills its whole cell
  EXPECT_EQ(heart.n, 16 * 16);
  EXPECT_EQ(heart.X0, 20);
  EXPECT_EQ(heart.Y0, 20);

  img.Clear();
  drawSlot(img, *th, "no such icon", 0, "", false, false, 10, 10);
  EXPECT_EQ(diffBox(img, bare).n, 0);
}

TEST_F(SlotWidgets, QuantityKeyAndDim) {
  const int x = 10, y = 10, s = 36, L = th->lineH;
  struct Case {
    int qty;
    bool dim;
    int textPixels, disabledPixels;  // > 0 means some
  } cases[] = {{0, false, 0, 0}, {-3, false, 0, 0}, {1, false, 1, 0}, {12, true, 0, 1}};
  for (auto& c : cases) {
    img.Clear();
    drawSlot(img, *th, "", c.qty, "", false, c.dim, x, y);
    Box text = boxOf(img, tone(Tone::Text)), dis = boxOf(img, tone(Tone::Disabled));
    EXPECT_EQ(text.n > 0, c.textPixels > 0) << c.qty;
    EXPECT_EQ(dis.n > 0, c.disabledPixels > 0) << c.qty;
    Box q = c.dim ? dis : text;
    if (q.n == 0) continue;
    // Right-aligned 2 pixels inside the right edge, in the bottom line.
    int width = static_cast<int>(th->TextWidth(std::to_string(c.qty)));
    EXPECT_GE(q.X0, x + s - 2 - width) << c.qty;
    EXPECT_LE(q.X1, x + s - 3) << c.qty;
    EXPECT_GE(q.Y0, y + s - L) << c.qty;
    EXPECT_LE(q.Y1, y + s - 1) << c.qty;
  }
  // Dim changes only the quantity's tone.
  auto plain = *gfx::Image::New(80, 80);
  drawSlot(plain, *th, "heart", 0, "Q", false, false, x, y);
  img.Clear();
  drawSlot(img, *th, "heart", 0, "Q", false, true, x, y);
  EXPECT_EQ(diffBox(img, plain).n, 0);

  // The key label in the dim tone in the top-left corner.
  Box key = boxOf(img, tone(Tone::Dim));
  ASSERT_GT(key.n, 0);
  EXPECT_GE(key.X0, x + 2);
  EXPECT_LE(key.X1, x + 2 + 6);
  EXPECT_GE(key.Y0, y);
  EXPECT_LE(key.Y1, y + L - 1);
}

TEST_F(SlotWidgets, FreeSlotAndRow) {
  Frame f = NewFrame(th.get(), nullptr, 300, 200);
  SlotSpec spec;
  spec.Icon = "heart";
  spec.Qty = 2;
  Slot(f, 100, 100, spec);
  EXPECT_TRUE(f.OverUI(100, 100));
  EXPECT_TRUE(f.OverUI(135, 135));
  EXPECT_FALSE(f.OverUI(136, 100));
  auto big = *gfx::Image::New(300, 200);
  f.Draw(big);
  EXPECT_EQ(big.At(100, 100), slotC);
  EXPECT_EQ(big.At(110, 110), iconC);

  WindowSpec ws;
  ws.Width = 200;
  Window w = f.Window(ws);
  const double y0 = w.ContentY();
  const size_t before = detail::wcore(w).ops.size();
  Slots(w, {});
  EXPECT_EQ(w.ContentY(), y0 + 36 + 4);  // an empty row still takes its height
  EXPECT_EQ(detail::wcore(w).ops.size(), before);
  Slots(w, {SlotSpec{}, SlotSpec{"", 0, "", true, false}});
  EXPECT_EQ(w.ContentY(), y0 + 2 * (36 + 4));
  w.End();
  big.Clear();
  f.Draw(big);
  const int rowY = static_cast<int>(y0) + 40;
  EXPECT_EQ(big.At(6, rowY), slotC);           // slot 0 at the inner left edge
  EXPECT_EQ(big.At(6 + 38, rowY), equippedC);  // slot 1 one slot and 2 pixels on
  EXPECT_NE(big.At(6 + 36, rowY + 5), slotC);  // the gap between them
}

TEST_F(SlotWidgets, Badges) {
  const double L = th->lineH;
  EXPECT_EQ(BadgeWidth(*th, "", "abc"), 21 + 2 * 4);
  EXPECT_EQ(BadgeWidth(*th, "heart", "abc"), 21 + 2 * 4 + 4 + 16);
  EXPECT_EQ(BadgeHeight(*th), 4 + std::max(16.0, L));

  Frame f = NewFrame(th.get(), nullptr, 120, 60);
  Rect r = Badge(f, 10, 10, "heart", "abc", Tone::Good);
  EXPECT_EQ(r, (Rect{10, 10, 49, 20}));
  EXPECT_TRUE(f.OverUI(58, 29));
  EXPECT_FALSE(f.OverUI(59, 29));
  auto pic = *gfx::Image::New(120, 60);
  f.Draw(pic);
  EXPECT_EQ(pic.At(10, 10), badgeC);
  Box icon = boxOf(pic, iconC);
  EXPECT_EQ(icon.X0, 14);
  EXPECT_EQ(icon.Y0, 12);
  Box text = boxOf(pic, th->Color(Tone::Good));
  ASSERT_GT(text.n, 0);
  EXPECT_GE(text.X0, 34);  // after the icon and the gap
  EXPECT_LE(text.X1, 34 + 20);

  // Without an icon the text starts at the inset.
  Frame g = NewFrame(th.get(), nullptr, 120, 60);
  EXPECT_EQ(Badge(g, 0, 0, "", "abc", Tone::Good).W, 29);
  pic.Clear();
  g.Draw(pic);
  EXPECT_EQ(boxOf(pic, iconC).n, 0);
  EXPECT_GE(boxOf(pic, th->Color(Tone::Good)).X0, 4);
}

TEST_F(SlotWidgets, StepButtonArrows) {
  const Rect r{0, 0, 17, 17};  // centre (8, 8)
  const gfx::Color text = tone(Tone::Text), lit = tone(Tone::Highlight);
  drawStepButton(img, *th, false, false, r);
  EXPECT_EQ(img.At(0, 0), keycapC);
  EXPECT_EQ(img.At(6, 8), text);  // the left arrow's tip
  EXPECT_EQ(img.At(6, 7), keycapC);
  EXPECT_EQ(img.At(9, 5), text);  // its widest column, 7 high
  EXPECT_EQ(img.At(9, 11), text);
  EXPECT_EQ(img.At(9, 4), keycapC);
  EXPECT_EQ(img.At(10, 8), keycapC);
  EXPECT_EQ(boxOf(img, text).n, 1 + 3 + 5 + 7);

  img.Clear();
  drawStepButton(img, *th, true, true, r);
  EXPECT_EQ(img.At(9, 8), lit);  // the right arrow's tip
  EXPECT_EQ(img.At(9, 7), keycapC);
  EXPECT_EQ(img.At(6, 5), lit);
  EXPECT_EQ(img.At(6, 11), lit);
  EXPECT_EQ(img.At(5, 8), keycapC);
  EXPECT_EQ(boxOf(img, text).n, 0);
}

TEST_F(SlotWidgets, StepperSizeAndValue) {
  const double h = 2 * 2 + th->lineH;  // 17
  EXPECT_EQ(stepperValueWidth(*th, "5"), 14);
  EXPECT_EQ(StepperSize(*th, "5").W, StepperSize(*th, "00").W);
  EXPECT_EQ(StepperSize(*th, "00").W, 14 + 4 + 2 * h);
  EXPECT_EQ(StepperSize(*th, "1000").W, 28 + 4 + 2 * h);
  EXPECT_EQ(StepperSize(*th, "1000").H, h);

  // "5" (7 wide) is centred in the 14-wide field: 3.5 rounds to 4.
  Input away;
  away.SetMouse(70, 35, false);  // over neither button
  Frame f = NewFrame(th.get(), away, 80, 40);
  Stepper(f, 0, 0, "5");
  auto pic = *gfx::Image::New(80, 40);
  f.Draw(pic);
  Box v = boxOf(pic, tone(Tone::Text));
  Box arrows = boxOf(pic, keycapC);
  ASSERT_GT(v.n, 0);
  EXPECT_EQ(arrows.X1, 52 - 1);  // the right button ends at the stepper's right edge
  // The value's pixels lie between the buttons, from 17 + 2 + 4 on.
  int inField = 0;
  for (int y = 0; y < 17; y++)
    for (int x = 23; x < 30; x++) inField += pic.At(x, y) == tone(Tone::Text);
  int arrowsText = 2 * (1 + 3 + 5 + 7);
  EXPECT_EQ(inField + arrowsText, v.n);
}

TEST_F(SlotWidgets, StepperClicks) {
  // The stepper at (10, 10) is 52 x 17: left button 10..26, right button 45..61.
  struct Case {
    double mx;
    bool click;
    int step;
    bool taken;
  } cases[] = {
      {12, true, -1, true},
      {60, true, 1, true},
      {35, true, 0, false},
      {12, false, 0, false},
  };
  for (auto& c : cases) {
    Input in;
    in.SetMouse(c.mx, 15, c.click);
    Frame f = NewFrame(th.get(), in, 200, 100);
    StepperResult s = Stepper(f, 10, 10, "3");
    EXPECT_EQ(s.R, (Rect{10, 10, 52, 17}));
    EXPECT_EQ(s.Step, c.step) << c.mx;
    EXPECT_EQ(f.In()->ClickUsed(), c.taken) << c.mx;
    // A second stepper under the same click gets nothing once the first took it.
    StepperResult again = Stepper(f, 10, 10, "3");
    EXPECT_EQ(again.Step, c.taken ? 0 : c.step) << c.mx;
    EXPECT_TRUE(f.OverUI(10, 10));
  }

  // The caller owns the value: stepping up from 8 with a ceiling of 9 stops at 9.
  int value = 8;
  for (int i = 0; i < 3; i++) {
    Input in;
    in.SetMouse(60, 15, true);
    Frame f = NewFrame(th.get(), in, 200, 100);
    value = std::clamp(value + Stepper(f, 10, 10, std::to_string(value)).Step, 0, 9);
  }
  EXPECT_EQ(value, 9);
}

TEST_F(SlotWidgets, StepperHoverLightsOneButton) {
  Input in;
  in.SetMouse(5, 5, false);  // over the left button only
  Frame f = NewFrame(th.get(), in, 80, 40);
  Stepper(f, 0, 0, "00");
  auto pic = *gfx::Image::New(80, 40);
  f.Draw(pic);
  Box lit = boxOf(pic, tone(Tone::Highlight));
  EXPECT_EQ(lit.n, 16);
  EXPECT_LT(lit.X1, 17);
}

TEST_F(SlotWidgets, SameValuesDrawTheSameSteps) {
  // Built again with the same values the steps compare equal, so an idle window can rest; each
  // change of a value a step shows makes them differ.
  auto build = [&](int change) {
    Input in;
    in.SetMouse(change == 5 ? 12 : 100, 15, false);  // 5: over the stepper's left button
    Frame f = NewFrame(th.get(), in, 300, 200);
    const SlotSpec slot{.Icon = "heart", .Qty = change == 1 ? 3 : 2, .Key = "1"};
    Slot(f, 100, 100, slot);
    Window w = f.Window(WindowSpec{.Width = 200});
    Slots(w, {slot, SlotSpec{.Key = change == 2 ? "y" : "x"}});
    w.End();
    Badge(f, 0, 150, "heart", change == 3 ? "3 lives" : "2 lives", Tone::Bad);
    Stepper(f, 10, 10, change == 4 ? "4" : "3");
    return f;
  };
  const Frame base = build(0);
  EXPECT_TRUE(build(0).SameDrawing(base));
  for (int change = 1; change <= 5; change++) {
    EXPECT_FALSE(build(change).SameDrawing(base)) << change;
  }
}

}  // namespace
}  // namespace kestrel::ui
