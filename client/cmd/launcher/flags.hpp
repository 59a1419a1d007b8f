// The launcher's command-line flags: single- or double-dash names; a text flag takes the next
// argument or "=value"; a switch is on when named bare, or set with "=true" / "=false" (and the
// other usual spellings). Parsing stops at the first argument that is not a flag, or after "--".
#pragma once

#include <string>
#include <vector>

#include "shared/errors/errors.hpp"

namespace kestrel::cmd {

// ErrHelp is what Parse returns for -h or -help: the caller prints the usage and exits 0.
extern const Error ErrHelp;

class FlagSet {
 public:
  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  // Text defines a text flag stored in *value; Switch a switch stored in *on.
  void Text(std::string name, std::string* value, std::string help);
  void Switch(std::string name, bool* on, std::string help);

  // Parse reads the arguments after the program name. It returns ErrHelp for -h / -help, or
  // the message of a malformed line ("flag provided but not defined: -x", "flag needs an
  // argument: -updates", "invalid boolean value \"x\" for -version: parse error").
  Error Parse(const std::vector<std::string>& args);

  // Usage is "Usage of <program>:" and each flag with its help, in name order.
  std::string Usage() const;

 private:
  struct Flag {
    std::string name;
    std::string help;
    std::string* text = nullptr;  // set for text flags
    bool* on = nullptr;           // set for switches
  };
  Flag* find(const std::string& name);

  std::string program_;
  std::vector<Flag> flags_;
};

// AsksFor tells, before the command line is parsed, whether it turns the switch on: named bare or
// with a value that isn't false, before "--" and the first argument that isn't a flag, values of
// the text flags skipped. An unreadable value counts as on, so a caller that must be careful is.
bool AsksFor(const std::vector<std::string>& args, const std::string& name,
             const std::vector<std::string>& textFlags);

// ParseBool accepts 1, t, T, TRUE, true, True and 0, f, F, FALSE, false, False.
bool ParseBool(const std::string& text, bool* value);

}  // namespace kestrel::cmd
