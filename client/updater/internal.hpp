// Helpers shared by the updater's source files; not part of its interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "client/updater/updater.hpp"

namespace kestrel::updater {

// "<op> <path>: <the system's text for err, lower case>".
Error SystemError(std::string_view op, const std::string& path, int err);
// MakeDirs creates path and its missing parents with mode 0755.
Error MakeDirs(const std::string& path);
// WriteReplacing writes text to dir/.name (mode 0644), flushes it to disk and renames it to
// dir/name. On a failure dir/.name is removed and dir/name is left as it was.
Error WriteReplacing(const std::string& dir, const std::string& name, const std::string& text);

// Where the body of the final 200 response goes.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // open is called once when a 200 response's headers have arrived, before any body bytes.
  virtual Error open() { return {}; }
  // write takes one chunk. It returns false to stop the transfer: with err set on a failure,
  // without it when the sink has read all it wants.
  virtual bool write(const char* data, std::size_t n) = 0;
  Error err;
};

// The outcome of one GET exchange, redirects included.
struct Exchange {
  Error parse;             // the address is malformed: nothing was sent
  Error send;              // no response: connection, certificate, time-out, refused redirect
  long status = 0;         // the final response's status
  std::string statusLine;  // e.g. "404 Not Found"
  Error stream;            // the 200 body failed part way (or the sink failed)
};

// Transfer GETs address with http's settings under ctx, following redirects that
// Updater::checkRedirect allows. The body of a final 200 response streams into sink; the body of
// any other response is not read.
Exchange Transfer(const Context& ctx, const HTTPClient& http, const std::string& address,
                  BodySink& sink);

}  // namespace kestrel::updater
