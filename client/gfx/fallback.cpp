// A face with the built-in fallback faces behind it: each character is drawn by the first face
// that has it, in runs of characters of one face, on the first face's baseline. A line with
// Hebrew or Arabic in it is shaped and reordered first (visual.cpp) and drawn glyph by glyph.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "client/gfx/internal.hpp"
#include "shared/errors/escape.hpp"

namespace kestrel::gfx {

namespace {

// The fallbacks in the order they are asked, loaded once. A broken file is left out.
const std::vector<std::shared_ptr<Face>>& fallbacks() {
  static std::once_flag once;
  static std::vector<std::shared_ptr<Face>> faces;
  std::call_once(once, [] {
    const std::pair<const char*, double> files[] = {{"efont-unicode-b12.pcf.gz", 12},
                                                    {"9x15.pcf.gz", 15}};
    for (const auto& [name, size] : files) {
      auto made = NewFreeTypeFace(InflateFont(name), size, 0);
      if (made) faces.push_back(std::move(*made));
    }
  });
  return faces;
}

class FallbackFace final : public Face {
 public:
  explicit FallbackFace(std::shared_ptr<Face> primary) {
    const long base = std::lround(primary->Ascent());
    faces_.push_back(std::move(primary));
    shift_.push_back(0);
    for (const auto& f : fallbacks()) {
      faces_.push_back(f);
      shift_.push_back(static_cast<double>(base - std::lround(f->Ascent())));
    }
    ascii_.fill(kUnknown);
  }

  double Ascent() const override { return faces_[0]->Ascent(); }
  double Descent() const override { return faces_[0]->Descent(); }
  bool Has(char32_t c) const override { return pick(c) >= 0; }

  double Advance(std::string_view text) const override {
    double w = 0;
    runs(text, [&](int face, std::string_view run) { w += faces_[face]->Advance(run); });
    return w;
  }

  void Draw(Image& dst, std::string_view text, const GeoM& geo,
            const ColorScale& scale) const override {
    if (HasRightToLeft(text)) {
      drawVisual(dst, text, geo, scale);
      return;
    }
    double pen = 0;
    runs(text, [&](int face, std::string_view run) {
      if (pen == 0 && face == 0 && run.size() == text.size()) {
        faces_[0]->Draw(dst, text, geo, scale);  // one face for the whole line
        return;
      }
      GeoM local;
      local.Translate(std::round(pen), shift_[static_cast<size_t>(face)]);
      local.Concat(geo);
      faces_[face]->Draw(dst, run, local, scale);
      pen += faces_[face]->Advance(run);
    });
  }

 private:
  static constexpr int8_t kUnknown = -3, kInvisible = -2, kMissing = -1;

