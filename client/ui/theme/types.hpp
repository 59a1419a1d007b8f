// Small records shared by the whole toolkit: rectangles, tones, spacing and key hints.
#pragma once

#include <string>

namespace kestrel::ui {

// A rectangle in logical pixels.
struct Rect {
  double X = 0, Y = 0, W = 0, H = 0;
  // True when X <= x < X + W and Y <= y < Y + H.
  bool Contains(double x, double y) const { return X <= x && x < X + W && Y <= y && y < Y + H; }
  bool operator==(const Rect&) const = default;
};

// One of the theme's eleven text colours. Values outside 0..10 are allowed and draw in the
// colour of Text.
enum class Tone : int {
  Text,
  Dim,
  Title,
  Highlight,
  Disabled,
  Good,
  Bad,
  Warn,
  WarnRed,
  WarnPink,
  Section,
};
constexpr int ToneCount = 11;

// ToneName is the theme file's colour key of a tone ("text", "warnRed", ...); "" outside 0..10.
const char* ToneName(Tone t);

// The theme's spacing values in logical pixels.
struct Spacing {
  int Padding = 0;  // inner margin of windows and widgets
  int RowPad = 0;   // vertical inset of text in rows, fields, tabs and hints
  int Gap = 0;      // space between widgets stacked in a window
  int Margin = 0;   // distance windows keep from the screen's edges
  bool operator==(const Spacing&) const = default;
};

// A key hint: a key's name and what it does.
struct Hint {
  std::string Key;
  std::string Label;
  bool operator==(const Hint&) const = default;
};

}  // namespace kestrel::ui
