/*
 * Parses the launcher's command line into variables the caller owns. Text and Switch record a name
 * with a pointer to store into, Parse walks the arguments in order and writes through those
 * pointers as it goes, and Usage prints the recorded flags sorted by name. Flags must be
 * registered before Parse, since an unrecorded name is reported as undefined. AsksFor reads the
 * same syntax without a FlagSet, so one switch can be checked before the full parse.
 */
#include "client/cmd/launcher/flags.hpp"

#include <algorithm>

namespace kestrel::cmd {

// Parse returns this only when no flag named h or help is defined; a defined flag of that name is
// found first and handled like any other.
const Error ErrHelp = Error::New("flag: help requested");

void FlagSet::Text(std::string name, std::string* value, std::string help) {
  flags_.push_back(Flag{std::move(name), std::move(help), value, nullptr});
}

void FlagSet::Switch(std::string name, bool* on, std::string help) {
  flags_.push_back(Flag{std::move(name), std::move(help), nullptr, on});
}

// A linear search that returns the first match, so if a name is registered twice the earlier entry
// wins and the later pointer is never written.
FlagSet::Flag* FlagSet::find(const std::string& name) {
  for (Flag& f : flags_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// On a false return *value is left untouched, so a rejected spelling keeps the switch's previous
// value.
bool ParseBool(const std::string& text, bool* value) {
  static const char* const kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* t : kTrue) {
    if (text == t) {
      *value = true;
      return true;
    }
  }
  for (const char* f : kFalse) {
    if (text == f) {
      *value = false;
      return true;
    }
  }
  return false;
}

// Values are stored as each argument is read, so an error part-way leaves the earlier flags
// already set, and a flag named twice keeps its last value.
Error FlagSet::Parse(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" alone and anything not starting with "-" end the flags.
    if (arg.size() < 2 || arg[0] != '-') return {};
    size_t dashes = 1;
    if (arg[1] == '-') {
      if (arg.size() == 2) return {};  // "--": the rest is not flags
      dashes = 2;
    }
    std::string name = arg.substr(dashes);
    // For example "---x" leaves "-x" and "-=x" leaves "=x", both rejected here.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Errorf("bad flag syntax: %s", arg.c_str());
    }
    std::string value;
    size_t eq = name.find('=');
    bool hasValue = eq != std::string::npos;
    if (hasValue) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }

    Flag* f = find(name);
    if (!f) {
      if (name == "h" || name == "help") return ErrHelp;
      return Errorf("flag provided but not defined: -%s", name.c_str());
    }
    // A switch never takes the next argument; "-rollback=" has an empty value, which ParseBool
    // rejects.
    if (f->on) {
      if (!hasValue) {
        *f->on = true;
      } else if (!ParseBool(value, f->on)) {
        return Errorf("invalid boolean value %s for -%s: parse error", Quote(value).c_str(),
                      name.c_str());
      }
      continue;
    }
    // A text flag takes the next argument when it has no "=value", whatever that looks like.
    if (!hasValue) {
      if (i + 1 >= args.size()) return Errorf("flag needs an argument: -%s", name.c_str());
      // Pre-incrementing consumes the value, so the loop does not read it again as a flag.
      value = args[++i];
    }
    *f->text = value;
  }
  return {};
}

std::string FlagSet::Usage() const {
  std::vector<const Flag*> sorted;
  for (const Flag& f : flags_) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });
  std::string out = "Usage of " + program_ + ":\n";
  for (const Flag* f : sorted) {
    out += "  -" + f->name;
    if (f->text) out += " value";
    out += "\n    \t" + f->help + "\n";
  }
  return out;
}

}  // namespace kestrel::cmd

namespace kestrel::cmd {

// Unlike Parse, unknown flags are not errors here; they are stepped over. A value for the named
// switch that ParseBool rejects, such as "=maybe", returns true.
bool AsksFor(const std::vector<std::string>& args, const std::string& name,
             const std::vector<std::string>& textFlags) {
  for (std::size_t i = 0; i < args.size(); i++) {
    std::string_view a = args[i];
    if (a == "--" || a.size() < 2 || a[0] != '-') return false;
    a.remove_prefix(a.starts_with("--") ? 2 : 1);
    auto eq = a.find('=');
    std::string_view flag = a.substr(0, eq);
    if (flag == name) {
      bool on = true;
      if (eq != std::string_view::npos && ParseBool(std::string(a.substr(eq + 1)), &on)) return on;
      return true;
    }
    bool text = std::find(textFlags.begin(), textFlags.end(), flag) != textFlags.end();
    // With "-server -rollback-launcher", server is a text flag with no "=", so the next argument
    // is skipped as its value and the result is false.
    if (text && eq == std::string_view::npos) i++;  // its value
  }
  return false;
}

}  // namespace kestrel::cmd
