#include "client/ui/widgets/bars.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "client/ui/core/keep.hpp"
#include "client/ui/theme/text.hpp"

namespace kestrel::ui {

namespace {

// A filled fraction as drawn: clamped to 0..1, and nothing for NaN.
double drawnFrac(double frac) {
  return std::isnan(frac) ? 0 : std::clamp(frac, 0.0, 1.0);
}

// The colour in the middle of a nine-slice picture: what a stretched centre shows.
gfx::Color centreColor(const NineSlice& s) {
  const gfx::IRect b = s.img.Bounds();
  return s.img.At(b.X + s.w / 2, b.Y + s.h / 2);
}

// The colour of a nine-slice picture's outermost left column, halfway down: its frame line.
gfx::Color edgeColor(const NineSlice& s) {
  const gfx::IRect b = s.img.Bounds();
  return s.img.At(b.X, b.Y + s.h / 2);
}

// A bar as recorded: comparable, so a bar that did not move lets an idle window rest.
struct BarStep {
  const Theme* th;
  Rect r;
  double frac, second;
  std::string_view label;  // kept by the frame
  std::optional<gfx::Color> fill;
  void operator()(gfx::Image& dst) const {
    drawBar(dst, *th, label, fill, r.X, r.Y, r.W, r.H, frac, second);
  }
  bool operator==(const BarStep&) const = default;
};

DrawStep barStep(Frame& f, Rect r, const BarSpec& spec) {
  return BarStep{f.Theme(), r, spec.Frac, spec.Second, f.Keep(spec.Label), spec.Fill};
}

// A meter row as recorded: its label already fitted, every text kept by the frame.
struct MeterStep {
  const Theme* th;
  Rect hit;
  bool selected;
  std::string_view label, value;
  Tone tone;
  double c, e, y, L;
  std::string_view barLabel;
  std::optional<gfx::Color> barFill;
  double frac, second;
  void operator()(gfx::Image& dst) const {
    if (selected) drawSlice(dst, *th, "row_highlight", hit);
    DrawText(dst, *th, label, tone, c, y + 1);
    if (!value.empty()) DrawText(dst, *th, value, Tone::Dim, c + e - th->TextWidth(value), y + 1);
    drawBar(dst, *th, barLabel, barFill, c, y + L + 3, e, L + 2, frac, second);
  }
  bool operator==(const MeterStep&) const = default;
};

// One vertical bar of a row, its texts kept by the frame.
struct VBarView {
  double frac;
  std::string_view label, value;
  Tone tone;
  double mark;
  Tone markTone;
  bool operator==(const VBarView&) const = default;
};

struct VBarsStep {
  const Theme* th;
  Items<VBarView> bars;
  double x0, cw, y, height, L;
  void operator()(gfx::Image& dst) const {
    for (size_t i = 0; i < bars.size; i++) {
      const VBarView& s = bars[i];
      double cx = x0 + i * cw + cw / 2;
      drawVBar(dst, *th, s.label, s.value, s.tone, s.markTone, std::round(cx - 7), y, 14, height,
               s.frac, s.mark);
      if (!s.label.empty()) {
        DrawText(dst, *th, s.label, s.tone, cx - th->TextWidth(s.label) / 2, y + height + 2);
      }
      if (!s.value.empty()) {
        DrawText(dst, *th, s.value, s.tone, cx - th->TextWidth(s.value) / 2, y + height + 2 + L);
      }
    }
  }
  bool operator==(const VBarsStep&) const = default;
};

}  // namespace

void drawBar(gfx::Image& dst, const Theme& th, std::string_view label,
             std::optional<gfx::Color> fill, double x, double y, double w, double h, double frac,
             double second) {
  if (!Usable(x, y, w, h)) return;
  const double iw = w - 2, ih = h - 2;
  drawSlice(dst, th, "bar_frame", Rect{x, y, w, h});
  double f = drawnFrac(frac);
  if (fill) {
    double fw = std::round(f * iw);
    if (fw > 0) {
      gfx::FillRect(dst, x + 1, y + 1, fw, ih, *fill, false);
    }
  } else if (const NineSlice* s = th.nineSlice("bar_fill")) {
    s->DrawClipped(dst, Rect{x + 1, y + 1, iw, ih}, f);
  }
  if (second > 0) {
    double ww = std::round(std::min(1.0, second) * iw);
    if (const NineSlice* s = th.nineSlice("bar_wound")) {
      s->DrawClipped(dst, Rect{x + 1 + iw - ww, y + 1, ww, ih}, 1);
    }
  }
  if (label.empty()) return;
  // The caption must read wherever it lies: in the text tone over the empty track, and over a
  // fill in whichever of the text tone and the track's own colour stands out more from it.
  const gfx::Color text = th.Color(Tone::Text);
  const NineSlice* track = th.nineSlice("bar_frame");
  const gfx::Color trackColor = track ? centreColor(*track) : gfx::Color{0, 0, 0, 255};
  auto inkOver = [&](gfx::Color under) {
    return gfx::Contrast(text, under) >= gfx::Contrast(trackColor, under) ? text : trackColor;
  };
  const NineSlice* fillSlice = th.nineSlice("bar_fill");
  const NineSlice* woundSlice = th.nineSlice("bar_wound");
  const gfx::Color fillInk = inkOver(fill        ? *fill
                                     : fillSlice ? centreColor(*fillSlice)
                                                 : trackColor);
  const gfx::Color woundInk = inkOver(woundSlice ? centreColor(*woundSlice) : trackColor);
  // A caption wider than its bar crosses the frame's end lines, often near the text tone.
  const gfx::Color edgeInk = inkOver(track ? edgeColor(*track) : trackColor);
  const double tx = x + (w - th.TextWidth(label)) / 2, ty = y + (h - th.lineH) / 2;
  const int left = static_cast<int>(std::round(x)), right = static_cast<int>(std::round(x + w));
  // The parts are cut left and right only: a caption taller than its bar still draws whole.
  const int top = static_cast<int>(std::floor(std::min(y, ty))) - 1;
  const int height = static_cast<int>(std::ceil(std::max(y + h, ty + th.lineH))) + 1 - top;
  const int fillEnd = left + 1 + static_cast<int>(std::round(f * std::round(iw)));
  const int woundStart =
      second > 0
          ? left + 1 + static_cast<int>(std::round(iw - std::round(std::min(1.0, second) * iw)))
          : right;
  auto part = [&](int from, int to, gfx::Color c) {
    if (to <= from) return;
    gfx::Image clip = dst.SubImage({from, top, to - from, height});
    DrawText(clip, th, label, tx, ty, c);
  };
  // A caption wider than its bar runs on in the text tone on either side.
  const int outerL = std::min(left, static_cast<int>(std::floor(tx)) - 1);
  const int outerR = std::max(right, static_cast<int>(std::ceil(tx + th.TextWidth(label))) + 1);
  const int fillTo = std::min(f > 0 ? fillEnd : left, woundStart);
  // Inside the frame's end lines: the parts over fill, empty track and wound.
  auto inner = [&](int from, int to, gfx::Color c) {
    part(std::max(from, left + 1), std::min(to, right - 1), c);
  };
  part(outerL, left, text);
  part(left, std::min(left + 1, right), edgeInk);
  inner(left, fillTo, fillInk);
  inner(fillTo, woundStart, text);
  inner(std::max(left, woundStart), right, woundInk);
  part(std::max(left + 1, right - 1), right, edgeInk);
  part(right, outerR, text);
}

void drawVBar(gfx::Image& dst, const Theme& th, std::string_view label, std::string_view value,
              Tone tone, Tone markTone, double x, double y, double w, double h, double frac,
              double mark) {
  drawSlice(dst, th, "bar_frame", Rect{x, y, w, h});
  double fh = std::round(drawnFrac(frac) * (h - 2));
  if (fh > 0) {
    if (const NineSlice* s = th.nineSlice("bar_fill")) {
      s->Draw(dst, Rect{x + 1, y + 1 + (h - 2) - fh, w - 2, fh});
    }
  }
  if (mark > 0 && mark < 1) {
    double my = std::round(y + 1 + (1 - mark) * (h - 2));
    gfx::StrokeLine(dst, x - 2, my + 0.5, x + w + 2, my + 0.5, 1, th.Color(markTone), false);
  }
}

void Bar(Frame& f, Rect r, const BarSpec& spec) {
  if (!Usable(r)) return;
  detail::core(f).solid.push_back(r);
  f.add(barStep(f, r, spec));
}

void Bar(Window& w, const BarSpec& spec) {
  const Theme* th = &w.theme();
  Rect r{w.ContentX(), w.ContentY(), w.InnerWidth(), w.lineH() + 2};
  w.draw(barStep(w.Frame(), r, spec));
  w.Advance(w.lineH() + 2 + th->Spacing.Gap);
}

MeterResult Meter(Window& w, const MeterSpec& spec) {
  const Theme* th = &w.theme();
  const double L = w.lineH(), c = w.ContentX(), e = w.InnerWidth(), y = w.ContentY();
  Rect hit{c - 2, y, e + 4, 2 * L + 8};
  Input* in = w.Frame().In();
  bool over = hit.Contains(in->MouseX, in->MouseY);
  MeterResult res;
  if (in->Clicked && over && in->TakeClick()) res.Clicked = true;
  if (in->RightClicked && over) {
    in->RightClicked = false;
    res.RightClicked = true;
  }
  Tone tone = spec.Tone == Tone::Text && spec.Selected ? Tone::Highlight : spec.Tone;
  Frame& f = w.Frame();
  const std::string_view label = keepFit(f, spec.Label, e - th->TextWidth(spec.Value) - 8);
  w.draw(MeterStep{th, hit, spec.Selected, label, f.Keep(spec.Value), tone, c, e, y, L,
                   f.Keep(spec.Bar.Label), spec.Bar.Fill, spec.Bar.Frac, spec.Bar.Second});
  w.Advance(2 * L + 10);
  return res;
}

void VBars(Window& w, const std::vector<VBarSpec>& specs, double height) {
  if (specs.empty()) return;
  const Theme* th = &w.theme();
  const double P = w.pad(), L = w.lineH(), y = w.ContentY();
  const int n = static_cast<int>(specs.size());
  double cw = 14;
  for (const VBarSpec& s : specs) {
    cw = std::max({cw, th->TextWidth(s.Label), th->TextWidth(s.Value)});
  }
  cw += 2 * P;
  double x0 = w.ContentX() + std::floor((w.InnerWidth() - n * cw) / 2);
  Frame& f = w.Frame();
  VBarView* kept = f.Store().Uninitialized<VBarView>(specs.size());
  for (size_t i = 0; i < specs.size(); i++) {
    const VBarSpec& s = specs[i];
    ::new (kept + i) VBarView{s.Frac, f.Keep(s.Label), f.Keep(s.Value), s.Tone, s.Mark, s.MarkTone};
  }
  w.draw(VBarsStep{th, {kept, specs.size()}, x0, cw, y, height, L});
  w.Advance(height + 2 * L + th->Spacing.Gap + 2);
}

}  // namespace kestrel::ui
