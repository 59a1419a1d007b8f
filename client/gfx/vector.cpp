// Vector shapes: rectangles, stroked rectangles, lines and circles, rasterised by scanline into
// an a8 coverage mask and blended in one composite.
//
// Without anti-aliasing a pixel is covered when its centre lies inside the shape (left and top
// edges inclusive, right and bottom exclusive). With anti-aliasing each pixel row is sampled
// at 16 sub-rows, and every sub-row's span contributes its exact horizontal overlap.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

constexpr int kSubRows = 16;

// A convex shape that answers, for a horizontal line at y, the span [*xl, *xr) it covers.
struct Shape {
  enum Kind { kRect, kQuad, kCircle } kind;
  double x = 0, y = 0, w = 0, h = 0;  // rect
  std::array<double, 8> pts{};        // quad corners x0,y0 .. x3,y3
  double cx = 0, cy = 0, r = 0;       // circle

  bool Span(double sy, double* xl, double* xr) const {
    switch (kind) {
      case kRect:
        if (sy < y || sy >= y + h) return false;
        *xl = x;
        *xr = x + w;
        return true;
      case kCircle: {
        double dy = sy - cy;
        if (dy * dy >= r * r) return false;
        double dx = std::sqrt(r * r - dy * dy);
        *xl = cx - dx;
        *xr = cx + dx;
        return true;
      }
      case kQuad: {
        double lo = INFINITY, hi = -INFINITY;
        for (int i = 0; i < 4; i++) {
          double x0 = pts[2 * i], y0 = pts[2 * i + 1];
          double x1 = pts[(2 * i + 2) % 8], y1 = pts[(2 * i + 3) % 8];
          if (y0 == y1) continue;
          if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
          }
          if (sy < y0 || sy >= y1) continue;
          double xc = x0 + (sy - y0) * (x1 - x0) / (y1 - y0);
          lo = std::min(lo, xc);
          hi = std::max(hi, xc);
        }
        if (!(lo < hi)) return false;
        *xl = lo;
        *xr = hi;
        return true;
      }
    }
    return false;
  }

  // Bounding box in pixels.
  void Box(double* x0, double* y0, double* x1, double* y1) const {
    switch (kind) {
      case kRect:
        *x0 = x, *y0 = y, *x1 = x + w, *y1 = y + h;
        return;
      case kCircle:
        *x0 = cx - r, *y0 = cy - r, *x1 = cx + r, *y1 = cy + r;
        return;
      case kQuad:
        *x0 = *x1 = pts[0];
        *y0 = *y1 = pts[1];
        for (int i = 1; i < 4; i++) {
          *x0 = std::min(*x0, pts[2 * i]);
          *x1 = std::max(*x1, pts[2 * i]);
          *y0 = std::min(*y0, pts[2 * i + 1]);
          *y1 = std::max(*y1, pts[2 * i + 1]);
        }
        return;
    }
  }
};

Shape Rect(double x, double y, double w, double h) {
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  Shape s{Shape::kRect};
  s.x = x, s.y = y, s.w = w, s.h = h;
  return s;
}

// Adds the coverage of [xl, xr) on one row, weighted, to acc (which starts at pixel x0).
void AddSpan(float* acc, int x0, int w, double xl, double xr, float weight) {
  xl = std::max(xl, double(x0));
  xr = std::min(xr, double(x0 + w));
  if (!(xr > xl)) return;
  int il = static_cast<int>(std::floor(xl)), ir = static_cast<int>(std::floor(xr));
  if (il == ir) {
    acc[il - x0] += static_cast<float>((xr - xl) * weight);
    return;
  }
  acc[il - x0] += static_cast<float>((il + 1 - xl) * weight);
  for (int i = il + 1; i < ir; i++) acc[i - x0] += weight;
  if (ir < x0 + w) acc[ir - x0] += static_cast<float>((xr - ir) * weight);
}

