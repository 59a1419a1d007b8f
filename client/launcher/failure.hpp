// What went wrong, in the player's words. A failed step's error is sorted into a kind (by the
// sentinel the updater gives, else by the patterns of the updater's and the transfer library's
// messages), and each kind has one or two plain sentences: what happened and what to do. The
// exact message stays in launcher.log and behind the window's Details.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/errors/errors.hpp"

namespace kestrel::launcher {

// The step that failed; it decides the status line and which buttons are offered.
enum class Step { check, update, launch, repair };

enum class FailureKind {
  connection,   // the update server can't be reached, or the connection broke off
  slowServer,   // the update server took too long to answer: it is slow or unreachable
  server,       // the server answered, but wrongly (an HTTP error, a file that is too big)
  unsafe,       // the list or a file failed its signature, size or digest: retrying won't help
  unsupported,  // the release has no game for this platform or flavour
  diskFull,     // no space left (or the quota is used up)
  notWritable,  // the installation folder can't be written
  older,        // the server offered an older release than the installed one
  expired,      // the server's release list is out of date (past its expiry, or without one)
  gameStart,    // the game didn't start
  notOffered,   // the installed version's files are gone from the server; a newer one is listed
  other,
};

// Classify sorts err, raised by step, into a kind.
FailureKind Classify(Step step, const Error& err);

// Sentence is what the window says for a kind: one or two plain sentences.
std::string_view Sentence(FailureKind kind);

// Circumstances of a failure that its words depend on.
struct Circumstances {
  std::string installed;       // the installed game version, empty when none
  std::int64_t needBytes = 0;  // bytes the update still had to write (for a full disk)
  std::string folder;          // the installation folder, empty when unknown
  std::string repairNote;      // after a repair: what it found ("Repaired 1 file")
  std::string offered;         // the newer release the server lists in place of the installed
};

// Told is what the window says about a failed step: a heading, the plain sentence under it,
// and whether it is news rather than an error (a game that can be played while the server
// offers nothing newer or can't be reached), which the window shows in a neutral tone.
struct Told {
  std::string heading;
  std::string sentence;
  bool neutral = false;
};
Told Tell(Step step, FailureKind kind, const Circumstances& c);

// Bytes in megabytes of 1,000,000, with one decimal ("21.0"): the window and the log use the
// same unit.
std::string MB(std::int64_t bytes);

// StepText is the status line's step ("Couldn't update", without the full stop).
std::string_view StepText(Step step);

}  // namespace kestrel::launcher
