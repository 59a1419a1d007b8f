// The parts of the updater that differ between systems. Each takes the system as a value, with
// the one this program runs on as the default, so every branch is compiled and tested anywhere.
#pragma once

#include <string>

#include "shared/buildinfo/buildinfo.hpp"
#include "shared/errors/errors.hpp"

namespace kestrel::updater {

// ConfigDirFor: the per-user configuration folder on os, given the values of $HOME and
// $XDG_CONFIG_HOME (null when unset). macOS: ~/Library/Application Support; elsewhere
// $XDG_CONFIG_HOME when it is absolute, else ~/.config.
Result<std::string> ConfigDirFor(buildinfo::OS os, const char* home, const char* xdg);

// ProgramPath: the file of the program this process runs, with links resolved; "" when the
// system can't tell (then nothing is patched from it).
std::string ProgramPath();

// How a pipe gets its close-on-exec flag: with pipe2 in the same call where the system has it,
// or with fcntl after pipe (macOS has no pipe2).
enum class PipeCall { Pipe2, PipeThenFcntl };
constexpr PipeCall ThisPipeCall =
    buildinfo::ThisOS == buildinfo::OS::Linux ? PipeCall::Pipe2 : PipeCall::PipeThenFcntl;

// CloseOnExecPipe makes a pipe whose ends no program started later inherits: starting the game,
// the launcher learns that exec succeeded when the pipe closes, which a program holding an end
// open would put off until it ends. On a failure it
// returns false with errno set and leaves no descriptor open. PipeCall::Pipe2 falls back to
// the other way where the system has no pipe2.
bool CloseOnExecPipe(int fds[2], PipeCall call = ThisPipeCall);

}  // namespace kestrel::updater
