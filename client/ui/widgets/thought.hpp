// Speech bubbles over the scene: a thought bubble (a cloud of puffs with a trail of three
// shrinking dots) and a yell bubble (a pill-shaped balloon with the same trail), both pointing
// at an anchor below them. They use fixed colours of their own rather than the theme's and are
// drawn in the frame's main list, so windows ended after them cover them.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/core/frame.hpp"

namespace kestrel::ui {

// One filled circle of a bubble: centre and radius.
struct bubblePuff {
  float x = 0, y = 0, r = 0;
  bool operator==(const bubblePuff&) const = default;
};

// The bubbles' own colours.
inline constexpr gfx::Color bubbleOutline{34, 32, 42, 255};
inline constexpr gfx::Color bubbleFill{251, 251, 244, 255};
inline constexpr gfx::Color bubbleText{42, 38, 52, 255};

// A bubble's size: width, height, and the tail kept below the body for the trail.
struct BubbleSize {
  double W = 0, H = 0, Tail = 0;
};
BubbleSize ThoughtSize(const Theme& th, std::string_view text);
BubbleSize YellSize(const Theme& th, std::string_view text);

// A laid-out bubble: its puffs, its body and the rectangle a caller is told about.
struct bubbleShape {
  std::vector<bubblePuff> puffs;
  Rect body;
  Rect bounds;
};
// thoughtShape leaves out the edge puffs that lie wholly left of 0 or right of screenW: a text
// far wider than the screen would otherwise make puffs by the million that nobody sees.
bubbleShape thoughtShape(const Theme& th, std::string_view text, double x, double y,
                         double screenW = std::numeric_limits<double>::infinity());
bubbleShape yellShape(const Theme& th, std::string_view text, double x, double y);
// The same into a shape the caller keeps, whose puffs' storage is reused.
void thoughtShapeInto(bubbleShape& out, const Theme& th, std::string_view text, double x, double y,
                      double screenW = std::numeric_limits<double>::infinity());
void yellShapeInto(bubbleShape& out, const Theme& th, std::string_view text, double x, double y);

// Thought and Yell record a bubble whose trail points at (x, y) and answer its rectangle.
Rect Thought(Frame& f, std::string_view text, double x, double y);
Rect Yell(Frame& f, std::string_view text, double x, double y);

// bubble records the drawing both kinds share: the outline as a one-pixel rim around the union
// of the puffs and the body, then the fill, then the text centred in the body.
void bubble(Frame& f, std::vector<bubblePuff> puffs, Rect body, std::string text);

}  // namespace kestrel::ui
