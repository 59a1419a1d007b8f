// Shared internals of the 2D layer: the image backing store and small pixman helpers.
#pragma once

#include <pixman.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/gfx/gfx.hpp"

namespace kestrel::gfx {

// The root image: one pixman a8r8g8b8 image that views share.
struct Image::Impl {
  pixman_image_t* img = nullptr;
  int w = 0, h = 0;
  uint32_t* data = nullptr;  // img's pixels and row stride in pixels, kept for the pixel loops
  ptrdiff_t stride = 0;
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (img) pixman_image_unref(img);
  }
  uint32_t* Row(int y) const { return data + y * stride; }
  ptrdiff_t Stride() const { return stride; }
};

// A pixman image reference that is released when it goes out of scope.
class PixmanRef {
 public:
  PixmanRef() = default;
  explicit PixmanRef(pixman_image_t* img) : img_(img) {}
  PixmanRef(const PixmanRef&) = delete;
  PixmanRef& operator=(const PixmanRef&) = delete;
  PixmanRef(PixmanRef&& o) noexcept : img_(o.img_) { o.img_ = nullptr; }
  PixmanRef& operator=(PixmanRef&& o) noexcept {
    if (this != &o) {
      Reset();
      img_ = o.img_;
      o.img_ = nullptr;
    }
    return *this;
  }
  ~PixmanRef() { Reset(); }
  void Reset() {
    if (img_) pixman_image_unref(img_);
    img_ = nullptr;
  }
  pixman_image_t* get() const { return img_; }

 private:
  pixman_image_t* img_ = nullptr;
};

// A factor in [0, 1] as the 16-bit channel pixman wants, chosen so that pixman's 8-bit
// conversion (>> 8) gives exactly round(f * 255).
inline uint16_t Channel16(float f) {
  if (!(f > 0)) return 0;
  if (f >= 1) return 0xffff;
  return static_cast<uint16_t>(std::lround(f * 255.0f) * 257);
}

inline uint8_t PremulChannel(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((c * a + 127) / 255);
}

// c as a premultiplied pixman colour.
inline pixman_color_t PremulColor(Color c) {
  return pixman_color_t{static_cast<uint16_t>(PremulChannel(c.R, c.A) * 257),
                        static_cast<uint16_t>(PremulChannel(c.G, c.A) * 257),
                        static_cast<uint16_t>(PremulChannel(c.B, c.A) * 257),
                        static_cast<uint16_t>(c.A * 257)};
}

// A premultiplied colour scale as a solid pixman colour (white scaled).
inline pixman_color_t ScaleColor(const ColorScale& s) {
  return pixman_color_t{Channel16(s.R), Channel16(s.G), Channel16(s.B), Channel16(s.A)};
}

// Sets the destination's clip to its view for the lifetime of the object. Views share one
// pixman image, so the clip is set per draw and removed afterwards.
class ClipToView {
 public:
  ClipToView(const Image::Impl& root, IRect view);
  ~ClipToView();
  ClipToView(const ClipToView&) = delete;
  ClipToView& operator=(const ClipToView&) = delete;

 private:
  pixman_image_t* img_;
  bool set_ = false;
};

// True when the picture's pixel buffer holds exactly its W x H pixels (callers may build
// pictures by hand; every pixel loop checks this first).
inline bool WellFormed(const Picture& p) {
  return p.W > 0 && p.H > 0 && p.Pix.size() == static_cast<size_t>(p.W) * p.H * 4;
}

// Intersection of two rectangles (empty when they do not meet).
IRect Intersect(IRect a, IRect b);

// A solid pixman colour as a premultiplied a8r8g8b8 pixel (pixman keeps the top byte).
inline uint32_t Pixel(pixman_color_t c) {
  return uint32_t(c.alpha >> 8) << 24 | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 |
         uint32_t(c.blue >> 8);
}

// Blends the premultiplied colour through 8-bit coverage (rows of stride bytes, its top-left
// corner at r's) onto dst's view with OVER, as pixman does with a solid source and an a8 mask.
void BlendCoverage(Image& dst, uint32_t color, const uint8_t* coverage, int stride, IRect r);

