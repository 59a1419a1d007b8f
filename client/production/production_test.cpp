/*
 * Tests the production helpers against in-memory sets. Solid and PNG build encoded pictures,
 * embedfs::FS::Map serves them by path, and log::Captured collects log lines so messages can be
 * checked. The tests cover name splitting, path cleaning and loading, Fit's placement and filter
 * choice, and patching with found, missing and broken pictures.
 */
#include "client/production/production.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/log/log.hpp"

namespace kestrel::production {
namespace {

gfx::Picture Solid(int w, int h, gfx::Color c) {
  gfx::Picture p = gfx::Picture::New(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.Set(x, y, c);
  return p;
}

std::string PNG(const gfx::Picture& p) {
  auto bytes = gfx::EncodePNG(p);
  EXPECT_TRUE(bytes.has_value());
  // The bytes go into a string, the form the map source takes for file contents.
  return std::string(bytes->begin(), bytes->end());
}

using log::Captured;

TEST(NamePath, SplitsKindsVariantsAndSilhouettes) {
  EXPECT_EQ(NamePath("item:iron"), "item/iron");
  EXPECT_EQ(NamePath("item:bred_potato:round:blue"), "item/bred_potato/round/blue");
  EXPECT_EQ(NamePath("mob:"), "mob/_silhouette");
  // Leading, doubled and trailing colons each give an empty part, so ":x::" has four parts.
  EXPECT_EQ(NamePath(":x::"), "_silhouette/x/_silhouette/_silhouette");
}

TEST(Load, CleansThePathFirst) {
  struct Case {
    const char* path;
    const char* clean;
  } cases[] = {
      {"icons/a.png", "icons/a.png"},
      {"./icons//a.png", "icons/a.png"},
      {"icons/x/../a.png", "icons/a.png"},
      {"../a.png", "../a.png"},
      {"/x/../../a.png", "/a.png"},
      {"icons/", "icons"},
      {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanPath(c.path), c.clean) << c.path;
  auto src = embedfs::FS::Map({{"icons/a.png", PNG(Solid(2, 2, {1, 2, 3, 255}))}});
  Captured log;
  // The mix of "x/..", "." and "//" cleans to icons/a.png, which is found.
  EXPECT_TRUE(load(src, "icons/x/.././/a.png"));
  // Cleaning keeps the leading "..", so the read misses; a missing file returns none without a log
  // line, unlike a decode failure.
  EXPECT_FALSE(load(src, "../icons/a.png"));  // outside the set: nothing, and no message
  EXPECT_TRUE(log.lines.empty());
}

TEST(Fit, ChoosesScalerAndPlacement) {
  const gfx::Color red{255, 0, 0, 255};
  struct Case {
    int sw, sh;
    gfx::IRect filled;  // where the picture lands in the 24 x 24 cell
    bool nearest;
  } cases[] = {
      {48, 48, {0, 0, 24, 24}, true},    // whole reduction
      {12, 12, {0, 0, 24, 24}, true},    // whole enlargement
      {36, 36, {0, 0, 24, 24}, false},   // 2/3: Catmull-Rom
      {48, 24, {0, 12, 24, 12}, true},   // aspect kept, factor 2, on the bottom edge
      {100, 99, {0, 0, 24, 24}, false},  // near-square: stretched to fill
      {10, 20, {6, 0, 12, 24}, false},   // narrow: centred across
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh);
    // The filter check uses the filled size, not the cell size, because kept-aspect pictures scale
    // into a smaller target: 48x24 goes to 24x12, factor 2.
    EXPECT_EQ(wholeMultiple(c.sw, c.sh, c.filled.W, c.filled.H), c.nearest);
    gfx::Picture out = Fit(Solid(c.sw, c.sh, red), 24, 24);
    ASSERT_EQ(out.W, 24);
    ASSERT_EQ(out.H, 24);
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        bool inside = x >= c.filled.X && x < c.filled.X + c.filled.W && y >= c.filled.Y &&
                      y < c.filled.Y + c.filled.H;
        // Only alpha is checked, so every target pixel must be drawn and the cleared margins must
        // stay transparent.
        ASSERT_EQ(out.At(x, y).A != 0, inside) << x << "," << y;
      }
  }
  gfx::Picture same = Solid(24, 24, red);
  EXPECT_EQ(Fit(same, 24, 24).Pix, same.Pix);
}

TEST(Fit, NearestKeepsHardPixelsOnReduction) {
  // A 48 x 48 checkerboard of 2 x 2 blocks reduces to a 24 x 24 one-pixel checkerboard only
  // when sampled by nearest pixel (Catmull-Rom would blur to grey).
  gfx::Picture board = gfx::Picture::New(48, 48);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 48; x++)
      board.Set(x, y,
                ((x / 2 + y / 2) % 2) ? gfx::Color{255, 255, 255, 255} : gfx::Color{0, 0, 0, 255});
  gfx::Picture out = Fit(board, 24, 24);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) ASSERT_EQ(out.At(x, y).R, ((x + y) % 2) ? 255 : 0);
}

TEST(PatchFrom, ClearsCellsAndFitsReplacements) {
  const gfx::Color grey{90, 90, 90, 255}, blue{0, 0, 255, 255};
  gfx::Picture half = gfx::Picture::New(4, 2);  // 4 x 2: aspect kept, lower half of a 4x4 cell
  for (int x = 0; x < 4; x++)
    for (int y = 0; y < 2; y++) half.Set(x, y, blue);
  auto src = embedfs::FS::Map({
      {"icons/a.png", PNG(half)},
      {"icons/broken.png", "not a png"},
  });
  std::vector<Cell> cells = {
      {"icons/a.png", {0, 0, 4, 4}},
      {"./icons//missing.png", {4, 0, 4, 4}},
      {"icons/broken.png", {0, 4, 4, 4}},
  };
  Captured log;
  // The sheet is grey everywhere, so grey at a point shows its cell was not touched.
  Patched r = patchFrom(src, Solid(8, 8, grey), cells);
  EXPECT_EQ(r.Count, 1);
  EXPECT_EQ(r.Pic.At(0, 0), gfx::Color{});  // cleared, not the sheet's art
  // The 4x2 picture keeps its aspect in the 4x4 cell, filling rows 2 and 3 while row 0 stays
  // cleared.
  EXPECT_EQ(r.Pic.At(0, 3), blue);
  EXPECT_EQ(r.Pic.At(5, 0), grey);  // missing: untouched
  EXPECT_EQ(r.Pic.At(0, 5), grey);  // broken: untouched, logged
  // Only the broken PNG logs; the missing path is silent.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].starts_with("images: production icons/broken.png: ")) << log.lines[0];

  // An empty source loads nothing, so the count is 0 and the sheet stays grey.
  Patched none = patchFrom(embedfs::FS(), Solid(8, 8, grey), cells);
  EXPECT_EQ(none.Count, 0);
  EXPECT_EQ(none.Pic.At(0, 0), grey);
}

}  // namespace
}  // namespace kestrel::production
