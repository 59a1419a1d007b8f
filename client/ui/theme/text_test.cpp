#include "client/ui/theme/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "client/ui/core/keep.hpp"
#include "client/ui/theme/testtheme.hpp"

namespace kestrel::ui {
namespace {

// The test theme's bitmap face is 7 pixels a character.
class Text : public ::testing::Test {
 protected:
  std::unique_ptr<Theme> th = testing::testTheme();
};

TEST_F(Text, Fit) {
  struct Case {
    const char* text;
    double width;
    const char* want;
  } cases[] = {
      {"hello", 35, "hello"},
      {"", 0, ""},
      {"hello world", 56, "hello..."},
      {"hello world", 55, "hell..."},
      {"ab cd", 34, "a..."},
      {"hello", 21, "..."},
      {"hello", 20, ".."},  // a line too narrow for three dots gets fewer
      {"hello", 3, "."},
      {"a\u2026b\u2026c", 35, "a\u2026b\u2026c"},  // the ellipsis keeps its own glyph
      {"a\u2026b\u2026cde", 42, "a\u2026b..."},
  };
  for (auto& c : cases) EXPECT_EQ(Fit(*th, c.text, c.width), c.want) << c.text << " " << c.width;
}

TEST_F(Text, Wrap) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    double width;
    Lines want;
  } cases[] = {
      {"", 100, {""}},
      {" \t\n ", 100, {""}},
      {"one\ntwo", 100, {"one two"}},
      {"one two three", 56, {"one two", "three"}},
      {"  one   two  ", 100, {"one two"}},
      {"enormous a b", 35, {"en...", "a b"}},
      {"a enormous b", 35, {"a", "en...", "b"}},
      {"a\x85\xA0"
       "b c",
       100,
       {"a\x85\xA0"
        "b c"}},  // stray bytes are not white space
  };
  Frame f = NewFrame(th.get(), Input{}, 200, 100);
  for (auto& c : cases) {
    EXPECT_EQ(Wrap(*th, c.text, c.width), c.want) << c.text;
    // The same lines kept by a frame, and their count.
    Items<std::string_view> kept = keepWrap(f, c.text, c.width);
    EXPECT_EQ(Lines(kept.begin(), kept.end()), c.want) << c.text;
    EXPECT_EQ(wrapCount(*th, c.text, c.width), static_cast<int>(c.want.size())) << c.text;
  }
}

// Fit and wrap measure every character once: long texts take time in proportion to their
// length. The old way measured every prefix again (16,000 characters took 300 ms unsanitised);
// the limit is generous so that a loaded, sanitised build never trips it.
TEST_F(Text, FitAndWrapAreLinearAndAgreeWithTextWidth) {
  std::string text;
  for (int i = 0; text.size() < 64000; i++) text += (i % 7 == 0 ? "\u2026 " : "word ");
  std::string word(64000, 'w');
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> lines = Wrap(*th, text, 300);
  std::string cut = Fit(*th, word, 70);
  std::string wide = Fit(*th, text, 1e9);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(secs, 3.0);
  EXPECT_EQ(cut, "wwwwwww...");
  EXPECT_EQ(wide, text);
  ASSERT_GT(lines.size(), 100u);
  for (const std::string& l : lines) EXPECT_LE(th->TextWidth(l), 300) << l;

  // The cut is the longest prefix whose width with "..." fits, as TextWidth measures it; with
  // no such prefix, as many dots as fit (at least one).
  const std::string sample = "ab\u2026cd efg h\u2014ij";
  for (double w = 0; w <= 130; w += 1) {
    std::string want = "...";
    while (want.size() > 1 && th->TextWidth(want) > w) want.pop_back();
    for (size_t n = sample.size(); n > 0; n--) {
      if ((static_cast<unsigned char>(sample[n]) & 0xC0) == 0x80) continue;
      if (th->TextWidth(sample.substr(0, n) + "...") <= w) {
        want = sample.substr(0, n) + "...";
        break;
      }
    }
    if (th->TextWidth(sample) <= w) want = sample;
    EXPECT_EQ(Fit(*th, sample, w), want) << w;
  }
}

