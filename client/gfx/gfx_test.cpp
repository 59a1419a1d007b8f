#include "client/gfx/gfx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace kestrel::gfx {
namespace {

constexpr Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kClear{};

Image NewImage(int w, int h) {
  auto im = Image::New(w, h);
  EXPECT_TRUE(im.has_value());
  return im ? *im : Image{};
}

// A picture whose pixels all differ, so any wrong mapping shows.
Picture Distinct(int w, int h) {
  Picture p = Picture::New(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      p.Set(x, y, Color{uint8_t(40 + 50 * x), uint8_t(40 + 60 * y), uint8_t(7 * x + y), 255});
  return p;
}

int CountLit(const Image& im) {
  int n = 0;
  IRect b = im.Bounds();
  for (int y = b.Y; y < b.Y + b.H; y++)
    for (int x = b.X; x < b.X + b.W; x++) n += im.At(x, y).A != 0;
  return n;
}

void ExpectNear(Color got, Color want, int tol, const char* what) {
  EXPECT_NEAR(got.R, want.R, tol) << what;
  EXPECT_NEAR(got.G, want.G, tol) << what;
  EXPECT_NEAR(got.B, want.B, tol) << what;
  EXPECT_NEAR(got.A, want.A, tol) << what;
}

TEST(Image, NewAndErrors) {
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 3}}) {
    auto im = Image::New(w, h);
    ASSERT_FALSE(im.has_value());
    EXPECT_EQ(im.error().message().rfind("gfx: ", 0), 0u) << im.error().message();
  }
  Image im = NewImage(3, 2);
  EXPECT_EQ(im.Bounds(), (IRect{0, 0, 3, 2}));
  EXPECT_EQ(im.At(2, 1), kClear);

  // The null image draws nothing, and nothing draws onto it.
  Image null;
  EXPECT_FALSE(null.Valid());
  EXPECT_TRUE(null.Bounds().Empty());
  null.Fill(kRed);
  null.DrawImage(im, {});
  FillRect(null, 0, 0, 5, 5, kRed, true);
  im.DrawImage(null, {});
  EXPECT_EQ(CountLit(im), 0);
}

// Whole-pixel transforms are pixel exact: every source pixel lands where the transform puts
// it, and nothing else is touched.
TEST(DrawImage, WholePixelTransformsAreExact) {
  const Picture src = Distinct(3, 2);
  struct Case {
    const char* name;
    std::function<void(GeoM&)> geo;
    int scale;
    std::function<std::pair<int, int>(int, int)> to;  // source pixel -> top-left target pixel
  };
  const Case cases[] = {
      {"translate", [](GeoM& g) { g.Translate(4, 5); }, 1,
       [](int i, int j) {
         return std::pair{i + 4, j + 5};
       }},
      {"scale 2",
       [](GeoM& g) {
         g.Scale(2, 2);
         g.Translate(1, 1);
       },
       2,
       [](int i, int j) {
         return std::pair{2 * i + 1, 2 * j + 1};
       }},
      {"quarter turn",
       [](GeoM& g) {
         g.Rotate90(1);
         g.Translate(2, 0);
       },
       1,
       [](int i, int j) {
         return std::pair{1 - j, i};
       }},
      {"half turn",
       [](GeoM& g) {
         g.Rotate90(2);
         g.Translate(3, 2);
       },
       1,
       [](int i, int j) {
         return std::pair{2 - i, 1 - j};
       }},
      {"three quarter turns",
       [](GeoM& g) {
         g.Rotate90(3);
         g.Translate(0, 3);
       },
       1,
       [](int i, int j) {
         return std::pair{j, 2 - i};
       }},
      {"minus one turn",
       [](GeoM& g) {
         g.Rotate90(-1);
         g.Translate(0, 3);
       },
       1,
       [](int i, int j) {
         return std::pair{j, 2 - i};
       }},
  };
  for (const Case& c : cases) {
    Image dst = NewImage(10, 10);
    DrawImageOptions o;
    c.geo(o.Geo);
    dst.DrawImage(Image::FromPicture(src), o);
    for (int j = 0; j < src.H; j++)
      for (int i = 0; i < src.W; i++) {
        auto [x, y] = c.to(i, j);
        for (int k = 0; k < c.scale * c.scale; k++)
          EXPECT_EQ(dst.At(x + k % c.scale, y + k / c.scale), src.At(i, j))
              << c.name << " " << i << "," << j;
      }
    EXPECT_EQ(CountLit(dst), src.W * src.H * c.scale * c.scale) << c.name;
  }
}

