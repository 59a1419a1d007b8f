/*
 * Turns two sRGB colours into linear-light relative luminances and returns their WCAG contrast
 * ratio; alpha is never read.
 */
#include <algorithm>
#include <cmath>

#include "client/gfx/gfx.hpp"

namespace kestrel::gfx {
namespace {

// WCAG relative luminance of an sRGB colour.
double luminance(Color c) {
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.R) + 0.7152 * lin(c.G) + 0.0722 * lin(c.B);
}

}  // namespace

double Contrast(Color a, Color b) {
  const double la = luminance(a), lb = luminance(b);
  // The 0.05 offsets keep the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace kestrel::gfx
