// Arabic joining and right-to-left runs: the glyphs a line draws in visual order, and the
// pixels and widths that follow from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/gfx/gfx.hpp"
#include "shared/errors/escape.hpp"

namespace kestrel::gfx {
namespace {

constexpr Color kWhite{255, 255, 255, 255};

std::string Utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

// A face that has the Arabic letters but none of their presentation forms.
class NoForms final : public Face {
 public:
  double Ascent() const override { return 10; }
  double Descent() const override { return 2; }
  double Advance(std::string_view) const override { return 0; }
  void Draw(Image&, std::string_view, const GeoM&, const ColorScale&) const override {}
  bool Has(char32_t c) const override { return c < 0xFB00; }
};

TEST(VisualLine, ShapesAndReorders) {
  struct Case {
    const char* what;
    std::u32string text, want;
  };
  const Case cases[] = {
      // meem initial, ra final, hah initial (ra joins only backwards), beh medial, alef final;
      // drawn right to left.
      {"hello", U"\u0645\u0631\u062D\u0628\u0627", U"\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
      {"lone letters", U"\u0628", U"\uFE8F"},
      {"hamza never joins", U"\u0628\u0621\u0628", U"\uFE8F\uFE80\uFE8F"},
      {"alef does not join forwards", U"\u0627\u0628", U"\uFE8F\uFE8D"},
      {"lam and alef stay two joined letters", U"\u0644\u0627", U"\uFE8E\uFEDF"},
      {"a fatha between letters is transparent", U"\u0628\u064E\u0628", U"\uFE90\u064E\uFE91"},
      {"a shadda and kasra after the last letter", U"\u0628\u0628\u0651\u0650",
       U"\u0650\u0651\uFE90\uFE91"},
      {"a non-joiner breaks the join", U"\u0628\u200C\u0628", U"\uFE8F\uFE8F"},
      {"a joiner joins", U"\u200D\u0628\u200D", U"\uFE92"},
      {"tatweel joins on both sides", U"\u0628\u0640\u0628", U"\uFE90\u0640\uFE91"},
      {"Persian peh from the extended letters", U"\u067E\u0627", U"\uFE8E\uFB58"},
      {"forms given as such are kept", U"\uFEE3\uFE8E", U"\uFE8E\uFEE3"},
      {"Hebrew reversed", U"\u05E9\u05DC\u05D5\u05DD", U"\u05DD\u05D5\u05DC\u05E9"},
      {"a number inside a run stays left to right", U"\u05D0 2024 \u05D1", U"\u05D1 2024 \u05D0"},
      {"a number with separators", U"\u05D0 12:30 \u05D1", U"\u05D1 12:30 \u05D0"},
      {"Arabic-Indic digits", U"\u0628 \u0661\u0662 \u0628", U"\uFE8F \u0661\u0662 \uFE8F"},
      {"a number after a run joins it", U"abc \u05D0\u05D1 42", U"abc 42 \u05D1\u05D0"},
      {"a number before a run stays outside", U"42 \u05D0\u05D1", U"42 \u05D1\u05D0"},
      {"Latin around Arabic", U"Hi \u0645\u0631\u062D\u0628\u0627!",
       U"Hi \uFE8E\uFE92\uFEA3\uFEAE\uFEE3!"},
      {"a Latin word splits two runs", U"\u05D0\u05D1 ok \u05D2\u05D3",
       U"\u05D1\u05D0 ok \u05D3\u05D2"},
      {"brackets inside a run turn round", U"\u05D0 (\u05D1) \u05D2", U"\u05D2 (\u05D1) \u05D0"},
      {"brackets around a run stay", U"(\u05D0\u05D1)", U"(\u05D1\u05D0)"},
      {"marks and direction marks are invisible", U"\u200F\u05D0\u05D1\u200E", U"\u05D1\u05D0"},
      {"left to right text is untouched", U"Caf\u00E9 (1, 2) \u4E2D", U"Caf\u00E9 (1, 2) \u4E2D"},
      {"empty", U"", U""},
  };
  auto face = BitmapFace();
  for (const Case& c : cases) {
    EXPECT_EQ(VisualLine(*face, Utf8(c.text)), c.want) << c.what;
  }
}

TEST(VisualLine, KeepsBaseLettersWhenTheFaceLacksTheForms) {
  EXPECT_EQ(VisualLine(NoForms{}, Utf8(U"\u0645\u0631\u062D\u0628\u0627")),
            U"\u0627\u0628\u062D\u0631\u0645");
}

TEST(VisualLine, BadInputIsDrawnAsReplacementCharacters) {
  auto face = BitmapFace();
  // A cut Arabic letter, a stray continuation byte and a lone mark.
  EXPECT_EQ(VisualLine(*face, "\xD9"), U"\uFFFD");
  EXPECT_EQ(VisualLine(*face, Utf8(U"\u0628") + "\x80" + Utf8(U"\u0628")), U"\uFE8F\uFFFD\uFE8F");
  EXPECT_EQ(VisualLine(*face, Utf8(U"\u064E")), U"\u064E");
  // A long line of joined letters and marks: every letter but the ends is medial.
  std::u32string longLine;
  for (int i = 0; i < 50000; i++) longLine += U"\u0628\u064E";
  const std::u32string got = VisualLine(*face, Utf8(longLine));
  ASSERT_EQ(got.size(), longLine.size());
  EXPECT_EQ(got.substr(0, 3), U"\u064E\uFE90\u064E");
  EXPECT_EQ(got.substr(got.size() - 2), U"\u064E\uFE91");
  EXPECT_EQ(got[got.size() / 2 + 1], U'\uFE92');
}

Picture Drawn(const std::function<void(Image&)>& draw) {
  auto im = Image::New(160, 20);
  EXPECT_TRUE(im.has_value());
  if (!im) return {};
  draw(*im);
  return im->ToPicture();
}

bool Lit(const Picture& p) {
  for (size_t i = 3; i < p.Pix.size(); i += 4) {
    if (p.Pix[i] != 0) return true;
  }
  return false;
}

// Each character takes the room it was measured with: a line with right-to-left text is its
// visual glyphs drawn one by one from the left, each at the advance of the character whose
// place it takes, and what follows the line lands where Advance says.
TEST(VisualLine, DrawsTheVisualGlyphsInTheMeasuredWidth) {
  auto face = BitmapFace();
  const char32_t* texts[] = {U"\u0645\u0631\u062D\u0628\u0627", U"\u05E9\u05DC\u05D5\u05DD",
                             U"a \u0644\u0627 (b) \u05D0 12 \u05D1", U"\u0628\u200C\u0628\u064E"};
  for (const char32_t* t : texts) {
    const std::string text = Utf8(t);
    const Picture line = Drawn([&](Image& im) { face->DrawAt(im, text + "|", 2, 1, kWhite); });
    const Picture pieces = Drawn([&](Image& im) {
      // Visual slots in order: the drawn glyph and the logical character whose room it takes.
      const std::u32string glyphs = VisualLine(*face, text);
      std::u32string logical;
      for (char32_t c : std::u32string_view(t)) {
        if (!Invisible(c)) logical += c;
      }
      ASSERT_EQ(glyphs.size(), logical.size());
      double x = 2;
      for (char32_t g : glyphs) {
        face->DrawAt(im, Utf8(std::u32string(1, g)), x, 1, kWhite);
        // Every glyph here is the width of the character it replaces in these faces.
        x += face->Advance(Utf8(std::u32string(1, g)));
      }
      EXPECT_DOUBLE_EQ(x - 2, face->Advance(text)) << Utf8(t);
      face->DrawAt(im, "|", 2 + face->Advance(text), 1, kWhite);
    });
    EXPECT_TRUE(Lit(line));
    EXPECT_EQ(line.Pix, pieces.Pix) << text;
  }
}

// A primary face whose letters are narrower than the fallback's forms: it has beh (5 px, drawn
// as nothing) and "|" (5 px, a one-pixel bar at the pen), but not beh's presentation forms.
class NarrowPrimary final : public Face {
 public:
  double Ascent() const override { return 11; }
  double Descent() const override { return 2; }
  bool Has(char32_t c) const override { return c == '|' || c == 0x0628; }
  double Advance(std::string_view text) const override {
    double w = 0;
    for (char b : text) w += (b & 0xC0) == 0x80 ? 0 : 5;  // 5 px a character
    return w;
  }
  void Draw(Image& dst, std::string_view text, const GeoM& geo, const ColorScale&) const override {
    double pen = 0;
    for (char b : text) {
      if (b == '|') FillRect(dst, geo.TX + pen, geo.TY, 1, 13, kWhite, false);
      if ((b & 0xC0) != 0x80) pen += 5;
    }
  }
};

// The fallback face draws beh's forms from the 9 px face but in the 5 px slots the primary
// measured: what follows lands at the measured width, not at the forms' width.
TEST(VisualLine, FormsFromAnotherFaceKeepTheMeasuredRoom) {
  auto face = WithFallback(std::make_shared<NarrowPrimary>());
  const std::string text = Utf8(U"ببب|");
  EXPECT_EQ(face->Advance(text), 20);
  EXPECT_EQ(VisualLine(*face, text), U"ﺐﺒﺑ|");
  const Picture p = Drawn([&](Image& im) { face->DrawAt(im, text, 0, 0, kWhite); });
  auto at = [&](int x, int y) { return p.Pix[static_cast<size_t>(y * p.W + x) * 4 + 3]; };
  EXPECT_EQ(at(15, 5), 255);  // the bar, after three 5 px slots
  EXPECT_EQ(at(27, 5), 0);    // not after three 9 px glyphs
}

}  // namespace
}  // namespace kestrel::gfx
