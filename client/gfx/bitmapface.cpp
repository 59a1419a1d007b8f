// The built-in 7 x 13 bitmap face: the public-domain misc-fixed font, embedded gzip-compressed
// and inflated once on first use.
#include <zlib.h>

#include <mutex>

#include "client/gfx/internal.hpp"
#include "embedded/gfx_fonts.hpp"

namespace kestrel::gfx {

namespace {

std::vector<uint8_t> Inflate(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return out;  // gzip wrapper
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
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

}  // namespace

std::shared_ptr<Face> BitmapFace() {
  static std::once_flag once;
  static std::shared_ptr<Face> face;
  std::call_once(once, [] {
    auto gz = embedfs::gfx_fonts().ReadFile("7x13.pcf.gz");
    if (!gz) return;
    auto made = NewFreeTypeFace(Inflate(gz->data(), gz->size()), 13, 7);
    if (made) face = std::move(*made);
  });
  return face;
}

}  // namespace kestrel::gfx
