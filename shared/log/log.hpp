// The process-wide logger: "YYYY/MM/DD HH:MM:SS message\n" to standard error, and to a file once
// the launcher's window run opens one. Safe to call from any thread.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::log {

// Print writes one line: local date and time, a space, the message escaped (kestrel::Escape: a
// line break, a control character, a backslash or bytes that are not UTF-8 inside it are
// written as escapes), and a line break. One line break ending the message is dropped first.
void Print(std::string_view message);

// Printf formats like printf, then Print.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports are the start-up lines of the picture modules that say what they found ("images: item
// icons: 5 production pictures"). A library writes them only when its program asks: SetReports
// turns them on (the launcher does); Reportf prints like Printf while they are on.
void SetReports(bool on);
void Reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// SetFile makes every later line go first to file, then to standard error. nullptr: standard
// error only. The logger does not own the file.
void SetFile(std::FILE* file);

// SetCapture routes lines (with their date prefix) to fn instead of the streams; for tests.
// An empty function restores the streams.
void SetCapture(std::function<void(const std::string&)> fn);

// Captured collects what is logged while it lives, each line without its date and time (but
// with its line break), instead of writing it out; for tests.
struct Captured {
  std::vector<std::string> lines;
  Captured();
  ~Captured();
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
};

// Prefix returns the date and time prefix for now, e.g. "2026/12/16 21:40:05 ".
std::string Prefix();

}  // namespace kestrel::log