TEST(DrawImage, ColorScale) {
  struct Case {
    const char* name;
    ColorScale scale;
    Color src, dst, want;
  };
  ColorScale red, half;
  red.ScaleWithColor(kRed);
  half.ScaleAlpha(0.5f);
  const Case cases[] = {
      {"identity", {}, Color{200, 100, 50, 128}, kClear, Color{200, 100, 50, 128}},
      {"tint by a colour", red, kWhite, kClear, kRed},
      {"uniform alpha", half, kWhite, Color{0, 0, 0, 255}, Color{128, 128, 128, 255}},
      // A per-channel scale must not change how much of the background shows through:
      // R = 100 * 0.5 + 100 * (1 - 128/255), not 100 * 0.5 + 100 * (1 - 0.5 * 128/255).
      {"per channel over a background", ColorScale{0.5f, 1, 1, 1}, Color{200, 100, 50, 128},
       Color{100, 100, 100, 255}, Color{100, 100, 75, 255}},
      {"zero scale", ColorScale{0, 0, 0, 0}, kWhite, kBlue, kBlue},
  };
  for (const Case& c : cases) {
    Picture p = Picture::New(5, 2);
    for (int i = 0; i < 10; i++) p.Set(i % 5, i / 5, c.src);
    // Whole-pixel draws and scaled draws take different paths; both must agree.
    for (double k : {1.0, 2.0}) {
      Image dst = NewImage(12, 6);
      dst.Fill(c.dst);
      DrawImageOptions o{GeoM{}, c.scale};
      o.Geo.Scale(k, k);
      dst.DrawImage(Image::FromPicture(p), o);
      for (int x = 0; x < 5 * k; x++) ExpectNear(dst.At(x, 1), c.want, 1, c.name);
      EXPECT_EQ(dst.At(11, 5), c.dst) << c.name;  // outside the source
    }
  }
}

TEST(Image, SubImageViewClipsDrawingAndKeepsCoordinates) {
  Image root = NewImage(8, 8);
  Image view = root.SubImage(IRect{2, 3, 3, 2});
  EXPECT_EQ(view.Bounds(), (IRect{2, 3, 3, 2}));
  EXPECT_EQ(root.SubImage(IRect{6, 6, 10, 10}).Bounds(), (IRect{6, 6, 2, 2}));  // intersected

  Image white = NewImage(8, 8);
  white.Fill(kWhite);
  view.DrawImage(white, {});
  EXPECT_EQ(CountLit(root), 6);
  EXPECT_EQ(root.At(2, 3), kWhite);
  EXPECT_EQ(root.At(4, 4), kWhite);
  EXPECT_EQ(root.At(5, 4), kClear);

  FillRect(view, 0, 0, 8, 8, kRed, true);
  view.Fill(kBlue);
  view.Clear();
  EXPECT_EQ(CountLit(root), 0);

  // The clip belongs to the view only: the root draws everywhere again.
  root.DrawImage(white, {});
  EXPECT_EQ(CountLit(root), 64);
  EXPECT_TRUE(root.SubImage(IRect{20, 20, 2, 2}).Bounds().Empty());
}

