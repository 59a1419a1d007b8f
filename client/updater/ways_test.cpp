// Patches and compressed copies against the loopback server: the cheapest way is taken, every
// bad patch or compressed file falls back to the whole file with the reason in the log, and
// nothing unverified is installed or left for a later run to continue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "client/updater/internal.hpp"
#include "client/updater/testserver.hpp"
#include "client/updater/unpack.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"

namespace kestrel::updater {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::Reply;
using testing::Server;
using testing::WriteFile;
using testing::Zstd;  // the file compressed, or a patch from older

// Every release, key and Updater in these tests is for this one platform, and the manifests'
// Client maps are indexed with it too.
constexpr const char* kPlatform = "linux-amd64";

// Varied but compressible bytes (words from a small vocabulary): a "build" of the game that a
// later one changes in a few places.
std::string blocks(std::size_t n, std::uint64_t seed) {
  // The string is filled 8 bytes at a time from a xorshift state. The last word is cut short when
  // n isn't a multiple of 8, so the result is exactly n bytes. Only 4096 distinct words can occur
  // (x % 4096), which keeps the bytes compressible and gives a patch long matches to find.
  std::string out(n, '\0');
  // The +1 keeps the state nonzero even for seed 0 (x becomes 1). A zero xorshift state would stay
  // zero and give the same word forever.
  std::uint64_t x = seed * 0x9e3779b97f4a7c15ULL + 1;
  for (std::size_t i = 0; i < n; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::uint64_t word = (x % 4096) * 0x2545f4914f6cdd1dULL;
    // Each word is written low byte first.
    for (std::size_t k = 0; k < 8 && i + k < n; k++) out[i + k] = char(word >> (8 * k));
  }
  return out;
}

// Three 64-byte runs are overwritten in place, so the length is unchanged. For 300000 bytes they
// sit at 60000, 150000 and 299900. Each run's seed depends on its offset, so two calls with
// different seeds give different builds.
std::string changed(std::string s, std::uint64_t seed) {
  for (std::size_t at : {s.size() / 5, s.size() / 2, s.size() - 100})
    s.replace(at, 64, blocks(64, seed + at));
  return s;
}

// A valid frame holding body in raw blocks whose header asks for a 2 GiB window.
std::string hugeWindowFrame(const std::string& body) {
  std::string f = "\x28\xb5\x2f\xfd";
  f += '\x00';         // no content size, no checksum, not a single segment
  f += char(21 << 3);  // window: 2^(10 + 21) bytes
  // The body goes in raw blocks of at most 100000 bytes, under the format's 128 KiB block maximum.
  // Only the final block carries the last-block bit.
  for (std::size_t at = 0; at < body.size(); at += 100000) {
    std::size_t n = std::min<std::size_t>(100000, body.size() - at);
    // The size takes the bits above the low three, and the two type bits stay zero (raw). For
    // example, a full non-final block gives 100000 << 3 = 800000, written as three little-endian
    // bytes on the next line.
    std::uint32_t header = std::uint32_t(n) << 3 | (at + n == body.size() ? 1 : 0);  // raw
    f += char(header & 0xff), f += char(header >> 8 & 0xff), f += char(header >> 16 & 0xff);
    f += body.substr(at, n);
  }
  return f;
}

// The entry lists exactly these bytes, so the download's size and SHA-256 checks pass unless a
// case changes a field afterwards, as listedZstSha does.
updates::Blob blob(const std::string& path, const std::string& bytes) {
  return {path, std::int64_t(bytes.size()), updates::Sha256Hex(bytes)};
}

class WaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("HOME") == nullptr) ::setenv("HOME", dir.c_str(), 1);
    auto made = testing::MakeCert(dir);
    ASSERT_TRUE(made) << made.error().message();
    cert = *made;
    // The handler records each requested path and answers from routes. Replies are used in order,
    // and the last one answers every later request; a path with no route gets 404.
    auto started = Server::Start(&cert, [this](const std::string& path) {
      std::lock_guard lock(mu);
      hits.push_back(path);
      ranges.push_back("");
      auto it = routes.find(path);
      if (it == routes.end()) return Reply::Status(404, "Not Found");
      Reply r = it->second.front();
      if (it->second.size() > 1) it->second.erase(it->second.begin());
      return r;
    });
    ASSERT_TRUE(started) << started.error().message();
    server = std::move(*started);
    // Each test gets a fresh signing key. make lists its public half as the only key, and install
    // signs each list with it.
    seed = updates::GenerateKey()->Private;
    u = make("");
    // Log lines are captured under mu, so a test can search what one install logged through
    // takeLog.
    log::SetCapture([this](const std::string& line) {
      std::lock_guard lock(mu);
      logged += line + "\n";
    });
  }
  void TearDown() override {
    log::SetCapture(nullptr);
    // Removing dir also removes every Updater's Dir, which make puts at dir/inst.
    fs::remove_all(dir);
  }

  // An empty kind gives the default client; "2.5d" gives the engine-and-pack client used below.
  Updater make(const std::string& kind) {
    Options o;
    o.Kind = kind;
    o.Launcher = "";
    o.Platform = kPlatform;
    o.KeysText = updates::EncodeKey(updates::PublicKey(seed).value()) + "\n";
    auto made = Updater::New(server->url(), o);
    EXPECT_TRUE(made);
    made->Dir = dir + "/inst";
    made->HTTP.CAFile = cert.certFile;
    // A single 10 ms retry wait keeps retries quick. A test that clears the list gets no retry at
    // all.
    made->limits.retryWaits = {std::chrono::milliseconds(10)};
    made->limits.stall = std::chrono::seconds(3);
    return *made;
  }

  // Any earlier replies for path are replaced by this single reply, which then answers every
  // request.
  void serve(const std::string& path, std::string body, bool ranges = false) {
    std::lock_guard lock(mu);
    Reply r = Reply::Body(std::move(body));
    r.ranges = ranges;
    routes["/" + path] = {r};
  }
  void route(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(mu);
    routes["/" + path] = std::move(replies);
  }
  std::vector<std::string> takeHits() {
    std::lock_guard lock(mu);
    return std::exchange(hits, {});
  }
  std::string takeLog() {
    std::lock_guard lock(mu);
    return std::exchange(logged, {});
  }

  updates::Manifest release(const std::string& v, const std::string& body) {
    // The whole client is always served at "<v>/client", so the plain way is there as the last
    // resort unless a test routes that path otherwise.
    serve(v + "/client", body);
    return testing::Release(v, body, kPlatform);
  }

  // Publishes m, checks it as the launcher does (so its list is kept) and installs it.
  Result<bool> install(Updater& up, const updates::Manifest& m, const Progress& progress = {}) {
    std::string list = updates::ManifestJSON(m);
    serve("manifest.json", list);
    serve("manifest.json.sig", updates::SignatureText(list, seed).value());
    // Check fetches and verifies the list, and its result is what Update installs from. A failing
    // Check returns before anything is installed.
    auto checked = up.Check(ctx);
    if (!checked) return Fail(checked.error());
    return up.Update(ctx, *checked, progress);
  }

  // Member initializers run before SetUp, so the directory exists by the time MakeCert writes into
  // it.
  std::string dir = [] {
    std::string pattern = (fs::temp_directory_path() / "ways-test-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  testing::Cert cert;
  std::unique_ptr<Server> server;
  std::mutex mu;
  std::map<std::string, std::vector<Reply>> routes;
  std::vector<std::string> hits, ranges;
  std::string logged;
  updates::Bytes seed;
  Updater u;
  Context ctx = Context::Background();
};

// Leftover partial or decoded files under dir.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> out;
  // Partial downloads, fetched blobs and decoded files all start with ".download-", so an empty
  // result means no attempt left anything behind.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().starts_with(".download-")) out.push_back(e.path());
  return out;
}

