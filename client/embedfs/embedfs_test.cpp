/*
 * Checks that the three FS kinds behave alike. A parameterized suite runs the same reads, stats,
 * listings, sub-trees, error messages and invalid-path rejections against the embedded tree, the
 * testdata folder on disk and an equivalent map. Separate tests walk the disk and embedded trees
 * in step to compare listings and bytes. They also show that Bytes from a map stays readable after
 * its FS is gone, and that the default tree is empty and a missing folder reads as missing files.
 */
#include "client/embedfs/embedfs.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "embedded/embedfs_testdata.hpp"

namespace kestrel::embedfs {
namespace {

// The same tree three ways: built in, on disk, and in memory. The map mirrors testdata/ except
// for the bytes of the random file, which only the embedding test compares.
struct TreeCase {
  const char* name;
  // Called once per test, so each test gets a fresh FS and no test sees another's tree.
  std::function<FS()> make;
};

const TreeCase kTrees[] = {
    {"Embedded", [] { return embedfs_testdata(); }},
    {"Dir", [] { return FS::Dir(KESTREL_EMBEDFS_TESTDATA); }},
    {"Map",
     [] {
       // Folders sub and sub/deeper are not keys; they exist only because file paths lie under
       // them.
       return FS::Map({{"hello.txt", "hello\n"},
                       {"sub/a.txt", "nested \"quoted\" bytes\n"},
                       {"sub/empty.bin", ""},
                       {"sub/deeper/random.bin", "xyz"}});
     }},
};

class TreeTest : public testing::TestWithParam<TreeCase> {};

// Records a failure without stopping the test and returns "", so the later expectations still run.
std::string Read(const FS& fs, std::string_view path) {
  auto r = fs.ReadFile(path);
  EXPECT_TRUE(r.has_value()) << path << ": " << (r ? "" : r.error().message());
  return r ? std::string(r->view()) : "";
}

// On success it returns "no error", so an operation that should have failed shows up as a message
// mismatch.
std::string ErrorOf(const auto& result) {
  return result ? "no error" : result.error().message();
}

TEST_P(TreeTest, ReadsFilesAndStats) {
  FS fs = GetParam().make();
  EXPECT_EQ(Read(fs, "hello.txt"), "hello\n");
  EXPECT_EQ(Read(fs, "sub/a.txt"), "nested \"quoted\" bytes\n");
  EXPECT_EQ(Read(fs, "sub/empty.bin"), "");

  auto file = fs.Stat("sub/a.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Name, "a.txt");
  EXPECT_FALSE(file->IsDir);
  // 22 is the length of nested "quoted" bytes plus its newline.
  EXPECT_EQ(file->Size, 22u);
  auto dir = fs.Stat("sub/deeper");
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->IsDir);
  EXPECT_EQ(dir->Name, "deeper");
  auto root = fs.Stat(".");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->IsDir);

  auto top = fs.ReadDir(".");
  ASSERT_TRUE(top) << ErrorOf(top);
  // sub is listed as a folder even though the map was given only file paths.
  EXPECT_EQ(*top, (std::vector<DirEntry>{{"hello.txt", false}, {"sub", true}}));
  auto sub = fs.ReadDir("sub");
  ASSERT_TRUE(sub) << ErrorOf(sub);
  EXPECT_EQ(*sub,
            (std::vector<DirEntry>{{"a.txt", false}, {"deeper", true}, {"empty.bin", false}}));
}

TEST_P(TreeTest, SubTrees) {
  FS fs = GetParam().make();
  auto sub = fs.Sub("sub");
  ASSERT_TRUE(sub) << ErrorOf(sub);
  EXPECT_EQ(Read(*sub, "a.txt"), "nested \"quoted\" bytes\n");
  EXPECT_TRUE(sub->Stat("deeper")->IsDir);
  // The sub-tree cannot reach its parent's files, and the message names the path as given, without
  // the "sub/" root.
  EXPECT_EQ(ErrorOf(sub->ReadFile("hello.txt")), "open hello.txt: file does not exist");
  auto root = sub->Stat(".");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->IsDir);

  auto deeper = sub->Sub("deeper");
  ASSERT_TRUE(deeper);
  // Listing "." on a sub-tree goes through Join's root-without-slash case.
  auto listing = deeper->ReadDir(".");
  ASSERT_TRUE(listing);
  EXPECT_EQ(*listing, (std::vector<DirEntry>{{"random.bin", false}}));
  auto same = fs.Sub(".");
  ASSERT_TRUE(same);
  EXPECT_EQ(Read(*same, "hello.txt"), "hello\n");

