#include "client/imageset/imageset.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/embedfs/embedfs.hpp"
#include "shared/log/log.hpp"

namespace kestrel::imageset {
namespace {

namespace fs = std::filesystem;

using log::Captured;

gfx::Picture Solid(int w, int h, gfx::Color c) {
  gfx::Picture p = gfx::Picture::New(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.Set(x, y, c);
  return p;
}

// Two image sets in a temporary folder; restores "no sets" afterwards.
class ImageSets : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("imageset_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "one/icons");
    fs::create_directories(root / "two/icons");
  }
  void TearDown() override {
    setDirs({});
    fs::remove_all(root);
  }
  void Write(const fs::path& p, const gfx::Picture& pic) {
    ASSERT_FALSE(gfx::WritePNG(p.string(), pic));
  }
  fs::path root;
};

const gfx::Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kGrey{80, 80, 80, 255};

TEST_F(ImageSets, DirsForKeepsExistingFoldersInOrder) {
  Captured log;
  std::string one = (root / "one").string(), two = (root / "two").string();
  std::string value = " " + two + " ,, " + one + "," + (root / "none").string();
  EXPECT_EQ(dirsFor(value), (std::vector<std::string>{two, one}));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "images: IMAGE_SET=" + value + ": no image set at " +
                              (root / "none").string() + "; leaving it out\n");
  EXPECT_TRUE(dirsFor("").empty());
  EXPECT_TRUE(dirsFor(" , ").empty());
}

TEST_F(ImageSets, DirForLooksPlainNamesUpInTheSetsFolder) {
  EXPECT_EQ(dirFor(""), "");
  EXPECT_EQ(dirFor("a/b"), "a/b");
  EXPECT_EQ(dirFor("draft"), SetsDir() + "/draft");
  // Plain names are joined as paths are, cleaned.
  EXPECT_EQ(dirFor(".."), SetsDir().substr(0, SetsDir().rfind('/')));
  EXPECT_EQ(dirFor("."), SetsDir());
  EXPECT_TRUE(SetsDir().ends_with("/client/images"));
}

TEST_F(ImageSets, FirstSetWinsAndScalingIsCounted) {
  Write(root / "one/icons/a.png", Solid(8, 8, kRed));    // same size as the cell
  Write(root / "two/icons/a.png", Solid(8, 8, kGreen));  // hidden by the first set
  Write(root / "two/icons/b.png", Solid(16, 16, kGreen));
  std::ofstream(root / "one/icons/c.png") << "broken";
  setDirs({(root / "one").string(), (root / "two").string()});
  std::vector<production::Cell> cells = {
      {"icons/a.png", {0, 0, 8, 8}}, {"icons/b.png", {8, 0, 8, 8}}, {"icons/c.png", {16, 0, 8, 8}}};
  Captured log;
  gfx::Picture out = imageset::Patch("item icons", Solid(24, 8, kGrey), cells);
  EXPECT_EQ(out.At(0, 0), kRed);
  EXPECT_EQ(out.At(8, 0), kGreen);
  EXPECT_EQ(out.At(16, 0), kGrey);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_TRUE(log.lines[0].starts_with("images: icons/c.png: decode: ")) << log.lines[0];
  EXPECT_EQ(log.lines[1], "images: item icons: 2 of 3 from " + SetNames() + " (1 scaled to fit)\n");
  EXPECT_EQ(SetNames(), (root / "one").string() + ", " + (root / "two").string());
}

TEST_F(ImageSets, NoSetsLeaveTheSheetAloneAndSilent) {
  setDirs({});
  Captured log;
  gfx::Picture out =
      imageset::Patch("item icons", Solid(8, 8, kGrey), {{{"icons/a.png", {0, 0, 8, 8}}}});
  EXPECT_EQ(out.At(0, 0), kGrey);
  auto q = PatchQuiet(Solid(8, 8, kGrey), {{{"icons/a.png", {0, 0, 8, 8}}}});
  EXPECT_EQ(q.Replaced, 0);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ImageSets, LoadReportsOpenAndDecodeFailures) {
  auto missing = load((root / "nope.png").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "open " + (root / "nope.png").string() + ": No such file or directory");
  std::ofstream(root / "bad.png") << "x";
  auto bad = load((root / "bad.png").string());
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("decode: "));
  // A folder opens but cannot be read: a picture that cannot be decoded, not a missing file.
  auto folder = load((root / "one").string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(),
            "decode: read " + (root / "one").string() + ": Is a directory");
  EXPECT_FALSE(Is(folder.error(), embedfs::ErrNotExist));
}

}  // namespace
}  // namespace kestrel::imageset
