// The 2D drawing layer: premultiplied images with clipping views, transformed and colour-scaled
// blits, vector shapes, 8-bit pictures for the art pipeline, PNG, scaling and text faces.
// Everything the toolkit draws goes through here; nothing above this layer calls pixman or
// FreeType directly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/errors/errors.hpp"

namespace kestrel::gfx {

// A colour with 8-bit channels, NOT premultiplied (as themes and callers write colours).
struct Color {
  uint8_t R = 0, G = 0, B = 0, A = 0;
  bool operator==(const Color&) const = default;
};

// Contrast is the WCAG contrast ratio of two opaque colours, from 1 to 21.
double Contrast(Color a, Color b);

// An integer rectangle [X, X+W) x [Y, Y+H) in an image's own coordinates.
struct IRect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const IRect&) const = default;
  bool Empty() const { return W <= 0 || H <= 0; }
};

// An affine transform: x' = A*x + B*y + TX, y' = C*x + D*y + TY (source to destination).
struct GeoM {
  double A = 1, B = 0, C = 0, D = 1, TX = 0, TY = 0;
  void Scale(double sx, double sy);      // post-multiply: applied after what is there
  void Translate(double tx, double ty);  // post-multiply
  void Rotate90(int quarter_turns);      // clockwise quarter turns about the origin, post-multiply
  void Concat(const GeoM& after);        // this, then after
  void Apply(double x, double y, double* ox, double* oy) const;
  // All six numbers are finite. A NaN or infinite transform draws nothing anywhere.
  bool IsFinite() const;
};

// A per-channel scale applied to the premultiplied source before source-over blending.
// Components are premultiplied factors in [0, 1]; the default is identity (white).
struct ColorScale {
  float R = 1, G = 1, B = 1, A = 1;
  // Scale multiplies by the non-premultiplied colour c (turned into premultiplied form).
  void ScaleWithColor(Color c);
  void ScaleAlpha(float a);  // multiplies all four components
  bool IsIdentity() const { return R == 1 && G == 1 && B == 1 && A == 1; }
};

struct DrawImageOptions {
  GeoM Geo;
  ColorScale Scale;
};

// Read-only access to the premultiplied pixels of an image view, for presenting them without a
// conversion. Pixel (x, y) of the view, counted from its top-left corner, is Pix[y * Stride + x]:
// a native-endian 0xAARRGGBB value whose R, G and B are premultiplied by A. It stays valid while
// the image's storage lives; drawing on the image changes what it shows.
struct PixelView {
  const uint32_t* Pix = nullptr;  // null when the view is empty
  int W = 0, H = 0;
  int Stride = 0;  // pixels from one row to the next
  bool Empty() const { return W <= 0 || H <= 0; }
};

// Image: premultiplied RGBA pixels (pixman a8r8g8b8) with shared storage. A sub-image is a view
// that shares pixels with its parent, keeps the parent's coordinates, and clips all drawing
// to its bounds. Copying an Image copies the handle, not the pixels.
class Image {
 public:
  Image() = default;                       // the null image: draws nothing, Bounds() empty
  static Result<Image> New(int w, int h);  // transparent; error when w or h <= 0
  static Image FromPicture(const struct Picture& pic);  // premultiplies

  bool Valid() const;
  IRect Bounds() const;  // in the root image's coordinates
  int Width() const { return Bounds().W; }
  int Height() const { return Bounds().H; }

  Image SubImage(IRect r) const;  // intersected with Bounds(); an empty view draws nothing

  void Fill(Color c);  // replaces every pixel in bounds with c
  void Clear();        // transparent
  // Replaces this view's pixels with src's, top-left corners together, over the size the two
  // views share: a copy, not a blend.
  void CopyFrom(const Image& src);
  // Draws src (its Bounds()) with the options: nearest sampling, source-over. The transform
  // maps the source view's own pixels (its top-left corner at 0, 0) into this image's root
  // coordinates; drawing is clipped to this view, and samples never leave the source view.
  void DrawImage(const Image& src, const DrawImageOptions& opts);
  // Repeats the piece of src (a rectangle in src's own pixels, its view's top-left at 0, 0)
  // over target (root coordinates of this image), unscaled and source-over, starting with the
  // piece's top-left at target's; the last column and row of tiles are cut, never squeezed.
  // One pass however small the piece: the same pixels as drawing each tile on its own.
  void DrawTiled(const Image& src, IRect piece, IRect target);

  // Pixel access for tests and PNG export: non-premultiplied colour at (x, y) in root coords.
  Color At(int x, int y) const;
  // Copies the view's pixels out as a non-premultiplied picture.
  struct Picture ToPicture() const;
  // The view's premultiplied pixels in place (empty for the null image or an empty view).
  PixelView Pixels() const;

  // Internal: the backing store (pixman_image_t*) and view bounds, for the drawing code.
  struct Impl;
  const std::shared_ptr<Impl>& impl() const { return impl_; }

 private:
  std::shared_ptr<Impl> impl_;
  IRect view_{};
};

// Vector drawing on an image (clipped to its bounds). Coordinates are floats in pixels.
void FillRect(Image& dst, double x, double y, double w, double h, Color c, bool antialias);
void StrokeRect(Image& dst, double x, double y, double w, double h, double width, Color c,
                bool antialias);
