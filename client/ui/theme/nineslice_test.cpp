#include "client/ui/theme/nineslice.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace kestrel::ui {
namespace {

// A 24 x 24 picture with borders 8 whose nine regions have their own colours; the centre's
// left half (x 8..11) and right half (x 12..15) differ, to tell tiling from stretching.
gfx::Color Region(int col, int row) {
  return gfx::Color{static_cast<uint8_t>(40 + 80 * col), static_cast<uint8_t>(40 + 80 * row), 0,
                    255};
}
constexpr gfx::Color kCentreRight{0, 0, 255, 255};

NineSlice Nine(bool tile) {
  gfx::Picture p = gfx::Picture::New(24, 24);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      gfx::Color c = Region(x / 8, y / 8);
      if (x / 8 == 1 && y / 8 == 1 && x >= 12) c = kCentreRight;
      p.Set(x, y, c);
    }
  return NineSlice{gfx::Image::FromPicture(p), 24, 24, 8, 8, 8, 8, tile};
}

gfx::Image Target(int w, int h) {
  return *gfx::Image::New(w, h);
}

TEST(Snap, HalvesAwayFromZero) {
  EXPECT_EQ(snap(0.5, 0.5, 10.5, 10.5), (Rect{1, 1, 11, 11}));
  EXPECT_EQ(snap(-2.5, 2.4, 2.6, -0.4), (Rect{-3, 2, 3, 0}));
}

TEST(SliceParts, Geometry) {
  auto parts = sliceParts(24, 24, 8, 8, 8, 8, {0, 0, 100, 50});
  ASSERT_EQ(parts.size(), 9u);
  EXPECT_EQ(parts[4], (slicePart{{8, 8, 8, 8}, {8, 8, 84, 34}}));
  EXPECT_EQ(parts[8], (slicePart{{16, 16, 8, 8}, {92, 42, 8, 8}}));

  // Smaller than the borders: no middle, corners at full size reaching past the rectangle.
  parts = sliceParts(24, 24, 8, 8, 8, 8, {5, 5, 10, 10});
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].dst, (Rect{5, 5, 8, 8}));
  EXPECT_EQ(parts[3].dst, (Rect{13, 13, 8, 8}));

  // Zero borders leave out the empty source pieces.
  parts = sliceParts(12, 12, 0, 4, 0, 4, {0, 0, 30, 20});
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1], (slicePart{{0, 4, 12, 4}, {0, 4, 30, 12}}));

  // Negative borders (an extra image may have them) count as 0, however large.
  EXPECT_EQ(sliceParts(12, 12, -3, 4, INT_MIN, 4, {0, 0, 30, 20}), parts);
}

TEST(NineSliceDraw, StretchedKeepsCornersAndScalesTheCentre) {
  gfx::Image dst = Target(110, 60);
  Nine(false).Draw(dst, {0.4, 0.4, 100, 50});
  EXPECT_EQ(dst.At(0, 0), Region(0, 0));
  EXPECT_EQ(dst.At(7, 7), Region(0, 0));
  EXPECT_EQ(dst.At(99, 49), Region(2, 2));
  EXPECT_EQ(dst.At(92, 20), Region(2, 1));
  EXPECT_EQ(dst.At(50, 3), Region(1, 0));
  // The centre: 8 source columns over 84, so its left half spans 42 pixels.
  EXPECT_EQ(dst.At(8 + 41, 25), Region(1, 1));
  EXPECT_EQ(dst.At(8 + 42, 25), kCentreRight);
  EXPECT_EQ(dst.At(100, 25).A, 0);
  EXPECT_EQ(dst.At(50, 50).A, 0);
}

TEST(NineSliceDraw, TiledRepeatsAndCutsTheLastTile) {
  gfx::Image dst = Target(40, 30);
  Nine(true).Draw(dst, {0, 0, 30, 24});
  // Centre column 14 wide: one whole 8-pixel tile and a 6-pixel cut tile.
  EXPECT_EQ(dst.At(11, 12), Region(1, 1));
  EXPECT_EQ(dst.At(12, 12), kCentreRight);
  EXPECT_EQ(dst.At(16, 12), Region(1, 1));
  EXPECT_EQ(dst.At(19, 12), Region(1, 1));
  EXPECT_EQ(dst.At(20, 12), kCentreRight);  // the cut tile shows the tile's first 6 columns
  EXPECT_EQ(dst.At(21, 12), kCentreRight);
  EXPECT_EQ(dst.At(22, 12), Region(2, 1));
  EXPECT_EQ(dst.At(29, 23), Region(2, 2));
  EXPECT_EQ(dst.At(30, 12).A, 0);
}

TEST(NineSliceDraw, TinyRectangleDrawsFullCorners) {
  gfx::Image dst = Target(20, 20);
  Nine(false).Draw(dst, {0, 0, 10, 10});
  EXPECT_EQ(dst.At(0, 0), Region(0, 0));
  EXPECT_EQ(dst.At(8, 0), Region(2, 0));
  EXPECT_EQ(dst.At(15, 15), Region(2, 2));
  EXPECT_EQ(dst.At(16, 16).A, 0);
}

TEST(NineSliceDraw, ClippedShowsTheLeftPart) {
  const NineSlice ns = Nine(false);
  const Rect r{0, 0, 101, 20};
  gfx::Image full = Target(110, 20);
  ns.Draw(full, r);
  struct Case {
    double frac;
    int shown;  // columns drawn
  } cases[] = {{0, 0}, {-1, 0}, {0.5, 51}, {1, 101}, {2, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frac);
    gfx::Image dst = Target(110, 20);
    ns.DrawClipped(dst, r, c.frac);
    for (int x = 0; x < 110; x++) {
      gfx::Color want = x < c.shown ? full.At(x, 10) : gfx::Color{};
      ASSERT_EQ(dst.At(x, 10), want) << x;
    }
  }
}

}  // namespace
}  // namespace kestrel::ui
