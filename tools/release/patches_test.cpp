// kestrel-release's compressed copies and patches, and the launcher reading them back: releases
// made by the tool, served on 127.0.0.1, installed and updated by the updater.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that can't be opened gives an empty string, which is how
// run picks up the captured outputs.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the parent folders first, so a path under a folder that doesn't exist yet can be
// written; an existing file is replaced whole.
void put(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
}

// Compressible bytes that differ from build to build in a few places only.
std::string build(std::size_t n, int changes) {
  std::string out(n, '\0');
  // A fixed seed makes every call with the same n produce the same bytes, so a later call such as
  // build(200000, 2) reproduces exactly what an earlier release was made from.
  std::uint64_t x = 88172645463325252ULL;
  for (std::size_t i = 0; i < n; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Keeping x % 2048 leaves at most 2048 different 8-byte words, which makes the output
    // compressible; the product spreads each choice over all eight bytes, stored below lowest byte
    // first.
    std::uint64_t word = (x % 2048) * 0x2545f4914f6cdd1dULL;
    for (std::size_t k = 0; k < 8 && i + k < n; k++) out[i + k] = char(word >> (8 * k));
  }
  // Each change overwrites 40 bytes at n*c/(changes+2): for n = 200000 and changes = 2 that puts
  // 'B' at 50000 and 'C' at 100000, so build(n, 0) is the unchanged base and each build differs
  // from the others only in these stretches.
  for (int c = 1; c <= changes; c++)
    out.replace(n * c / (changes + 2), 40, std::string(40, char('A' + c)));
  return out;
}

struct Ran {
  int status = -1;
  std::string out, err;
};

class Patches : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "KESTREL_BIN_DIR is set by CTest";
    tool = fs::path(bin) / "tools/release/kestrel-release";
    std::string pattern = (fs::temp_directory_path() / "release-patches-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of pattern in place, so dir takes the name of the folder it
    // created.
    dir = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  Ran run(const std::vector<std::string>& args) {
    // Every argument is wrapped in single quotes for the shell, and the tool runs from dir so
    // relative names like up and pack resolve there.
    std::string cmd = "cd '" + dir.string() + "' && '" + tool.string() + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >.out 2>.err </dev/null";
    int rc = std::system(cmd.c_str());
    // std::system returns a wait status; a tool that didn't exit normally is reported as -1 rather
    // than an exit code.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / ".out"), slurp(dir / ".err")};
  }

  fs::path tool, dir;
};

