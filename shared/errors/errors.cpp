/*
 * Builds errors as shared, immutable message nodes linked through their causes, plus the text
 * helpers that fill those messages. New and WithCause allocate a node. Wrap prefixes the cause's
 * message and links the cause, so Is can walk the chain comparing node pointers. Sprintf and
 * Errorf both format through VSprintf, while Quote and SystemText prepare outside text for
 * messages.
 */
#include "shared/errors/errors.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shared/errors/escape.hpp"

namespace kestrel {

namespace {
// message() returns this by reference when there is no error, so it must outlive every caller; a
// namespace-scope object does.
const std::string kEmpty;

std::string VSprintf(const char* format, va_list args) {
  va_list copy;
  // vsnprintf consumes a va_list, so the first pass works on a copy and args stays usable for the
  // second pass.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  // n excludes the terminator: a 255-character result fits the 256-byte buffer, while a
  // 256-character one takes the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string out(static_cast<size_t>(n), '\0');
  // The size passed counts the terminator, which lands on the string's own trailing NUL position.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}
}  // namespace

Error Error::New(std::string message) {
  return Error(std::make_shared<const Data>(Data{std::move(message), nullptr}));
}

Error Error::WithCause(std::string message, Error cause) {
  return Error(std::make_shared<const Data>(Data{std::move(message), std::move(cause.data_)}));
}

const std::string& Error::message() const {
  return data_ ? data_->message : kEmpty;
}

Error Error::cause() const {
  return data_ ? Error(data_->cause) : Error();
}

Error Wrap(std::string_view prefix, const Error& cause) {
  std::string msg(prefix);
  msg += ": ";
  msg += cause.message();
  return Error::WithCause(std::move(msg), cause);
}

bool Is(const Error& err, const Error& target) {
  // A none target matches only a none err; otherwise the loop below would never run and every
  // error would answer false.
  if (!target) return !err;
  for (Error e = err; e; e = e.cause()) {
    if (e.same(target)) return true;
  }
  return false;
}

std::string LowerFirst(std::string_view text) {
  std::string out(text);
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  // A capital that starts an abbreviation ("RPC", "I/O") stays.
  bool word = out.size() < 2 || (out[1] >= 'a' && out[1] <= 'z') || out[1] == ' ';
  if (!out.empty() && upper(out[0]) && word) out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

std::string SystemText(int err) {
  return LowerFirst(std::strerror(err));
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  // The quote itself is the only character escaped beyond the shared escaping, so a quoted
  // text reads back with Unescape once its outer quotes are taken off.
  for (std::size_t start = 0;;) {
    const std::size_t q = s.find('"', start);
    AppendEscaped(out, s.substr(start, q == std::string_view::npos ? q : q - start));
    if (q == std::string_view::npos) break;
    out += "\\\"";
    start = q + 1;
  }
  out += '"';
  return out;
}

std::string Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VSprintf(format, args);
  va_end(args);
  return s;
}

Error Errorf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VSprintf(format, args);
  va_end(args);
  return Error::New(std::move(s));
}

}  // namespace kestrel
