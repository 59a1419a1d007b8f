// PNG decoding and encoding through libspng.
#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

struct CtxFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

Error PngError(int code) {
  return Errorf("png: %s", spng_strerror(code));
}

// Pictures larger than this are refused before any pixel memory is allocated.
constexpr uint32_t kMaxSide = 16384;
constexpr size_t kMaxBytes = size_t{256} << 20;

// Deflate never expands its input by more than this factor (a run of 258 bytes costs at least
// two bits), so a file of n bytes holds at most this many times n bytes of rows.
constexpr uint64_t kMaxInflation = 1032;

// The bytes of filtered rows a header declares: one filter byte per row and the samples at
// the declared depth (without interlacing, which only adds to it).
uint64_t declaredRowBytes(const spng_ihdr& h) {
  uint64_t channels = 1;
  switch (h.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      channels = 3;
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      channels = 2;
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      channels = 4;
      break;
    default:  // grey, indexed
      break;
  }
  const uint64_t bits = uint64_t{h.width} * channels * h.bit_depth;
  return ((bits + 7) / 8 + 1) * h.height;
}

}  // namespace

Result<Picture> DecodePNG(std::span<const uint8_t> data) {
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) return Fail(Error::New("png: out of memory"));
  spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
  spng_set_chunk_limits(ctx.get(), 1 << 24, 1 << 26);
  if (int err = spng_set_png_buffer(ctx.get(), data.data(), data.size()))
    return Fail(PngError(err));
  struct spng_ihdr ihdr;
  if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return Fail(PngError(err));
  size_t size = 0;
  if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size))
    return Fail(PngError(err));
  if (size > kMaxBytes || size != size_t{ihdr.width} * ihdr.height * 4)
    return Fail(Errorf("png: image %ux%u is too large", ihdr.width, ihdr.height));
  // A header may declare far more than its file could hold: refused before allocating for it.
  if (declaredRowBytes(ihdr) > kMaxInflation * data.size())
    return Fail(Errorf("png: image %ux%u at %u bits cannot come from a file of %zu bytes",
                       ihdr.width, ihdr.height, unsigned{ihdr.bit_depth}, data.size()));
  Picture pic = Picture::New(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
  if (int err = spng_decode_image(ctx.get(), pic.Pix.data(), pic.Pix.size(), SPNG_FMT_RGBA8,
                                  SPNG_DECODE_TRNS))
    return Fail(PngError(err));
  return pic;
}

Result<std::vector<uint8_t>> EncodePNG(const Picture& pic) {
  if (!WellFormed(pic)) return Fail(Error::New("png: cannot encode an empty picture"));
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return Fail(Error::New("png: out of memory"));
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  struct spng_ihdr ihdr = {};
  ihdr.width = static_cast<uint32_t>(pic.W);
  ihdr.height = static_cast<uint32_t>(pic.H);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int err = spng_set_ihdr(ctx.get(), &ihdr)) return Fail(PngError(err));
  if (int err = spng_encode_image(ctx.get(), pic.Pix.data(), pic.Pix.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE))
    return Fail(PngError(err));
  size_t len = 0;
  int err = 0;
  void* buf = spng_get_png_buffer(ctx.get(), &len, &err);
  if (!buf) return Fail(PngError(err));
  std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
  std::free(buf);
  return out;
}

Error WritePNG(const std::string& path, const Picture& pic) {
  auto png = EncodePNG(pic);
  if (!png) return png.error();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Errorf("png: open %s: %s", path.c_str(), SystemText(errno).c_str());
  bool ok = std::fwrite(png->data(), 1, png->size(), f) == png->size();
  int write_errno = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    write_errno = errno;
  }
  if (!ok) return Errorf("png: write %s: %s", path.c_str(), SystemText(write_errno).c_str());
  return Error{};
}

}  // namespace kestrel::gfx
