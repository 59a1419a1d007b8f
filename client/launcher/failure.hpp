// What went wrong, in the player's words. A failed step's error is sorted into a kind (by the
// sentinel the updater gives, else by the patterns of the updater's and the transfer library's
// messages), and each kind has one or two plain sentences: what happened and what to do. The
// exact message stays in launcher.log and behind the window's Details.
#pragma once

#include <string>
#include <string_view>

#include "shared/errors/errors.hpp"

namespace kestrel::launcher {

// The step that failed; it decides the status line and which buttons are offered.
enum class Step { check, update, launch, repair };

enum class FailureKind {
  connection,   // the update server can't be reached, or the connection broke off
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

// StepText is the status line's step ("Couldn't update", without the full stop).
std::string_view StepText(Step step);

}  // namespace kestrel::launcher