// A horizontal run of n pixels of equal, non-zero coverage m at (x, y) of a coverage image.
struct CoverageRun {
  int16_t x, y, n;
  uint8_t m;
};

// The runs of a w x h coverage image (rows of w bytes), row by row.
std::vector<CoverageRun> CoverageRuns(const uint8_t* coverage, int w, int h);

// BlendCoverage for coverage given as runs (the image's top-left corner at r's): the same
// pixels, at a cost that follows the covered pixels rather than the box.
void BlendRuns(Image& dst, uint32_t color, const std::vector<CoverageRun>& runs, IRect r);

// The destination pixels that the rectangle [0, w) x [0, h) can reach under g.
IRect DestinationBox(const GeoM& g, int w, int h);

// The pixman transform (destination to source) that inverts g. False when g cannot be
// inverted (it squashes the source to a line or a point).
bool InverseTransform(const GeoM& g, pixman_transform_t* t);

// Sets on img the transform that inverts g, with nearest sampling. False as InverseTransform.
bool SetInverse(pixman_image_t* img, const GeoM& g);

// The colour scale as 8-bit factors in pixel byte order (B, G, R, A), as pixman rounds it.
void ScaleFactors(const ColorScale& cs, uint32_t m[4]);

// One row of w premultiplied pixels source-over onto dst_row: transparent groups are skipped
// and opaque ones copied.
void BlitOverRow(uint32_t* dst_row, const uint32_t* src_row, int w);

// src moved by (tx, ty), multiplied by cs, source-over, into box of dst.
void BlitScaled(Image::Impl& dst, IRect box, const Image& src, int tx, int ty,
                const ColorScale& cs);

// src through a scale-and-translate transform t (destination to source, no rotation or shear,
// positive scales), nearest sampling, multiplied by cs, source-over, into box of dst.
void BlitNearest(Image::Impl& dst, IRect box, const Image& src, const pixman_transform_t& t,
                 const ColorScale& cs);

// Decodes one code point of UTF-8 at *p (advancing it); bad bytes give U+FFFD. Every face
// reads text through it, so a line split into runs decodes the same in each run.
inline char32_t NextCodePoint(const unsigned char*& p, const unsigned char* end) {
  unsigned char c = *p++;
  if (c < 0x80) return c;
  int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
  if (extra < 0 || c > 0xf4) return 0xfffd;
  char32_t cp = c & (0x3f >> extra);
  for (int i = 0; i < extra; i++) {
    if (p == end || (*p & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (*p++ & 0x3f);
  }
  return cp;
}

// Whether c belongs to a right-to-left script (Hebrew, Arabic and their neighbours, with their
// presentation forms), and whether a UTF-8 line has such a character.
bool RightToLeft(char32_t c);
bool HasRightToLeft(std::string_view text);

// A line laid out for drawing: its code points in logical order, the glyph drawn in each
// character's place (an Arabic letter's joined form, a bracket turned round inside a
// right-to-left run) and the characters' order from left to right. Kept by the caller and
// reused, so drawing a line allocates nothing once the vectors have grown.
struct Line {
  std::vector<char32_t> chars, glyphs;
  std::vector<uint32_t> order;
  std::vector<uint8_t> classes;  // scratch for the reordering
};
// Fills line from text; face says which presentation forms can be drawn.
void LayOutLine(std::string_view text, const Face& face, Line& line);

// The gzip-compressed bytes of a built-in font file inflated, or nothing when they are broken.
std::vector<uint8_t> InflateFont(std::string_view name);

// A font at a size through FreeType. missing_advance >= 0 makes code points the font lacks
// draw nothing and advance by that much; otherwise the font's own missing glyph is drawn.
Result<std::shared_ptr<Face>> NewFreeTypeFace(std::vector<uint8_t> font, double size,
                                              double missing_advance);

}  // namespace kestrel::gfx