  EXPECT_EQ(ErrorOf(fs.Sub("hello.txt")), "sub hello.txt: not a directory");
  EXPECT_EQ(ErrorOf(fs.Sub("nothing")), "sub nothing: file does not exist");
  // The ".." element makes the path invalid before any backend lookup.
  EXPECT_EQ(ErrorOf(fs.Sub("../x")), "sub ../x: invalid argument");
}

TEST_P(TreeTest, MissingAndWrongKindErrors) {
  FS fs = GetParam().make();
  struct {
    std::string got, want;
  } cases[] = {
      {ErrorOf(fs.ReadFile("nope.txt")), "open nope.txt: file does not exist"},
      {ErrorOf(fs.ReadFile("sub/nope")), "open sub/nope: file does not exist"},
      {ErrorOf(fs.ReadFile("hello.txt/x")), "open hello.txt/x: file does not exist"},
      {ErrorOf(fs.ReadFile("sub")), "read sub: is a directory"},
      {ErrorOf(fs.Stat("nope")), "stat nope: file does not exist"},
      {ErrorOf(fs.ReadDir("nope")), "open nope: file does not exist"},
      {ErrorOf(fs.ReadDir("hello.txt")), "readdir hello.txt: not a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  auto missing = fs.ReadFile("nope.txt");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), ErrNotExist));
}

TEST_P(TreeTest, InvalidPaths) {
  FS fs = GetParam().make();
  // Each path breaks one rule: empty, absolute, a ".." or "." element, or a doubled or trailing
  // slash.
  for (const char* path : {"", "/hello.txt", "../hello.txt", "sub/../hello.txt", "sub//a.txt",
                           "sub/", "./hello.txt", "sub/.", ".."}) {
    auto r = fs.ReadFile(path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message(), Sprintf("open %s: invalid argument", path));
    EXPECT_TRUE(Is(r.error(), ErrInvalid)) << path;
    EXPECT_EQ(ErrorOf(fs.Stat(path)), Sprintf("stat %s: invalid argument", path));
  }
}

// Names the instances after the case, e.g. Trees/TreeTest.SubTrees/Map.
INSTANTIATE_TEST_SUITE_P(Trees, TreeTest, testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file under testdata/ is built in with exactly the bytes on disk, and nothing else is.
TEST(EmbedTest, EmbeddedBytesEqualTheFiles) {
  FS disk = FS::Dir(KESTREL_EMBEDFS_TESTDATA);
  FS built = embedfs_testdata();
  int files = 0;
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    auto disk_list = disk.ReadDir(dir);
    auto built_list = built.ReadDir(dir);
    ASSERT_TRUE(disk_list && built_list) << dir;
    // Equal listings at every level mean the embedded tree has no extra or missing entries.
    ASSERT_EQ(*disk_list, *built_list) << dir;
    for (const DirEntry& e : *disk_list) {
      std::string path = dir == "." ? e.Name : dir + "/" + e.Name;
      if (e.IsDir) {
        walk(path);
        continue;
      }
      auto want = disk.ReadFile(path);
      auto got = built.ReadFile(path);
      ASSERT_TRUE(want && got) << path;
      EXPECT_EQ(got->view(), want->view()) << path;
      ++files;
    }
  };
  walk(".");
  // The four files are hello.txt, sub/a.txt, sub/empty.bin and sub/deeper/random.bin.
  EXPECT_EQ(files, 4);
}

TEST(EmbedTest, MapBytesOutliveTheTree) {
  Bytes bytes;
  {
    FS fs = FS::Map({{"a", "kept"}});
    // The copied Bytes holds the map's owner, so its data survives the FS leaving scope.
    bytes = *fs.ReadFile("a");
  }
  EXPECT_EQ(bytes.view(), "kept");
}

TEST(EmbedTest, DefaultTreeIsEmptyAndMissingFolderReadsAsMissing) {
  FS empty;
  auto listing = empty.ReadDir(".");
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing->empty());
  // Dir reads nothing up front, so a missing folder only shows when a file is read, and then as a
  // missing file.
  EXPECT_EQ(ErrorOf(FS::Dir("/nonexistent-kestrel-dir").ReadFile("a")),
            "open a: file does not exist");
}

}  // namespace
}  // namespace kestrel::embedfs
