// A small HTTP/HTTPS server on 127.0.0.1 for the updater's tests and download benchmark: one
// request per connection, each connection on its own thread, answered by a handler, with a
// throwaway self-signed certificate. A reply can misbehave on purpose: cut the body at a byte,
// stall at a byte, ignore a range request or answer it wrongly; or come slowly, at a set rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/errors/errors.hpp"
#include "shared/updates/updates.hpp"

namespace kestrel::updater::testing {

// A certificate for 127.0.0.1 and localhost, made now, with its key; both written as PEM files.
struct Cert {
  std::string certFile;  // also the CA file that clients trust
  std::string keyFile;
};
Result<Cert> MakeCert(const std::string& dir);

struct Reply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string file;          // when set, the content of this file is the body
  std::int64_t length = -1;  // Content-Length to announce; -1: the body's size. A larger value
                             // makes the connection close before the announced end.
  // Range requests ("Range: bytes=N-") on a 200 reply: answered with 206 and the rest of the
  // body when honoured, else ignored (the whole body, 200). contentRange, when set, replaces
  // the Content-Range header a 206 carries (a wrong one), the body sent staying the same.
  bool ranges = false;
  std::string contentRange;
  std::int64_t cutAt = -1;     // >= 0: hang up once the body's bytes before this offset are sent
  std::int64_t cutAfter = -1;  // >= 0: hang up after this many bytes of this reply's body (a
                               // connection that breaks every so many bytes, wherever it starts)
  bool noLength = false;       // no Content-Length: the body ends where the connection closes
  std::int64_t stallAt = -1;   // >= 0: at this offset of the body, send nothing for stallFor
  std::chrono::milliseconds stallFor{0};
  std::int64_t bytesPerSecond = 0;  // > 0: the body is paced to this rate (a slow line)

  static Reply Body(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
  }
  static Reply Status(int status, std::string reason) {
    Reply r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
  }
  static Reply Redirect(int status, std::string reason, std::string location) {
    Reply r = Status(status, std::move(reason));
    r.headers.emplace_back("Location", std::move(location));
    return r;
  }
  // Announces length bytes, sends body and hangs up.
  static Reply CutShort(std::string body, std::int64_t length) {
    Reply r = Body(std::move(body));
    r.length = length;
    return r;
  }
};
using Handler = std::function<Reply(const std::string& path)>;

class Server {
 public:
  // Start listens on 127.0.0.1 on a free port; cert == nullptr serves plain HTTP.
  static Result<std::unique_ptr<Server>> Start(const Cert* cert, Handler handler);
  ~Server();
  int port() const;
  // "https://127.0.0.1:<port>/" (or http).
  std::string url() const;
  // Body bytes sent so far, over all replies.
  std::int64_t bytesSent() const;
  // The Range header of each request so far, "" when it had none.
  std::vector<std::string> ranges() const;

  struct State;

 private:
  explicit Server(std::unique_ptr<State> s);
  std::unique_ptr<State> state_;
};

// ReadFile: a whole file's bytes ("" when it can't be read). WriteFile makes the file's folders
// and writes text into it with mode.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text, unsigned mode = 0644);

// Release: a list of release v, released now (to the microsecond, as lists keep it), whose
// client for platform is body, listed at "v/client"; the caller serves body there.
updates::Manifest Release(const std::string& v, const std::string& body,
                          const std::string& platform);

// Zstd: body as one Zstandard frame at level 3, compressed whole or, with older, as a patch that
// takes older as its reference (the window the launcher allows for the two sizes).
// contentSize false leaves the decoded size out of the frame's header.
std::string Zstd(const std::string& body, const std::string& older = "", bool contentSize = true);

}  // namespace kestrel::updater::testing