TEST_F(WaysTest, TakesThePatchFromTheInstalledFileAndCountsItsBytes) {
  const std::string v1 = blocks(300000, 1), v2 = changed(v1, 2);
  ASSERT_TRUE(install(u, release("1.0", v1)));
  takeHits();

  updates::Manifest m = release("1.1", v2);
  // Both a patch and a compressed copy are listed, so fetching only the patch shows that the
  // cheapest way is the one taken.
  const std::string patch = Zstd(v2, v1), zst = Zstd(v2);
  m.Client[kPlatform].Patches[updates::Sha256Hex(v1)] = blob("1.1/client.p", patch);
  m.Client[kPlatform].Zst = blob("1.1/client.zst", zst);
  serve("1.1/client.p", patch);
  serve("1.1/client.zst", zst);
  Report last;
  auto done = install(u, m, [&](const Report& r) { last = r; });
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_TRUE(*done);
  EXPECT_EQ(u.Installed(), "1.1");
  EXPECT_EQ(ReadFile(u.clientPath("1.1")), v2);
  EXPECT_EQ(ReadFile(u.clientPath("1.0")), v1) << "the older file is only read";
  std::vector<std::string> want = {"/manifest.json", "/manifest.json.sig", "/1.1/client.p"};
  EXPECT_EQ(takeHits(), want);
  // Progress is counted in the patch's bytes: done and total both end at its size, while whole
  // still carries the client's full size.
  EXPECT_EQ(last.done, std::int64_t(patch.size()));
  EXPECT_EQ(last.total, std::int64_t(patch.size()));
  EXPECT_EQ(last.whole, std::int64_t(v2.size()));
  // The name comes from the older file's folder, versions/1.0, because FindOlder leaves olderName
  // empty.
  EXPECT_NE(takeLog().find("1.1/client: rebuilt from the patch from 1.0's file"),
            std::string::npos);
  EXPECT_EQ(leftovers(u.Dir), std::vector<std::string>{});
}