// Pixels() shows the view's premultiplied pixels in place, from the view's corner, with the
// root's row stride; the null image and an empty view show nothing.
TEST(Image, PixelsArePremultipliedInPlace) {
  Image root = NewImage(4, 3);
  root.SubImage(IRect{1, 1, 1, 1}).Fill(Color{255, 0, 100, 128});
  root.SubImage(IRect{2, 1, 1, 1}).Fill(Color{10, 200, 30, 255});
  root.SubImage(IRect{1, 2, 1, 1}).Fill(Color{90, 90, 90, 0});

  PixelView all = root.Pixels();
  ASSERT_NE(all.Pix, nullptr);
  EXPECT_EQ(all.W, 4);
  EXPECT_EQ(all.H, 3);
  EXPECT_EQ(all.Stride, 4);
  PixelView view = root.SubImage(IRect{1, 1, 2, 2}).Pixels();
  EXPECT_EQ(view.W, 2);
  EXPECT_EQ(view.H, 2);
  EXPECT_EQ(view.Stride, 4);
  EXPECT_EQ(view.Pix, all.Pix + 5);
  const struct {
    int x, y;  // in the view
    uint32_t want;
  } cases[] = {
      {0, 0, 0x80800032},  // half transparent: channels premultiplied, rounded
      {1, 0, 0xff0ac81e},
      {0, 1, 0x00000000},  // fully transparent keeps no colour
      {1, 1, 0x00000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(view.Pix[c.y * view.Stride + c.x], c.want) << c.x << "," << c.y;

  // Drawing shows through the same pixels.
  root.SubImage(IRect{2, 2, 1, 1}).Fill(kWhite);
  EXPECT_EQ(view.Pix[view.Stride + 1], 0xffffffffu);

  EXPECT_TRUE(Image{}.Pixels().Empty());
  EXPECT_EQ(Image{}.Pixels().Pix, nullptr);
  EXPECT_TRUE(root.SubImage(IRect{9, 9, 2, 2}).Pixels().Empty());
}

// A view used as a source shows only its own pixels, also when scaled.
TEST(DrawImage, SubImageSourceDoesNotBleed) {
  Picture strip = Picture::New(4, 1);
  strip.Set(0, 0, kRed);
  strip.Set(1, 0, kGreen);
  strip.Set(2, 0, kBlue);
  strip.Set(3, 0, kWhite);
  Image parent = Image::FromPicture(strip);
  Image mid = parent.SubImage(IRect{1, 0, 2, 1});
  for (double s : {1.0, 3.0, 2.5, 0.75}) {
    Image dst = NewImage(12, 6);
    DrawImageOptions o;
    o.Geo.Scale(s, s);
    o.Geo.Translate(1, 1);
    dst.DrawImage(mid, o);
    EXPECT_EQ(dst.At(1, 1), kGreen) << s;
    int lit = 0;
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 12; x++) {
        Color c = dst.At(x, y);
        EXPECT_TRUE(c == kClear || c == kGreen || c == kBlue) << s << " at " << x << "," << y;
        lit += c.A != 0;
      }
    EXPECT_EQ(lit, static_cast<int>(std::ceil(2 * s) * std::ceil(s))) << s;
  }
}

// DrawTiled must give exactly the pixels of drawing each tile on its own, whatever the piece,
// the target and the view: translucent pixels over a busy background, tiles cut at the edges,
// targets starting left of or above the view, pieces from inside a sub-image of a sheet.
TEST(DrawTiled, SameAsOneDrawPerTile) {
  Picture sheet = Picture::New(9, 7);
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 9; x++)
      sheet.Set(x, y, Color{uint8_t(30 * x), uint8_t(35 * y), 90, uint8_t((x + y) % 3 * 120)});
  const Image src = Image::FromPicture(sheet).SubImage(IRect{1, 1, 8, 6});
  struct Case {
    IRect piece, target, view;
  };
  const Case cases[] = {
      {{1, 1, 3, 2}, {5, 4, 17, 11}, {0, 0, 40, 30}},    // cut last column and row
      {{0, 0, 1, 1}, {2, 2, 9, 5}, {0, 0, 40, 30}},      // one-pixel tile
      {{2, 0, 5, 4}, {-7, -3, 30, 20}, {0, 0, 40, 30}},  // starts outside the image
      {{1, 2, 4, 3}, {3, 3, 30, 20}, {11, 9, 7, 6}},     // a small view inside the target
      {{0, 0, 8, 6}, {4, 4, 8, 6}, {0, 0, 40, 30}},      // exactly one tile
  };
  for (const Case& c : cases) {
    Image want = NewImage(40, 30), got = NewImage(40, 30);
    for (Image* im : {&want, &got}) {
      FillRect(*im, 0, 0, 40, 30, Color{200, 100, 50, 255}, false);
      FillRect(*im, 0, 0, 20, 30, Color{10, 120, 240, 130}, false);
    }
    Image wantView = want.SubImage(c.view), gotView = got.SubImage(c.view);
    for (int ty = 0; ty < c.target.H; ty += c.piece.H)
      for (int tx = 0; tx < c.target.W; tx += c.piece.W) {
        DrawImageOptions o;
        o.Geo.Translate(c.target.X + tx, c.target.Y + ty);
        IRect cut{src.Bounds().X + c.piece.X, src.Bounds().Y + c.piece.Y,
                  std::min(c.piece.W, c.target.W - tx), std::min(c.piece.H, c.target.H - ty)};
        wantView.DrawImage(src.SubImage(cut), o);
      }
    gotView.DrawTiled(src, c.piece, c.target);
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 40; x++)
        ASSERT_EQ(got.At(x, y), want.At(x, y))
            << "piece " << c.piece.X << "," << c.piece.Y << " at " << x << "," << y;
  }
}

