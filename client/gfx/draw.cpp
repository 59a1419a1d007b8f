// DrawImage: transformed, colour-scaled, nearest-sampled source-over blits.
#include <algorithm>
#include <cmath>
#include <vector>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

// A pixman image over exactly the pixels of img's view (sharing them), so that sampling never
// reaches the neighbours of a sub-image in its parent.
PixmanRef ViewImage(const Image& img) {
  const Image::Impl& root = *img.impl();
  IRect v = img.Bounds();
  int stride = pixman_image_get_stride(root.img);
  return PixmanRef(
      pixman_image_create_bits(PIXMAN_a8r8g8b8, v.W, v.H, root.Row(v.Y) + v.X, stride));
}

double ClampCoord(double v) {
  return std::clamp(v, -1e9, 1e9);
}

// A whole number of pixels well inside int range (no libm call: this runs for every draw).
bool Whole(double v) {
  return std::fabs(v) < 1e9 && v == static_cast<double>(static_cast<int>(v));
}

bool IsIntegerTranslation(const GeoM& g) {
  return g.A == 1 && g.B == 0 && g.C == 0 && g.D == 1 && Whole(g.TX) && Whole(g.TY);
}

}  // namespace

IRect DestinationBox(const GeoM& g, int w, int h) {
  double xs[4], ys[4];
  g.Apply(0, 0, &xs[0], &ys[0]);
  g.Apply(w, 0, &xs[1], &ys[1]);
  g.Apply(0, h, &xs[2], &ys[2]);
  g.Apply(w, h, &xs[3], &ys[3]);
  double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
  for (int i = 1; i < 4; i++) {
    x0 = std::min(x0, xs[i]);
    x1 = std::max(x1, xs[i]);
    y0 = std::min(y0, ys[i]);
    y1 = std::max(y1, ys[i]);
  }
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
    return IRect{};
  int ix0 = static_cast<int>(std::floor(ClampCoord(x0)));
  int iy0 = static_cast<int>(std::floor(ClampCoord(y0)));
  int ix1 = static_cast<int>(std::ceil(ClampCoord(x1)));
  int iy1 = static_cast<int>(std::ceil(ClampCoord(y1)));
  return IRect{ix0, iy0, ix1 - ix0, iy1 - iy0};
}

bool InverseTransform(const GeoM& g, pixman_transform_t* t) {
  double det = g.A * g.D - g.B * g.C;
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
  double ia = g.D / det, ib = -g.B / det, ic = -g.C / det, id = g.A / det;
  double itx = -(ia * g.TX + ib * g.TY), ity = -(ic * g.TX + id * g.TY);
  pixman_transform_init_identity(t);
  t->matrix[0][0] = pixman_double_to_fixed(ia);
  t->matrix[0][1] = pixman_double_to_fixed(ib);
  t->matrix[0][2] = pixman_double_to_fixed(itx);
  t->matrix[1][0] = pixman_double_to_fixed(ic);
  t->matrix[1][1] = pixman_double_to_fixed(id);
  t->matrix[1][2] = pixman_double_to_fixed(ity);
  return true;
}

bool SetInverse(pixman_image_t* img, const GeoM& g) {
  pixman_transform_t t;
  if (!InverseTransform(g, &t)) return false;
  pixman_image_set_transform(img, &t);
  pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
  return true;
}

void Image::DrawImage(const Image& src, const DrawImageOptions& opts) {
  if (!impl_ || view_.Empty() || !src.impl_ || src.view_.Empty()) return;
  if (!opts.Geo.IsFinite()) return;  // a NaN or infinite place draws nothing
  const ColorScale& cs = opts.Scale;
  if (cs.R <= 0 && cs.G <= 0 && cs.B <= 0 && cs.A <= 0) return;  // the source vanishes
  const GeoM& g = opts.Geo;
  const int sw = src.view_.W, sh = src.view_.H;

  // An image drawn onto itself keeps pixman's order of reading and writing (the dedicated
  // loops read the source as they write), except where the dedicated loop always served.
  const bool onto_itself = src.impl_ == impl_;

  // A draw at a whole-pixel position: the dedicated loop.
  if (IsIntegerTranslation(g) && (!onto_itself || !cs.IsIdentity())) {
    int tx = static_cast<int>(g.TX), ty = static_cast<int>(g.TY);
    IRect box = Intersect(IRect{tx, ty, sw, sh}, view_);
    if (!box.Empty()) BlitScaled(*impl_, box, src, tx, ty, cs);
    return;
  }
  IRect box = Intersect(DestinationBox(g, sw, sh), view_);
  if (box.Empty()) return;

  // An enlargement or reduction without turns: the dedicated nearest-sampling loop, when the
  // inverse fits pixman's fixed point comfortably (else pixman decides, as it always has).
  if (!onto_itself && g.B == 0 && g.C == 0 && g.A > 0 && g.D > 0) {
    const double lim = 16384;
    double ia = 1 / g.A, id = 1 / g.D, itx = -g.TX / g.A, ity = -g.TY / g.D;
    pixman_transform_t t;
    if (ia < lim && id < lim && std::fabs(itx) < lim && std::fabs(ity) < lim &&
        InverseTransform(g, &t) && t.matrix[0][0] > 0 && t.matrix[1][1] > 0)
      return BlitNearest(*impl_, box, src, t, cs);
  }

  PixmanRef view = ViewImage(src);
  pixman_image_t* source = view.get();
  PixmanRef mask, scaled;
  if (!cs.IsIdentity()) {
    if (cs.R == cs.A && cs.G == cs.A && cs.B == cs.A) {
      // A uniform scale is an alpha mask: pixman keeps its fast paths for it.
      pixman_color_t m{0, 0, 0, Channel16(cs.A)};
      mask = PixmanRef(pixman_image_create_solid_fill(&m));
    } else {
      // A per-channel scale: multiply the source into a scratch copy (SRC through a solid
      // component-alpha mask), then blend that copy normally. Component-alpha OVER would also
      // change how much of each destination channel shows through, which a scale must not.
      thread_local std::vector<uint32_t> scratch;
      scratch.resize(static_cast<size_t>(sw) * sh);
      scaled = PixmanRef(pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, scratch.data(), sw * 4));
      pixman_color_t m = ScaleColor(cs);
      PixmanRef ca(pixman_image_create_solid_fill(&m));
      pixman_image_set_component_alpha(ca.get(), true);
      pixman_image_composite32(PIXMAN_OP_SRC, view.get(), ca.get(), scaled.get(), 0, 0, 0, 0, 0, 0,
                               sw, sh);
      source = scaled.get();
    }
  }

  ClipToView clip(*impl_, view_);
  if (IsIntegerTranslation(g)) {
    int tx = static_cast<int>(g.TX), ty = static_cast<int>(g.TY);
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask.get(), impl_->img, box.X - tx, box.Y - ty,
                             0, 0, box.X, box.Y, box.W, box.H);
    return;
  }
  if (!SetInverse(source, g)) return;
  pixman_image_composite32(PIXMAN_OP_OVER, source, mask.get(), impl_->img, box.X, box.Y, 0, 0,
                           box.X, box.Y, box.W, box.H);
}

}  // namespace kestrel::gfx
