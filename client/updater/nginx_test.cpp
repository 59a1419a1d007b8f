// End to end with real web servers: nginx on loopback ports, started and stopped by the test with
// a temporary prefix. An origin serves the release; two edges cache it (proxy_cache) and are the
// list's mirrors. One edge is stopped in the middle of a large download, and the install finishes
// from the other edge with a range request; a mirror serving another file and a mirror that
// trickles are left for the next one. Prints the figures: bytes per mirror, time to switch.
// Skips, saying why, when nginx is not installed (scripts/setup installs nginx-light).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/updater/testserver.hpp"
#include "client/updater/updater.hpp"
#include "shared/log/log.hpp"

extern char** environ;

namespace kestrel::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::ReadFile;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kPlatform = "linux-amd64";

// A loopback port that was free a moment ago.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(std::uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// One nginx in its own process group, on 127.0.0.1:port, with its files under prefix/name.
class Nginx {
 public:
  // location is the body of "location / { ... }".
  Nginx(const std::string& prefix, const std::string& name, const std::string& location)
      : name_(name), port_(freePort()) {
    dir_ = prefix + "/" + name;
    fs::create_directories(dir_ + "/tmp");
    std::string conf = dir_ + "/nginx.conf";
    std::ofstream(conf) << "daemon off;\n"
                        << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
                        << "pid " << dir_ << "/nginx.pid;\n"
                        << "error_log " << dir_ << "/error.log;\n"
                        << "events { worker_connections 64; }\n"
                        << "http {\n"
                        << "  log_format sent '$uri $status \"$http_range\" $body_bytes_sent';\n"
                        << "  access_log " << dir_ << "/access.log sent;\n"
                        << "  client_body_temp_path " << dir_ << "/tmp/body;\n"
                        << "  proxy_temp_path " << dir_ << "/tmp/proxy;\n"
                        << "  fastcgi_temp_path " << dir_ << "/tmp/fastcgi;\n"
                        << "  uwsgi_temp_path " << dir_ << "/tmp/uwsgi;\n"
                        << "  scgi_temp_path " << dir_ << "/tmp/scgi;\n"
                        << "  proxy_cache_path " << dir_ << "/cache keys_zone=" << name
                        << ":1m max_size=512m;\n"
                        << "  server {\n"
                        << "    listen 127.0.0.1:" << port_ << ";\n"
                        << "    location / { " << location << " }\n"
                        << "  }\n"
                        << "}\n";
    std::vector<std::string> args = {kNginx, "-p", dir_, "-c", conf, "-e", dir_ + "/error.log"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawn(&pid_, kNginx, nullptr, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    for (int i = 0; pid_ > 0 && i < 500 && !accepts(port_); ++i)
      std::this_thread::sleep_for(milliseconds(10));
  }
  ~Nginx() { stop(); }
  bool up() const { return pid_ > 0 && accepts(port_); }
  // stop ends the server at once, the way a machine that fails does: every process of the group
  // is killed, open connections break.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string errors() const { return ReadFile(dir_ + "/error.log"); }
  // The access log's lines: uri, status, range, body bytes sent.
  std::string accessLog() const { return ReadFile(dir_ + "/access.log"); }
  // The body bytes the access log records for uri.
  std::int64_t sent(const std::string& uri) const {
    std::istringstream in(accessLog());
    std::string u, status, range;
    std::int64_t bytes = 0, total = 0;
    while (in >> u >> status >> range >> bytes)
      if (u == uri) total += bytes;
    return total;
  }

 private:
  std::string name_, dir_;
  int port_;
  pid_t pid_ = -1;
};

bool logged(const log::Captured& c, std::string_view part) {
  return std::any_of(c.lines.begin(), c.lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string idStartingAt(std::size_t first, std::size_t count) {
  for (unsigned i = 0;; ++i) {
    std::string id = Sprintf("%032x", i);
    if (MirrorStart(id, count) == first) return id;
  }
}

class NginxMirrors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kNginx))
      GTEST_SKIP() << "nginx is not installed at " << kNginx
                   << " (scripts/setup installs nginx-light); skipping the end-to-end mirror test";
    char pattern[] = "/tmp/nginx-mirrors-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    prefix = pattern;
    fs::permissions(prefix, fs::perms::all, fs::perm_options::add);
    auto keys = updates::GenerateKey();
    ASSERT_TRUE(keys);
    seed = keys->Private;
    u.Dir = prefix + "/inst";
    u.Keys = {keys->Public};
    u.Platform = kPlatform;
    u.limits.retryWaits = {milliseconds(50), milliseconds(100)};
    u.limits.stall = seconds(5);
    u.limits.sync = false;
    fs::create_directories(u.Dir);
    std::ofstream(u.Dir + "/installation-id") << idStartingAt(0, 2) << "\n";
  }
  void TearDown() override {
    if (!prefix.empty()) fs::remove_all(prefix);
  }