// Enlarging by 2 (the canvas presented at scale 2) gives the pixels of drawing a copy enlarged
// beforehand: rows that are clear, opaque or mixed, odd offsets that start on half a pair, and
// a view that cuts the drawing.
TEST(DrawImage, DoubledMatchesAPreEnlargedCopy) {
  Picture pic = Picture::New(37, 23), big = Picture::New(74, 46);
  for (int y = 0; y < 23; y++)
    for (int x = 0; x < 37; x++) {
      uint8_t a = y < 5 ? 0 : y < 10 ? 255 : uint8_t((x * 7 + y * 13) % 4 * 85);
      Color c{uint8_t(6 * x), uint8_t(11 * y), uint8_t(x ^ y), a};
      pic.Set(x, y, c);
      for (int k = 0; k < 4; k++) big.Set(2 * x + k % 2, 2 * y + k / 2, c);
    }
  const Image src = Image::FromPicture(pic), bigSrc = Image::FromPicture(big);
  for (int offset : {0, 3, -5}) {
    for (IRect view : {IRect{0, 0, 90, 60}, IRect{7, 3, 51, 40}}) {
      Image want = NewImage(90, 60), got = NewImage(90, 60);
      for (Image* im : {&want, &got}) FillRect(*im, 0, 0, 90, 60, Color{90, 30, 200, 200}, false);
      DrawImageOptions scaled, moved;
      scaled.Geo.Scale(2, 2);
      scaled.Geo.Translate(offset, offset);
      moved.Geo.Translate(offset, offset);
      Image gotView = got.SubImage(view), wantView = want.SubImage(view);
      gotView.DrawImage(src, scaled);
      wantView.DrawImage(bigSrc, moved);
      for (int y = 0; y < 60; y++)
        for (int x = 0; x < 90; x++)
          ASSERT_EQ(got.At(x, y), want.At(x, y)) << "offset " << offset << " at " << x << "," << y;
    }
  }
}

TEST(DrawImage, OutsideTheTargetDrawsNothing) {
  Image dst = NewImage(4, 4);
  Image src = NewImage(2, 2);
  src.Fill(kRed);
  for (auto [tx, ty] : {std::pair{-2.0, 0.0}, {4.0, 0.0}, {0.0, 4.0}, {-1e12, 1e12}}) {
    DrawImageOptions o;
    o.Geo.Translate(tx, ty);
    dst.DrawImage(src, o);
  }
  DrawImageOptions flat;
  flat.Geo.Scale(0, 1);  // squashed to a line
  dst.DrawImage(src, flat);
  EXPECT_EQ(CountLit(dst), 0);
}

// A NaN or infinite coordinate reaches no pixel and no integer conversion: every drawing entry
// point draws nothing for it (UBSan would report a NaN cast to int here).
TEST(Draw, NonFiniteCoordinatesDrawNothing) {
  const double nan = std::nan(""), inf = INFINITY;
  Image src = NewImage(2, 2);
  src.Fill(kRed);
  std::shared_ptr<Face> face = BitmapFace();
  for (double bad : {nan, inf, -inf}) {
    Image dst = NewImage(8, 8);
    for (auto [x, y] : {std::pair{bad, 1.0}, {1.0, bad}}) {
      DrawImageOptions o;
      o.Geo.Translate(x, y);
      dst.DrawImage(src, o);
      DrawImageOptions scaled;
      scaled.Geo.Scale(2, 2);
      scaled.Geo.Translate(x, y);
      dst.DrawImage(src, scaled);
      face->DrawAt(dst, "Hi", x, y, kWhite);
      GeoM turned;
      turned.Rotate90(1);
      turned.Translate(x, y);
      face->Draw(dst, "Hi", turned, ColorScale{});
      FillRect(dst, x, y, 4, 4, kWhite, false);
      StrokeRect(dst, x, y, 4, 4, 1, kWhite, true);
      StrokeLine(dst, x, y, 4, 4, 1, kWhite, false);
      FillCircle(dst, x, y, 3, kWhite, true);
    }
    FillRect(dst, 1, 1, bad, 4, kWhite, false);
    FillCircle(dst, 4, 4, bad, kWhite, false);
    EXPECT_EQ(CountLit(dst), 0) << bad;
  }
}

