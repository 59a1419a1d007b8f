// The built-in bitmap faces: the public-domain 7 x 13 misc-fixed font, and the fallbacks for
// other scripts (efont-unicode 12 px, misc-fixed 9 x 15), embedded gzip-compressed and inflated
// once on first use.
#include <zlib.h>

#include <mutex>

#include "client/gfx/internal.hpp"
#include "embedded/gfx_fonts.hpp"

namespace kestrel::gfx {

std::vector<uint8_t> InflateFont(std::string_view name) {
  std::vector<uint8_t> out;
  auto gz = embedfs::gfx_fonts().ReadFile(std::string(name));
  if (!gz) return out;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return out;  // gzip wrapper
  z.next_in = const_cast<Bytef*>(gz->data());
  z.avail_in = static_cast<uInt>(gz->size());
  uint8_t chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) out.clear();
  return out;
}

namespace {

// The plain 7 x 13 face alone; characters it lacks advance 7 and draw nothing.
std::shared_ptr<Face> plainBitmapFace() {
  static std::once_flag once;
  static std::shared_ptr<Face> face;
  std::call_once(once, [] {
    auto made = NewFreeTypeFace(InflateFont("7x13.pcf.gz"), 13, 7);
    if (made) face = std::move(*made);
  });
  return face;
}

}  // namespace

std::shared_ptr<Face> BitmapFace() {
  static std::once_flag once;
  static std::shared_ptr<Face> face;
  std::call_once(once, [] {
    if (auto plain = plainBitmapFace()) face = WithFallback(std::move(plain));
  });
  return face;
}

}  // namespace kestrel::gfx