  // The first face that has c, kInvisible or kMissing.
  int pick(char32_t c) const {
    if (c < ascii_.size() && ascii_[c] != kUnknown) return ascii_[c];
    if (c >= ascii_.size()) {
      if (auto it = picked_.find(c); it != picked_.end()) return it->second;
    }
    int8_t k = kMissing;
    if (Invisible(c)) {
      k = kInvisible;
    } else {
      // Private use characters mean what the first face makes of them: the fallbacks' glyphs
      // there are another font's private choices.
      const bool privateUse = (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
      const size_t asked = privateUse ? 1 : faces_.size();
      for (size_t i = 0; i < asked; i++) {
        if (faces_[i]->Has(c)) {
          k = static_cast<int8_t>(i);
          break;
        }
      }
    }
    if (c < ascii_.size()) {
      ascii_[c] = k;
    } else {
      picked_.emplace(c, k);
    }
    return k;
  }

  // The face that draws c, or kInvisible.
  int drawer(char32_t c) const {
    const int face = pick(c);
    return face == kMissing ? 0 : face;
  }

  // Draws a line with right-to-left characters glyph by glyph in visual order. Each character
  // takes the room it was measured with in logical order (its drawer's advance of it), whichever
  // glyph is drawn there and wherever the slot lands, so the line's width does not change.
  void drawVisual(Image& dst, std::string_view text, const GeoM& geo,
                  const ColorScale& scale) const {
    thread_local Line line;
    LayOutLine(text, *this, line);
    std::string one;  // one character's UTF-8: short enough to need no heap
    double pen = 0;
    for (const uint32_t i : line.order) {
      const int measured = drawer(line.chars[i]);
      if (measured < 0) continue;  // invisible: no room, nothing drawn
      one.clear();
      AppendUtf8(one, line.chars[i]);
      const double advance = faces_[static_cast<size_t>(measured)]->Advance(one);
      const int face = drawer(line.glyphs[i]);
      if (face >= 0) {
        one.clear();
        AppendUtf8(one, line.glyphs[i]);
        GeoM local;
        local.Translate(std::round(pen), shift_[static_cast<size_t>(face)]);
        local.Concat(geo);
        faces_[static_cast<size_t>(face)]->Draw(dst, one, local, scale);
      }
      pen += advance;
    }
  }

  // Calls f(face, bytes) for each run of characters drawn by one face, in order. Invisible
  // characters belong to no run; a character no face has is drawn by the first face (its
  // missing glyph). Each character's advance depends on it alone, so a text's advance is the
  // sum of its characters' (the toolkit's measuring adds them one by one).
  template <typename F>
  void runs(std::string_view text, F&& f) const {
    auto p = reinterpret_cast<const unsigned char*>(text.data()), end = p + text.size();
    const unsigned char* start = p;
    int current = kInvisible;
    auto flush = [&](const unsigned char* at) {
      if (current >= 0 && at > start) {
        f(current,
          std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(at - start)));
      }
    };
    while (p < end) {
      const unsigned char* at = p;
      int face = pick(NextCodePoint(p, end));
      if (face == kMissing) face = 0;
      if (face != current) {
        flush(at);
        current = face;
        start = at;
      }
    }
    flush(end);
  }

  std::vector<std::shared_ptr<Face>> faces_;
  std::vector<double> shift_;  // moves each face's baseline onto the first face's
  mutable std::array<int8_t, 128> ascii_;
  mutable std::unordered_map<char32_t, int8_t> picked_;
};

}  // namespace

bool Invisible(char32_t c) {
  // The default-ignorable code points: drawn by nothing, whatever a font maps them to.
  switch (c) {
    case 0x00AD:  // soft hyphen
    case 0x034F:  // combining grapheme joiner
    case 0x061C:  // Arabic letter mark
    case 0x115F:
    case 0x1160:  // Hangul fillers
    case 0x17B4:
    case 0x17B5:  // Khmer inherent vowels
    case 0x3164:
    case 0xFEFF:  // byte order mark, zero width no-break space
    case 0xFFA0:
      return true;
    default:
      break;
  }
  return (c >= 0x180B && c <= 0x180F) ||  // Mongolian variation selectors and vowel separator
         (c >= 0x200B && c <= 0x200F) ||  // zero width space, non-joiner, joiner, direction marks
         (c >= 0x202A && c <= 0x202E) ||  // bidirectional embeddings and overrides
         (c >= 0x2060 && c <= 0x206F) ||  // word joiner, invisible operators, isolates
         (c >= 0xFE00 && c <= 0xFE0F) ||  // variation selectors
         (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
         (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE0FFF);  // tags and the variation selectors supplement
}

std::shared_ptr<Face> WithFallback(std::shared_ptr<Face> primary) {
  if (!primary) return primary;
  return std::make_shared<FallbackFace>(std::move(primary));
}

std::vector<char32_t> Undrawable(std::string_view text) {
  std::vector<char32_t> out;
  std::shared_ptr<Face> face = BitmapFace();
  auto p = reinterpret_cast<const unsigned char*>(text.data()), end = p + text.size();
  while (p < end) {
    const char32_t c = NextCodePoint(p, end);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || Invisible(c)) continue;
    if (face && face->Has(c)) continue;
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

}  // namespace kestrel::gfx