void StrokeLine(Image& dst, double x0, double y0, double x1, double y1, double width, Color c,
                bool antialias);
void FillCircle(Image& dst, double cx, double cy, double r, Color c, bool antialias);

// Picture: 8-bit RGBA, NOT premultiplied, rows tightly packed. The art pipeline's currency.
struct Picture {
  int W = 0, H = 0;
  std::vector<uint8_t> Pix;  // W*H*4 bytes, RGBA

  static Picture New(int w, int h);  // transparent
  bool Empty() const { return W <= 0 || H <= 0; }
  Color At(int x, int y) const;
  void Set(int x, int y, Color c);
  Picture Copy() const { return *this; }
  Picture Sub(IRect r) const;                       // copy of a sub-rectangle (clipped)
  void ClearRect(IRect r);                          // transparent inside r
  void DrawOver(const Picture& src, int x, int y);  // source-over at (x, y)
};

enum class Filter { Nearest, CatmullRom };

// Scales the whole of src into rectangle r of dst (source-over is NOT applied: the pixels of r
// are replaced), with the given filter.
void ScaleInto(Picture& dst, IRect r, const Picture& src, Filter f);

Result<Picture> DecodePNG(std::span<const uint8_t> data);  // "png: ..." errors
Result<std::vector<uint8_t>> EncodePNG(const Picture& pic);
Error WritePNG(const std::string& path, const Picture& pic);

// Face: a text face. Metrics in pixels; advances fractional. Drawing puts the top-left of the
// line box at (x, y): the baseline is one Ascent below y. Glyphs are rasterised once and cached.
class Face {
 public:
  virtual ~Face() = default;
  virtual double Ascent() const = 0;
  virtual double Descent() const = 0;
  // Advance width of a UTF-8 text (a single line; line breaks are not special).
  virtual double Advance(std::string_view text) const = 0;
  // Draws a UTF-8 single line, glyph coverage multiplied by the colour scale (premultiplied);
  // geo maps the line box (origin at its top-left) to dst, so quarter turns are possible.
  virtual void Draw(Image& dst, std::string_view text, const GeoM& geo,
                    const ColorScale& scale) const = 0;
  // Whether the face has a glyph of its own for c (not the box or gap it shows for a character
  // it lacks).
  virtual bool Has(char32_t c) const = 0;
  // Convenience: untransformed draw at (x, y) in colour c.
  void DrawAt(Image& dst, std::string_view text, double x, double y, Color c) const;
};

// A TrueType/OpenType face from font bytes at a pixel size (the bytes are copied).
Result<std::shared_ptr<Face>> NewTrueTypeFace(std::span<const uint8_t> font, double size);
// The built-in 7 x 13 bitmap face: fixed width, advance 7, ascent 11, descent 2, with the
// built-in fallback faces behind it (WithFallback).
std::shared_ptr<Face> BitmapFace();

// WithFallback puts the built-in fallback faces behind primary: each character is drawn by the
// first face that has it: primary, then the 12 px efont-unicode face (Greek, Cyrillic, CJK,
// Hangul, Hebrew, symbols, most of the Basic Multilingual Plane), then the 9 x 15 misc-fixed
// face (Arabic with its presentation forms). Fallback glyphs sit on primary's baseline. Arabic
// letters are drawn in the joined form their neighbours call for (when a face has it; lam and
// alef stay two joined letters, not one ligature), and runs of Hebrew and Arabic are drawn from
// right to left inside the left-to-right line (see VisualLine). Invisible format characters
// (joiners, variation selectors, bidirectional marks, tags) take no room and are not drawn, and
// when no face has a character, primary's missing glyph stands for it. A text's advance is the
// sum of its characters' advances in logical order, and drawing keeps each character's advance
// wherever it lands, so shaping and reordering never change a line's width. The metrics are
// primary's.
std::shared_ptr<Face> WithFallback(std::shared_ptr<Face> primary);

// VisualLine gives the code points face draws for a UTF-8 line, from left to right: each Arabic
// letter as its isolated, final, initial or medial presentation form (chosen from the joining
// types of its neighbours in logical order, marks being transparent, a zero width joiner
// joining and a non-joiner breaking; the base letter when face lacks the form), and each run
// of right-to-left characters (with the spaces and punctuation between them, and numbers
// after them) reversed, numbers inside it kept left to right and its brackets turned round.
// Invisible characters are left out. The line's base direction stays left to right.
std::u32string VisualLine(const Face& face, std::string_view text);

// Invisible answers whether c is a format character that is never drawn (zero width joiner and
// non-joiner, variation selectors, bidirectional marks, the byte order mark, tag characters).
bool Invisible(char32_t c);

// Undrawable lists, once each and in order of appearance, the characters of a UTF-8 text that
// none of the built-in faces (the 7 x 13 face and the fallbacks) can draw; control characters,
// spaces and invisible format characters are not counted. Bytes that are not UTF-8 count as
// U+FFFD.
std::vector<char32_t> Undrawable(std::string_view text);

}  // namespace kestrel::gfx
