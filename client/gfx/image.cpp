// Images: the premultiplied backing store, views, fills and pixel access.
#include <algorithm>
#include <cstring>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

// An Image is a shared Impl, one premultiplied a8r8g8b8 pixman buffer, plus a view rectangle in
// the root's coordinates. SubImage makes more views onto the same pixels, each clipped to its
// parent's view. FromPicture premultiplies straight RGBA on the way in, and At and ToPicture undo
// it on the way out, so straight values survive a round trip only to within rounding. Fill,
// CopyFrom, At and Pixels read or write only inside the view, and ClipToView holds a pixman clip
// on a view for the span of one draw.
IRect Intersect(IRect a, IRect b) {
  int x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
  int x1 = std::min(a.X + a.W, b.X + b.W), y1 = std::min(a.Y + a.H, b.Y + b.H);
  if (x1 <= x0 || y1 <= y0) return IRect{};
  return IRect{x0, y0, x1 - x0, y1 - y0};
}

ClipToView::ClipToView(const Image::Impl& root, IRect view) : img_(root.img) {
  if (view == IRect{0, 0, root.w, root.h}) return;  // the whole image: no clip needed
  pixman_region32_t region;
  pixman_region32_init_rect(&region, view.X, view.Y, view.W, view.H);
  pixman_image_set_clip_region32(img_, &region);
  pixman_region32_fini(&region);
  // Marks that the destructor must remove the clip; a whole-image view leaves the image's clip as
  // it was.
  set_ = true;
}

ClipToView::~ClipToView() {
  if (set_) pixman_image_set_clip_region32(img_, nullptr);
}

Result<Image> Image::New(int w, int h) {
  if (w <= 0 || h <= 0) return Fail(Errorf("gfx: image size %dx%d is not positive", w, h));
  if (w > 32768 || h > 32768)
    return Fail(Errorf("gfx: image size %dx%d is larger than 32768x32768", w, h));
  auto impl = std::make_shared<Impl>();
  impl->img = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, w * 4);
  if (!impl->img) return Fail(Errorf("gfx: cannot allocate a %dx%d image", w, h));
  impl->w = w;
  impl->h = h;
  impl->data = pixman_image_get_data(impl->img);
  // pixman reports the stride in bytes, while Row works in pixels.
  impl->stride = pixman_image_get_stride(impl->img) / 4;
  Image im;
  im.impl_ = std::move(impl);
  im.view_ = IRect{0, 0, w, h};
  return im;
}

Image Image::FromPicture(const Picture& pic) {
  if (!WellFormed(pic)) return Image{};
  auto made = New(pic.W, pic.H);
  if (!made) return Image{};
  Image im = std::move(*made);
  for (int y = 0; y < pic.H; y++) {
    const uint8_t* s = pic.Pix.data() + static_cast<size_t>(y) * pic.W * 4;
    uint32_t* d = im.impl_->Row(y);
    for (int x = 0; x < pic.W; x++, s += 4) {
      uint32_t a = s[3];
      // The picture's R, G, B and A bytes go to the word's bits 16, 8, 0 and 24; with alpha 128,
      // red 255 is stored as (255 * 128 + 127) / 255 = 128.
      d[x] = (a << 24) | (uint32_t{PremulChannel(s[0], s[3])} << 16) |
             (uint32_t{PremulChannel(s[1], s[3])} << 8) | PremulChannel(s[2], s[3]);
    }
  }
  return im;
}

bool Image::Valid() const {
  return impl_ != nullptr;
}

IRect Image::Bounds() const {
  return impl_ ? view_ : IRect{};
}

Image Image::SubImage(IRect r) const {
  Image sub;
  if (!impl_) return sub;
  sub.impl_ = impl_;
  // r is in root coordinates, not relative to this view; a disjoint r gives an empty view that is
  // still Valid.
  sub.view_ = Intersect(r, view_);
  return sub;
}

void Image::Fill(Color c) {
  if (!impl_ || view_.Empty()) return;
  uint32_t px = (uint32_t{c.A} << 24) | (uint32_t{PremulChannel(c.R, c.A)} << 16) |
                (uint32_t{PremulChannel(c.G, c.A)} << 8) | PremulChannel(c.B, c.A);
  for (int y = view_.Y; y < view_.Y + view_.H; y++) {
    uint32_t* row = impl_->Row(y) + view_.X;
    std::fill(row, row + view_.W, px);
  }
}

void Image::Clear() {
  Fill(Color{});
}

void Image::CopyFrom(const Image& src) {
  const PixelView from = src.Pixels();
  if (!impl_ || view_.Empty() || from.Empty()) return;
  // Copies only the top-left overlap of the two views; memmove is used because both may be views
  // of one root.
  const int w = std::min(view_.W, from.W), h = std::min(view_.H, from.H);
  for (int y = 0; y < h; y++) {
    std::memmove(impl_->Row(view_.Y + y) + view_.X,
                 from.Pix + static_cast<ptrdiff_t>(y) * from.Stride,
                 static_cast<size_t>(w) * sizeof(uint32_t));
  }
}

static Color Unpremultiply(uint32_t p) {
  uint32_t a = p >> 24;
  if (a == 0) return Color{};
  auto un = [a](uint32_t c) {
    // Rounds to nearest and clamps, since a channel above its alpha would pass 255; alpha 128 with
    // channel 64 gives (16320 + 64) / 128 = 128.
    return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
  };
  return Color{un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), static_cast<uint8_t>(a)};
}

Color Image::At(int x, int y) const {
  if (!impl_ || x < view_.X || y < view_.Y || x >= view_.X + view_.W || y >= view_.Y + view_.H)
    return Color{};
  return Unpremultiply(impl_->Row(y)[x]);
}

PixelView Image::Pixels() const {
  IRect b = Bounds();
  if (b.Empty()) return PixelView{};
  return PixelView{impl_->Row(b.Y) + b.X, b.W, b.H, static_cast<int>(impl_->Stride())};
}

Picture Image::ToPicture() const {
  IRect b = Bounds();
  if (b.Empty()) return Picture{};
  Picture pic = Picture::New(b.W, b.H);
  for (int y = 0; y < b.H; y++) {
    const uint32_t* s = impl_->Row(b.Y + y) + b.X;
    uint8_t* d = pic.Pix.data() + static_cast<size_t>(y) * b.W * 4;
    for (int x = 0; x < b.W; x++, d += 4) {
      Color c = Unpremultiply(s[x]);
      d[0] = c.R;
      d[1] = c.G;
      d[2] = c.B;
      d[3] = c.A;
    }
  }
  return pic;
}

}  // namespace kestrel::gfx