TEST_F(WaysTest, WithoutAMatchingInstalledFileTheCompressedCopyComes) {
  const std::string v1 = blocks(200000, 3), v2 = changed(v1, 4), other = blocks(200000, 5);
  const std::string zst = Zstd(v2);
  // A first install has no older file at all; a patch from a file the installed version does
  // not have is never fetched either.
  for (bool installedFirst : {false, true}) {
    SCOPED_TRACE(installedFirst);
    // On the first pass nothing is installed. On the second, 1.0 is installed afresh, but its file
    // doesn't match the patch's key.
    fs::remove_all(u.Dir);
    if (installedFirst) {
      ASSERT_TRUE(install(u, release("1.0", v1)));
    }
    takeHits();
    updates::Manifest m = release("1.1", v2);
    // The patch is keyed by the digest of bytes no installed file has, so the lookup never finds
    // it. It is also never served, and a request for it would show up in the hits.
    m.Client[kPlatform].Patches[updates::Sha256Hex(other)] = blob("1.1/client.p", Zstd(v2, other));
    m.Client[kPlatform].Zst = blob("1.1/client.zst", zst);
    serve("1.1/client.zst", zst);
    ASSERT_TRUE(install(u, m));
    EXPECT_EQ(ReadFile(u.clientPath("1.1")), v2);
    std::vector<std::string> want = {"/manifest.json", "/manifest.json.sig", "/1.1/client.zst"};
    EXPECT_EQ(takeHits(), want);
  }
}

