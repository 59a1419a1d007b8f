/*
 * Runs a loopback HTTP or HTTPS server for tests and writes the fixtures they use: a self-signed
 * certificate, files, release lists and Zstandard frames. Start binds a listener on a port the
 * kernel picks and starts run on its own thread. For each accepted connection, run starts a thread
 * that executes serve, and serve reads the request head, logs its Range header and writes the
 * handler's Reply through respond. The accept thread, the connection threads and the test share
 * State: sent is atomic, and mu guards connections and rangeLog. The destructor sets stopping,
 * wakes poll through stop_pipe and joins every thread before closing descriptors.
 */
#include "client/updater/testserver.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace kestrel::updater::testing {

Result<Cert> MakeCert(const std::string& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  if (key == nullptr || x == nullptr) {
    EVP_PKEY_free(key);
    X509_free(x);
    return Fail(Error::New("testserver: cannot make a key"));
  }
  // Version 2 is X.509 v3, since the field counts from zero. The certificate is valid from an hour
  // before now until a day after now.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equals subject, so the certificate signs itself and can serve as its own trust anchor.
  X509_set_issuer_name(x, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
  const std::pair<int, const char*> exts[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
  };
  for (auto [nid, value] : exts) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (ext != nullptr) X509_add_ext(x, ext, -1);
    // X509_add_ext keeps a copy, so the extension is freed here whether or not it was added.
    X509_EXTENSION_free(ext);
  }
  X509_sign(x, key, EVP_sha256());
  Cert cert{dir + "/cert.pem", dir + "/key.pem"};
  // ok carries any earlier failure forward through each "&& ok". If the certificate file cannot be
  // opened, ok stays false. fclose is checked because buffered write errors can first appear
  // there.
  bool ok = false;
  if (FILE* f = std::fopen(cert.certFile.c_str(), "w")) {
    ok = PEM_write_X509(f, x) == 1;
    ok = std::fclose(f) == 0 && ok;
  }
  if (FILE* f = std::fopen(cert.keyFile.c_str(), "w")) {
    ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1 && ok;
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = false;
  }
  X509_free(x);
  EVP_PKEY_free(key);
  if (!ok) return Fail(Errorf("testserver: cannot write the certificate in %s", dir.c_str()));
  return cert;
}

struct Server::State {
  Handler handler;
  SSL_CTX* tls = nullptr;
  int listen_fd = -1;
  // stop_pipe exists only to wake run's poll: the destructor writes one byte to its write end.
  int stop_pipe[2] = {-1, -1};
  int port = 0;
  std::thread thread;
  std::atomic<bool> stopping{false};
  // Counts body bytes only, summed over every connection, and only those that a send call reported
  // as written.
  std::atomic<std::int64_t> sent{0};
  mutable std::mutex mu;  // guards connections and rangeLog
  std::vector<std::thread> connections;
  std::vector<std::string> rangeLog;

  // Connection I/O over TLS or plain TCP.
  struct Conn {
    int fd;
    SSL* ssl;
    // Loops because SSL_write and send may write part of the buffer. Each call is capped at 1 MiB
    // so the count fits SSL_write's int. A closed peer returns false rather than raising SIGPIPE,
    // because Start ignores that signal.
    bool send(const char* p, size_t n) {
      while (n > 0) {
        int w = ssl ? SSL_write(ssl, p, int(std::min<size_t>(n, 1 << 20)))
                    : int(::send(fd, p, std::min<size_t>(n, 1 << 20), 0));
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
      }
      return true;
    }
    int recv(char* p, int n) { return ssl ? SSL_read(ssl, p, n) : int(::recv(fd, p, n, 0)); }
  };

  // rangeFrom reads "Range: bytes=N-" from a request's headers: N, or -1.
  static std::int64_t rangeFrom(const std::string& request, std::string& header) {
    // Lower-casing keeps every offset unchanged, so positions found in lower index request
    // directly. Searching for "\r\nrange:" matches any case and skips the request line. The 8 is
    // that pattern's length. For "Range: bytes=100-200", header becomes "bytes=100-200" and the
    // result is 100; "bytes=-5" gives -1.
    std::string lower = request;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    auto at = lower.find("\r\nrange:");
    if (at == std::string::npos) return -1;
    auto end = request.find("\r\n", at + 2);
    header = request.substr(at + 8, end - at - 8);
    while (!header.empty() && header.front() == ' ') header.erase(0, 1);
    long long from = -1;
    if (std::sscanf(header.c_str(), "bytes=%lld-", &from) != 1) return -1;
    return from;
  }

