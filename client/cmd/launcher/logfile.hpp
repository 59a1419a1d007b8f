// The launcher's log file, "launcher.log" in the installation folder. Every process appends to
// it, so two launchers started together keep each other's lines; once it has grown to
// updater::MaxLogSize it moves to "launcher.log.1" (replacing an older one) and a new file starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrel::cmd {

// OpenLogFile creates the folder and opens its "launcher.log" for appending (mode 0666 before
// the file-creation mask), moving a full one aside first. nullptr when either fails.
std::FILE* OpenLogFile(const std::string& dir, std::int64_t limit);

// LogToFileOnly writes message as the logger writes a line (its time first, escaped) to file
// alone, not to standard error: for a message the program prints there itself. Nothing when
// file is null.
void LogToFileOnly(std::FILE* file, std::string_view message);

}  // namespace kestrel::cmd
