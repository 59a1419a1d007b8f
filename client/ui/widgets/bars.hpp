// Bars and meters: a horizontal bar with an optional wound part and caption, a meter row
// (label, value and bar) that reports clicks, and a row of vertical bars with captions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/ui/core/window.hpp"

namespace kestrel::ui {

struct BarSpec {
  double Frac = 0;    // filled fraction, clamped to 0..1 when drawn
  double Second = 0;  // the wound part at the right end; nothing when 0 or less, at most 1
  std::string Label;  // centred caption
  std::optional<gfx::Color> Fill;  // a flat fill colour instead of the bar_fill picture
};

struct MeterSpec {
  std::string Label;
  std::string Value;  // right-aligned, in the dim tone
  ui::Tone Tone = ui::Tone::Text;
  BarSpec Bar;
  bool Selected = false;
};

struct VBarSpec {
  double Frac = 0;
  std::string Label;
  std::string Value;
  ui::Tone Tone = ui::Tone::Text;
  double Mark = 0;  // a level drawn as a line when strictly between 0 and 1
  ui::Tone MarkTone = ui::Tone::Text;
};

struct MeterResult {
  bool Clicked = false;
  bool RightClicked = false;
};

void drawBar(gfx::Image& dst, const Theme& th, std::string_view label,
             std::optional<gfx::Color> fill, double x, double y, double w, double h, double frac,
             double second);
void drawVBar(gfx::Image& dst, const Theme& th, std::string_view label, std::string_view value,
              Tone tone, Tone markTone, double x, double y, double w, double h, double frac,
              double mark);

// Bar on the frame at r; it counts for OverUI.
void Bar(Frame& f, Rect r, const BarSpec& spec);
// Bar across the window's inner width at the content cursor.
void Bar(Window& w, const BarSpec& spec);
MeterResult Meter(Window& w, const MeterSpec& spec);
void VBars(Window& w, const std::vector<VBarSpec>& specs, double height);

}  // namespace kestrel::ui