  // Lays out release version v with a client of size bytes under root, lists it with mirrors,
  // signs the list; returns the client's bytes.
  std::string layOut(const std::string& root, const std::string& v, std::size_t size,
                     const std::vector<std::string>& mirrors, char salt = 0) {
    std::string body(size, '\0');
    std::uint32_t x = 2463534242u + std::uint8_t(salt);
    for (char& c : body) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      c = char(x);
    }
    fs::create_directories(root + "/" + v);
    std::ofstream(root + "/" + v + "/client", std::ios::binary) << body;
    updates::Manifest m;
    m.Version = v;
    m.Released = time_point_cast<microseconds>(system_clock::now()) - hours(1);
    m.Client[kPlatform] = {v + "/client", std::int64_t(size), updates::Sha256Hex(body)};
    m.Mirrors = mirrors;
    std::string list = updates::ManifestJSON(m);
    std::ofstream(root + "/manifest.json", std::ios::binary) << list;
    std::ofstream(root + "/manifest.json.sig", std::ios::binary)
        << *updates::SignatureText(list, seed);
    return body;
  }
  std::string edgeLocation(const Nginx& origin, const std::string& extra = "") {
    return "proxy_pass " + origin.url() + "; proxy_cache_valid 200 1h; " + extra;
  }

  std::string prefix;
  updates::Bytes seed;
  Updater u;
  Context ctx = Context::Background();
};

TEST_F(NginxMirrors, AnEdgeStoppedMidDownloadIsFinishedByTheOtherWithARange) {
  const std::string root = prefix + "/origin-files";
  fs::create_directories(root);
  Nginx origin(prefix, "origin", "root " + root + ";");
  // The first edge is held to 25 MB/s so the stop falls in the middle of the download.
  Nginx edge1(prefix, "edge1", edgeLocation(origin, "proxy_cache edge1; limit_rate 25m;"));
  Nginx edge2(prefix, "edge2", edgeLocation(origin, "proxy_cache edge2;"));
  ASSERT_TRUE(origin.up() && edge1.up() && edge2.up()) << origin.errors() << edge1.errors();
  const std::size_t size = 64u << 20;
  std::string body = layOut(root, "1.3.0", size, {edge1.url(), edge2.url()});
  u.URL = origin.url();

  log::Captured log;
  auto list = u.Check(ctx);
  ASSERT_TRUE(list) << list.error().message();
  std::atomic<std::int64_t> done{0}, resumedAt{0};
  std::atomic<bool> stopped{false};
  steady_clock::time_point stoppedAt, switched;
  std::atomic<std::int64_t> atStop{0};
  std::thread stopper([&] {
    while (done < std::int64_t(size) * 2 / 5) std::this_thread::sleep_for(milliseconds(2));
    atStop = done.load();
    stoppedAt = steady_clock::now();
    edge1.stop();
    stopped = true;
  });
  auto got = u.Update(ctx, *list, [&](const Report& r) {
    done = r.done;
    if (stopped && r.resumedAt > 0 && resumedAt == 0) {
      resumedAt = r.resumedAt;
    }
    if (resumedAt > 0 && r.done > resumedAt && switched == steady_clock::time_point{})
      switched = steady_clock::now();
  });
  if (!stopped) done = std::int64_t(size);  // lets the stopper end if the download outran it
  stopper.join();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_TRUE(*got);
  EXPECT_EQ(u.Installed(), "1.3.0");
  EXPECT_EQ(fs::file_size(u.clientPath("1.3.0")), size);

  // The second edge was asked for the rest only, and sent just that.
  std::string edge2Log = edge2.accessLog();
  EXPECT_NE(edge2Log.find("/1.3.0/client 206 \"bytes=" + std::to_string(resumedAt.load()) + "-\""),
            std::string::npos)
      << edge2Log;
  const std::int64_t fromEdge2 = edge2.sent("/1.3.0/client");
  EXPECT_EQ(fromEdge2, std::int64_t(size) - resumedAt);
  // The first edge died with its connection, so its own log has no line: what it sent is what
  // arrived (resumedAt) plus what the kernel still held in flight when it was killed.
  const std::int64_t fromEdge1 = resumedAt;
  EXPECT_LT(double(fromEdge1 + fromEdge2), 1.1 * double(size));
  EXPECT_TRUE(logged(log, "switching from mirror " + edge1.url() + " to " + edge2.url()));
  std::printf(
      "stopped edge: file %zu bytes; edge1 delivered %lld bytes before it was stopped (at %lld "
      "received), edge2 sent %lld bytes (access log), total %.3f x the file; mirrors switched "
      "and the first byte from edge2 arrived %.0f ms after the stop\n",
      size, static_cast<long long>(fromEdge1), static_cast<long long>(atStop.load()),
      static_cast<long long>(fromEdge2), double(fromEdge1 + fromEdge2) / double(size),
      duration<double, std::milli>(switched - stoppedAt).count());
}

