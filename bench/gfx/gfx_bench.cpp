// Figures for the drawing paths the toolkit runs every frame.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "bench/alloc_count.hpp"
#include "client/gfx/gfx.hpp"

namespace kestrel::gfx {
namespace {

Image Filled(int w, int h, Color c) {
  Image im = *Image::New(w, h);
  im.Fill(c);
  return im;
}

// The canvas (960 x 540, partly transparent as the toolkit leaves it) enlarged by 2 onto a
// 1920 x 1080 screen.
void BM_PresentCanvasScale2(benchmark::State& state) {
  Image screen = Filled(1920, 1080, Color{20, 20, 30, 255});
  Image canvas = *Image::New(960, 540);
  FillRect(canvas, 0, 0, 960, 270, Color{200, 180, 40, 255}, false);
  FillRect(canvas, 100, 300, 500, 100, Color{40, 80, 200, 160}, false);
  DrawImageOptions o;
  o.Geo.Scale(2, 2);
  for (auto _ : state) {
    screen.DrawImage(canvas, o);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentCanvasScale2)->Unit(benchmark::kMillisecond);

// The same present through pixman's own nearest scaling, for comparison in the same run.
void BM_PresentCanvasScale2_PixmanPeer(benchmark::State& state) {
  pixman_image_t* screen = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1920, 1080, nullptr, 1920 * 4);
  pixman_image_t* canvas = pixman_image_create_bits(PIXMAN_a8r8g8b8, 960, 540, nullptr, 960 * 4);
  pixman_color_t bg{0x1414, 0x1414, 0x1e1e, 0xffff}, top{0xc8c8, 0xb4b4, 0x2828, 0xffff},
      half{0x1919, 0x3232, 0x7d7d, 0xa0a0};
  pixman_rectangle16_t all{0, 0, 1920, 1080}, upper{0, 0, 960, 270}, box{100, 300, 500, 100};
  pixman_image_fill_rectangles(PIXMAN_OP_SRC, screen, &bg, 1, &all);
  pixman_image_fill_rectangles(PIXMAN_OP_SRC, canvas, &top, 1, &upper);
  pixman_image_fill_rectangles(PIXMAN_OP_SRC, canvas, &half, 1, &box);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(canvas, &t);
  pixman_image_set_filter(canvas, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, canvas, nullptr, screen, 0, 0, 0, 0, 0, 0, 1920, 1080);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(canvas);
  pixman_image_unref(screen);
}
BENCHMARK(BM_PresentCanvasScale2_PixmanPeer)->Unit(benchmark::kMillisecond);

// One 24 x 24 icon from a sheet (a view), tinted per channel and with a uniform alpha.
void BM_Blit24Tinted(benchmark::State& state) {
  Image screen = Filled(256, 256, Color{20, 20, 30, 255});
  Image sheet = Filled(240, 240, Color{250, 250, 250, 200});
  Image icon = sheet.SubImage(IRect{48, 24, 24, 24});
  DrawImageOptions o;
  o.Geo.Translate(100, 60);
  if (state.range(0) == 0)
    o.Scale.ScaleWithColor(Color{95, 214, 232, 255});  // a tint: every channel differs
  else
    o.Scale.ScaleAlpha(0.5f);  // a uniform fade
  for (auto _ : state) {
    screen.DrawImage(icon, o);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Blit24Tinted)->ArgName("fade")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One line in the built-in face, glyphs already cached, with the heap blocks a draw takes
// (allocs/tick).
void drawLine(benchmark::State& state, const char* line) {
  Image screen = Filled(640, 64, Color{20, 20, 30, 255});
  auto face = BitmapFace();
  face->DrawAt(screen, line, 4, 4, Color{255, 255, 255, 255});
  bench::MeasureTicks(state, [&] {
    face->DrawAt(screen, line, 4, 4, Color{230, 220, 200, 255});
    benchmark::ClobberMemory();
  });
  state.SetLabel("target: 0 allocs/tick");
}

// A 40-character line of Latin.
void BM_TextLine40(benchmark::State& state) {
  drawLine(state, "The quick brown fox jumps over a lazy do");
}
BENCHMARK(BM_TextLine40)->Unit(benchmark::kMicrosecond);

// A 41-character line of Latin, Arabic and Hebrew: shaped, reordered and drawn glyph by glyph.
void BM_TextLine40RightToLeft(benchmark::State& state) {
  drawLine(state,
           "Log \u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
           "12 \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd (ok) day 3");
}
BENCHMARK(BM_TextLine40RightToLeft)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel::gfx
