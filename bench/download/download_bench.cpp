// Installs a release of one 256 MiB file from an HTTPS server on 127.0.0.1 with Updater::Update,
// and in the same run downloads the same file with `curl -o` and digests it with
// `openssl dgst -sha256`. Also times an install cut at half the file and finished by a second
// run that resumes it, and an install that skips flushing the file to disk (what the flush
// costs). Prints medians, ratios, OpenSSL's SHA-256 speed here and the peak resident memory of
// this process during our downloads.
//
// Two more modes time whole processes, for comparing with curl and openssl run the same way:
//   bench_download --serve DIR            makes DIR/source and a certificate, serves it, prints
//                                         "URL CAFILE DIGEST" and runs until its input closes
//   bench_download --install URL CAFILE DIGEST DIR
//                                         installs URL's 1/client into DIR (removed first)
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"

namespace fs = std::filesystem;
using namespace kestrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kSize = 256LL << 20;
constexpr int kRuns = 5;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Peak resident memory of this process so far, in MiB.
double peakMiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
#if defined(__APPLE__)
  return double(ru.ru_maxrss) / (1 << 20);
#else
  return double(ru.ru_maxrss) / 1024;
#endif
}

// Writes size bytes of varied content in 1 MiB pieces and returns their SHA-256.
std::string makeFile(const std::string& path, std::int64_t size) {
  std::vector<unsigned char> chunk(1 << 20);
  std::uint64_t x = 0x9e3779b97f4a7c15ULL;
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
  FILE* f = std::fopen(path.c_str(), "wb");
  for (std::int64_t left = size; left > 0; left -= std::int64_t(chunk.size())) {
    for (auto& b : chunk) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      b = static_cast<unsigned char>(x);
    }
    std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(chunk.size())));
    std::fwrite(chunk.data(), 1, n, f);
    EVP_DigestUpdate(sha, chunk.data(), n);
  }
  std::fclose(f);
  unsigned char md[32];
  unsigned len = 0;
  EVP_DigestFinal_ex(sha, md, &len);
  EVP_MD_CTX_free(sha);
  std::string hex;
  for (unsigned i = 0; i < len; i++) hex += Sprintf("%02x", md[i]);
  return hex;
}

// OpenSSL's SHA-256 throughput over a 64 MiB buffer in memory, MB/s.
double shaSpeed() {
  std::vector<unsigned char> buf(64 << 20, 7);
  unsigned char md[32];
  unsigned len = 0;
  std::vector<double> times;
  for (int i = 0; i < 3; i++) {
    auto start = Clock::now();
    EVP_Digest(buf.data(), buf.size(), md, &len, EVP_sha256(), nullptr);
    times.push_back(seconds(start));
  }
  return double(buf.size()) / median(times) / 1e6;
}

double run(const std::string& command) {
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return seconds(start);
}

updates::Manifest release(const std::string& digest) {
  updates::Manifest m;
  m.Version.assign(1, '1');  // (a plain "1" trips a false -Wrestrict in GCC 12)
  m.Released =
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  m.Client[std::string(buildinfo::Platform)] = {"1/client", kSize, digest};
  return m;
}

updater::Updater updaterFor(const std::string& url, const std::string& caFile,
                            const std::string& dir) {
  updater::Options o;
  o.Kind = "";
  o.Launcher = "";
  auto u = updater::Updater::New(url, o);
  if (!u) {
    std::fprintf(stderr, "%s\n", u.error().message().c_str());
    std::exit(1);
  }
  u->Dir = dir;
  u->HTTP.CAFile = caFile;
  return *u;
}

// install runs one Update into a fresh folder and returns its time; expectDone false means the
// update is expected to fail (a cut).
double install(updater::Updater& u, const updates::Manifest& m, bool expectDone = true) {
  auto start = Clock::now();
  auto done = u.Update(Context::Background(), m, nullptr);
  double took = seconds(start);
  if (expectDone && (!done || !*done)) {
    std::fprintf(stderr, "update failed: %s\n",
                 done ? "not updated" : done.error().message().c_str());
    std::exit(1);
  }
  if (!expectDone && done) {
    std::fprintf(stderr, "the cut update did not fail\n");
    std::exit(1);
  }
  return took;
}

int serveMode(const std::string& dir) {
  fs::create_directories(dir);
  std::string source = dir + "/source";
  std::string digest = makeFile(source, kSize);
  auto cert = updater::testing::MakeCert(dir);
  if (!cert) return std::fprintf(stderr, "%s\n", cert.error().message().c_str()), 1;
  auto server = updater::testing::Server::Start(&*cert, [&](const std::string&) {
    updater::testing::Reply r;
    r.file = source;
    return r;
  });
  if (!server) return 1;
  std::printf("%s %s %s\n", (*server)->url().c_str(), cert->certFile.c_str(), digest.c_str());
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}