TEST_F(NginxMirrors, AWrongFileMirrorAndATricklingMirrorAreLeft) {
  const std::string root = prefix + "/origin-files", lies = prefix + "/liar-files";
  fs::create_directories(root);
  Nginx origin(prefix, "origin", "root " + root + ";");
  Nginx edge(prefix, "edge", edgeLocation(origin, "proxy_cache edge;"));
  Nginx liar(prefix, "liar", "root " + lies + ";");
  Nginx trickle(prefix, "trickle", edgeLocation(origin, "proxy_cache trickle; limit_rate 20k;"));
  ASSERT_TRUE(origin.up() && edge.up() && liar.up() && trickle.up()) << origin.errors();
  const std::size_t size = 4u << 20;
  u.URL = origin.url();

  // A mirror with another file of the same size under the release's path.
  layOut(lies, "1.3.0", size, {}, 1);
  layOut(root, "1.3.0", size, {liar.url(), edge.url()});
  {
    log::Captured log;
    auto list = u.Check(ctx);
    ASSERT_TRUE(list) << list.error().message();
    auto got = u.Update(ctx, *list, nullptr);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(u.Installed(), "1.3.0");
    EXPECT_TRUE(
        logged(log, "mirror " + liar.url() +
                        " served another file, so its data is dropped: "
                        "updater: 1.3.0/client isn't the file listed (its SHA-256 differs)"));
    // The honest edge sent the whole file, from byte 0: nothing of the lie was kept.
    EXPECT_NE(edge.accessLog().find("/1.3.0/client 200 \"-\" " + std::to_string(size)),
              std::string::npos)
        << edge.accessLog();
  }

  // A mirror that trickles at 20 kB/s is left (here after a 1 s window below 200 kB/s) and the
  // next mirror continues the file; alone it would have taken over three minutes.
  u.limits.slowRate = 200000;
  u.limits.slowWindow = seconds(1);
  layOut(root, "1.4.0", size, {trickle.url(), edge.url()});
  log::Captured log;
  auto list = u.Check(ctx);
  ASSERT_TRUE(list) << list.error().message();
  auto start = steady_clock::now();
  auto got = u.Update(ctx, *list, nullptr);
  ASSERT_TRUE(got) << got.error().message();
  double took = duration<double>(steady_clock::now() - start).count();
  EXPECT_EQ(u.Installed(), "1.4.0");
  EXPECT_TRUE(logged(log, "switching from mirror " + trickle.url() + " to " + edge.url() +
                              ": updater: download: slower than 200 kB/s"));
  EXPECT_NE(edge.accessLog().find("/1.4.0/client 206 \"bytes="), std::string::npos)
      << edge.accessLog();
  std::printf("trickling mirror (20 kB/s) left for the next; %zu bytes installed in %.1f s\n", size,
              took);
}

}  // namespace
}  // namespace kestrel::updater
