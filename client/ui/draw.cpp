/*
 * Text helpers over the theme's font face. nextRune splits UTF-8 into code points, which wrap uses
 * to find word breaks and fit uses to cut text only between whole characters. wrap fills lines
 * greedily by measured width and passes each line through fit, so no line is wider than the limit.
 * DrawText rounds the position to whole pixels and draws the plain text of marked-up input.
 * drawTextSideways renders each distinct text once into an image cached on the theme, then draws
 * that image turned a quarter turn and tinted with the tone.
 */
#include "client/ui/draw.hpp"

#include <cmath>

namespace kestrel::ui {

namespace {

// Decodes one UTF-8 code point at s[i], advancing i. A malformed or cut-off sequence gives
// U+FFFD for its first byte alone, so stray bytes are never taken for white space.
char32_t nextRune(std::string_view s, size_t& i) {
  unsigned char c = s[i];
  // The lead byte's high bits give the sequence length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is
  // 4 (0xC3 >> 5 == 6, so 2). A continuation byte or a byte from 0xF8 up gives 0.
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 1) {
    i++;
    return c;
  }
  // A sequence that would run past the end is malformed too; stepping one byte lets the next bytes
  // be read on their own.
  if (n == 0 || i + n > s.size()) {
    i++;
    return 0xFFFD;
  }
  // Keeps only the payload bits of the lead byte; each continuation byte then adds six more bits.
  char32_t r = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; k++) {
    unsigned char cc = s[i + k];
    // The bad byte is not consumed, so it is read again as the start of the next character.
    if ((cc & 0xC0) != 0x80) {
      i++;
      return 0xFFFD;
    }
    r = (r << 6) | (cc & 0x3F);
  }
  i += n;
  return r;
}

bool isSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

}  // namespace

// Channels 0..255 become multipliers 0..1: 255 gives 1.0, 128 about 0.502.
gfx::ColorScale colorScale(gfx::Color c) {
  return gfx::ColorScale{c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
}

void DrawText(gfx::Image& dst, const Theme& th, std::string_view text, double x, double y,
              gfx::Color c) {
  if (!th.face || text.empty()) return;
  gfx::GeoM g;
  // Whole-pixel positions keep glyphs on the pixel grid: 6.5 rounds to 7, 6.4 to 6.
  g.Translate(std::round(x), std::round(y));
  if (hasTypography(text)) {
    th.face->Draw(dst, plainText(text), g, colorScale(c));
  } else {
    th.face->Draw(dst, text, g, colorScale(c));
  }
}

void drawText(gfx::Image& dst, const Theme& th, std::string_view text, Tone tone, double x,
              double y) {
  DrawText(dst, th, text, x, y, th.Color(tone));
}

// Text that fits comes back unchanged. Otherwise the longest whole-character prefix plus "..."
// that fits is kept, one character shorter per try. "..." alone is returned even if it is wider
// than width.
std::string fit(const Theme& th, std::string_view text, double width) {
  if (th.TextWidth(text) <= width) return std::string(text);
  std::vector<size_t> ends;  // byte offset after each character
  for (size_t i = 0; i < text.size();) {
    nextRune(text, i);
    ends.push_back(i);
  }
  size_t n = ends.size();
  while (n > 0) {
    std::string cand = std::string(text.substr(0, ends[n - 1])) + "...";
    if (th.TextWidth(cand) <= width) return cand;
    n--;
  }
  return "...";
}

std::string Fit(const Theme& th, std::string_view text, double width) {
  return fit(th, text, width);
}

// Any run of isSpace characters, newlines included, is one break, so line breaks in the text do
// not survive wrapping.
std::vector<std::string> wrap(const Theme& th, std::string_view text, double width) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t r = nextRune(text, i);
    if (isSpace(r)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(text.substr(start, i - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::vector<std::string> lines;
  std::string cur;
  for (const std::string& w : words) {
    std::string cand = cur.empty() ? w : cur + " " + w;
    // The first word on a line is always taken, so a word wider than width sits alone on its line
    // and fit cuts it with "...".
    if (!cur.empty() && th.TextWidth(cand) > width) {
      lines.push_back(fit(th, cur, width));
      cand = w;
    }
    cur = std::move(cand);
  }
  // Empty or all-space text still gives one (empty) line.
  if (!cur.empty() || lines.empty()) lines.push_back(fit(th, cur, width));
  return lines;
}

std::vector<std::string> Wrap(const Theme& th, std::string_view text, double width) {
  return wrap(th, text, width);
}

void drawTextSideways(gfx::Image& dst, const Theme& th, std::string_view text, Tone tone, double x,
                      double y) {
  if (text.empty() || !th.face) return;
  auto it = th.sideways.find(text);
  if (it == th.sideways.end()) {
    // At least one pixel wide, so zero-width text still makes an image.
    int w = std::max(1, static_cast<int>(std::ceil(th.TextWidth(text))));
    auto pic = gfx::Image::New(w, std::max(1, th.lineH));
    if (!pic) return;
    // The cached picture has no tint, so one image serves every tone; the colour is applied
    // through Scale when it is drawn.
    th.face->Draw(*pic, plainText(text), gfx::GeoM{}, gfx::ColorScale{});
    it = th.sideways.emplace(std::string(text), *pic).first;
  }
  gfx::DrawImageOptions o;
  o.Geo.Rotate90(1);
  // After the turn the line height lies along x; adding lineH shifts the picture across by that
  // much so it lands on the other side of x.
  o.Geo.Translate(th.lineH + std::round(x), std::round(y));
  o.Scale = colorScale(th.Color(tone));
  dst.DrawImage(it->second, o);
}

}  // namespace kestrel::ui
