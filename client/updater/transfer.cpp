// One GET exchange over libcurl. Redirects are followed here rather than by libcurl, so that
// checkRedirect decides each hop; the deadline and cancel flag of the Context are checked from
// libcurl's progress callback.
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "client/updater/internal.hpp"

namespace kestrel::updater {

namespace {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string reasonFor(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 407:
      return "Proxy Authentication Required";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// The state of one request (one hop of an exchange).
struct Hop {
  BodySink* sink = nullptr;
  const Context* ctx = nullptr;
  const TransferOptions* options = nullptr;
  long status = 0;
  std::string statusLine;
  std::string location;
  std::string contentRange;
  std::string retryAfter;
  bool opened = false;   // the sink's open() ran: this is the final response whose body we want
  bool stopped = false;  // we ended the transfer on purpose
  bool stalled = false;  // no byte arrived for options->stall
  Error watched;         // options->watch ended the transfer
  Error sinkErr;
  CURLcode code = CURLE_OK;
  Context::Clock::time_point lastByte = Context::Clock::now();
};

// header reads a header line's value when its name is name (lower case, with the colon).
bool header(std::string_view line, std::string_view name, std::string& value) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); i++)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  value = trim(line.substr(name.size()));
  return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  Hop& hop = *static_cast<Hop*>(user);
  size_t n = size * count;
  hop.lastByte = Context::Clock::now();
  // Once the body has begun, header lines are trailers: the response is already decided.
  if (hop.opened) return n;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found": a new response (after a 1xx one, or the first).
    std::string rest = trim(line.substr(std::min(line.find(' '), line.size())));
    hop.status = std::strtol(rest.c_str(), nullptr, 10);
    hop.statusLine =
        rest.find(' ') == std::string::npos ? rest + " " + reasonFor(hop.status) : rest;
    hop.location.clear();
    hop.contentRange.clear();
    hop.retryAfter.clear();
    return n;
  }
  if (header(line, "location:", hop.location) || header(line, "content-range:", hop.contentRange) ||
      header(line, "retry-after:", hop.retryAfter))
    return n;
  if (trim(line).empty() && hop.status >= 200) {
    // End of the final header block: decide whether the body is wanted at all.
    bool wanted = hop.status == 200 || (hop.status == 206 && hop.options->from > 0);
    if (!wanted) {
      hop.stopped = true;
      return 0;
    }
    if (Error err = hop.sink->open(hop.status, hop.contentRange)) {
      hop.sinkErr = err;
      hop.stopped = true;
      return 0;
    }
    hop.opened = true;
  }
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  Hop& hop = *static_cast<Hop*>(user);
  size_t n = size * count;
  hop.lastByte = Context::Clock::now();
  if (!hop.opened) return n;  // not the body we are after
  if (!hop.sink->write(data, n)) {
    hop.stopped = true;
    hop.sinkErr = hop.sink->err;
    return 0;
  }
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Hop& hop = *static_cast<Hop*>(user);
  if (hop.opened) hop.sink->tick();
  if (hop.ctx->Done()) return 1;
  auto stall = hop.options->stall;
  if (stall.count() > 0 && Context::Clock::now() - hop.lastByte >= stall) {
    hop.stalled = true;
    return 1;
  }
  if (hop.options->watch) {
    if (Error e = hop.options->watch()) {
      hop.watched = e;
      return 1;
    }
  }
  return 0;
}

// transient: failures of the network that a later attempt may not meet again.
bool transient(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

std::string stallText(std::chrono::milliseconds stall) {
  if (stall.count() % 1000 == 0)
    return Sprintf("no byte arrived for %lld s", (long long)(stall.count() / 1000));
  return Sprintf("no byte arrived for %.1f s", double(stall.count()) / 1000);
}

// The trusted authorities, read once per process (and per extra CA file) rather than on every
// request: parsing the system's bundle costs more than a loopback request.
X509_STORE* authorities(const std::string& ca_file) {
  static std::mutex mu;
  static auto& stores = *new std::map<std::string, X509_STORE*>;  // lives as long as the process
  std::lock_guard lock(mu);
  if (auto it = stores.find(ca_file); it != stores.end()) return it->second;
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  // libcurl's own defaults, as it would have used them.
  char* bundle = nullptr;
  char* folder = nullptr;
#if LIBCURL_VERSION_NUM >= 0x075400
  if (Easy probe{curl_easy_init()}) {
    curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &bundle);
    curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &folder);
    if (bundle != nullptr) X509_STORE_load_file(store, bundle);
    if (folder != nullptr) X509_STORE_load_path(store, folder);
  }
#endif
  if (bundle == nullptr && folder == nullptr) X509_STORE_set_default_paths(store);
  ERR_clear_error();  // a missing default bundle is not our failure
  if (!ca_file.empty() && X509_STORE_load_file(store, ca_file.c_str()) != 1) {
    ERR_clear_error();
    X509_STORE_free(store);
    return nullptr;
  }
  stores[ca_file] = store;
  return store;
}