int installMode(const std::string& url, const std::string& caFile, const std::string& digest,
                const std::string& dir) {
  updater::Updater u = updaterFor(url, caFile, dir);
  fs::remove_all(dir);
  install(u, release(digest));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  log::SetCapture([](const std::string&) {});  // the updater's log lines are not figures here
  if (argc == 3 && std::string(argv[1]) == "--serve") return serveMode(argv[2]);
  if (argc == 6 && std::string(argv[1]) == "--install")
    return installMode(argv[2], argv[3], argv[4], argv[5]);

  std::string pattern = (fs::temp_directory_path() / "bench-download-XXXXXX").string();
  std::string dir = ::mkdtemp(pattern.data());
  std::string source = dir + "/source";
  std::string digest = makeFile(source, kSize);
  double before = peakMiB();

  auto cert = updater::testing::MakeCert(dir);
  if (!cert) return std::fprintf(stderr, "%s\n", cert.error().message().c_str()), 1;
  std::atomic<bool> cut{false};
  auto server = updater::testing::Server::Start(&*cert, [&](const std::string&) {
    updater::testing::Reply r;
    r.file = source;
    r.ranges = true;
    if (cut) r.cutAt = kSize / 2;
    return r;
  });
  if (!*server) return 1;
  std::string url = (*server)->url();
  updates::Manifest m = release(digest);

  std::vector<double> ours, unflushed, resumed, curl, dgst, wire;
  for (int i = 0; i < kRuns; i++) {
    updater::Updater u = updaterFor(url, cert->certFile, dir + "/install");
    fs::remove_all(u.Dir);
    ours.push_back(install(u, m));
    fs::remove_all(u.Dir);

    // The same install without flushing the file and its folder to disk.
    u.limits.sync = false;
    unflushed.push_back(install(u, m));
    fs::remove_all(u.Dir);
    u.limits.sync = true;

    // Cut at half the file (no retry: the launcher was closed), then a new run finishes it.
    u.limits.retryWaits.clear();
    cut = true;
    install(u, m, false);
    cut = false;
    resumed.push_back(install(u, m));
    fs::remove_all(u.Dir);

    std::string out = dir + "/curl.out";
    curl.push_back(
        run("curl -sS --fail --cacert " + cert->certFile + " -o " + out + " " + url + "1/client"));
    dgst.push_back(run("openssl dgst -sha256 " + out + " > /dev/null"));
    // The same transfer with nothing written: what the server and TLS alone allow.
    wire.push_back(
        run("curl -sS --fail --cacert " + cert->certFile + " -o /dev/null " + url + "1/client"));
    fs::remove(out);
  }
  double peak = peakMiB();

  double mb = double(kSize) / 1e6;
  double o = median(ours), c = median(curl), d = median(dgst), w = median(wire);
  double n = median(unflushed), r = median(resumed);
  std::printf("file: %lld MiB over loopback HTTPS, %d runs, medians\n",
              static_cast<long long>(kSize >> 20), kRuns);
  std::printf("Updater::Update          %7.3f s  %7.0f MB/s\n", o, mb / o);
  std::printf("curl -o                  %7.3f s  %7.0f MB/s\n", c, mb / c);
  std::printf("curl -o /dev/null         %7.3f s  %7.0f MB/s (server and TLS alone)\n", w, mb / w);
  std::printf("openssl dgst -sha256     %7.3f s  %7.0f MB/s\n", d, mb / d);
  std::printf("curl then openssl        %7.3f s\n", c + d);
  std::printf("ours / (curl + openssl)  %7.2f  (target <= 0.80)\n", o / (c + d));
  std::printf("ours / curl              %7.2f  (aim <= 1.00)\n", o / c);
  std::printf("without the flush       %7.3f s  (the flush costs %.3f s, %.0f%%)\n", n, o - n,
              100 * (o - n) / n);
  std::printf("resume after a 50%% cut  %7.3f s  (%.2f of an uncut install; target <= 0.60)\n", r,
              r / o);
  std::printf("OpenSSL SHA-256 in memory %6.0f MB/s\n", shaSpeed());
  std::printf("peak resident memory     %7.1f MiB (%.1f MiB before the downloads; target < 64)\n",
              peak, before);
  server->reset();
  fs::remove_all(dir);
  return 0;
}
