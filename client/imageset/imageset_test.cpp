/*
 * Tests the image-set layer. It covers turning IMAGE_SET values into existing folders, naming a
 * set by plain name or by path, and patching each cell from the first set that holds its picture.
 * It also covers leaving the sheet untouched when there are no sets, and load's refusals of
 * missing, broken and unusual files. The ImageSets fixture makes two set folders under a
 * per-process temporary root. TearDown sets an empty folder list and removes the root, so each
 * test starts from its own files and leaves no sets configured.
 */
#include "client/imageset/imageset.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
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
    // This clears leftovers of an earlier run that had the same process id.
    fs::remove_all(root);
    fs::create_directories(root / "one/icons");
    fs::create_directories(root / "two/icons");
  }
  void TearDown() override {
    // An empty list still marks the sets ready, so later tests in the process do not read
    // IMAGE_SET.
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
  // Entries are padded with spaces, one is empty (",,") and the last names a missing folder:
  // trimmed entries are kept in listed order, the empty one is skipped and the missing one is
  // logged.
  std::string value = " " + two + " ,, " + one + "," + (root / "none").string();
  EXPECT_EQ(dirsFor(value), (std::vector<std::string>{two, one}));
  ASSERT_EQ(log.lines.size(), 1u);
  // The log line quotes the whole IMAGE_SET value, not only the failing entry.
  EXPECT_EQ(log.lines[0], "images: IMAGE_SET=" + value + ": no image set at " +
                              (root / "none").string() + "; leaving it out\n");
  EXPECT_TRUE(dirsFor("").empty());
  // Both entries trim to empty, so nothing is looked up or logged.
  EXPECT_TRUE(dirsFor(" , ").empty());
}

TEST_F(ImageSets, DirForLooksPlainNamesUpInTheSetsFolder) {
  EXPECT_EQ(dirFor(""), "");
  // A name with a slash comes back exactly as given, without being joined or cleaned.
  EXPECT_EQ(dirFor("a/b"), "a/b");
  EXPECT_EQ(dirFor("draft"), SetsDir() + "/draft");
  // Plain names are joined as paths are, cleaned.
  EXPECT_EQ(dirFor(".."), SetsDir().substr(0, SetsDir().rfind('/')));
  EXPECT_EQ(dirFor("."), SetsDir());
  EXPECT_TRUE(SetsDir().ends_with("/client/images"));
}

TEST_F(ImageSets, FirstSetWinsAndScalingIsCounted) {
  Write(root / "one/icons/a.png", Solid(8, 8, kRed));    // same size as the cell
  // This picture is never used, because loadFirst stops at the first set that has the file.
  Write(root / "two/icons/a.png", Solid(8, 8, kGreen));  // hidden by the first set
  // A 16px picture for an 8px cell is counted in the "scaled to fit" total.
  Write(root / "two/icons/b.png", Solid(16, 16, kGreen));
  // The first set's c.png exists but cannot be decoded, so it is logged. The second set has no
  // c.png, so that cell keeps the grey sheet.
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
  // a and b are replaced, giving 2 of 3, and only b differed in size from its cell.
  EXPECT_EQ(log.lines[1], "images: item icons: 2 of 3 from " + SetNames() + " (1 scaled to fit)\n");
  EXPECT_EQ(SetNames(), (root / "one").string() + ", " + (root / "two").string());
}