// A brief deterministic fuzz of wrapping: random words of Latin, other scripts, symbols and
// invisible joiners at random widths. No line is wider than the width unless it is a single
// character, and every line is measured as it is drawn.
TEST_F(Text, WrappedLinesNeverExceedTheWidth) {
  const char* pieces[] = {"a",      "W",      " ",          " ",      "\u00e9",
                          "\u4e2d", "\u0416", "\u0645",     "\u2014", "\u2026",
                          "\u200d", "\ufe0f", "\U0001f600", "-",      "."};
  std::mt19937 rng(21);
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    for (int k = static_cast<int>(rng() % 24); k > 0; --k)
      text += pieces[rng() % std::size(pieces)];
    const double width = static_cast<double>(rng() % 90);
    for (const std::string& line : Wrap(*th, text, width)) {
      size_t chars = 0;
      for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
      ASSERT_TRUE(th->TextWidth(line) <= width || chars <= 1)
          << "\"" << line << "\" of \"" << text << "\" at " << width;
    }
  }
}

TEST_F(Text, DrawsAtRoundedPixels) {
  auto a = *gfx::Image::New(40, 20);
  auto b = *gfx::Image::New(40, 20);
  DrawText(a, *th, "Hi", Tone::Good, 10.5, 3.4);
  th->face->Draw(
      b, "Hi",
      [] {
        gfx::GeoM g;
        g.Translate(11, 3);
        return g;
      }(),
      colorScale(th->Color(Tone::Good)));
  int lit = 0;
  for (int y = 0; y < 20; y++) {
    for (int x = 0; x < 40; x++) {
      ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
      if (a.At(x, y).A) {
        lit++;
        EXPECT_EQ(a.At(x, y), th->Color(Tone::Good));
      }
    }
  }
  EXPECT_GT(lit, 0);
  // A tone outside the twelve draws in the text colour.
  auto c = *gfx::Image::New(40, 20);
  DrawText(c, *th, "Hi", static_cast<Tone>(12), 10.5, 3.4);
  auto d = *gfx::Image::New(40, 20);
  DrawText(d, *th, "Hi", Tone::Text, 11, 3);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(c.At(x, y), d.At(x, y));
}

// A NaN or infinite place draws nothing (it used to reach an integer conversion).
TEST_F(Text, NonFinitePlacesDrawNothing) {
  auto img = *gfx::Image::New(40, 20);
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
    DrawText(img, *th, "Hi", Tone::Text, 3, bad);
    DrawText(img, *th, "Hi", Tone::Text, bad, 3);
    DrawText(img, *th, "Hi", bad, bad, th->Color(Tone::Bad));
    drawTextSideways(img, *th, "Hi", Tone::Text, bad, 2);
  }
  const gfx::Picture pic = img.ToPicture();
  EXPECT_TRUE(std::all_of(pic.Pix.begin(), pic.Pix.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Text, SidewaysIsCachedAndTurned) {
  auto img = *gfx::Image::New(40, 40);
  drawTextSideways(img, *th, "", Tone::Text, 0, 0);
  EXPECT_TRUE(th->sideways.empty());
  drawTextSideways(img, *th, "I", Tone::Text, 5, 2);
  drawTextSideways(img, *th, "I", Tone::Bad, 20, 2);
  ASSERT_EQ(th->sideways.size(), 1u);
  const gfx::Image& pic = th->sideways.at("I");
  EXPECT_EQ(pic.Width(), 7);
  EXPECT_EQ(pic.Height(), 13);
  // Pixel (px, py) of the picture lands at (x + lineH - 1 - py, y + px).
  for (int py = 0; py < 13; py++) {
    for (int px = 0; px < 7; px++) {
      EXPECT_EQ(pic.At(px, py).A > 0, img.At(5 + 13 - 1 - py, 2 + px).A > 0) << px << "," << py;
      if (pic.At(px, py).A) {
        EXPECT_EQ(img.At(20 + 12 - py, 2 + px), th->Color(Tone::Bad));
      }
    }
  }
}

// The built-in theme font: line height 13 at size 16, baseline 11 below the line's top.
class ThemeFontText : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = LoadNamedTheme("terminal");
    ASSERT_TRUE(t) << t.error().message();
    th = *t;
    ASSERT_FALSE(th->FontFallback);
    ASSERT_EQ(th->lineH, 13);
  }
  // The first and last rows with ink, or {-1, -1}.
  static std::pair<int, int> inkRows(const gfx::Image& img) {
    int first = -1, last = -1;
    for (int y = 0; y < img.Height(); y++)
      for (int x = 0; x < img.Width(); x++)
        if (img.At(x, y).A) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
  std::shared_ptr<Theme> th;
};

