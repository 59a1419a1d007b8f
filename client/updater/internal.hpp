// Helpers shared by the updater's source files; not part of its interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/updater/updater.hpp"

namespace kestrel::updater {

// "<op> <path>: <the system's text for err, lower case>".
Error SystemError(std::string_view op, const std::string& path, int err);
// MakeDirs creates path and its missing parents with mode 0755.
Error MakeDirs(const std::string& path);
// WriteReplacing writes text to a temporary file named dir/.name- followed by random
// characters (mode 0644, locked while it is written), flushes it to disk, renames it to
// dir/name and flushes the folder. On a failure the temporary file is removed and dir/name is
// left as it was.
Error WriteReplacing(const std::string& dir, const std::string& name, const std::string& text);
// SyncFile flushes an open file's data to the disk itself (on macOS fsync alone stops at the
// drive's cache).
Error SyncFile(int fd, const std::string& path);
// SyncFolder flushes a folder's entries, so that renames into it survive a power cut.
Error SyncFolder(const std::string& path);
// RemoveIfUnheld removes the temporary at path unless a live writer holds it (see
// WriteReplacing); a link is removed itself. True when something was removed.
bool RemoveIfUnheld(const std::string& path);
// ReadAll reads a whole small regular file, at most limit bytes (more is an error); a link is
// not followed.
Result<std::string> ReadAll(const std::string& path, std::size_t limit);
// ReadOpen reads the open file fd (named path in errors) from where it stands to its end, at
// most limit bytes (more is an error). fd stays open.
Result<std::string> ReadOpen(int fd, const std::string& path, std::size_t limit);

// Where a whole update stands while its files are fetched one way or another: the bytes of the
// files before the current way, the bytes to download in all, and the listed files' bytes.
struct Tally {
  std::int64_t offset = 0, total = 0, whole = 0;
};
// FindOlder fills in each file's older file from the installed version (Installed's answer,
// "" when none), by the signed list kept for it.
void FindOlder(const Updater& u, const std::string& installed, std::vector<get>& gets);
// PlannedBytes: what fetching g costs by its cheapest way.
std::int64_t PlannedBytes(const get& g);
// WayDigests: the listed SHA-256s of g's compressed copy and patches (partial downloads named by
// them are kept for the next attempt).
std::vector<std::string> WayDigests(const updates::File& file);
// GetFile installs g's file at g.dest by the cheapest way that works: a patch from the older
// file, the compressed copy, the file itself. A way that fails falls back to the next one, and
// the log says why; a cancelled ctx stops at once. Reports go to progress as parts of tally.
// bases are the base addresses to try, in order (the update address, or the mirrors); status,
// when given, gets the error status the server gave last (0: none).
Error GetFile(const Updater& u, const Context& ctx, const std::vector<std::string>& bases,
              const get& g, const Progress& progress, Tally& tally, long* status = nullptr);
// FetchFile is Updater::download, also telling the error status the server gave last (0: none).
Error FetchFile(const Updater& u, const Context& ctx, const std::vector<std::string>& addresses,
                const std::string& dest, const Progress& progress, const std::string& name,
                std::int64_t size, const std::string& digest, long* status);
// IntactFile: path is a regular file itself (not a link) holding exactly the listed file (its
// size first, then its SHA-256).
bool IntactFile(const std::string& path, const updates::File& file);
// NewKeptLists: an empty store of kept-list verdicts for Updater::keptLists.
std::shared_ptr<KeptLists> NewKeptLists();
// FileDigest: the SHA-256 of the regular file at path (not a link), when it is at most limit
// bytes; "" when it can't be read whole.
std::string FileDigest(const std::string& path, std::int64_t limit);
// RetryAfter reads a Retry-After header given in seconds (a date is not honoured).
std::optional<std::chrono::milliseconds> RetryAfter(const std::string& text);
// RetryWait: the wait before retry number n + 1, stretched to a Retry-After the server sent
// (capped at the longest the limits allow).
std::chrono::milliseconds RetryWait(const Limits& limits, int n, const std::string& retryAfter);
// SleepFor waits d, or less when ctx ends; false when it ended.
bool SleepFor(const Context& ctx, std::chrono::milliseconds d);

// Where the body of the final 200 (or, for a range request, 206) response goes.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // open is called once when the final response's headers have arrived, before any body bytes,
  // with its status (200 or 206) and its Content-Range header (empty when absent).
  virtual Error open(long status, const std::string& contentRange) { return {}; }
  // write takes one chunk. It returns false to stop the transfer: with err set on a failure,
  // without it when the sink has read all it wants.
  virtual bool write(const char* data, std::size_t n) = 0;
  // tick is called now and then while the transfer runs, also while no byte arrives.
  virtual void tick() {}
  Error err;
};

// What one GET asks for beyond the address.
struct TransferOptions {
  std::int64_t from = 0;                 // > 0: ask for the bytes from this offset on
  std::chrono::milliseconds connect{0};  // > 0: limit on setting up the connection
  std::chrono::milliseconds stall{0};    // > 0: fail when no byte arrives for this long
  // Asked now and then while the transfer runs; an error ends it as a transient failure (the
  // slow-retrieval rule uses it).
  std::function<Error()> watch;
};

// The outcome of one GET exchange, redirects included.
struct Exchange {
  Error parse;              // the address is malformed: nothing was sent
  Error send;               // no response: connection, certificate, time-out, refused redirect
  long status = 0;          // the final response's status
  std::string statusLine;   // e.g. "404 Not Found"
  std::string retryAfter;   // the final response's Retry-After header, when it has one
  Error stream;             // the body failed part way (or the sink failed)
  bool sinkFailed = false;  // stream is the sink's own failure (the disk), not the network's
  bool transient = false;   // send or stream failed in a way that trying again may mend
};

// addressesOf: a listed path ("1.3.0/client") at each of the base addresses Updater::sources
// gives, in the same order; what Updater::download takes to fetch one file from the mirrors.
std::vector<std::string> addressesOf(const std::vector<std::string>& bases,
                                     const std::string& file);

// Transfer GETs address with http's settings under ctx, following redirects that
// Updater::checkRedirect allows. The body of a final 200 response (or 206 when options.from > 0)
// streams into sink; the body of any other response is not read.
Exchange Transfer(const Context& ctx, const HTTPClient& http, const std::string& address,
                  BodySink& sink, const TransferOptions& options = {});

}  // namespace kestrel::updater
