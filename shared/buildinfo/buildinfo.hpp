// Settings fixed when the launcher is built (see cmake/build_settings.cmake).
#pragma once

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

// The system-processor this program was compiled for, e.g. "linux-amd64", "darwin-amd64".
constexpr std::string_view Platform =
#if defined(__APPLE__)
    "darwin-"
#elif defined(__linux__)
    "linux-"
#elif defined(__FreeBSD__)
    "freebsd-"
#else
    "unknown-"
#endif
#if defined(__x86_64__)
    "amd64";
#elif defined(__aarch64__)
    "arm64";
#elif defined(__i386__)
    "386";
#else
    "unknown";
#endif

// ShownVersion is the launcher version as people see it: "dev" when empty.
constexpr std::string_view ShownVersion(std::string_view v) { return v.empty() ? "dev" : v; }

}  // namespace kestrel::buildinfo