TEST_F(ThemeFontText, GlyphsStayInsideTheLineBox) {
  // Tall capitals, marks above capitals, descenders and marks below: all inside y .. y + 12.
  // Letters without marks above leave the top row free.
  struct Case {
    const char* text;
    int top, bottom;  // ink rows relative to the line's top
  } cases[] = {
      {"HIKMWX", 1, 10},
      {"0123456789", 1, 10},
      {"bdfhklt", 1, 10},
      {"gpqy", 4, 12},
      {"\u00c9\u00c5\u0150\u0174", 0, 10},
      {"\u00e7\u0119\u015f", 4, 12},
      {"\u20ac\u00a3", 1, 10},
  };
  for (const Case& c : cases) {
    auto img = *gfx::Image::New(120, 40);
    DrawText(img, *th, c.text, Tone::Text, 2, 10);
    auto [first, last] = inkRows(img);
    EXPECT_EQ(first - 10, c.top) << c.text;
    EXPECT_EQ(last - 10, c.bottom) << c.text;
  }
}

TEST_F(ThemeFontText, SidewaysTitleIsComplete) {
  // The turned picture is one line box tall: nothing of a glyph may fall outside it.
  const char* title = "\u00c9tat g\u00e9n\u00e9ral Kg";
  auto flat = *gfx::Image::New(160, 24);
  DrawText(flat, *th, title, Tone::Text, 0, 4);  // room above and below the line box
  auto turned = *gfx::Image::New(24, 160);
  drawTextSideways(turned, *th, title, Tone::Text, 4, 0);
  int a = 0, b = 0;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 160; x++) {
      a += flat.At(x, y).A > 0;
      b += turned.At(y, x).A > 0;
    }
  EXPECT_GT(a, 0);
  EXPECT_EQ(a, b);
}

TEST_F(ThemeFontText, WrappedLinesKeepAClearRow) {
  // Two wrapped lines drawn one line height apart: the first line's descenders and the
  // second line's capitals never meet; at least one row between them stays empty.
  auto lines = Wrap(*th, "jumpy gypsy QUERY", th->TextWidth("jumpy gypsy"));
  ASSERT_EQ(lines.size(), 2u);
  auto img = *gfx::Image::New(160, 40);
  for (size_t i = 0; i < lines.size(); i++)
    DrawText(img, *th, lines[i], Tone::Text, 2, 4 + static_cast<double>(i) * th->lineH);
  auto inked = [&](int y) {
    for (int x = 0; x < img.Width(); x++)
      if (img.At(x, y).A) return true;
    return false;
  };
  EXPECT_TRUE(inked(4 + 12));                   // the first line's descenders reach its last row
  EXPECT_FALSE(inked(4 + 13));                  // the second line's top row stays clear
  EXPECT_TRUE(inked(4 + 14));                   // where its capitals begin
  EXPECT_EQ(inkRows(img).second, 4 + 13 + 10);  // and they end on its baseline
}

}  // namespace
}  // namespace kestrel::ui
