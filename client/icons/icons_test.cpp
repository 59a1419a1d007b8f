/*
 * Tests parse, cells, build and Init. They cover lenient decoding and its required-value checks,
 * each failure message build stops on, the layering of production pictures and image sets with
 * aliases, and the built-in sheet through the accessors. Helpers make a solid-coloured PNG and an
 * in-memory tree holding items.json and items.png.
 */
#include "client/icons/icons.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "client/imageset/imageset.hpp"
#include "shared/log/log.hpp"

namespace kestrel::icons {
namespace {

// kSheet fills every test sheet and kSet the image-set picture, so a pixel's colour shows which
// layer won.
const gfx::Color kSheet{90, 60, 30, 255}, kSet{0, 255, 0, 255};

std::string SheetPNG(int w, int h) {
  gfx::Picture p = gfx::Picture::New(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.Set(x, y, kSheet);
  auto bytes = *gfx::EncodePNG(p);
  return std::string(bytes.begin(), bytes.end());
}

// A tree holding an item sheet description and picture.
embedfs::FS Sheet(const std::string& json, const std::string& png) {
  return embedfs::FS::Map({{"items.json", json}, {"items.png", png}});
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Parse, LenientReadingAndItsChecks) {
  // "SIZE" and "Columns" show that member names match in any case, and "other" shows that unknown
  // members are ignored.
  auto s =
      parse(Bytes(R"({"SIZE": 4, "Columns": 2, "names": ["a:x", "mob:"], "aliases": {"b": "a:x"},
                          "other": [1]})"));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->Size, 4);
  EXPECT_EQ(s->Aliases.at("b"), "a:x");
  auto c = cells(*s);
  ASSERT_EQ(c.size(), 2u);
  // The second name, at index 1 with 2 columns of 4px, lands at column 1, row 0: {4, 0, 4, 4}.
  EXPECT_EQ(c[1], (production::Cell{"icons/mob/_silhouette.png", {4, 0, 4, 4}}));

  EXPECT_TRUE(parse(Bytes("[")).error().message().starts_with("items.json: "));
  // A size given as a string fails the integer read and gets the items.json prefix.
  EXPECT_TRUE(parse(Bytes(R"({"size": "4"})")).error().message().starts_with("items.json: "));
  for (const char* bad : {R"({"size": 0, "columns": 2, "names": ["a"]})",
                          R"({"size": 4, "columns": 0, "names": ["a"]})",
                          R"({"size": 4, "columns": 2, "names": []})"})
    EXPECT_EQ(parse(Bytes(bad)).error().message(), "items.json needs a size, columns and names");
}

TEST(Build, StopsOnFaultyData) {
  // Three names in two columns of 4px need an 8x8 picture.
  const std::string three = R"({"size": 4, "columns": 2, "names": ["a:1", "a:2", "a:3"]})";
  EXPECT_TRUE(
      build(Sheet("{", SheetPNG(8, 8))).error().message().starts_with("icons: items.json: "));
  EXPECT_TRUE(build(Sheet(three, "\x01\x02\x03"))
                  .error()
                  .message()
                  .starts_with("icons: decode items.png: "));
  // The description is tested before the picture is read.
  EXPECT_EQ(build(embedfs::FS::Map({{"items.json", "{}"}})).error().message(),
            "icons: items.json needs a size, columns and names");
  // The missing picture's open error goes through the decode wrap, hence "decode items.png: open
  // items.png".
  EXPECT_EQ(build(embedfs::FS::Map({{"items.json", three}})).error().message(),
            "icons: decode items.png: open items.png: file does not exist");
  EXPECT_EQ(build(embedfs::FS()).error().message(), "icons: open items.json: file does not exist");
  // Three names in two columns need two rows, though the last is not full.
  EXPECT_EQ(build(Sheet(three, SheetPNG(8, 4))).error().message(),
            "icons: items.png is (8,4), not 2 columns by 2 rows of 4px");
  // An 8x4 picture fits one name in 2 columns of 4px, so only the alias check can fail here.
  EXPECT_EQ(build(Sheet(R"({"size": 4, "columns": 2, "names": ["a:1"], "aliases": {"z": "a:9"}})",
                        SheetPNG(8, 4)))
                .error()
                .message(),
            "icons: alias z names no icon a:9");
}

// Image sets win over production pictures, which win over the sheet; aliases share the
// finished picture of their target.
TEST(Build, LayersAndAliases) {
  namespace fs = std::filesystem;
  // The process id keeps the folders of concurrent test runs apart.
  fs::path set = fs::temp_directory_path() / ("icons_test_set_" + std::to_string(::getpid()));
  fs::create_directories(set / "icons/action");
  gfx::Picture green = gfx::Picture::New(4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) green.Set(x, y, kSet);
  ASSERT_FALSE(gfx::WritePNG((set / "icons/action/harvest.png").string(), green));
  // setDirs marks the sets as ready, so imageset::Init inside build does not read IMAGE_SET.
  imageset::setDirs({set.string()});
  std::vector<std::string> lines;
  // Each captured line keeps only the text after the first space found from position 11 on, which
  // is the part the assertions compare.
  log::SetCapture([&](const std::string& l) { lines.push_back(l.substr(l.find(' ', 11) + 1)); });
  // Reports are turned on so production::Patch writes its summary line, which Init otherwise
  // leaves out.
  log::SetReports(true);
  auto t = build(Sheet(R"({"size": 4, "columns": 2,
                           "names": ["action:harvest", "action:rest", "item:x", "item:x"],
                           "aliases": {"sub:h": "action:harvest", "sub:r": "action:rest"}})",
                       SheetPNG(8, 8)));
  // Global state is restored before any ASSERT, so an early return cannot leave it set for later
  // tests.
  log::SetReports(false);
  log::SetCapture(nullptr);
  imageset::setDirs({});
  fs::remove_all(set);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(t->CellSize, 4);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "images: item icons: 2 production pictures\n");
  // Only harvest.png exists in the set, so 1 of the 4 cells is replaced.
  EXPECT_EQ(lines[1], "images: item icons: 1 of 4 from " + set.string() + " (0 scaled to fit)\n");

