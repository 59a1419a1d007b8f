// Text faces through FreeType: metrics, a per-face glyph cache and line drawing.
//
// Metrics: ascent and descent are the face's horizontal ascender and descender scaled to the
// pixel size in FreeType's 26.6 units, without rounding to whole pixels (a bitmap strike gives
// its own whole-pixel values). Advances are the unhinted 26.6 advances. Glyphs are rendered
// 1 bit per pixel (crisp at a pixel font's design size), expanded to 8-bit coverage, and cached
// per code point; each glyph's pen position is snapped to the nearest whole pixel.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

const char* FreeTypeErrorName(FT_Error e) {
  switch (e) {
    case 0x01:
      return "cannot open resource";
    case 0x02:
      return "unknown file format";
    case 0x03:
      return "broken file";
    case 0x17:
      return "invalid pixel size";
    case 0x40:
      return "out of memory";
    case 0x55:
      return "invalid stream read";
    case 0x56:
      return "invalid stream skip";
    default:
      return "invalid font";
  }
}

class FreeTypeFace final : public Face {
 public:
  ~FreeTypeFace() override {
    ascii_.fill(nullptr);
    cache_.clear();
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }

  static Result<std::shared_ptr<Face>> Open(std::vector<uint8_t> font, double size,
                                            double missing_advance);

  double Ascent() const override { return ascent_; }
  double Descent() const override { return descent_; }
  bool Has(char32_t c) const override { return GlyphFor(c).has; }

  double Advance(std::string_view text) const override {
    double w = 0;
    auto p = reinterpret_cast<const unsigned char*>(text.data()), end = p + text.size();
    while (p < end) w += GlyphFor(NextCodePoint(p, end)).advance;
    return w;
  }

  void Draw(Image& dst, std::string_view text, const GeoM& geo,
            const ColorScale& scale) const override;

 private:
  struct Glyph {
    int left = 0, top = 0, w = 0, h = 0;  // bitmap offset from the pen on the baseline, size
    double advance = 0;
    bool has = false;               // the font maps the code point to a glyph of its own
    std::vector<uint8_t> coverage;  // w * h bytes, 0 or 255 for mono glyphs
    std::vector<CoverageRun> runs;  // the same coverage as runs, for plain placement
  };

  FreeTypeFace() = default;
  const Glyph& GlyphFor(char32_t cp) const;

  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<uint8_t> font_;  // FreeType reads from it for the face's lifetime
  double ascent_ = 0, descent_ = 0, missing_advance_ = -1;
  bool scalable_ = false;
  mutable std::unordered_map<char32_t, Glyph> cache_;
  mutable std::array<const Glyph*, 128> ascii_{};  // cache_ entries of ASCII, without hashing
};

Result<std::shared_ptr<Face>> FreeTypeFace::Open(std::vector<uint8_t> font, double size,
                                                 double missing_advance) {
  if (!(size > 0) || size > 4096) return Fail(Errorf("gfx: font size %g is out of range", size));
  if (font.empty()) return Fail(Error::New("gfx: font: no font data"));
  std::shared_ptr<FreeTypeFace> f(new FreeTypeFace());
  f->font_ = std::move(font);
  f->missing_advance_ = missing_advance;
  if (FT_Error e = FT_Init_FreeType(&f->lib_)) {
    f->lib_ = nullptr;
    return Fail(Errorf("gfx: font: %s", FreeTypeErrorName(e)));
  }
  if (FT_Error e = FT_New_Memory_Face(f->lib_, f->font_.data(),
                                      static_cast<FT_Long>(f->font_.size()), 0, &f->face_)) {
    f->face_ = nullptr;
    return Fail(Errorf("gfx: font: %s", FreeTypeErrorName(e)));
  }
  FT_Face face = f->face_;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // keeps the default charmap when absent
  f->scalable_ = FT_IS_SCALABLE(face);
  if (f->scalable_) {
    if (face->units_per_EM == 0) return Fail(Error::New("gfx: font: broken file"));
    if (FT_Error e =
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72))
      return Fail(Errorf("gfx: font: %s", FreeTypeErrorName(e)));
    FT_Fixed y_scale = face->size->metrics.y_scale;
    f->ascent_ = FT_MulFix(face->ascender, y_scale) / 64.0;
    f->descent_ = -FT_MulFix(face->descender, y_scale) / 64.0;
  } else {
    // A bitmap font: take the strike closest to the asked size.
    if (face->num_fixed_sizes <= 0) return Fail(Error::New("gfx: font: no glyph sizes"));
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; i++)
      if (std::fabs(face->available_sizes[i].y_ppem / 64.0 - size) <
          std::fabs(face->available_sizes[best].y_ppem / 64.0 - size))
        best = i;
    if (FT_Error e = FT_Select_Size(face, best))
      return Fail(Errorf("gfx: font: %s", FreeTypeErrorName(e)));
    f->ascent_ = face->size->metrics.ascender / 64.0;
    f->descent_ = -face->size->metrics.descender / 64.0;
  }
  return std::shared_ptr<Face>(std::move(f));
}

