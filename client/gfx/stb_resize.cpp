// The one translation unit that compiles stb_image_resize.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_resize.h>

namespace kestrel::gfx {

// Catmull-Rom resize of straight-alpha RGBA (stb premultiplies internally while filtering).
bool ResizeCatmullRom(const unsigned char* in, int iw, int ih, unsigned char* out, int ow, int oh) {
  return stbir_resize_uint8_generic(in, iw, ih, iw * 4, out, ow, oh, ow * 4, 4, 3, 0,
                                    STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                                    STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

}  // namespace kestrel::gfx