  auto at = [&](const char* name, int x, int y) {
    const gfx::Image& img = t->Icons.at(name);
    return img.At(img.Bounds().X + x, img.Bounds().Y + y);
  };
  EXPECT_EQ(at("action:harvest", 0, 3), kSet);
  EXPECT_NE(at("action:rest", 0, 3), kSheet);  // the production picture, fitted to the cell
  EXPECT_EQ(at("item:x", 0, 0), kSheet);
  // item:x sits at indices 2 and 3; index 3 with 2 columns gives column 1, row 1, so {4, 4, 4, 4}.
  EXPECT_EQ(t->Icons.at("item:x").Bounds(), (gfx::IRect{4, 4, 4, 4}));  // listed twice: later cell
  EXPECT_EQ(t->Icons.at("sub:h").Bounds(), t->Icons.at("action:harvest").Bounds());
  EXPECT_EQ(at("sub:h", 0, 3), kSet);
  EXPECT_EQ(at("sub:r", 1, 3), at("action:rest", 1, 3));
  // Alias and sheet share one image implementation, so no pixels were copied.
  EXPECT_EQ(t->Icons.at("sub:h").impl(), t->Sheet.impl());  // views into one sheet
}

TEST(Init, BuiltInSheet) {
  imageset::setDirs({});  // whatever IMAGE_SET the caller's shell has
  std::vector<std::string> lines;
  log::SetCapture([&](const std::string& l) { lines.push_back(l.substr(l.find(' ', 11) + 1)); });
  // A library says what art it found only when asked (the launcher asks; the line's form is
  // checked with LayersAndAliases above).
  Error err = Init();
  log::SetCapture(nullptr);
  ASSERT_FALSE(err) << err.message();
  // With no sets and reports off, building the built-in sheet logs nothing.
  EXPECT_EQ(lines, std::vector<std::string>{});
  EXPECT_EQ(CellSize(), 24);
  EXPECT_TRUE(Has("item:iron"));
  // item:iron is the first name of the built-in sheet, so its view is the top-left 24px cell.
  EXPECT_EQ(Image("item:iron").Bounds(), (gfx::IRect{0, 0, 24, 24}));
  EXPECT_FALSE(Has("item:no such thing"));
  EXPECT_FALSE(Image("item:no such thing").Valid());
  gfx::Image dst = *gfx::Image::New(24, 24);
  Draw(dst, "item:iron", {});
  EXPECT_EQ(dst.At(12, 12), Image("item:iron").At(12, 12));
}

}  // namespace
}  // namespace kestrel::icons
