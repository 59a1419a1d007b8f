#include "client/launcher/failure.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "client/updater/updater.hpp"

namespace kestrel::launcher {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

template <std::size_t N>
bool containsAny(const std::string& text, const std::array<std::string_view, N>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string::npos; });
}

// httpStatus finds an HTTP status that ends a message ("...: 404 Not Found"): the three
// digits after the last ": ", or 0.
int httpStatus(std::string_view message) {
  auto colon = message.rfind(": ");
  if (colon == std::string_view::npos) return 0;
  std::string_view rest = message.substr(colon + 2);
  if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' ')) return 0;
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return 0;
    status = status * 10 + (rest[i] - '0');
  }
  return status >= 100 && status <= 599 ? status : 0;
}

// Texts of the operating system (strerror) and of the transfer library (libcurl), lower case.
constexpr std::array<std::string_view, 2> kDiskFull = {"no space left on device",
                                                       "disk quota exceeded"};
constexpr std::array<std::string_view, 3> kNotWritable = {
    "permission denied", "read-only file system", "operation not permitted"};
// The release list's own checks and the file checks after a download.
constexpr std::array<std::string_view, 5> kUnsafe = {
    "updates: ",  // signature, key and list validation (shared/updates)
    "isn't the file listed",
    "bytes, not the ",
    "is more than the ",
    "certificate",
};
constexpr std::array<std::string_view, 3> kUnsupported = {" has no client for ",
                                                          " has no 2.5d client", "2.5d client for"};
constexpr std::array<std::string_view, 5> kServer = {" is too big", "too many redirects",
                                                     "refused a redirect", " isn't https",
                                                     "answered the range with"};
// A server too slow to answer in time: not the player's connection to blame.
constexpr std::array<std::string_view, 5> kSlow = {"connection timed out", "timed out",
                                                   "timeout was reached", "deadline exceeded",
                                                   "operation too slow"};
constexpr std::array<std::string_view, 15> kConnection = {
    "no byte arrived for",          // the updater's stall rule
    "the connection closed after",  // a body shorter than listed, without a length
    "couldn't connect",
    "failed to connect",
    "could not resolve",
    "couldn't resolve",
    "connection refused",
    "connection reset",
    "transfer closed",
    "recv failure",
    "send failure",
    "network is unreachable",
    "no route to host",
    "empty reply from server",
    "stalled",
};

}  // namespace

FailureKind Classify(Step step, const Error& err) {
  if (step == Step::launch) return FailureKind::gameStart;
  // By identity, else by its text (an error rebuilt from a message loses the identity).
  if (Is(err, updater::ErrOlder) ||
      err.message().find(updater::ErrOlder.message()) != std::string::npos) {
    return FailureKind::older;
  }
  if (Is(err, updater::ErrNoExpiry) ||
      err.message().find(updater::ErrNoExpiry.message()) != std::string::npos ||
      err.message().find("updates: the release list expired on ") != std::string::npos) {
    return FailureKind::expired;
  }
  if (Is(err, updater::ErrNotOffered)) return FailureKind::notOffered;
  const std::string m = lower(err.message());
  // Disk and folder first: a full disk shows up inside a download's error as well.
  if (containsAny(m, kDiskFull)) return FailureKind::diskFull;
  if (containsAny(m, kNotWritable)) return FailureKind::notWritable;
  if (containsAny(m, kUnsupported)) return FailureKind::unsupported;
  // A certificate problem is a safety matter, but a clock or a portal can cause it; it stays
  // under unsafe because the player can do nothing better than tell us.
  if (containsAny(m, kUnsafe)) return FailureKind::unsafe;
  if (httpStatus(err.message()) != 0 || containsAny(m, kServer)) return FailureKind::server;
  if (containsAny(m, kSlow)) return FailureKind::slowServer;
  if (containsAny(m, kConnection)) return FailureKind::connection;
  return FailureKind::other;
}

std::string_view Sentence(FailureKind kind) {
  switch (kind) {
    case FailureKind::connection:
      return "Can't reach the update server. Check your connection, then Retry.";
    case FailureKind::slowServer:
      return "The update server is slow or unreachable right now. Retry in a little while.";
    case FailureKind::server:
      return "The update server isn't answering properly. Try again later.";
    case FailureKind::unsafe:
      return "The update didn't pass its safety check, so it wasn't installed. Retry won't help: "
             "open the log folder (L) and send us launcher.log.";
    case FailureKind::unsupported:
      return "This release has no game for your computer yet. Try again later.";
    case FailureKind::diskFull:
      return "Your disk is full. Free some space, then Retry.";
    case FailureKind::notWritable:
      return "The launcher can't write to its game folder. Check that folder's permissions, then "
             "Retry.";
    case FailureKind::older:
      return "The update server offered an older version than this launcher has seen. Try again "
             "later.";
    case FailureKind::expired:
      return "The update server's release list is out of date, so nothing new can be installed "
             "from it. Try again later.";
    case FailureKind::gameStart:
      return "Repair checks the game's files and downloads again what is damaged or missing.";
    case FailureKind::notOffered:
      return "This version is no longer offered. Retry updates to the newest release.";
    case FailureKind::other:
      break;
  }
  return "Something went wrong. Retry, and if it happens again, open the log folder (L) and send "
         "us launcher.log.";
}

std::string MB(std::int64_t bytes) {
  return Sprintf("%.1f", static_cast<double>(bytes) / 1e6);
}

Told Tell(Step step, FailureKind kind, const Circumstances& c) {
  Told t{std::string(StepText(step)) + ".", std::string(Sentence(kind)), false};
  const bool game = !c.installed.empty();
  if (game && kind == FailureKind::older) {
    // The installed game is newer than what the server offers: nothing is wrong.
    t = {"Kestrelmark " + c.installed + " is ready (the server offers nothing newer).", "", true};
  } else if (game && step == Step::check && kind == FailureKind::connection) {
    t = {"You're offline. You can play " + c.installed + ".",
         "Retry looks for updates once you're connected.", true};
  } else if (game && step == Step::check && kind == FailureKind::slowServer) {
    t = {"The update server is slow or unreachable. You can play " + c.installed + ".",
         "Retry looks for updates again.", true};
  } else if (kind == FailureKind::diskFull) {
    t.sentence = "Your disk is full";
    if (c.needBytes > 0) t.sentence += ": the update needs " + MB(c.needBytes) + " MB more";
    if (!c.folder.empty()) t.sentence += " in " + c.folder;
    t.sentence += ". Free some space there, then Retry.";
  } else if (step == Step::launch && !c.repairNote.empty()) {
    // A repair came before: the files are whole, so only the logs can tell what is wrong.
    t = {c.repairNote + ", but the game still won't start.",
         "Open the log folder (L) and send us launcher.log and client.log.", false};
  }
  // The installed version is gone from the server (only that error names a newer release).
  if (!c.offered.empty()) {
    t.sentence = "This version is no longer offered. Retry updates to " + c.offered + ".";
  }
  return t;
}

std::string_view StepText(Step step) {
  switch (step) {
    case Step::check:
      return "Couldn't check for updates";
    case Step::update:
      return "Couldn't update";
    case Step::launch:
      return "Couldn't start the game";
    case Step::repair:
      return "Couldn't repair the game";
  }
  return "Couldn't update";
}

}  // namespace kestrel::launcher