// Rasterises the shapes (which must not overlap) and blends colour c through their coverage.
void FillShapes(Image& dst, const Shape* shapes, int n, Color c, bool antialias) {
  if (!dst.Valid() || c.A == 0 || n == 0) return;
  double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
  for (int i = 0; i < n; i++) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shapes[i].Box(&x0, &y0, &x1, &y1);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
      return;
    bx0 = std::min(bx0, x0), by0 = std::min(by0, y0);
    bx1 = std::max(bx1, x1), by1 = std::max(by1, y1);
  }
  auto clampi = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  IRect box{clampi(std::floor(bx0)), clampi(std::floor(by0)), 0, 0};
  box.W = clampi(std::ceil(bx1)) - box.X + 1;
  box.H = clampi(std::ceil(by1)) - box.Y + 1;
  box = Intersect(box, dst.Bounds());
  if (box.Empty()) return;

  if (!antialias) {
    // Every pixel a span reaches is wholly covered: each span is blended straight from a row of
    // full coverage, with no mask to clear and fill.
    thread_local std::vector<uint8_t> full;
    if (full.size() < static_cast<size_t>(box.W)) full.assign(static_cast<size_t>(box.W), 255);
    const uint32_t px = Pixel(PremulColor(c));
    for (int py = box.Y; py < box.Y + box.H; py++) {
      for (int i = 0; i < n; i++) {
        double xl, xr;
        if (!shapes[i].Span(py + 0.5, &xl, &xr)) continue;
        // Pixels whose centres lie in [xl, xr).
        const double first = std::max(std::ceil(xl - 0.5), double(box.X));
        const double end = std::min(std::ceil(xr - 0.5), double(box.X + box.W));
        if (end > first) {
          const int x = static_cast<int>(first);
          BlendCoverage(dst, px, full.data(), 0, IRect{x, py, static_cast<int>(end) - x, 1});
        }
      }
    }
    return;
  }

  const int stride = (box.W + 3) & ~3;
  thread_local std::vector<uint8_t> mask_bits;
  thread_local std::vector<float> acc;
  mask_bits.assign(static_cast<size_t>(stride) * box.H, 0);
  acc.resize(box.W);
  for (int j = 0; j < box.H; j++) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    int py = box.Y + j;
    bool any = false;
    for (int i = 0; i < n; i++) {
      double xl, xr;
      for (int k = 0; k < kSubRows; k++) {
        if (shapes[i].Span(py + (k + 0.5) / kSubRows, &xl, &xr)) {
          AddSpan(acc.data(), box.X, box.W, xl, xr, 1.0f / kSubRows);
          any = true;
        }
      }
    }
    if (!any) continue;
    uint8_t* row = mask_bits.data() + static_cast<size_t>(j) * stride;
    // Rounding half up in double is lround for these non-negative products, without a libm
    // call per pixel (the float product and the added half are exact in double).
    for (int x = 0; x < box.W; x++) {
      const float v = std::clamp(acc[x], 0.0f, 1.0f) * 255.0f;
      row[x] = static_cast<uint8_t>(static_cast<double>(v) + 0.5);
    }
  }
  BlendCoverage(dst, Pixel(PremulColor(c)), mask_bits.data(), stride, box);
}

}  // namespace

void FillRect(Image& dst, double x, double y, double w, double h, Color c, bool antialias) {
  Shape s = Rect(x, y, w, h);
  FillShapes(dst, &s, 1, c, antialias);
}

void StrokeRect(Image& dst, double x, double y, double w, double h, double width, Color c,
                bool antialias) {
  if (!(width > 0)) return;
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  // The stroke is centred on the rectangle's edges: an outer rectangle minus an inner one,
  // cut into four bands that do not overlap.
  double hw = width / 2;
  double ox = x - hw, oy = y - hw, ow = w + width, oh = h + width;
  if (w <= width || h <= width) {  // the inner rectangle vanishes
    FillRect(dst, ox, oy, ow, oh, c, antialias);
    return;
  }
  Shape bands[4] = {Rect(ox, oy, ow, width), Rect(ox, y + h - hw, ow, width),
                    Rect(ox, y + hw, width, h - width), Rect(x + w - hw, y + hw, width, h - width)};
  FillShapes(dst, bands, 4, c, antialias);
}

void StrokeLine(Image& dst, double x0, double y0, double x1, double y1, double width, Color c,
                bool antialias) {
  if (!(width > 0)) return;
  double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  // A rectangle along the segment, width across it, flat ends.
  double nx = -dy / len * width / 2, ny = dx / len * width / 2;
  Shape s{Shape::kQuad};
  s.pts = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
  FillShapes(dst, &s, 1, c, antialias);
}

void FillCircle(Image& dst, double cx, double cy, double r, Color c, bool antialias) {
  if (!(r > 0)) return;
  Shape s{Shape::kCircle};
  s.cx = cx, s.cy = cy, s.r = r;
  FillShapes(dst, &s, 1, c, antialias);
}

}  // namespace kestrel::gfx
