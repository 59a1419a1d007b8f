// Patches and compressed copies against whole files, on two pairs of an older and a newer file:
// (a) two builds of the launcher program (paths given; bench/download/patches builds the older
// one) and (b) a generated 200 MiB data pack of which 2 % changed in a few places. For each pair
// it prints the bytes to download each way, the time to make the patch and the compressed copy
// (kestrel-release's own code), the time and speed of applying them (the updater's own code, in a
// fresh process whose peak resident memory is measured; best of three), and the time
// Updater::Update takes over a loopback HTTPS line paced to 10 Mbit/s, each way.
//
//   bench_patch [OLDER NEWER]          the pairs; without files, only pair (b)
//   bench_patch --make-pack DIR         writes pair (b) as DIR/older.pck and DIR/newer.pck
//   bench_patch --apply PACKED OLDER OUT SIZE SHA256
//                                      (internal) applies one frame, prints "seconds bytes"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/updater/testserver.hpp"
#include "client/updater/unpack.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"
#include "tools/release/packing.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace kestrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kLine = 10'000'000 / 8;  // 10 Mbit/s in bytes per second

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench_patch: %s\n", what.c_str());
  std::exit(1);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string fileDigest(const std::string& path) {
  return updates::Sha256Hex(slurp(path));
}

// Pair (b): 200 MiB of game data, half already compressed (random bytes), half compressible;
// the newer pack replaces four 512 KiB pieces and inserts four more: 2 % of it is new.
void makePack(const std::string& older, const std::string& newer) {
  std::uint64_t x = 0x2545f4914f6cdd1dULL;
  auto fill = [&](std::string& s, bool random) {
    for (std::size_t i = 0; i < s.size(); i += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::uint64_t w = random ? x : (x % 512) * 0x9e3779b97f4a7c15ULL;
      for (std::size_t k = 0; k < 8 && i + k < s.size(); k++) s[i + k] = char(w >> (8 * k));
    }
  };
  std::ofstream a(older, std::ios::binary), b(newer, std::ios::binary);
  std::string mib(1 << 20, '\0'), piece(512 << 10, '\0');
  for (int i = 0; i < 200; i++) {
    fill(mib, i % 2 == 0);
    a.write(mib.data(), std::streamsize(mib.size()));
    if (i % 50 == 25) {  // replaced
      b.write(mib.data(), std::streamsize(piece.size()));
      fill(piece, true);
      b.write(piece.data(), std::streamsize(piece.size()));
    } else {
      b.write(mib.data(), std::streamsize(mib.size()));
    }
    if (i % 50 == 40) {  // inserted
      fill(piece, true);
      b.write(piece.data(), std::streamsize(piece.size()));
    }
  }
}

struct Applied {
  double seconds = 0, peakMiB = 0, cpu = 0;  // wall and processor time of the best run
  std::size_t decoderBytes = 0;
};

// apply runs --apply in a fresh process, so that its peak memory is the applying's own.
Applied apply(const char* self, const std::string& packed, const std::string& older,
              const std::string& out, std::int64_t size, const std::string& sha) {
  std::string report = out + ".report";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {
      self, "--apply", packed, older.empty() ? "-" : older, out, std::to_string(size), sha};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, self, &fa, nullptr, argv.data(), environ) != 0) die("spawn");
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("applying failed: " + slurp(report));
  Applied a;
  std::istringstream(slurp(report)) >> a.seconds >> a.decoderBytes >> a.peakMiB >> a.cpu;
  fs::remove(report);
  fs::remove(out);
  return a;
}

