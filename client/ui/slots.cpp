/*
 * Inventory slots, badges and steppers. Each widget measures itself from the Theme, adds its
 * rectangle to f.solid and queues a drawing lambda with f.add or w.draw. drawSlot, drawSlice and
 * drawStepButton do the painting when that lambda runs. Slots lays out a row inside a window and
 * moves w.cy down. Stepper also reports -1 or +1 for a click on its left or right button.
 */
#include "client/ui/slots.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/ui/draw.hpp"
#include "client/ui/iconborder.hpp"
#include "client/ui/window.hpp"

namespace kestrel::ui {

namespace {

void drawSlice(gfx::Image& dst, const Theme& th, std::string_view name, Rect r) {
  // A theme without the named picture draws nothing here.
  if (const NineSlice* s = th.nineSlice(name)) s->Draw(dst, r);
}

}  // namespace

double SlotSize(const Theme& th) {
  // An item icon plus 12, widened to the "slot" picture: a 24 icon gives 36, and a 40-wide picture
  // raises that to 40.
  double s = th.ItemIconSize() + 12;
  if (const NineSlice* pic = th.nineSlice("slot")) s = std::max(s, double(pic->w));
  return s;
}

void drawSlot(gfx::Image& dst, const Theme& th, std::string_view icon, int qty,
              std::string_view key, bool equipped, bool dim, double x, double y) {
  const double s = SlotSize(th);
  drawSlice(dst, th, equipped ? "slot_equipped" : "slot", Rect{x, y, s, s});
  if (!icon.empty()) {
    // Centres the icon, rounding down: slot 40 and icon 24 give an offset of 8, and slot 44 with
    // icon 31 gives 6.
    double o = std::floor((s - th.FullIconSize(icon)) / 2);
    drawIconFull(dst, th, icon, x + o, y + o);
  }
  if (!key.empty()) drawText(dst, th, key, Tone::Dim, x + 2, y);
  // A quantity of 0 or below shows no number; otherwise it is right-aligned 2 pixels in from the
  // slot's bottom-right corner.
  if (qty >= 1) {
    std::string n = std::to_string(qty);
    drawText(dst, th, n, dim ? Tone::Disabled : Tone::Text, x + s - 2 - th.TextWidth(n),
             y + s - th.lineH);
  }
}

void Slot(Frame& f, double x, double y, const SlotSpec& spec) {
  const Theme* th = f.Theme;
  const double s = SlotSize(*th);
  f.solid.push_back(Rect{x, y, s, s});
  // spec is copied into the lambda, so the caller's SlotSpec need not outlive this call.
  f.add([th, spec, x, y](gfx::Image& dst) { drawSlot(dst, *th, spec, x, y); });
}

void Slots(Window& w, const std::vector<SlotSpec>& specs) {
  const Theme* th = &w.theme();
  const double s = SlotSize(*th);
  const double x0 = w.x + w.pad(), y = w.cy;
  if (!specs.empty()) {
    // One draw step covers the whole row; it is skipped when there are no slots.
    w.draw([th, specs, s, x0, y](gfx::Image& dst) {
      // Slots sit s + 2 apart: with s 40 the third starts at x0 + 80.
      for (size_t i = 0; i < specs.size(); i++) drawSlot(dst, *th, specs[i], x0 + i * (s + 2), y);
    });
  }
  // The cursor moves by a full slot height even when specs is empty.
  w.cy += s + th->Spacing.Gap;
}

double BadgeWidth(const Theme& th, std::string_view icon, std::string_view text) {
  const double p = th.Spacing.RowPad + 2;
  double w = th.TextWidth(text) + 2 * p;
  // An icon adds its own width and one more padding, between it and the text.
  if (!icon.empty()) w += p + th.iconSize;
  return w;
}

double BadgeHeight(const Theme& th) {
  // Four pixels taller than the larger of an icon and a text line.
  return 4 + std::max(th.iconSize, th.lineH);
}

Rect Badge(Frame& f, double x, double y, std::string_view icon, std::string_view text, Tone tone) {
  const Theme* th = f.Theme;
  const Rect r{x, y, BadgeWidth(*th, icon, text), BadgeHeight(*th)};
  f.solid.push_back(r);
  f.add([th, r, icon = std::string(icon), text = std::string(text), tone](gfx::Image& dst) {
    drawSlice(dst, *th, "badge", r);
    const double p = th->Spacing.RowPad + 2;
    double c = r.X + p;
    if (!icon.empty()) {
      drawIcon(dst, *th, icon, c, r.Y + (r.H - th->iconSize) / 2);
      c += th->iconSize + p;
    }
    drawText(dst, *th, text, tone, c, r.Y + (r.H - th->lineH) / 2);
  });
  return r;
}

double stepperValueWidth(const Theme& th, std::string_view value) {
  // Never narrower than "00", so a one-digit value keeps the same width as a two-digit one.
  return std::max(th.TextWidth(value), th.TextWidth("00"));
}

StepperDims StepperSize(const Theme& th, std::string_view value) {
  const double h = 2 * th.Spacing.RowPad + th.lineH;
  // Square buttons of side h on each end, with the value and 4 pixels between them.
  return {stepperValueWidth(th, value) + 4 + 2 * h, h};
}

void drawStepButton(gfx::Image& dst, const Theme& th, bool right, bool hover, Rect r) {
  drawSlice(dst, th, "keycap", r);
  const gfx::Color c = th.Color(hover ? Tone::Highlight : Tone::Text);
  const double cx = std::floor(r.X + r.W / 2), cy = std::floor(r.Y + r.H / 2);
  // Four one-pixel columns growing from the tip: a small filled triangle.
  for (int i = 0; i < 4; i++) {
    // Column i is 2i + 1 pixels tall (1, 3, 5, 7) around cy, and both arrows span cx - 2 to cx +
    // 1: the right arrow's tip is at cx + 1, the left arrow's at cx - 2.
    double colX = right ? cx + 1 - i : cx - 2 + i;
    gfx::FillRect(dst, colX, cy - i, 1, 2 * i + 1, c, false);
  }
}

StepperResult Stepper(Frame& f, double x, double y, std::string_view value) {
  const Theme* th = f.Theme;
  // Plain names rather than a structured binding: the drawing lambda captures h, which clang
  // before 16 refuses for a binding.
  const StepperDims dims = StepperSize(*th, value);
  const double w = dims.W, h = dims.H;
  const Rect r{x, y, w, h};
  f.solid.push_back(r);
  const Rect left{x, y, h, h}, right{x + w - h, y, h, h};
  Input* in = f.In;
  const double mx = in->MouseX, my = in->MouseY;
  int step = 0;
  // The else makes one click step the value at most once.
  if (in->Clicked) {
    if (left.Contains(mx, my) && in->TakeClick()) {
      step = -1;
    } else if (right.Contains(mx, my) && in->TakeClick()) {
      step = 1;
    }
  }
  const double vw = stepperValueWidth(*th, value);
  // Hover is decided from the mouse position captured here, not at the time of drawing.
  f.add([th, left, right, mx, my, vw, h, x, y, value = std::string(value)](gfx::Image& dst) {
    drawStepButton(dst, *th, false, left.Contains(mx, my), left);
    // The value is centred in the reserved width vw, which starts 2 pixels right of the left
    // button.
    double off = std::round((vw - th->TextWidth(value)) / 2);
    drawText(dst, *th, value, Tone::Text, x + h + 2 + off, y + (h - th->lineH) / 2);
    drawStepButton(dst, *th, true, right.Contains(mx, my), right);
  });
  return {r, step};
}

}  // namespace kestrel::ui
