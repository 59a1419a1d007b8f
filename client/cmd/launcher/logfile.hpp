// The launcher's log file, "launcher.log" in the installation folder. Every process appends to
// it, so two launchers started together keep each other's lines; once it has grown to
// updater::MaxLogSize it moves to "launcher.log.1" (replacing an older one) and a new file starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrel::cmd {

// OpenLogFile creates the folder and opens its "launcher.log" for appending (mode 0666 before
// the file-creation mask), moving a full one aside first. nullptr when either fails.
std::FILE* OpenLogFile(const std::string& dir, std::int64_t limit);

}  // namespace kestrel::cmd