TEST(Vector, ShapesWithoutAntialiasingCoverPixelCentres) {
  Image im = NewImage(16, 16);
  // A one-pixel line through the middle of row 5 covers that row only, from x 2 to 9.
  StrokeLine(im, 2, 5.5, 10, 5.5, 1, kRed, false);
  EXPECT_EQ(CountLit(im), 8);
  for (int x = 2; x < 10; x++) EXPECT_EQ(im.At(x, 5), kRed) << x;

  // Centres in [1.5, 4.5) x [2.2, 4.2): columns 1..3, rows 2..3.
  im.Clear();
  FillRect(im, 1.5, 2.2, 3, 2, kBlue, false);
  EXPECT_EQ(CountLit(im), 6);
  EXPECT_EQ(im.At(1, 2), kBlue);
  EXPECT_EQ(im.At(3, 3), kBlue);

  // A stroke of width 2 centred on (2, 2, 6, 6): the ring between 1..9 and 3..7.
  im.Clear();
  StrokeRect(im, 2, 2, 6, 6, 2, kGreen, false);
  EXPECT_EQ(CountLit(im), 64 - 16);
  EXPECT_EQ(im.At(1, 1), kGreen);
  EXPECT_EQ(im.At(5, 5), kClear);

  // A hard-edged circle: only full pixels, symmetric, about pi r^2 of them.
  im.Clear();
  FillCircle(im, 8, 8, 5, kWhite, false);
  int lit = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      Color c = im.At(x, y);
      EXPECT_TRUE(c == kWhite || c == kClear);
      EXPECT_EQ(c, im.At(15 - x, y));
      EXPECT_EQ(c, im.At(y, x));
      lit += c.A != 0;
    }
  EXPECT_NEAR(lit, M_PI * 25, 6);
}

TEST(Vector, AntialiasingGivesPartialEdgesOnly) {
  Image im = NewImage(16, 16);
  FillRect(im, 1, 1, 3, 2, kRed, true);  // whole-pixel rectangle: exact coverage
  EXPECT_EQ(CountLit(im), 6);
  EXPECT_EQ(im.At(3, 2), kRed);

  im.Clear();
  FillRect(im, 0.5, 0, 2, 1, kRed, true);  // half-covered end pixels
  EXPECT_EQ(im.At(1, 0), kRed);
  EXPECT_NEAR(im.At(0, 0).A, 128, 1);
  EXPECT_NEAR(im.At(2, 0).A, 128, 1);
  EXPECT_EQ(im.At(3, 0), kClear);

  im.Clear();
  FillCircle(im, 8, 8, 5, kWhite, true);
  EXPECT_EQ(im.At(8, 8), kWhite);
  EXPECT_EQ(im.At(0, 0), kClear);
  int partial = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) partial += im.At(x, y).A > 0 && im.At(x, y).A < 255;
  EXPECT_GT(partial, 8);
}

TEST(Picture, BasicsAndSourceOver) {
  Picture p = Picture::New(4, 3);
  EXPECT_EQ(p.Pix.size(), 48u);
  p.Set(1, 1, kRed);
  EXPECT_EQ(p.Sub(IRect{1, 1, 10, 10}).W, 3);
  EXPECT_EQ(p.Sub(IRect{1, 1, 1, 1}).At(0, 0), kRed);

  Picture half = Picture::New(1, 1);
  half.Set(0, 0, Color{0, 0, 255, 128});
  Picture q = p.Copy();
  q.DrawOver(half, 1, 1);
  ExpectNear(q.At(1, 1), Color{127, 0, 128, 255}, 1, "half blue over red");
  q.DrawOver(half, 0, 0);
  ExpectNear(q.At(0, 0), Color{0, 0, 255, 128}, 0, "over transparent keeps the colour");
  q.DrawOver(half, -5, 7);   // entirely outside: ignored
  Picture broken{3, 3, {}};  // size without pixels: ignored everywhere, never read
  q.DrawOver(broken, 0, 0);
  broken.DrawOver(half, 0, 0);
  ScaleInto(q, IRect{0, 0, 2, 2}, broken, Filter::CatmullRom);
  EXPECT_FALSE(Image::FromPicture(broken).Valid());
  EXPECT_EQ(broken.At(1, 1), kClear);
  q.ClearRect(IRect{1, 0, 9, 9});
  EXPECT_EQ(q.At(1, 1), kClear);
  EXPECT_EQ(p.At(1, 1), kRed);  // the copy is independent
}

