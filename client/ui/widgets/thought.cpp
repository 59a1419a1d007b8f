#include "client/ui/widgets/thought.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// Both bubbles keep this much room below the body for the trail of dots.
constexpr double tail = 16;

// The three dots from the body's bottom b towards the anchor (x, y), each a little further
// left and smaller than the one before.
void addTrail(std::vector<bubblePuff>& puffs, double x, double y, double b) {
  const double radii[] = {3.5, 2.5, 1.5};
  for (int k = 1; k <= 3; k++) {
    double step = k / 3.5;
    puffs.push_back(bubblePuff{static_cast<float>(x - 4 * step),
                               static_cast<float>(b + step * (y - b) - 1),
                               static_cast<float>(radii[k - 1])});
  }
}

}  // namespace

BubbleSize ThoughtSize(const Theme& th, std::string_view text) {
  return BubbleSize{th.TextWidth(text) + 28, th.lineH + 40.0, tail};
}

BubbleSize YellSize(const Theme& th, std::string_view text) {
  return BubbleSize{th.TextWidth(text) + th.lineH + 12, th.lineH + 28.0, tail};
}

bubbleShape thoughtShape(const Theme& th, std::string_view text, double x, double y,
                         double screenW) {
  bubbleShape out;
  thoughtShapeInto(out, th, text, x, y, screenW);
  return out;
}

bubbleShape yellShape(const Theme& th, std::string_view text, double x, double y) {
  bubbleShape out;
  yellShapeInto(out, th, text, x, y);
  return out;
}

void thoughtShapeInto(bubbleShape& out, const Theme& th, std::string_view text, double x, double y,
                      double screenW) {
  BubbleSize s = ThoughtSize(th, text);
  const double x0 = std::round(x - s.W * 0.5), y0 = std::round(y - s.H);
  const double L = x0 + 6, T = y0 + 6, f = s.W - 12, o = s.H - s.Tail - 12;
  out.puffs.clear();
  out.body = Rect{L, T, f, o};
  out.bounds = Rect{x0, y0, s.W, s.H};
  // Puffs along the top and bottom edges, at most about 9.6 pixels apart; only the columns
  // whose puffs (radius 6, rim 1) reach into 0 .. screenW.
  const double c = std::max(2.0, std::ceil(f / 9.6)), step = f / c, reach = 7;
  // Written so that an anchor that is not a number makes no columns.
  double from = std::ceil((-reach - L) / step), to = std::floor((screenW + reach - L) / step);
  if (!(from > 0)) from = 0;
  if (to > c) to = c;
  for (double j = from; j <= to; j++) {
    const float px = static_cast<float>(L + j * f / c);
    out.puffs.push_back(bubblePuff{px, static_cast<float>(T), 6});
    out.puffs.push_back(bubblePuff{px, static_cast<float>(T + o), 6});
  }
  const float er = static_cast<float>(o * 0.5 + 1), ey = static_cast<float>(T + o * 0.5);
  out.puffs.push_back(bubblePuff{static_cast<float>(L), ey, er});
  out.puffs.push_back(bubblePuff{static_cast<float>(L + f), ey, er});
  addTrail(out.puffs, x, y, T + o + 6);
}

void yellShapeInto(bubbleShape& out, const Theme& th, std::string_view text, double x, double y) {
  const double c = th.lineH + 12.0, w = th.TextWidth(text) + c;
  const double x0 = std::round(x - w * 0.5), y0 = std::round(y - (c + tail)), r = c * 0.5;
  out.puffs.clear();
  out.body = Rect{x0 + r, y0, w - 2 * r, c};
  out.bounds = Rect{x0, y0, w, c + tail};
  const float fr = static_cast<float>(r), cy = static_cast<float>(y0 + r);
  out.puffs.push_back(bubblePuff{static_cast<float>(x0 + r), cy, fr});
  out.puffs.push_back(bubblePuff{static_cast<float>(x0 + w - r), cy, fr});
  addTrail(out.puffs, x, y, y0 + c);
}

namespace {

// A bubble as recorded: its puffs and text kept by the frame.
struct BubbleStep {
  const Theme* th;
  Items<bubblePuff> puffs;
  Rect body;
  std::string_view text;
  void operator()(gfx::Image& dst) const {
    // Outline shapes one pixel larger first; the fill then leaves a rim around the union.
    for (const bubblePuff& p : puffs) gfx::FillCircle(dst, p.x, p.y, p.r + 1, bubbleOutline, true);
    gfx::FillRect(dst, body.X - 1, body.Y - 1, body.W + 2, body.H + 2, bubbleOutline, false);
    for (const bubblePuff& p : puffs) gfx::FillCircle(dst, p.x, p.y, p.r, bubbleFill, true);
    gfx::FillRect(dst, body.X, body.Y, body.W, body.H, bubbleFill, false);
    DrawText(dst, *th, text, body.X + (body.W - th->TextWidth(text)) * 0.5,
             body.Y + (body.H - th->lineH) * 0.5, bubbleText);
  }
  bool operator==(const BubbleStep&) const = default;
};

void keptBubble(Frame& f, std::span<const bubblePuff> puffs, Rect body, std::string_view text) {
  f.add(BubbleStep{f.Theme(), f.Store().Array<bubblePuff>(puffs), body, f.Keep(text)});
}

// The shape being laid out, in storage reused from bubble to bubble.
bubbleShape& scratchShape() {
  thread_local bubbleShape shape;
  return shape;
}

}  // namespace

Rect Thought(Frame& f, std::string_view text, double x, double y) {
  if (!Usable(x, y)) return {};
  bubbleShape& s = scratchShape();
  thoughtShapeInto(s, *f.Theme(), text, x, y, f.W());
  keptBubble(f, s.puffs, s.body, text);
  return s.bounds;
}

Rect Yell(Frame& f, std::string_view text, double x, double y) {
  if (!Usable(x, y)) return {};
  bubbleShape& s = scratchShape();
  yellShapeInto(s, *f.Theme(), text, x, y);
  keptBubble(f, s.puffs, s.body, text);
  return s.bounds;
}

void bubble(Frame& f, std::vector<bubblePuff> puffs, Rect body, std::string text) {
  keptBubble(f, puffs, body, text);
}

}  // namespace kestrel::ui
