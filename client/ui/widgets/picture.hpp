// Pictures: an area of a window that the caller draws into when the frame is drawn.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "client/ui/core/window.hpp"

namespace kestrel::ui {

// PictureDraw draws into view, a view of the target limited to the area, given the area.
using PictureDraw = std::function<void(gfx::Image& view, Rect area)>;

// Picture reserves the inner width and the height at the content cursor and records draw to be
// called at draw time; drawing through the view cannot spill outside the area. Answers the area.
Rect Picture(Window& w, double height, PictureDraw draw);

// pictureArea reserves a picture's area at the content cursor; pictureView is the view of dst
// limited to it, cut to whole pixels.
Rect pictureArea(Window& w, double height);
gfx::Image pictureView(gfx::Image& dst, Rect area);

// The recorded form of a picture whose drawer is a value that compares (a struct with
// operator== holding what it draws): a picture that draws the same again compares equal with
// the previous tick's, so an idle window can rest. A function is never equal to another.
template <class D>
struct PictureStep {
  Rect area;
  D draw;
  void operator()(gfx::Image& dst) const {
    gfx::Image view = pictureView(dst, area);
    draw(view, area);
  }
  bool operator==(const PictureStep&) const = default;
};

// Picture with such a drawer, called as draw(view, area) at draw time. Plain functions and
// lambdas without captures compare only by where their code lies, not by what they draw (they
// may read anything), so they take the form above.
template <class D>
requires std::equality_comparable<D> && std::invocable<const D&, gfx::Image&, Rect> &&
    (!std::is_convertible_v<D, void (*)(gfx::Image&, Rect)>)Rect
    Picture(Window& w, double height, D draw) {
  const Rect area = pictureArea(w, height);
  w.draw(PictureStep<D>{area, std::move(draw)});
  return area;
}

}  // namespace kestrel::ui
