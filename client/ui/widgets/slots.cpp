/*
 * Draws slots, slot rows, badges and steppers. Each one that sits outside a window adds its
 * rectangle to the frame's solid list, copies its strings into the frame with Keep, and records a
 * draw step that the frame runs later. Steps compare with ==, so an unchanged drawing can be
 * recognised. Slots lays a row inside a window and moves the window's content down. Its ItemResult
 * overload then finds the slot under the pointer by arithmetic and takes the click. Stepper
 * answers -1 or +1 when its left or right button takes this tick's click.
 */
#include "client/ui/widgets/slots.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "client/ui/core/window.hpp"
#include "client/ui/theme/iconborder.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// The recorded steps: comparable, so that slots that did not change let an idle window rest.
struct SlotStep {
  const Theme* th;
  SlotView slot;
  double x, y;
  void operator()(gfx::Image& dst) const { drawSlot(dst, *th, slot, x, y); }
  bool operator==(const SlotStep&) const = default;
};

// One step draws the whole row, with slot i at x0 + i * (side + 2). With side 32, the third slot
// starts at x0 + 68.
struct SlotRowStep {
  const Theme* th;
  Items<SlotView> slots;
  double side, x0, y;
  void operator()(gfx::Image& dst) const {
    for (size_t i = 0; i < slots.size; i++) drawSlot(dst, *th, slots[i], x0 + i * (side + 2), y);
  }
  bool operator==(const SlotRowStep&) const = default;
};

// Draws with the same padding p that BadgeWidth counts: p, then the icon and another p, then the
// text, with p left over at the end.
struct BadgeStep {
  const Theme* th;
  Rect r;
  std::string_view icon, text;  // kept by the frame
  Tone tone;
  void operator()(gfx::Image& dst) const {
    drawSlice(dst, *th, "badge", r);
    const double p = th->Spacing.RowPad + 2;
    double c = r.X + p;
    if (!icon.empty()) {
      DrawIcon(dst, *th, icon, c, r.Y + (r.H - th->iconSize) / 2);
      c += th->iconSize + p;
    }
    DrawText(dst, *th, text, tone, c, r.Y + (r.H - th->lineH) / 2);
  }
  bool operator==(const BadgeStep&) const = default;
};

// The value is centred in valueW between the buttons and rounded to a whole pixel. It starts at x
// + h + 2, after the left button and a 2-pixel gap.
struct StepperStep {
  const Theme* th;
  Rect left, right;
  bool overLeft, overRight;
  double valueW, h, x, y;
  std::string_view value;  // kept by the frame
  void operator()(gfx::Image& dst) const {
    drawStepButton(dst, *th, false, overLeft, left);
    double off = std::round((valueW - th->TextWidth(value)) / 2);
    DrawText(dst, *th, value, Tone::Text, x + h + 2 + off, y + (h - th->lineH) / 2);
    drawStepButton(dst, *th, true, overRight, right);
  }
  bool operator==(const StepperStep&) const = default;
};

}  // namespace

// The icon and key are kept by the frame, so the view's strings stay valid after the caller's spec
// is gone.
SlotView keepSlot(Frame& f, const SlotSpec& s) {
  return {f.Keep(s.Icon), s.Qty, f.Keep(s.Key), s.Equipped, s.Dim};
}

Items<SlotView> keepSlots(Frame& f, const std::vector<SlotSpec>& specs) {
  if (specs.empty()) return {};
  // The views are constructed in place in storage that the frame hands out uninitialized. An empty
  // list answers before asking for any storage.
  SlotView* kept = f.Store().Uninitialized<SlotView>(specs.size());
  for (size_t i = 0; i < specs.size(); i++) ::new (kept + i) SlotView(keepSlot(f, specs[i]));
  return {kept, specs.size()};
}

void Slot(Frame& f, double x, double y, const SlotSpec& spec) {
  if (!Usable(x, y)) return;
  const Theme* th = f.Theme();
  const double s = SlotSize(*th);
  detail::core(f).solid.push_back(Rect{x, y, s, s});
  f.add(SlotStep{th, keepSlot(f, spec), x, y});
}

void Slots(Window& w, const std::vector<SlotSpec>& specs) {
  const Theme* th = &w.theme();
  const double s = SlotSize(*th);
  const double x0 = w.ContentX(), y = w.ContentY();
  // An empty row records no step but still takes one slot's height plus Gap, so the layout below
  // does not shift.
  if (!specs.empty()) {
    w.draw(SlotRowStep{th, keepSlots(w.Frame(), specs), s, x0, y});
  }
  w.Advance(s + th->Spacing.Gap);
}