  void serve(int fd) {
    SSL* ssl = nullptr;
    if (tls != nullptr) {
      ssl = SSL_new(tls);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
      }
    }
    Conn c{fd, ssl};
    std::string request;
    char buf[4096];
    // Stops at the blank line ending the headers, at 64 KiB, or when recv fails; run set a 5 s
    // receive timeout on the socket.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      int n = c.recv(buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, size_t(n));
    }
    // "GET /path HTTP/1.1"
    std::string path;
    auto sp1 = request.find(' ');
    auto sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
    // A request line without two spaces leaves path empty, and that connection is closed without
    // any reply.
    if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string header;
    std::int64_t from = rangeFrom(request, header);
    if (!path.empty()) {
      {
        std::lock_guard lock(mu);
        // Requests without a Range header log "", so the index into rangeLog matches the order of
        // requests.
        rangeLog.push_back(header);
      }
      respond(c, handler(path), from);
    }
    if (ssl != nullptr) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
  }

  // pause waits d, or less when the server stops.
  void pause(std::chrono::milliseconds d) {
    auto end = std::chrono::steady_clock::now() + d;
    // Sleeps in 5 ms steps so the destructor never waits out a long stallFor.
    while (!stopping && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  void respond(Conn& c, const Reply& r, std::int64_t rangeStart) {
    FILE* file = r.file.empty() ? nullptr : std::fopen(r.file.c_str(), "rb");
    std::int64_t size = std::int64_t(r.body.size());
    if (file != nullptr) {
      std::fseek(file, 0, SEEK_END);
      size = std::ftell(file);
      std::fseek(file, 0, SEEK_SET);
    }
    int status = r.status;
    std::string reason = r.reason;
    std::int64_t from = 0;
    std::string head;
    // Only a 200 reply with ranges set honours a Range. With a 1000-byte body, "bytes=400-" gives
    // 206, "bytes 400-999/1000" and a length of 600. "bytes=1000-" gives 416 with from = size, so
    // no body follows.
    if (r.status == 200 && r.ranges && rangeStart >= 0) {
      if (rangeStart >= size) {
        status = 416, reason = "Range Not Satisfiable";
        head += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
        from = size;
      } else {
        status = 206, reason = "Partial Content", from = rangeStart;
        head += "Content-Range: " +
                (r.contentRange.empty() ? "bytes " + std::to_string(from) + "-" +
                                              std::to_string(size - 1) + "/" + std::to_string(size)
                                        : r.contentRange) +
                "\r\n";
      }
    }
    // An announced length larger than the bytes sent makes the client see the connection end
    // early.
    std::int64_t length = r.length >= 0 ? r.length : size - from;
    head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + head;
    if (!r.noLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n";
    for (auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
    head += "\r\n";
    bool ok = c.send(head.data(), head.size());
    // cutAt is an absolute offset, while cutAfter counts from the range start. With from 400 and
    // cutAfter 100, end is 500.
    std::int64_t end = size;
    if (r.cutAt >= 0) end = std::min(end, r.cutAt);
    if (r.cutAfter >= 0) end = std::min(end, from + r.cutAfter);
    if (file != nullptr && from > 0) std::fseek(file, long(from), SEEK_SET);
    std::vector<char> chunk(64 * 1024);  // small enough to stay in cache
    // A paced body goes out in pieces of a hundredth of a second each, on schedule.
    if (r.bytesPerSecond > 0)
      chunk.resize(std::size_t(std::clamp<std::int64_t>(r.bytesPerSecond / 100, 1, 64 * 1024)));
    const auto paceStart = std::chrono::steady_clock::now();
    for (std::int64_t at = from; ok && at < end;) {
      if (r.bytesPerSecond > 0) {
        // The schedule depends on bytes already sent since paceStart, so slow send calls do not
        // lower the average rate. At 500 bytes into a 50000 B/s reply, the target is 10 ms after
        // start.
        std::this_thread::sleep_until(
            paceStart + std::chrono::microseconds((at - from) * 1000000 / r.bytesPerSecond));
        if (stopping) break;
      }
      std::int64_t stop = end;
      // Chunks are cut to end exactly at stallAt, so at lands on it and the single pause runs.
      // After the pause, at moves past stallAt and the stall is never repeated.
      if (r.stallAt > at) stop = std::min(stop, r.stallAt);
      if (r.stallAt == at) {
        pause(r.stallFor);
        if (stopping) break;
      }
      std::size_t n = std::size_t(std::min<std::int64_t>(stop - at, std::int64_t(chunk.size())));
      if (file != nullptr) {
        n = std::fread(chunk.data(), 1, n, file);
        // fread returning 0 means the file ended before the size measured earlier, so sending
        // stops.
        if (n == 0) break;
        ok = c.send(chunk.data(), n);
      } else {
        ok = c.send(r.body.data() + at, n);
      }
      if (ok) sent += std::int64_t(n);
      at += std::int64_t(n);
    }
    if (file != nullptr) std::fclose(file);
  }

  void run() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      // A failed poll, for example one interrupted by a signal, is simply retried. Any event on
      // the pipe ends the loop.
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      int fd = ::accept(listen_fd, nullptr, nullptr);
      if (fd < 0) continue;
      int one = 1;  // small replies go out at once, not after the peer's delayed ACK
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      timeval wait{5, 0};  // a client that never speaks must not hold the server forever
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      // Threads are never removed from connections. Each one is kept until the destructor joins
      // it.
      std::lock_guard lock(mu);
      connections.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
      });
    }
  }
};

