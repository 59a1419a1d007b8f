// Settings fixed when the launcher is built (see cmake/build_settings.cmake).
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrel::buildinfo {

// The launcher's version in release form; empty for a development build.
extern const std::string_view LauncherVersion;
// "2.5d" for the 2.5D client; anything else (normally empty) for the 2D client.
extern const std::string_view ClientFlavour;
// Update address used when the updates flag is empty.
extern const std::string_view DefaultUpdatesURL;
// Trusted release public keys, one per line (see updates::DecodeKey).
extern const std::string_view TrustedKeysText;
// Revoked release public keys, in the same form: a signature by one of them never counts, even
// when the same key is also trusted.
extern const std::string_view RevokedKeysText;

// The systems and processors that platform strings name. The one this program is compiled for
// is picked here; everything else takes it as a value, so that the branches of other systems
// are compiled and tested on every system.
enum class OS { Linux, Darwin, FreeBSD, Unknown };
enum class Arch { AMD64, ARM64, X86, Unknown };

constexpr OS ThisOS =
#if defined(__APPLE__)
    OS::Darwin;
#elif defined(__linux__)
    OS::Linux;
#elif defined(__FreeBSD__)
    OS::FreeBSD;
#else
    OS::Unknown;
#endif

constexpr Arch ThisArch =
#if defined(__x86_64__)
    Arch::AMD64;
#elif defined(__aarch64__)
    Arch::ARM64;
#elif defined(__i386__)
    Arch::X86;
#else
    Arch::Unknown;
#endif

constexpr std::string_view OSName(OS os) {
  switch (os) {
    case OS::Linux:
      return "linux";
    case OS::Darwin:
      return "darwin";
    case OS::FreeBSD:
      return "freebsd";
    case OS::Unknown:
      break;
  }
  return "unknown";
}

constexpr std::string_view ArchName(Arch arch) {
  switch (arch) {
    case Arch::AMD64:
      return "amd64";
    case Arch::ARM64:
      return "arm64";
    case Arch::X86:
      return "386";
    case Arch::Unknown:
      break;
  }
  return "unknown";
}

// PlatformName is a platform string, "<os>-<processor>" (e.g. "linux-amd64", "darwin-arm64"),
// held in place so that it is made at compile time.
class PlatformName {
 public:
  constexpr PlatformName(OS os, Arch arch) {
    append(OSName(os));
    append("-");
    append(ArchName(arch));
  }
  constexpr std::string_view view() const { return {text_, size_}; }

 private:
  constexpr void append(std::string_view s) {
    for (char c : s) text_[size_++] = c;
  }
  char text_[24] = {};
  std::size_t size_ = 0;
};

inline constexpr PlatformName ThisPlatform{ThisOS, ThisArch};
// The platform this program was compiled for: the key of its files in a release list.
constexpr std::string_view Platform = ThisPlatform.view();

// ShownVersion is the launcher version as people see it: "dev" when empty.
constexpr std::string_view ShownVersion(std::string_view v) {
  return v.empty() ? "dev" : v;
}

}  // namespace kestrel::buildinfo