TEST_F(ImageSets, NoSetsLeaveTheSheetAloneAndSilent) {
  setDirs({});
  Captured log;
  gfx::Picture out =
      imageset::Patch("item icons", Solid(8, 8, kGrey), {{{"icons/a.png", {0, 0, 8, 8}}}});
  EXPECT_EQ(out.At(0, 0), kGrey);
  // PatchQuiet returns early with zero counts when there are no folders.
  auto q = PatchQuiet(Solid(8, 8, kGrey), {{{"icons/a.png", {0, 0, 8, 8}}}});
  EXPECT_EQ(q.Replaced, 0);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ImageSets, LoadReportsOpenAndDecodeFailures) {
  auto missing = load((root / "nope.png").string());
  ASSERT_FALSE(missing);
  // A missing file is the one open failure carrying ErrNotExist, which loadFirst uses to stay
  // silent.
  EXPECT_EQ(missing.error().message(),
            "open " + (root / "nope.png").string() + ": no such file or directory");
  std::ofstream(root / "bad.png") << "x";
  auto bad = load((root / "bad.png").string());
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("decode: "));
  // A folder opens but is not read: a picture that cannot be decoded, not a missing file.
  auto folder = load((root / "one").string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(),
            "decode: read " + (root / "one").string() + ": not a regular file");
  // A folder is not counted as missing, so loadFirst would log it.
  EXPECT_FALSE(Is(folder.error(), embedfs::ErrNotExist));
}

// Whatever a set folder holds, loading neither hangs nor reads without end: a FIFO (which
// would block an ordinary open), a link to /dev/zero, a sparse 1 GiB file and a file that is no
// PNG are refused quickly, each with its reason; a patch over them goes on with the other cells.
TEST_F(ImageSets, OddFilesAreRefusedQuickly) {
  const fs::path icons = root / "one/icons";
  // Because load opens with O_NONBLOCK, this FIFO is refused by the regular-file check instead of
  // making the open wait for a writer.
  ASSERT_EQ(::mkfifo((icons / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", icons / "zero.png");
  // The link points to itself, so open fails on the symbolic-link loop.
  fs::create_symlink(icons / "loop.png", icons / "loop.png");
  {
    std::ofstream big(icons / "big.png", std::ios::binary);
    big.write("\x89PNG\r\n\x1a\n", 8);
  }
  // fstat reports 1 GiB, which is refused by the size limit before any byte is read.
  fs::resize_file(icons / "big.png", std::uintmax_t{1} << 30);  // sparse: nothing on disk
  // 1 MiB of text fails the signature check after eight bytes, with the decoder's "png: " message.
  std::ofstream(icons / "text.png") << std::string(1 << 20, 'x');
  Write(icons / "good.png", Solid(4, 4, kRed));
  const std::string dir = icons.string() + "/";
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"fifo.png", "decode: read " + dir + "fifo.png: not a regular file"},
      {"zero.png", "decode: read " + dir + "zero.png: not a regular file"},
      {"loop.png", "open " + dir + "loop.png: too many levels of symbolic links"},
      {"big.png", "decode: read " + dir + "big.png: 1073741824 bytes, more than the 16777216 a " +
                      "picture may have"},
  };
  // The timer covers the loads and the patch below, which must all finish quickly.
  auto t0 = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    auto got = load(dir + c.name);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.message);
  }
  auto text = load(dir + "text.png");
  ASSERT_FALSE(text);
  EXPECT_TRUE(text.error().message().starts_with("decode: png: ")) << text.error().message();

  setDirs({(root / "one").string()});
  Captured log;
  // Only good.png can load; its cell is the second 4px square.
  auto r = PatchQuiet(Solid(8, 4, kGrey), {{{"icons/fifo.png", {0, 0, 4, 4}},
                                            {"icons/zero.png", {0, 0, 4, 4}},
                                            {"icons/big.png", {0, 0, 4, 4}},
                                            {"icons/good.png", {4, 0, 4, 4}}}});
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(secs, 5.0);  // reading 1 GiB or waiting on the FIFO would take far longer
  EXPECT_EQ(r.Replaced, 1);
  // (5, 1) lies inside good.png's cell {4, 0, 4, 4}.
  EXPECT_EQ(r.Pic.At(5, 1), kRed);
  // loadFirst logs the FIFO, the /dev/zero link and the large file, and PatchQuiet adds no summary
  // line.
  EXPECT_EQ(log.lines.size(), 3u);
}

}  // namespace
}  // namespace kestrel::imageset
