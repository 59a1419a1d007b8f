/*
 * A process-wide logger: every entry point turns its arguments into text and hands it to Print.
 * Print adds the time prefix, escapes the message and writes under one mutex. If a capture
 * function is set it alone receives the line; otherwise the line goes to the file, if one is set,
 * and then to standard error. mu guards file and capture, while reports is atomic and read without
 * the lock. Captured sets the capture when it is built and clears it when destroyed.
 */
#include "shared/log/log.hpp"

#include <atomic>
#include <cstdarg>
#include <ctime>
#include <mutex>

#include "shared/errors/escape.hpp"

namespace kestrel::log {

namespace {
std::mutex mu;
std::FILE* file = nullptr;
std::function<void(const std::string&)> capture;
std::atomic<bool> reports{false};

// vsnprintf consumes the va_list it is given, so the first try in the stack buffer uses a copy. If
// the text needed more room, n is its full length: the string is sized to n and args formatted
// again, with size+1 leaving room for the terminator. A 600-byte result gives n = 600 ≥ 512, so
// resize(600) and a second pass. A negative n yields "".
std::string format(const char* format, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string text;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, n);
  } else if (n >= 0) {
    text.resize(static_cast<size_t>(n));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  return text;
}
}  // namespace

std::string Prefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's tm, so threads logging at once do not share a static buffer.
  localtime_r(&now, &local);
  char buf[32];
  // Every field is zero-padded, so each prefix has the same length; Captured relies on this to cut
  // it off.
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

void Print(std::string_view message) {
  std::string line = Prefix();
  // Messages carry texts from outside (reason phrases, addresses, file names): every line is
  // escaped here, so nothing logged can forge or break a line or drive a terminal.
  if (message.ends_with('\n')) message.remove_suffix(1);
  AppendEscaped(line, message);
  line += '\n';
  // The lock is taken only after the line is built, so formatting and escaping run unlocked, yet
  // each whole line is written without interleaving with other threads.
  std::lock_guard lock(mu);
  if (capture) {
    capture(line);
    return;
  }
  if (file) {
    std::fwrite(line.data(), 1, line.size(), file);
    // The file is flushed after each line so that it holds everything logged up to a crash.
    std::fflush(file);
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  Print(text);
}

void SetReports(bool on) {
  reports = on;
}

void Reportf(const char* fmt, ...) {
  // Checked before formatting, so Reportf costs only this load while reports are off.
  if (!reports) return;
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  Print(text);
}

void SetFile(std::FILE* f) {
  std::lock_guard lock(mu);
  file = f;
}

void SetCapture(std::function<void(const std::string&)> fn) {
  std::lock_guard lock(mu);
  capture = std::move(fn);
}

Captured::Captured() {
  // The prefix is removed by the length of a fresh Prefix(), which matches because every prefix
  // has the same width. The lambda holds this, so the capture must be cleared before the object
  // dies.
  SetCapture([this](const std::string& line) { lines.push_back(line.substr(Prefix().size())); });
}

Captured::~Captured() {
  SetCapture(nullptr);
}

}  // namespace kestrel::log