CURLcode useAuthorities(CURL*, void* sslctx, void* store) {
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

std::string contextError(const Context& ctx) {
  return ctx.Cancelled() ? "context canceled" : "context deadline exceeded";
}

// One request without following redirects. Returns the send error, if any.
Error request(const Context& ctx, const HTTPClient& http, const std::string& address, Hop& hop) {
  Easy easy(curl_easy_init());
  if (!easy) return Error::New("curl: no easy handle");
  CURL* c = easy.get();
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  // Only the server's own header block reaches onHeader, never a proxy's answer to CONNECT.
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // This machine is never reached through a proxy.
  if (updates::IsLocal(address)) curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, useAuthorities) == CURLE_OK) {
    // OpenSSL underneath: the system's authorities and CAFile, from the process-wide store.
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, authorities(http.CAFile));
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  } else if (!http.CAFile.empty()) {
    // Another TLS library: the file becomes the only authority file.
    curl_easy_setopt(c, CURLOPT_CAINFO, http.CAFile.c_str());
  }
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &hop);
  const TransferOptions& o = *hop.options;
  if (o.connect.count() > 0)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(o.connect.count()));
  std::string range = std::to_string(o.from) + "-";
  if (o.from > 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  if (ctx.HasDeadline()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.Deadline() -
                                                                      Context::Clock::now());
    if (left.count() <= 0) return Error::New(contextError(ctx));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(left.count()));
  }
  if (ctx.Done()) return Error::New(contextError(ctx));

  hop.lastByte = Context::Clock::now();
  CURLcode rc = curl_easy_perform(c);
  hop.code = rc;
  if (rc == CURLE_OK || hop.stopped) return {};
  if (hop.stalled) return Error::New(stallText(o.stall));
  if (hop.watched) return hop.watched;
  if (rc == CURLE_ABORTED_BY_CALLBACK || (rc == CURLE_OPERATION_TIMEDOUT && ctx.Done()))
    return Error::New(contextError(ctx));
  // libcurl's texts start with a capital ("Could not resolve host"); ours are lower case.
  return Error::New(LowerFirst(errbuf[0] != '\0' ? trim(errbuf) : curl_easy_strerror(rc)));
}

}  // namespace

Exchange Transfer(const Context& ctx, const HTTPClient& http, const std::string& address,
                  BodySink& sink, const TransferOptions& options) {
  globalInit();
  Exchange ex;
  Url url(curl_url());
  if (!url) {
    ex.parse = Error::New("curl: no URL handle");
    return ex;
  }
  if (CURLUcode uc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0)) {
    ex.parse =
        Errorf("parse %s: %s", Quote(address).c_str(), LowerFirst(curl_url_strerror(uc)).c_str());
    return ex;
  }
  std::vector<std::string> via;
  std::string current = address;
  for (;;) {
    Hop hop;
    hop.sink = &sink;
    hop.ctx = &ctx;
    hop.options = &options;
    via.push_back(current);
    Error sent = request(ctx, http, current, hop);
    bool retryable = sent && (hop.stalled || hop.watched || (transient(hop.code) && !ctx.Done()));
    auto failed = [&](const Error& cause) {
      return Wrap(Sprintf("Get %s", Quote(current).c_str()), cause);
    };
    auto answered = [&](const Error& stream) {
      ex.status = hop.status;
      ex.statusLine = hop.statusLine;
      ex.retryAfter = hop.retryAfter;
      ex.stream = stream;
      ex.sinkFailed = bool(hop.sinkErr);
      ex.transient = !hop.sinkErr && retryable;
      return ex;
    };
    // The final response: its body was read, whole or in part, or the sink could not get
    // ready for it.
    if (hop.opened || hop.sinkErr) return answered(hop.sinkErr ? hop.sinkErr : sent);
    if (sent) {
      ex.send = failed(sent);
      ex.transient = retryable;
      return ex;
    }
    if (!isRedirect(hop.status) || hop.location.empty()) return answered({});
    // Resolve the Location against the address that answered with it.
    char* next = nullptr;
    CURLUcode uc = curl_url_set(url.get(), CURLUPART_URL, current.c_str(), 0);
    if (!uc)
      uc = curl_url_set(url.get(), CURLUPART_URL, hop.location.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (!uc) uc = curl_url_get(url.get(), CURLUPART_URL, &next, 0);
    if (uc) {
      ex.send = failed(Errorf("failed to parse Location header %s: %s", Quote(hop.location).c_str(),
                              LowerFirst(curl_url_strerror(uc)).c_str()));
      return ex;
    }
    std::string target(next);
    curl_free(next);
    if (Error refused = Updater::checkRedirect(target, via)) {
      ex.send = failed(refused);
      return ex;
    }
    current = target;
  }
}

namespace {

struct UrlParts {
  std::string scheme, host;
  bool user = false;
  bool ok = false;
};

UrlParts parts(std::string_view address) {
  UrlParts p;
  Url url(curl_url());
  if (!url) return p;
  std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME)) return p;
  auto get = [&](CURLUPart part, std::string& out) {
    char* v = nullptr;
    if (curl_url_get(url.get(), part, &v, 0) != CURLUE_OK) return false;
    out = v;
    curl_free(v);
    return true;
  };
  std::string ignored;
  get(CURLUPART_SCHEME, p.scheme);
  get(CURLUPART_HOST, p.host);
  p.user = get(CURLUPART_USER, ignored) || get(CURLUPART_PASSWORD, ignored);
  if (p.host.size() >= 2 && p.host.front() == '[' && p.host.back() == ']')
    p.host = p.host.substr(1, p.host.size() - 2);
  for (char& ch : p.scheme) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  p.ok = true;
  return p;
}

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

Error Updater::checkRedirect(std::string_view next, std::span<const std::string> via) {
  globalInit();
  if (via.size() >= 5) return Error::New("updater: too many redirects");
  UrlParts to = parts(next);
  UrlParts from = via.empty() ? UrlParts{} : parts(via.front());
  if (!to.ok || to.user || !from.ok || !equalFold(to.host, from.host))
    return Errorf("updater: refused a redirect to another host (%s)", to.host.c_str());
  if (to.scheme == "https") return {};
  if (to.scheme == "http" && updates::IsLocal(next)) return {};
  // User information was refused above, so there is no password left to mask.
  return Errorf("updater: refused a redirect off https (%.*s)", int(next.size()), next.data());
}

}  // namespace kestrel::updater