int applyMode(char** argv) {
  std::string older = argv[3];
  if (older == "-") older.clear();
  updater::UnpackStats stats;
  // The launcher has its digest ready before any file comes (the list's checks use it):
  // OpenSSL's first use, which loads its provider, is no part of applying.
  (void)updates::Sha256Hex("");
  // The best of three runs: the machine's other work only ever adds time.
  double took = 1e9, cpu = 1e9;
  auto cpuNow = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
  };
  for (int run = 0; run < 3; run++) {
    auto start = Clock::now();
    double cpuStart = cpuNow();
    Error err =
        updater::Unpack(argv[2], older, argv[4], std::atoll(argv[5]), argv[6], false, &stats);
    took = std::min(took, seconds(start));
    cpu = std::min(cpu, cpuNow() - cpuStart);
    if (err) {
      std::printf("%s\n", err.message().c_str());
      return 1;
    }
  }
  // The peak of this process's own memory (VmHWM; the rusage figure would carry the parent's
  // peak over the exec).
  double hwm = 0;
  std::istringstream status(slurp("/proc/self/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) hwm = std::atof(line.c_str() + 6) / 1024;
  std::printf("%.6f %zu %.1f %.6f\n", took, stats.decoderBytes, hwm, cpu);
  return 0;
}

// The line: a server on 127.0.0.1 serving a folder, paced when asked, and a signed list.
struct Line {
  fs::path folder;
  updater::testing::Cert cert;
  std::unique_ptr<updater::testing::Server> server;
  updates::Bytes seed;
  std::atomic<std::int64_t> rate{0};

  // Each line has a folder of its own: the updater reads a CA file once per path and process.
  explicit Line(const std::string& dir) : folder(dir + "/served") {
    fs::create_directories(folder);
    auto c = updater::testing::MakeCert(dir);
    if (!c) die(c.error().message());
    cert = *c;
    seed = updates::GenerateKey()->Private;
    auto s = updater::testing::Server::Start(&cert, [this](const std::string& path) {
      fs::path file = folder / path.substr(1);
      if (!fs::is_regular_file(file)) return updater::testing::Reply::Status(404, "Not Found");
      updater::testing::Reply r;
      r.file = file.string();
      r.bytesPerSecond = rate;
      return r;
    });
    if (!s) die(s.error().message());
    server = std::move(*s);
  }

  void publish(const updates::Manifest& m) {
    std::string list = updates::ManifestJSON(m);
    std::ofstream(folder / "manifest.json", std::ios::binary) << list;
    std::ofstream(folder / "manifest.json.sig", std::ios::binary)
        << updates::SignatureText(list, seed).value();
  }

  updater::Updater updater(const std::string& dir) {
    updater::Options o;
    o.Kind = "";
    o.Launcher = "";
    o.Platform = "linux-amd64";
    o.KeysText = updates::EncodeKey(updates::PublicKey(seed).value()) + "\n";
    auto u = updater::Updater::New(server->url(), o);
    if (!u) die(u.error().message());
    u->Dir = dir;
    u->HTTP.CAFile = cert.certFile;
    return *u;
  }
};

void install(updater::Updater& u) {
  auto m = u.Check(Context::Background());
  if (!m) die(m.error().message());
  auto done = u.Update(Context::Background(), *m, nullptr);
  if (!done || !*done) die(done ? "not updated" : done.error().message());
}

void copy(const std::string& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void runPair(const char* self, const std::string& name, const std::string& older,
             const std::string& newer, const std::string& dir, bool packTargets) {
  const std::int64_t plain = std::int64_t(fs::file_size(newer));
  const std::int64_t olderSize = std::int64_t(fs::file_size(older));
  const std::string sha = fileDigest(newer);
  const int level = release::LevelFor(plain);

  auto t = Clock::now();
  auto zst = release::Compress(newer, dir + "/new.zst", level);
  double zstBuild = seconds(t);
  if (!zst) die(zst.error().message());
  t = Clock::now();
  auto patch = release::Patch(older, newer, dir + "/new.patch", level);
  double patchBuild = seconds(t);
  if (!patch) die(patch.error().message());

  Applied ap = apply(self, dir + "/new.patch", older, dir + "/out", plain, sha);
  Applied az = apply(self, dir + "/new.zst", "", dir + "/out", plain, sha);

  // Over the paced line: version 1 installed first (unpaced), then version 2 by one way.
  std::string lineDir = dir + "/line-XXXXXX";
  Line line(::mkdtemp(lineDir.data()));
  auto over = [&](const char* way) {
    fs::remove_all(dir + "/install");
    updater::Updater u = line.updater(dir + "/install");
    updates::Manifest m1;
    m1.Version = "1";
    m1.Released =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    m1.Client["linux-amd64"] = {"1/client", olderSize, fileDigest(older)};
    copy(older, line.folder / "1/client");
    line.rate = 0;
    line.publish(m1);
    install(u);
    updates::Manifest m2 = m1;
    m2.Version = "2";
    updates::File& f = m2.Client["linux-amd64"];
    f = {"2/client", plain, sha};
    copy(newer, line.folder / "2/client");
    if (std::string(way) == "patch") {
      copy(dir + "/new.patch", line.folder / "2/client.patch");
      f.Patches[m1.Client["linux-amd64"].SHA256] = {"2/client.patch", patch->size, patch->sha256};
    } else if (std::string(way) == "compressed") {
      copy(dir + "/new.zst", line.folder / "2/client.zst");
      f.Zst = updates::Blob{"2/client.zst", zst->size, zst->sha256};
    }
    line.publish(m2);
    line.rate = kLine;
    auto start = Clock::now();
    install(u);
    double took = seconds(start);
    if (fileDigest(u.clientPath("2")) != sha) die("the update installed other bytes");
    return took;
  };
  double linePatch = over("patch"), lineZst = over("compressed"), linePlain = over("plain");
  line.server.reset();
  fs::remove_all(line.folder);

  const double mb = 1e6;
  std::printf("\npair %s: older %.2f MB, newer %.2f MB, compression level %d\n", name.c_str(),
              double(olderSize) / mb, double(plain) / mb, level);
  std::printf("  bytes to download    patch %10lld   compressed %10lld   plain %10lld\n",
              static_cast<long long>(patch->size), static_cast<long long>(zst->size),
              static_cast<long long>(plain));
  double ofPlain = double(patch->size) / double(plain),
         ofZst = double(patch->size) / double(zst->size);
  if (packTargets) {
    std::printf("  %s patch / plain        %7.3f  (target <= 0.05)\n", name.c_str(), ofPlain);
  } else {
    std::printf("  %s patch / plain        %7.3f  (target <= 0.25)\n", name.c_str(), ofPlain);
    std::printf("  %s patch / compressed   %7.3f  (target <= 0.6)\n", name.c_str(), ofZst);
  }
  std::printf("  time to make          patch %7.2f s   compressed %7.2f s\n", patchBuild, zstBuild);
  std::printf(
      "  time to apply         patch %7.3f s   compressed %7.3f s   (processor time "
      "%.3f s and %.3f s: what a busy machine does not stretch)\n",
      ap.seconds, az.seconds, ap.cpu, az.cpu);
  std::printf("  %s apply patch MB/s     %7.0f  (target >= 300)\n", name.c_str(),
              double(plain) / mb / ap.seconds);
  std::printf("  %s apply compressed MB/s %6.0f  (target >= 300)\n", name.c_str(),
              double(plain) / mb / az.seconds);
  std::printf("  decoder's own memory  patch %.2f MiB, compressed %.2f MiB\n",
              double(ap.decoderBytes) / (1 << 20), double(az.decoderBytes) / (1 << 20));
  std::printf(
      "  peak resident memory applying the patch %.1f MiB, of which the mapped older "
      "file at most %.1f MiB\n",
      ap.peakMiB, double(olderSize) / (1 << 20));
  std::printf("  %s peak memory besides the older file, MiB  %6.1f  (target <= 64)\n", name.c_str(),
              std::max(0.0, ap.peakMiB - double(olderSize) / (1 << 20)));
  std::printf("  %s peak memory applying the compressed file, MiB  %6.1f  (target <= 64)\n",
              name.c_str(), az.peakMiB);
  std::printf("  update over 10 Mbit/s  patch %7.2f s   compressed %7.2f s   plain %7.2f s\n",
              linePatch, lineZst, linePlain);
  if (packTargets)
    std::printf("  %s plain / patch over the line  %6.1f  (target >= 10)\n", name.c_str(),
                linePlain / linePatch);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--apply") return applyMode(argv);
  if (argc == 3 && std::string(argv[1]) == "--make-pack") {
    makePack(std::string(argv[2]) + "/older.pck", std::string(argv[2]) + "/newer.pck");
    return 0;
  }
  log::SetCapture([](const std::string&) {});
  if (argc != 1 && argc != 3) die("usage: bench_patch [OLDER NEWER]");
  std::string pattern = (fs::temp_directory_path() / "bench-patch-XXXXXX").string();
  std::string dir = ::mkdtemp(pattern.data());
  const char* self = "/proc/self/exe";
  if (argc == 3) runPair(self, "(a) launcher", argv[1], argv[2], dir, false);
  makePack(dir + "/older.pck", dir + "/newer.pck");
  runPair(self, "(b) pack", dir + "/older.pck", dir + "/newer.pck", dir, true);
  fs::remove_all(dir);
  return 0;
}