TEST(PNG, RoundTripAndCorruptData) {
  Picture p = Distinct(5, 3);
  p.Set(2, 1, Color{10, 20, 30, 40});
  auto png = EncodePNG(p);
  ASSERT_TRUE(png.has_value()) << png.error().message();
  auto back = DecodePNG(*png);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->W, 5);
  EXPECT_EQ(back->H, 3);
  EXPECT_EQ(back->Pix, p.Pix);

  std::vector<uint8_t> truncated(png->begin(), png->begin() + png->size() / 2);
  std::vector<uint8_t> garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  std::vector<uint8_t> flipped = *png;
  flipped[flipped.size() / 2] ^= 0x5a;
  for (const auto& bad : {truncated, garbage, flipped, std::vector<uint8_t>{}}) {
    auto r = DecodePNG(bad);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message().rfind("png: ", 0), 0u) << r.error().message();
  }
  EXPECT_FALSE(EncodePNG(Picture{}).has_value());
  EXPECT_TRUE(WritePNG("/nonexistent-dir/x.png", p));
}

// The eight-byte signature and an IHDR chunk declaring w x h at the given depth and colour type,
// with its checksum right, so the decoder gets as far as the declared size.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  std::vector<uint8_t> chunk{'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(v >> shift));
  for (uint8_t b : {depth, colorType, uint8_t{0}, uint8_t{0}, uint8_t{0}}) chunk.push_back(b);
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : chunk) {
    crc ^= b;
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  out.insert(out.end(), chunk.begin(), chunk.end());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
  return out;
}

// A header may declare a picture its file could never hold: refused from the header and the
// file's length, before memory for the pixels is taken. A real picture that compresses very well
// (one colour, 1,000:1 and more) still decodes.
TEST(PNG, DeclaredSizeIsCheckedAgainstTheFileLength) {
  struct Case {
    const char* name;
    uint32_t w, h;
    uint8_t depth, colorType;
    const char* want;
  };
  const Case cases[] = {
      {"16-bit RGBA far past the file", 12293, 4346, 16, 6, "cannot come from a file of 33 bytes"},
      {"8-bit grey past the file", 4000, 4000, 8, 0, "cannot come from"},
      {"past the side limit", 20000, 10, 8, 6, "png: "},
  };
  for (const Case& c : cases) {
    auto r = DecodePNG(pngHeader(c.w, c.h, c.depth, c.colorType));
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_NE(r.error().message().find(c.want), std::string::npos)
        << c.name << ": " << r.error().message();
  }

  Picture plain = Picture::New(1024, 1024);  // all clear: rows of zeros
  auto png = EncodePNG(plain);
  ASSERT_TRUE(png.has_value());
  EXPECT_GT(plain.Pix.size() / png->size(), 500u);  // a file this small for that many pixels
  auto back = DecodePNG(*png);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->Pix, plain.Pix);
}

TEST(Scale, NearestByWholeFactorsIsExact) {
  Picture src = Distinct(4, 4);
  Picture big = Picture::New(10, 10);
  ScaleInto(big, IRect{1, 1, 8, 8}, src, Filter::Nearest);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(big.At(1 + x, 1 + y), src.At(x / 2, y / 2));
  EXPECT_EQ(big.At(0, 0), kClear);
  EXPECT_EQ(big.At(9, 9), kClear);

  Picture small = Picture::New(2, 2);
  ScaleInto(small, IRect{0, 0, 2, 2}, src, Filter::Nearest);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) EXPECT_EQ(small.At(x, y), src.At(2 * x + 1, 2 * y + 1));
}

