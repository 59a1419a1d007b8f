// Rebuilding a listed file from a downloaded Zstandard frame: the file compressed whole, or a
// patch made with an older file as its reference. Used by the updater's ways of getting a file
// (ways.cpp) and by the download benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/errors/errors.hpp"

namespace kestrel::updater {

// What the decoder may use besides the mapped files: frames asking for more are refused.
inline constexpr std::size_t MaxDecoderMemory = 64 << 20;

struct UnpackStats {
  std::size_t decoderBytes = 0;  // the decoder's own memory at its largest
};

// Unpack decodes the single Zstandard frame in the file packed into a new file out (created
// anew, mode 0600), with the file older, when not empty, memory-mapped as the frame's reference
// (patch-from). The output is written through a mapping of out, hashed as it grows, and may not
// pass size bytes; frames asking for a larger window than updates::PatchWindowLog allows are
// refused. On success out holds exactly size bytes whose SHA-256 is sha256 (flushed to disk with
// sync); on any failure out is removed and the error says why: "the patch's frame asks for a %s
// window", "it decodes past the listed %lld bytes", "it ends early", "it decodes to %lld bytes, not
// the %lld listed", "it decodes to other bytes than the file listed (their SHA-256 differs)",
// "bytes follow its frame", or the decoder's or the system's own text.
Error Unpack(const std::string& packed, const std::string& older, const std::string& out,
             std::int64_t size, const std::string& sha256, bool sync, UnpackStats* stats = nullptr);

}  // namespace kestrel::updater