const FreeTypeFace::Glyph& FreeTypeFace::GlyphFor(char32_t cp) const {
  if (cp < ascii_.size() && ascii_[cp]) return *ascii_[cp];
  auto it = cache_.find(cp);
  if (it != cache_.end()) return it->second;
  Glyph& g = cache_[cp];
  if (cp < ascii_.size()) ascii_[cp] = &g;  // map nodes stay put
  FT_UInt index = FT_Get_Char_Index(face_, cp);
  g.has = index != 0;
  if (index == 0 && missing_advance_ >= 0) {
    g.advance = missing_advance_;
    return g;
  }
  FT_Int32 flags = FT_LOAD_TARGET_MONO | (scalable_ ? FT_LOAD_NO_HINTING : 0);
  if (FT_Load_Glyph(face_, index, flags) != 0) {
    g.advance = std::max(0.0, missing_advance_);
    return g;
  }
  FT_GlyphSlot slot = face_->glyph;
  g.advance = slot->advance.x / 64.0;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
    return g;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return g;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.w = static_cast<int>(bm.width);
  g.h = static_cast<int>(bm.rows);
  g.coverage.assign(static_cast<size_t>(g.w) * g.h, 0);
  int pitch = std::abs(bm.pitch);
  for (int y = 0; y < g.h; y++) {
    const unsigned char* row =
        bm.buffer + static_cast<ptrdiff_t>(bm.pitch >= 0 ? y : g.h - 1 - y) * pitch;
    uint8_t* out = g.coverage.data() + static_cast<size_t>(y) * g.w;
    for (int x = 0; x < g.w; x++) {
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)  // 1 bit per pixel, most significant bit first
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else
        out[x] = static_cast<uint8_t>(
            std::min<unsigned>(255, row[x] * 255u / std::max(1u, bm.num_grays - 1u)));
    }
  }
  g.runs = CoverageRuns(g.coverage.data(), g.w, g.h);
  return g;
}

