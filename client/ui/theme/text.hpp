// Text drawing and fitting in the theme's face: one line at whole pixels, shortening with
// "...", greedy word wrapping, and text turned a quarter turn for vertical title strips.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/gfx/gfx.hpp"
#include "client/ui/theme/theme.hpp"
#include "client/ui/theme/types.hpp"

namespace kestrel::ui {

// DrawText draws one line with its top-left at (x, y), rounded to whole pixels, in a tone.
void DrawText(gfx::Image& dst, const Theme& th, std::string_view text, Tone tone, double x,
              double y);
// The same in any colour (premultiplied, as theme colours are).
void DrawText(gfx::Image& dst, const Theme& th, std::string_view text, double x, double y,
              gfx::Color c);

// TextStep is the recorded form of DrawText: one line in a tone, comparable with the line of
// an earlier frame. The text is a view of what the frame keeps (Frame::Keep) or of a text that
// outlives the frame.
struct TextStep {
  const Theme* th = nullptr;
  std::string_view text;
  Tone tone = Tone::Text;
  double x = 0, y = 0;
  void operator()(gfx::Image& dst) const { DrawText(dst, *th, text, tone, x, y); }
  bool operator==(const TextStep&) const = default;
};

// Fit shortens text with "..." to width; cut between characters. "..." alone when nothing fits.
std::string Fit(const Theme& th, std::string_view text, double width);

// Wrap breaks text into lines of at most width at white space; words are never broken (a word
// too wide ends in "..."). Always at least one line.
std::vector<std::string> Wrap(const Theme& th, std::string_view text, double width);
// wrapCount is the number of lines Wrap gives.
int wrapCount(const Theme& th, std::string_view text, double width);

// drawTextSideways draws one line turned a quarter turn clockwise, reading top to bottom, in
// the strip x .. x + lineH across from y down. Pictures are cached per text in the theme.
void drawTextSideways(gfx::Image& dst, const Theme& th, std::string_view text, Tone tone, double x,
                      double y);

namespace detail {
// fitCut answers how many bytes of text stay before "..." when it is fitted to width, or npos
// when the whole text fits.
size_t fitCut(const Theme& th, std::string_view text, double width);
// dotsFor answers the dots that end a text cut after cut bytes: "...", or as many dots as fit
// when a line is too narrow for three (at least one).
std::string_view dotsFor(const Theme& th, size_t cut, double width);
// wrapEach hands each line wrap would give, before fitting, to line(ctx, text). The view is
// valid until the next call.
void wrapEach(const Theme& th, std::string_view text, double width,
              void (*line)(void*, std::string_view), void* ctx);
}  // namespace detail

// The colour scale that multiplies drawing by a theme colour (already premultiplied).
gfx::ColorScale colorScale(gfx::Color c);

}  // namespace kestrel::ui