// Catmull-Rom rings at a step edge, which bilinear (or nearest) never does: some outputs fall
// outside the two input values.
TEST(Scale, CatmullRomOvershootsAtAStep) {
  Picture src = Picture::New(8, 1);
  for (int x = 0; x < 8; x++)
    src.Set(x, 0, x < 4 ? Color{50, 50, 50, 255} : Color{200, 200, 200, 255});
  Picture dst = Picture::New(13, 1);
  ScaleInto(dst, IRect{0, 0, 13, 1}, src, Filter::CatmullRom);
  int lo = 255, hi = 0;
  for (int x = 0; x < 13; x++) {
    lo = std::min<int>(lo, dst.At(x, 0).R);
    hi = std::max<int>(hi, dst.At(x, 0).R);
    EXPECT_EQ(dst.At(x, 0).A, 255);
  }
  EXPECT_LT(lo, 50);
  EXPECT_GT(hi, 200);
  EXPECT_EQ(dst.At(0, 0).R, 50);
  EXPECT_EQ(dst.At(12, 0).R, 200);
}

// Lit pixels of an image as a bounding box.
IRect LitBox(const Image& im) {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  IRect b = im.Bounds();
  for (int y = b.Y; y < b.Y + b.H; y++)
    for (int x = b.X; x < b.X + b.W; x++)
      if (im.At(x, y).A)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  return x1 < 0 ? IRect{} : IRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(Face, BitmapFaceMetricsAndPlacement) {
  auto face = BitmapFace();
  ASSERT_TRUE(face);
  EXPECT_EQ(face->Ascent(), 11);
  EXPECT_EQ(face->Descent(), 2);
  EXPECT_EQ(face->Advance(""), 0);
  EXPECT_EQ(face->Advance("Hello"), 35);
  EXPECT_EQ(face->Advance("\xee\x80\x80"), 7);  // U+E000 is not in the font: advance only
  EXPECT_EQ(face->Advance("\xff"), 7);          // bad UTF-8 counts as one character

  Image im = NewImage(64, 32);
  face->DrawAt(im, "\xee\x80\x80", 3, 4, kWhite);
  EXPECT_EQ(CountLit(im), 0);

  face->DrawAt(im, "Hgj|", 3, 4, kRed);
  IRect lit = LitBox(im);
  EXPECT_GE(lit.Y, 4);
  EXPECT_LE(lit.Y + lit.H, 4 + 13);
  EXPECT_GE(lit.X, 3);
  EXPECT_LE(lit.X + lit.W, 3 + 28);
  EXPECT_GT(lit.H, 9);  // ascenders and descenders both show
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++) EXPECT_TRUE(im.At(x, y) == kRed || im.At(x, y) == kClear);

  // "H": the bar sits on a whole row; the baseline is row y + 11 (its last row is 10).
  Image h = NewImage(7, 13);
  face->DrawAt(h, "H", 0, 0, kWhite);
  EXPECT_EQ(LitBox(h).Y + LitBox(h).H, 11);
}

TEST(Face, QuarterTurnDrawsTheSameGlyphsTurned) {
  auto face = BitmapFace();
  ASSERT_TRUE(face);
  Image flat = NewImage(14, 13);
  face->DrawAt(flat, "Rb", 0, 0, kWhite);
  ASSERT_GT(CountLit(flat), 10);

  Image turned = NewImage(20, 20);
  GeoM g;
  g.Rotate90(1);
  g.Translate(13 + 2, 3);  // the line box's height, then the position
  ColorScale s;
  s.ScaleWithColor(kGreen);
  face->Draw(turned, "Rb", g, s);
  for (int j = 0; j < 13; j++)
    for (int i = 0; i < 14; i++)
      EXPECT_EQ(turned.At(2 + 12 - j, 3 + i), flat.At(i, j).A ? kGreen : kClear) << i << "," << j;
  EXPECT_EQ(CountLit(turned), CountLit(flat));
}

// No scalable font is installed on build machines; the system's compressed misc-fixed PCF
// (xfonts-base) goes through the same loading path, with strike selection.
TEST(Face, FontBytesThroughTheGeneralLoader) {
  FILE* f = std::fopen("/usr/share/fonts/X11/misc/7x13.pcf.gz", "rb");
  if (!f) GTEST_SKIP() << "xfonts-base is not installed";
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  auto face = NewTrueTypeFace(bytes, 16);  // the only strike, 13 pixels, is the nearest
  ASSERT_TRUE(face.has_value()) << face.error().message();
  EXPECT_EQ((*face)->Ascent(), 11);
  EXPECT_EQ((*face)->Descent(), 2);
  EXPECT_EQ((*face)->Advance("ab"), 14);
  Image a = NewImage(20, 13), b = NewImage(20, 13);
  (*face)->DrawAt(a, "Kq", 0, 0, kWhite);
  BitmapFace()->DrawAt(b, "Kq", 0, 0, kWhite);
  EXPECT_EQ(a.ToPicture().Pix, b.ToPicture().Pix);
  EXPECT_GT(CountLit(a), 10);
}