void FreeTypeFace::Draw(Image& dst, std::string_view text, const GeoM& geo,
                        const ColorScale& scale) const {
  if (!dst.Valid() || dst.Bounds().Empty() || text.empty() || !geo.IsFinite()) return;
  pixman_color_t color = ScaleColor(scale);
  if (color.alpha == 0 && color.red == 0 && color.green == 0 && color.blue == 0) return;

  // Lay the line out on whole pixels in line-box coordinates and find its pixel extent.
  struct Placed {
    const Glyph* g;
    int x, y;
  };
  thread_local std::vector<Placed> placed;
  placed.clear();
  const int baseline = static_cast<int>(std::round(ascent_));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool overlap = false;  // a glyph starts left of the right edge of those before it
  double pen = 0;
  auto p = reinterpret_cast<const unsigned char*>(text.data()), end = p + text.size();
  while (p < end) {
    const Glyph& g = GlyphFor(NextCodePoint(p, end));
    if (g.w > 0) {
      Placed pl{&g, static_cast<int>(std::round(pen)) + g.left, baseline - g.top};
      if (placed.empty()) x0 = pl.x, y0 = pl.y, x1 = pl.x + g.w, y1 = pl.y + g.h;
      overlap = overlap || (!placed.empty() && pl.x < x1);
      x0 = std::min(x0, pl.x), y0 = std::min(y0, pl.y);
      x1 = std::max(x1, pl.x + g.w), y1 = std::max(y1, pl.y + g.h);
      placed.push_back(pl);
    }
    pen += g.advance;
  }
  if (placed.empty()) return;

  GeoM g = geo;
  const bool plain = g.A == 1 && g.B == 0 && g.C == 0 && g.D == 1;
  // Plain placement: the line box's corner goes on the nearest whole pixel.
  const int px = plain ? static_cast<int>(std::round(std::clamp(g.TX, -1e9, 1e9))) : 0;
  const int py = plain ? static_cast<int>(std::round(std::clamp(g.TY, -1e9, 1e9))) : 0;
  if (plain && !overlap) {
    // Glyph boxes that do not meet: each glyph's coverage is the line's there, so it is
    // blended straight from the cache.
    const uint32_t c = Pixel(color);
    for (const Placed& pl : placed)
      BlendRuns(dst, c, pl.g->runs, IRect{px + pl.x, py + pl.y, pl.g->w, pl.g->h});
    return;
  }

  // One coverage mask for the whole line (the greater coverage where glyphs meet).
  const int mw = x1 - x0, mh = y1 - y0, stride = (mw + 3) & ~3;
  thread_local std::vector<uint8_t> bits;
  bits.assign(static_cast<size_t>(stride) * mh, 0);
  for (const Placed& pl : placed) {
    for (int y = 0; y < pl.g->h; y++) {
      const uint8_t* s = pl.g->coverage.data() + static_cast<size_t>(y) * pl.g->w;
      uint8_t* d = bits.data() + static_cast<size_t>(pl.y - y0 + y) * stride + (pl.x - x0);
      for (int x = 0; x < pl.g->w; x++) d[x] = std::max(d[x], s[x]);
    }
  }
  if (plain) {
    BlendCoverage(dst, Pixel(color), bits.data(), stride, IRect{px + x0, py + y0, mw, mh});
    return;
  }
  PixmanRef mask(pixman_image_create_bits(PIXMAN_a8, mw, mh,
                                          reinterpret_cast<uint32_t*>(bits.data()), stride));
  GeoM m;  // mask pixels to line box, then the caller's transform
  m.Translate(x0, y0);
  m.Concat(g);
  IRect box = Intersect(DestinationBox(m, mw, mh), dst.Bounds());
  if (box.Empty() || !SetInverse(mask.get(), m)) return;
  PixmanRef src(pixman_image_create_solid_fill(&color));
  ClipToView clip(*dst.impl(), dst.Bounds());
  pixman_image_composite32(PIXMAN_OP_OVER, src.get(), mask.get(), dst.impl()->img, 0, 0, box.X,
                           box.Y, box.X, box.Y, box.W, box.H);
}

}  // namespace

Result<std::shared_ptr<Face>> NewFreeTypeFace(std::vector<uint8_t> font, double size,
                                              double missing_advance) {
  return FreeTypeFace::Open(std::move(font), size, missing_advance);
}

Result<std::shared_ptr<Face>> NewTrueTypeFace(std::span<const uint8_t> font, double size) {
  return NewFreeTypeFace(std::vector<uint8_t>(font.begin(), font.end()), size, -1);
}

void Face::DrawAt(Image& dst, std::string_view text, double x, double y, Color c) const {
  GeoM g;
  g.Translate(x, y);
  ColorScale s;
  s.ScaleWithColor(c);
  Draw(dst, text, g, s);
}

}  // namespace kestrel::gfx