void Slots(Window& w, const std::vector<SlotSpec>& specs, ItemResult& res) {
  res = ItemResult{};
  const double s = SlotSize(w.theme());
  const double x0 = w.ContentX(), y = w.ContentY();
  Slots(w, specs);
  Frame& f = w.Frame();
  // The slots stand side by side 2 pixels apart, as SlotRowStep draws them; found by
  // arithmetic rather than a list of rectangles so that the tick allocates nothing.
  if (specs.empty() || f.In() == nullptr) return;
  const double mx = f.In()->MouseX, my = f.In()->MouseY;
  if (!(mx >= x0 && my >= y && my < y + s)) return;
  // With s 32 and mx - x0 at 70, this gives at = 2 and a rectangle at x0 + 68. A pointer in a
  // 2-pixel gap maps to the slot before the gap.
  const double at = std::floor((mx - x0) / (s + 2));
  if (!(at >= 0 && at < static_cast<double>(specs.size()))) return;
  const Rect r{x0 + at * (s + 2), y, s, s};
  hoverItems(f, res, &r, 1, static_cast<int>(at));
  // Activated is set only when a slot is hovered and this call wins the click. If the click was
  // already used, TakeClick fails and nothing is activated.
  if (res.Hovered >= 0 && f.In()->Clicked && f.In()->TakeClick()) res.Activated = res.Hovered;
}

// With RowPad 2, p is 4: a 14-wide text gives 22, and an icon of 16 makes it 42.
double BadgeWidth(const Theme& th, std::string_view icon, std::string_view text) {
  const double p = th.Spacing.RowPad + 2;
  double w = th.TextWidth(text) + 2 * p;
  if (!icon.empty()) w += p + th.iconSize;
  return w;
}

double BadgeHeight(const Theme& th) {
  return 4 + std::max(th.iconSize, th.lineH);
}

Rect Badge(Frame& f, double x, double y, std::string_view icon, std::string_view text, Tone tone) {
  if (!Usable(x, y)) return {};
  const Theme* th = f.Theme();
  const Rect r{x, y, BadgeWidth(*th, icon, text), BadgeHeight(*th)};
  detail::core(f).solid.push_back(r);
  f.add(BadgeStep{th, r, f.Keep(icon), f.Keep(text), tone});
  return r;
}

double stepperValueWidth(const Theme& th, std::string_view value) {
  // Never narrower than "00", so a one-digit value keeps the stepper the same width as a two-digit
  // one.
  return std::max(th.TextWidth(value), th.TextWidth("00"));
}

StepperDims StepperSize(const Theme& th, std::string_view value) {
  // The buttons are h-square. The width adds the value, a 2-pixel gap on each side and both
  // buttons.
  const double h = 2 * th.Spacing.RowPad + th.lineH;
  return {stepperValueWidth(th, value) + 4 + 2 * h, h};
}

void drawStepButton(gfx::Image& dst, const Theme& th, bool right, bool hover, Rect r) {
  drawSlice(dst, th, "keycap", r);
  const gfx::Color c = th.Color(hover ? Tone::Highlight : Tone::Text);
  const double cx = std::floor(r.X + r.W / 2), cy = std::floor(r.Y + r.H / 2);
  // Four one-pixel columns growing from the tip: a small filled triangle.
  for (int i = 0; i < 4; i++) {
    // Column heights are 1, 3, 5 and 7 pixels. The tip sits at cx + 1 for the right arrow and at
    // cx - 2 for the left arrow.
    double colX = right ? cx + 1 - i : cx - 2 + i;
    gfx::FillRect(dst, colX, cy - i, 1, 2 * i + 1, c, false);
  }
}

StepperResult Stepper(Frame& f, double x, double y, std::string_view value) {
  if (!Usable(x, y)) return {};
  const Theme* th = f.Theme();
  const StepperDims dims = StepperSize(*th, value);
  const double w = dims.W, h = dims.H;
  const Rect r{x, y, w, h};
  detail::core(f).solid.push_back(r);
  const Rect left{x, y, h, h}, right{x + w - h, y, h, h};
  Input* in = f.In();
  const double mx = in->MouseX, my = in->MouseY;
  int step = 0;
  // The left button is tested first. A click already taken leaves step at 0.
  if (in->Clicked) {
    if (left.Contains(mx, my) && in->TakeClick()) {
      step = -1;
    } else if (right.Contains(mx, my) && in->TakeClick()) {
      step = 1;
    }
  }
  const double vw = stepperValueWidth(*th, value);
  f.add(StepperStep{th, left, right, left.Contains(mx, my), right.Contains(mx, my), vw, h, x, y,
                    f.Keep(value)});
  return {r, step};
}

}  // namespace kestrel::ui