TEST_F(Patches, TheToolMakesCheckedPatchesFromTheLastReleases) {
  // Release v's client carries v changed stretches, so each client differs from the one before;
  // the pack is the same in every release.
  for (int v = 0; v < 4; v++) put(dir / ("client" + std::to_string(v)), build(200000, v));
  put(dir / "pack", build(300000, 0));
  for (int v = 0; v < 4; v++) {
    std::vector<std::string> args = {"manifest",
                                     "-version",
                                     "1." + std::to_string(v),
                                     "-file",
                                     "linux-amd64=client" + std::to_string(v),
                                     "-client25d",
                                     "linux-amd64=client" + std::to_string(v),
                                     "-pack",
                                     "pack",
                                     "-out",
                                     "up"};
    // From the second release on, each is built on the list already in up, with -patches 2 as the
    // number of earlier releases to patch from.
    if (v > 0) args.insert(args.end(), {"-previous", "up", "-patches", "2"});
    Ran r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // 1.4 ships client3 again, the same bytes as 1.3, so of the two earlier releases looked at only
  // 1.2 has a different client to patch from.
  Ran last = run({"manifest", "-version", "1.4", "-file", "linux-amd64=client3", "-out", "up",
                  "-previous", "up", "-patches", "2"});
  ASSERT_EQ(last.status, 0) << last.err;
  EXPECT_NE(last.out.find("patch from 1.2: "), std::string::npos) << last.out;
  EXPECT_NE(last.out.find("from the earlier releases 1.3, 1.2"), std::string::npos) << last.out;
  // 1.3 has the same client: nothing to patch from it.
  EXPECT_EQ(last.out.find("patch from 1.3"), std::string::npos) << last.out;

  auto m = updates::ReadManifest(slurp(dir / "up/manifest.json"));
  ASSERT_TRUE(m) << m.error().message();
  const updates::File& f = m->Client.at("linux-amd64");
  ASSERT_TRUE(f.Zst);
  EXPECT_LT(f.Zst->Size, f.Size);
  EXPECT_EQ(updates::Sha256Hex(slurp(dir / "up" / f.Zst->File)), f.Zst->SHA256);
  ASSERT_EQ(f.Patches.size(), 1u);
  // The patch's key is compared with the SHA-256 of release 1.2's client, the file the patch is
  // applied to.
  const auto& [older, patch] = *f.Patches.begin();
  EXPECT_EQ(older, updates::Sha256Hex(build(200000, 2)));
  EXPECT_EQ(patch.File, "1.4/client-linux-amd64.from-1.2.patch");
  // A patch from a build that differs in a few stretches must come out smaller than the whole
  // compressed copy.
  EXPECT_LT(patch.Size, f.Zst->Size);
  EXPECT_EQ(patch.Size, std::int64_t(fs::file_size(dir / "up" / patch.File)));
  EXPECT_FALSE(f.checkWays("1.4"));

  // The 2.5D pack never changed: compressed, and no patch.
  auto m13 = run({"manifest", "-version", "1.5", "-client25d", "linux-amd64=client3", "-pack",
                  "pack", "-out", "up", "-previous", "up", "-patches", "0"});
  ASSERT_EQ(m13.status, 0) << m13.err;
  auto m5 = updates::ReadManifest(slurp(dir / "up/manifest.json"));
  ASSERT_TRUE(m5);
  EXPECT_TRUE(m5->Client25D->Pack.Zst);
  EXPECT_TRUE(m5->Client25D->Pack.Patches.empty());
  // With -patches 0 no earlier release is looked at, so the tool reports none.
  EXPECT_NE(m13.out.find("from the earlier releases (none)"), std::string::npos) << m13.out;

  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } refused[] = {
      {{"-previous", "missing"},
       1,
       "release: -previous: can't read the earlier releases in missing: no such file or "
       "directory\n"},
      {{"-patches", "2"}, 2, "release: -patches needs -previous"},
      {{"-previous", "up", "-patches", "x"}, 2, "release: -patches wants a count from 0 to 16"},
  };
  // Each refused command line must also leave no new folder behind.
  for (const auto& c : refused) {
    std::vector<std::string> args = {"manifest",  "-version", "2.0", "-file",
                                     "a=client0", "-out",     "new"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_FALSE(fs::exists(dir / "new"));
  }
}

// The tool's output served as it lies on disk, read back by the launcher: the first install
// takes the compressed copy, the update the patch.
TEST_F(Patches, TheLauncherInstallsWhatTheToolMade) {
  const std::string platform = "linux-amd64";
  // keygen prints the public key text, which the updater is given below as the keys it accepts.
  Ran keygen = run({"keygen", "-out", "key.priv"});
  ASSERT_EQ(keygen.status, 0) << keygen.err;
  const std::string keys = keygen.out;

  auto cert = updater::testing::MakeCert(dir.string());
  ASSERT_TRUE(cert);
  std::mutex mu;
  std::vector<std::string> hits;
  fs::path served = dir / "up";
  // The handler serves up as it lies on disk; the mutex guards hits, which the handler fills and
  // the test body clears and reads.
  auto server = updater::testing::Server::Start(&*cert, [&](const std::string& path) {
    std::lock_guard lock(mu);
    hits.push_back(path);
    // Dropping the leading slash turns a request for /1.0/x into up/1.0/x; a path holding .. or
    // naming no regular file gets 404.
    fs::path file = served / path.substr(1);
    if (path.find("..") != std::string::npos || !fs::is_regular_file(file))
      return updater::testing::Reply::Status(404, "Not Found");
    updater::testing::Reply r;
    r.file = file.string();
    return r;
  });
  ASSERT_TRUE(server);

  updater::Options o;
  o.Kind = "";
  o.Launcher = "";
  o.Platform = platform;
  o.KeysText = keys;
  // HOME is given a value inside the temporary folder only when the environment has none.
  if (std::getenv("HOME") == nullptr) ::setenv("HOME", dir.c_str(), 1);
  auto u = updater::Updater::New((*server)->url(), o);
  ASSERT_TRUE(u);
  u->Dir = (dir / "inst").string();
  u->HTTP.CAFile = cert->certFile;
  Context ctx = Context::Background();

  // Release 1.0 is a first install, so the only way is the compressed copy; 1.1 is made with
  // -previous up, so it carries a patch from 1.0, which the installed 1.0 lets the launcher take.
  for (int v = 0; v < 2; v++) {
    put(dir / "client", build(250000, v));
    std::string version = "1." + std::to_string(v);
    Ran made = run({"manifest", "-version", version, "-file", platform + "=client", "-out", "up",
                    "-previous", "up"});
    ASSERT_EQ(made.status, 0) << made.err;
    Ran signed_ = run({"sign", "-key", "key.priv", "up/manifest.json"});
    ASSERT_EQ(signed_.status, 0) << signed_.err;
    {
      std::lock_guard lock(mu);
      // Cleared before each check so hits.back() below is the last request of this round.
      hits.clear();
    }
    auto m = u->Check(ctx);
    ASSERT_TRUE(m) << m.error().message();
    auto done = u->Update(ctx, *m, nullptr);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(u->Installed(), version);
    // The installed client must equal the bytes the release was made from, whichever way it was
    // fetched.
    EXPECT_EQ(slurp(u->clientPath(version)), build(250000, v));
    std::lock_guard lock(mu);
    std::string want =
        v == 0 ? "/1.0/client-linux-amd64.zst" : "/1.1/client-linux-amd64.from-1.0.patch";
    EXPECT_EQ(hits.back(), want);
  }
}

}  // namespace
}  // namespace kestrel
