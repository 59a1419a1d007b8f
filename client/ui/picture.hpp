// Pictures: an area of a window that the caller draws into when the frame is drawn.
#pragma once

#include <functional>

#include "client/ui/window.hpp"

namespace kestrel::ui {

// PictureDraw draws into view, a view of the target limited to the area, given the area.
using PictureDraw = std::function<void(gfx::Image& view, Rect area)>;

// Picture reserves the inner width and the height at the content cursor and records draw to be
// called at draw time; drawing through the view cannot spill outside the area. Answers the area.
Rect Picture(Window& w, double height, PictureDraw draw);

}  // namespace kestrel::ui
