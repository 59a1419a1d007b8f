// Canvas: the off-screen picture at the logical size that a frame is drawn onto, then enlarged
// onto the screen by the scale with nearest sampling, so pixel art stays sharp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/gfx/gfx.hpp"
#include "client/ui/core/input.hpp"

namespace kestrel::ui {

class Frame;

// The logical size and scale chosen by a layout, and where the canvas sits on the screen (a
// fixed logical size is centred, letterboxed).
struct CanvasLayout {
  int W = 0, H = 0;
  double Scale = 1;
  int X = 0, Y = 0;
  bool operator==(const CanvasLayout&) const = default;
};

// ScaleFor is the automatic scale for an outside height: a whole scale, +1 per 480 pixels, at
// least 1, so every logical pixel is a square of whole screen pixels.
double ScaleFor(int outside_h);
// CanvasSize is the logical size for an outside size at a scale, raised to whole pixels.
CanvasLayout CanvasSize(int outside_w, int outside_h, double scale);

struct Canvas {
  gfx::Image img;            // not Valid() until the first layout
  double scale = 0;          // 0 before the first layout
  double ScaleOverride = 0;  // above 0: used instead of the automatic scale
  // Above 0: a fixed logical size for a game. The scale is the largest whole one at which it
  // fits the screen (at least 1; a ScaleOverride is rounded down to a whole one), and the canvas
  // is centred with black bars around it.
  int FixedW = 0, FixedH = 0;

  // Chooses the scale and logical size for the window's outside size; called once per tick.
  CanvasLayout Layout(int outside_w, int outside_h);
  double Scale() const { return scale > 0 ? scale : 1; }
  // ReadInput for this canvas: the pointer in logical pixels, also off a letterboxed canvas.
  Input ReadInput() const;

  // Present draws all of the frame; PresentUnder only its main list; PresentOver only its top
  // list and cursor. frame may be null (nothing is drawn). Presenting ends the frame's tick: it
  // runs Finish for a frame that ran Begin (not for a const frame) and checks for misuse
  // (misuse.hpp).
  void Present(gfx::Image& screen, Frame* frame);
  void Present(gfx::Image& screen, const Frame* frame);
  void Present(gfx::Image&, std::nullptr_t) {}
  void PresentUnder(gfx::Image& screen, const Frame* frame);
  void PresentOver(gfx::Image& screen, const Frame* frame);

 private:
  void present(gfx::Image& screen, const Frame* frame, void (*step)(const Frame&, gfx::Image&));
  // drawKept draws the frame onto target, starting from the picture kept of the frame before
  // where their first steps are equal, and keeps the picture of this one's stable steps.
  void drawKept(gfx::Image& target, const Frame& frame);
  // begin readies target for the steps: the frame's backdrop when it has one and backdrop is
  // asked for, else clear pixels when clear is.
  static void begin(gfx::Image& target, const Frame& frame, bool backdrop, bool clear);
  void keep(const gfx::Image& target, size_t steps);
  // Fills the screen around a letterboxed canvas with black.
  void letterbox(gfx::Image& screen) const;

  // The picture after the first keptSteps steps of frame keptFrame (0: none), drawn on the
  // frame's backdrop or, on an enlarged canvas, on clear pixels.
  int offX = 0, offY = 0;  // where the canvas sits on the screen
  gfx::Image kept;
  size_t keptSteps = 0;
  int64_t keptFrame = 0;
  double keptScale = 0;
};

}  // namespace kestrel::ui