Server::Server(std::unique_ptr<State> s) : state_(std::move(s)) {}

Server::~Server() {
  // stopping is set first so paced or stalled replies stop sending. Joining the accept thread
  // before the connections guarantees that no new connection is added while they are being joined.
  state_->stopping = true;
  if (state_->thread.joinable()) {
    char b = 0;
    (void)!::write(state_->stop_pipe[1], &b, 1);
    state_->thread.join();
  }
  // A connection whose client never sends anything can hold this join for up to the 5 s receive
  // timeout.
  for (std::thread& t : state_->connections) t.join();
  for (int fd : {state_->listen_fd, state_->stop_pipe[0], state_->stop_pipe[1]})
    if (fd >= 0) ::close(fd);
  // The TLS context is freed only after every connection thread using it has ended. tls is null
  // for plain HTTP.
  SSL_CTX_free(state_->tls);
}

int Server::port() const {
  return state_->port;
}

std::string Server::url() const {
  return std::string(state_->tls ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(state_->port) + "/";
}

std::int64_t Server::bytesSent() const {
  return state_->sent;
}

std::vector<std::string> Server::ranges() const {
  std::lock_guard lock(state_->mu);
  return state_->rangeLog;
}

Result<std::unique_ptr<Server>> Server::Start(const Cert* cert, Handler handler) {
  // A client that hangs up early must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  auto s = std::make_unique<State>();
  s->handler = std::move(handler);
  if (cert != nullptr) {
    s->tls = SSL_CTX_new(TLS_server_method());
    if (s->tls == nullptr ||
        SSL_CTX_use_certificate_file(s->tls, cert->certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(s->tls, cert->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      SSL_CTX_free(s->tls);
      return Fail(Error::New("testserver: cannot load the certificate"));
    }
  }
  // The Server exists before the socket is set up, so on any failure below its destructor closes
  // whatever was opened. No thread has started yet at that point.
  std::unique_ptr<Server> server(new Server(std::move(s)));
  State& st = *server->state_;
  st.listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays 0 from the zeroed address, so the kernel chooses a free one, and getsockname
  // reads it back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (st.listen_fd < 0 || ::bind(st.listen_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(st.listen_fd, 16) != 0 ||
      ::getsockname(st.listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe(st.stop_pipe) != 0)
    return Fail(Error::New("testserver: cannot listen on 127.0.0.1"));
  st.port = ntohs(addr.sin_port);
  // The capture by reference holds because the destructor joins this thread before State is freed.
  st.thread = std::thread([&st] { st.run(); });
  return server;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text, unsigned mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is destroyed at the end of this statement, which flushes the text before
  // chmod runs.
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode_t(mode));
}

updates::Manifest Release(const std::string& v, const std::string& body,
                          const std::string& platform) {
  updates::Manifest m;
  m.Version = v;
  m.Released =
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  // The listed entry is the relative path, the byte size and the SHA-256 of body.
  m.Client[platform] = {v + "/client", std::int64_t(body.size()), updates::Sha256Hex(body)};
  return m;
}

std::string Zstd(const std::string& body, const std::string& older, bool contentSize) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, contentSize ? 1 : 0);
  if (!older.empty()) {
    // For a patch, long-distance matching is enabled and the window comes from PatchWindowLog.
    // refPrefix makes older the reference that decoding must also supply, and the prefix applies
    // only to the next compression.
    ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, 1);
    ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, updates::PatchWindowLog(older.size(), body.size()));
    ZSTD_CCtx_refPrefix(c, older.data(), older.size());
  }
  // compressBound is the largest output that compressing body can produce, so one call always has
  // room.
  std::string out(ZSTD_compressBound(body.size()), '\0');
  std::size_t n = ZSTD_compress2(c, out.data(), out.size(), body.data(), body.size());
  ZSTD_freeCCtx(c);
  out.resize(ZSTD_isError(n) ? 0 : n);  // an empty frame: the test's checks then fail
  return out;
}

}  // namespace kestrel::updater::testing