// Each bad patch or compressed file: caught, the whole file installed, the reason logged.
TEST_F(WaysTest, BadPatchesAndCompressedFilesFallBackToTheWholeFile) {
  const std::string v1 = blocks(150000, 6), v2 = changed(v1, 7);
  const std::string v1sha = updates::Sha256Hex(v1);
  const std::string patch = Zstd(v2, v1);
  struct Case {
    const char* name;
    std::string patch;              // served as 1.1/client.p, listed from v1 (unless key)
    std::string zst;                // served as 1.1/client.zst
    std::string key = "";           // the patch table's key, when not v1's SHA-256
    std::string listedZstSha = "";  // the listed digest of the zst, when not its own
    bool damageOlder = false;       // the installed file is damaged in place first
    std::string why;                // in the log
  } cases[] = {
      {"a patch for another older file", Zstd(v2, v1.substr(5000) + v1.substr(0, 5000)), "", "", "",
       false, "other bytes than the file listed"},
      {"a truncated patch", patch.substr(0, patch.size() / 2), "", "", "", false, "it ends early"},
      {"a patch that decodes to the wrong bytes", Zstd(changed(v2, 9), v1), "", "", "", false,
       "other bytes than the file listed"},
      {"a patch with bytes after its frame", patch + "x", "", "", "", false,
       "bytes follow its frame"},
      {"not a Zstandard frame at all", std::string(200, 'z'), "", "", "", false, "unknown"},
      {"an installed file damaged in place", patch, "", "", "", true,
       "other bytes than the file listed"},
      {"a compressed file that expands past the listed size", "", Zstd(v2 + "more"), "", "", false,
       "decodes past the listed 150000 bytes"},
      {"one that only says so as it decodes", "", Zstd(v2 + "more", "", false), "", "", false,
       "decodes past the listed 150000 bytes"},
      {"a frame asking for a 2 GiB window", "", hugeWindowFrame(v2), "", "", false,
       "asks for a 2 GiB window"},
      {"a zst entry whose digest is wrong", "", Zstd(v2), "", updates::Sha256Hex("other"), false,
       "1.1/client.zst isn't the file listed (its SHA-256 differs)"},
      {"a table key that is not a digest", patch, "", "NOT-A-DIGEST", "", false,
       "taking the whole file, 150000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(u.Dir);
    ASSERT_TRUE(install(u, release("1.0", v1)));
    if (c.damageOlder) {
      std::string bad = v1;
      // Flipping one bit keeps the size, and FindOlder compares only the size, so the damaged file
      // is still offered as the patch's source. The digest check after decoding then catches it.
      bad[1000] ^= 1;
      WriteFile(u.clientPath("1.0"), bad);
    }
    updates::Manifest m = release("1.1", v2);
    updates::File& f = m.Client[kPlatform];
    if (!c.patch.empty()) {
      f.Patches[c.key.empty() ? v1sha : c.key] = blob("1.1/client.p", c.patch);
      serve("1.1/client.p", c.patch);
    }
    if (!c.zst.empty()) {
      f.Zst = blob("1.1/client.zst", c.zst);
      // A listed digest that isn't the served bytes' own makes the download reject the compressed
      // copy before any decoding.
      if (!c.listedZstSha.empty()) f.Zst->SHA256 = c.listedZstSha;
      serve("1.1/client.zst", c.zst);
    }
    // The log of the 1.0 install is dropped, so only this install's lines are searched.
    takeLog();
    auto done = install(u, m);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(u.Installed(), "1.1");
    EXPECT_EQ(ReadFile(u.clientPath("1.1")), v2);
    std::string log = takeLog();
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    // Every case ends on the whole file, whatever way failed before it.
    EXPECT_NE(log.find("taking the whole file"), std::string::npos) << log;
    EXPECT_EQ(leftovers(u.Dir), std::vector<std::string>{});
  }
}

TEST_F(WaysTest, AnInterruptedPatchResumesAndABadOneLeavesNothingToResume) {
  const std::string v1 = blocks(400000, 10), v2 = changed(v1, 11);
  ASSERT_TRUE(install(u, release("1.0", v1)));
  // The 60000 extra bytes make the patch large enough to cut halfway.
  const std::string patch = Zstd(v2 + blocks(60000, 12), v1);  // big enough to cut
  // The patch as listed is this one; the real file stays whole and is the last way.
  updates::Manifest m = release("1.1", v2 + blocks(60000, 12));
  m.Client[kPlatform].Patches[updates::Sha256Hex(v1)] = blob("1.1/client.p", patch);
  Reply cut = Reply::Body(patch);
  // The first reply stops halfway. ranges lets the second reply continue from where the partial
  // download ends.
  cut.cutAt = std::int64_t(patch.size() / 2);
  cut.ranges = true;
  Reply rest = Reply::Body(patch);
  rest.ranges = true;
  route("1.1/client.p", {cut, rest});
  // With no retries, the cut ends the patch way at once.
  u.limits.retryWaits.clear();
  // First run: cut, no retries, and the whole file not served either: the update fails and
  // keeps the patch's partial download.
  route("1.1/client", {Reply::Status(503, "Service Unavailable")});
  auto first = install(u, m);
  ASSERT_FALSE(first);
  EXPECT_EQ(u.Installed(), "1.0");
  const std::string partial =
      u.Dir + "/versions/1.1/.download-" + m.Client[kPlatform].Patches.begin()->second.SHA256;
  EXPECT_GT(fs::exists(partial) ? fs::file_size(partial) : 0u, 0u);
  takeHits();
  serve("1.1/client", v2 + blocks(60000, 12));
  // The patch's route now has only the rest reply left, so this run continues the partial
  // download. The whole file is served now but is never requested.
  auto second = install(u, m);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(ReadFile(u.clientPath("1.1")), v2 + blocks(60000, 12));
  std::vector<std::string> want = {"/manifest.json", "/manifest.json.sig", "/1.1/client.p"};
  EXPECT_EQ(takeHits(), want) << "the patch continued, nothing else fetched";
  EXPECT_EQ(leftovers(u.Dir), std::vector<std::string>{});
}

TEST_F(WaysTest, The25DEngineAndPackArePatchedToo) {
  Updater d = make("2.5d");
  const std::string e1 = blocks(100000, 13), e2 = changed(e1, 14);
  const std::string p1 = blocks(500000, 15), p2 = changed(p1, 16);
  auto release25 = [&](const std::string& v, const std::string& engine, const std::string& pack) {
    updates::Manifest m;
    m.Version = v;
    m.Released =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    m.Client25D.emplace();
    m.Client25D->Files[kPlatform] = {v + "/engine", std::int64_t(engine.size()),
                                     updates::Sha256Hex(engine)};
    m.Client25D->Pack = {v + "/client.pck", std::int64_t(pack.size()), updates::Sha256Hex(pack)};
    serve(v + "/engine", engine);
    serve(v + "/client.pck", pack);
    return m;
  };
  ASSERT_TRUE(install(d, release25("1.0", e1, p1)));
  updates::Manifest m = release25("1.1", e2, p2);
  const std::string ep = Zstd(e2, e1), pp = Zstd(p2, p1);
  // Each patch is keyed by the digest of its 1.0 file, so FindOlder matches the engine and the
  // pack separately.
  m.Client25D->Files[kPlatform].Patches[updates::Sha256Hex(e1)] = blob("1.1/engine.p", ep);
  m.Client25D->Pack.Patches[updates::Sha256Hex(p1)] = blob("1.1/client.pck.p", pp);
  serve("1.1/engine.p", ep);
  serve("1.1/client.pck.p", pp);
  takeHits();
  ASSERT_TRUE(install(d, m));
  EXPECT_EQ(ReadFile(d.clientPath("1.1")), e2);
  EXPECT_EQ(ReadFile(d.packPath("1.1")), p2);
  // Only the two patches are fetched, the engine's before the pack's.
  std::vector<std::string> want = {"/manifest.json", "/manifest.json.sig", "/1.1/engine.p",
                                   "/1.1/client.pck.p"};
  EXPECT_EQ(takeHits(), want);
}

TEST_F(WaysTest, RepairTakesTheCompressedCopy) {
  const std::string v1 = blocks(120000, 17);
  updates::Manifest m = release("1.0", v1);
  const std::string zst = Zstd(v1);
  m.Client[kPlatform].Zst = blob("1.0/client.zst", zst);
  serve("1.0/client.zst", zst);
  ASSERT_TRUE(install(u, m));
  WriteFile(u.clientPath("1.0"), "damaged");
  takeHits();
  // Repair's result is an Error, so false means it succeeded. The hits below show it fetched only
  // the compressed copy and not the list.
  ASSERT_FALSE(u.Repair(ctx, nullptr));
  EXPECT_EQ(ReadFile(u.clientPath("1.0")), v1);
  EXPECT_EQ(takeHits(), std::vector<std::string>{"/1.0/client.zst"});
  auto states = u.Verify();
  ASSERT_TRUE(states);
  EXPECT_EQ(states->at(0).state, Updater::FileState::ok);
}

// Unpack's caps directly: the decoder's memory stays far below its limit while a patch reaches
// across a large older file, and what it made is removed when it fails.
TEST(Unpack, StaysSmallAndRemovesWhatFailed) {
  std::string pattern = (fs::temp_directory_path() / "unpack-test-XXXXXX").string();
  std::string dir = ::mkdtemp(pattern.data());
  // Over 8 MiB: the output is digested on a thread of its own and dropped from memory as it goes.
  const std::string older = blocks(12 << 20, 18), newer = changed(older, 19);
  WriteFile(dir + "/older", older);
  WriteFile(dir + "/patch", Zstd(newer, older));
  UnpackStats stats;
  Error err = Unpack(dir + "/patch", dir + "/older", dir + "/out", std::int64_t(newer.size()),
                     updates::Sha256Hex(newer), false, &stats);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(ReadFile(dir + "/out"), newer);
  EXPECT_GT(stats.decoderBytes, 0u);
  // The decoder's memory must stay under a sixteenth of its cap, even though the patch reaches
  // across 12 MiB of older file.
  EXPECT_LT(stats.decoderBytes, MaxDecoderMemory / 16);
  ::unlink((dir + "/out").c_str());
  // An empty older path gives the patch nothing to decode against.
  err = Unpack(dir + "/patch", "", dir + "/out", std::int64_t(newer.size()),
               updates::Sha256Hex(newer), false);
  EXPECT_TRUE(err) << "without its older file a patch cannot decode";
  EXPECT_FALSE(fs::exists(dir + "/out"));
  // The listed digest is the older file's, so decoding works but the result fails the digest check
  // and the output is removed.
  err = Unpack(dir + "/patch", dir + "/older", dir + "/out", std::int64_t(newer.size()),
               updates::Sha256Hex(older), false);
  EXPECT_EQ(err.message(),
            "it decodes to other bytes than the file listed (their SHA-256 differs)");
  EXPECT_FALSE(fs::exists(dir + "/out"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrel::updater
