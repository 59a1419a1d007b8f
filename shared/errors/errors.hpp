// Failures as values: a message, an optional wrapped cause, and identity for fixed sentinels.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel {

// An error is a shared, immutable message with an optional cause. A default-constructed Error
// means "no error". Copies share identity, so a sentinel defined once (ErrDone, ErrOlder) is
// recognised with Is() through any number of wraps.
class Error {
 public:
  Error() = default;

  // A new error with exactly this message.
  static Error New(std::string message);
  // An error whose message is `message` (already complete) and whose cause is `cause`.
  static Error WithCause(std::string message, Error cause);

  explicit operator bool() const { return data_ != nullptr; }
  bool ok() const { return data_ == nullptr; }

  // The whole message; empty when there is no error.
  const std::string& message() const;
  // The wrapped error, or no error.
  Error cause() const;

  // Identity: true when both name the same error value (or both are none).
  bool same(const Error& other) const { return data_ == other.data_; }

 private:
  struct Data {
    std::string message;
    std::shared_ptr<const Data> cause;
  };
  explicit Error(std::shared_ptr<const Data> d) : data_(std::move(d)) {}
  std::shared_ptr<const Data> data_;
};

// Wrap(prefix, cause) is the error "prefix: <cause's message>" that keeps cause for Is().
Error Wrap(std::string_view prefix, const Error& cause);

// Is reports whether target appears in err's chain of causes, by identity.
bool Is(const Error& err, const Error& target);

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(Error e) {
  return std::unexpected<Error>(std::move(e));
}

// SystemText is the system's text for an errno value with its first letter in lower case, as our
// messages are written ("no such file or directory"); LowerFirst does the same for any text
// (a std::error_code's message). Only an ASCII capital is changed.
std::string SystemText(int err);
std::string LowerFirst(std::string_view text);

// Quote writes s in double quotes, escaped as Escape does (shared/errors/escape.hpp) with the
// double quote escaped too: valid UTF-8 without control characters whatever s holds.
std::string Quote(std::string_view s);

// Sprintf is printf into a std::string. Use Quote() for %q and .message() for %v / %w.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Errorf(format, ...) is Error::New(Sprintf(format, ...)).
Error Errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kestrel