// The built-in face draws other scripts through its fallbacks: each character alone lights
// pixels within its advance and the line box (9 x 15 glyphs may reach one row beyond it),
// invisible format characters take no room and draw nothing, characters no face has are
// counted, and a line draws exactly as its characters drawn one by one at the advances the
// face measures: measuring agrees with drawing. (The Arabic and Hebrew letters stand between
// Latin ones here, so nothing joins or turns round; visual_test.cpp covers those.)
TEST(Face, FallbackDrawsOtherScriptsAndMeasuresAsItDraws) {
  auto face = BitmapFace();
  ASSERT_TRUE(face);
  struct Case {
    const char* text;
    bool drawn;  // lights pixels; else it is invisible: no advance and nothing drawn
  };
  const Case cases[] = {
      {"\u00e9", true},  {"\u0645", true},  {"\u0391", true},      {"\u0416", true},
      {"\u4e2d", true},  {"\u3042", true},  {"\ud55c", true},      {"\u05d0", true},
      {"\u2122", true},  {"\u2713", true},  {"\u263a", true},      {"\u201c", true},
      {"\u2014", true},  {"\u2026", true},  {"\u200d", false},     {"\ufe0f", false},
      {"\u200b", false}, {"\u202e", false}, {"\U000e0041", false}, {"\u00ad", false},
  };
  std::string line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    line += c.text;
    const double adv = face->Advance(c.text);
    Image im = NewImage(40, 17);
    face->DrawAt(im, c.text, 4, 2, kWhite);
    if (!c.drawn) {
      EXPECT_EQ(adv, 0);
      EXPECT_EQ(CountLit(im), 0);
      continue;
    }
    EXPECT_GT(adv, 0);
    IRect lit = LitBox(im);
    EXPECT_GT(lit.W * lit.H, 0);
    EXPECT_GE(lit.X, 4);
    EXPECT_LE(lit.X + lit.W, 4 + static_cast<int>(adv));
    EXPECT_GE(lit.Y, 2 - 1);
    EXPECT_LE(lit.Y + lit.H, 2 + 13 + 1);
  }
  line = "Aa " + line + " \U0001f44d!";
  double sum = 0;
  Image whole = NewImage(400, 17), pieces = NewImage(400, 17);
  face->DrawAt(whole, line, 2, 2, kWhite);
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) n++;
    const std::string_view ch = std::string_view(line).substr(i, n);
    face->DrawAt(pieces, ch, 2 + sum, 2, kWhite);
    sum += face->Advance(ch);
    i += n;
  }
  EXPECT_EQ(face->Advance(line), sum);
  EXPECT_EQ(whole.ToPicture().Pix, pieces.ToPicture().Pix);
  EXPECT_GT(CountLit(whole), 200);

  // What no built-in face has, once each; controls and invisible characters are not counted.
  EXPECT_EQ(Undrawable(line + "\x01\U0001f44d\U0001f600"),
            (std::vector<char32_t>{0x1F44D, 0x1F600}));
  EXPECT_TRUE(Undrawable("Caf\u00e9 \u4e2d\u6587 \u0627\u0644 \u2713\u200d").empty());
}

TEST(Face, UnreadableFontsFail) {
  std::vector<uint8_t> junk(200, 0x41);
  for (const auto& bytes : {junk, std::vector<uint8_t>{}}) {
    auto f = NewTrueTypeFace(bytes, 16);
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error().message().rfind("gfx: font", 0), 0u) << f.error().message();
  }
  // A truncated real font fails too: the first bytes of a TrueType header.
  std::vector<uint8_t> header{0, 1, 0, 0, 0, 9, 0, 0x80, 0, 3, 0, 0x10};
  EXPECT_FALSE(NewTrueTypeFace(header, 16).has_value());
  EXPECT_FALSE(NewTrueTypeFace(junk, 0).has_value());
}

}  // namespace
}  // namespace kestrel::gfx
