#include "client/ui/theme/text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kestrel::ui {

namespace {

// Decodes one UTF-8 code point at s[i], advancing i. A malformed or cut-off sequence gives
// U+FFFD for its first byte alone, so stray bytes are never taken for white space.
char32_t nextRune(std::string_view s, size_t& i) {
  unsigned char c = s[i];
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 1) {
    i++;
    return c;
  }
  if (n == 0 || i + n > s.size()) {
    i++;
    return 0xFFFD;
  }
  char32_t r = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; k++) {
    unsigned char cc = s[i + k];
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

gfx::ColorScale colorScale(gfx::Color c) {
  return gfx::ColorScale{c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
}

void DrawText(gfx::Image& dst, const Theme& th, std::string_view text, double x, double y,
              gfx::Color c) {
  if (!th.face || text.empty() || !Usable(x, y)) return;
  gfx::GeoM g;
  g.Translate(std::round(x), std::round(y));
  th.face->Draw(dst, text, g, colorScale(c));
}

void DrawText(gfx::Image& dst, const Theme& th, std::string_view text, Tone tone, double x,
              double y) {
  DrawText(dst, th, text, x, y, th.Color(tone));
}

// Text measuring by running sums. The face's advance of a text is the sum of its characters'
// advances taken in order, so adding them one by one in the same order gives exactly the width
// TextWidth would give each prefix, while every character is measured once: fit and wrap stay
// linear in the text instead of measuring every prefix or candidate line again.
struct textMeter {
  const Theme& th;
  double dot = 0;    // the advance of "."
  double space = 0;  // the advance of " "
  explicit textMeter(const Theme& t) : th(t) {
    if (th.face) {
      dot = th.face->Advance(".");
      space = th.face->Advance(" ");
    }
  }
  // Adds the advance of the caller's character s (one code point's bytes) to w.
  void add(double& w, std::string_view s) const {
    if (th.face) w += th.face->Advance(s);
  }
};

namespace detail {

// fitCut answers how many bytes of text stay before "..." when it is fitted to width, or npos
// when the whole text fits.
size_t fitCut(const Theme& th, std::string_view text, double width) {
  if (!th.face) return std::string_view::npos;
  const textMeter m(th);
  // One pass over the cuts (after n characters, n from 0): the width of the first n characters
  // followed by "...", as TextWidth measures it (its widest line), and the longest cut that
  // fits. A line break can make a longer cut narrower, so every cut is looked at.
  double widest = 0, line = 0;
  auto withDots = [&] {
    double w = line;
    for (int k = 0; k < 3; k++) w += m.dot;
    return std::max(widest, w);
  };
  size_t best = 0;  // byte offset of the longest cut that fits; 0 leaves "..." alone
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t r = nextRune(text, i);
    if (r == '\n') {
      widest = std::max(widest, line);
      line = 0;
    } else {
      m.add(line, text.substr(start, i - start));
    }
    if (withDots() <= width) best = i;
  }
  if (std::max(widest, line) <= width) return std::string_view::npos;
  return best;
}

// The dots that end a cut text: three, or as many as fit a line too narrow for three (at
// least one), so that a fitted line is never wider than its width unless it is one dot.
std::string_view dotsFor(const Theme& th, size_t cut, double width) {
  std::string_view dots = "...";
  if (cut > 0) return dots;
  while (dots.size() > 1 && th.TextWidth(dots) > width) dots.remove_suffix(1);
  return dots;
}

}  // namespace detail

std::string Fit(const Theme& th, std::string_view text, double width) {
  const size_t cut = detail::fitCut(th, text, width);
  if (cut == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, cut)) + std::string(detail::dotsFor(th, cut, width));
}

namespace {

// wrapLines runs the greedy wrapping of text to width and hands each line, before fitting, to
// line. The line is built in storage reused from call to call, so wrapping takes no heap
// block once that storage has grown.
template <class Line>
void wrapLines(const Theme& th, std::string_view text, double width, Line&& line) {
  const textMeter m(th);
  thread_local std::string cur;
  cur.clear();
  bool any = false;
  double curW = 0;  // the width of cur, summed as TextWidth sums it
  size_t i = 0;
  for (;;) {
    // The next word: a run of characters between white space.
    while (i < text.size()) {
      size_t at = i;
      if (!isSpace(nextRune(text, i))) {
        i = at;
        break;
      }
    }
    if (i >= text.size()) break;
    size_t wordStart = i;
    while (i < text.size()) {
      size_t at = i;
      if (isSpace(nextRune(text, i))) {
        i = at;
        break;
      }
    }
    std::string_view word = text.substr(wordStart, i - wordStart);
    auto measureWord = [&](double w) {
      for (size_t k = 0; k < word.size();) {
        size_t start = k;
        nextRune(word, k);
        m.add(w, word.substr(start, k - start));
      }
      return w;
    };
    if (cur.empty()) {
      cur.assign(word);
      curW = measureWord(0);
      continue;
    }
    double candW = measureWord(curW + m.space);
    if (candW > width) {
      line(std::string_view(cur));
      any = true;
      cur.assign(word);
      curW = measureWord(0);
    } else {
      cur += ' ';
      cur += word;
      curW = candW;
    }
  }
  if (!cur.empty() || !any) line(std::string_view(cur));
}

}  // namespace

std::vector<std::string> Wrap(const Theme& th, std::string_view text, double width) {
  std::vector<std::string> lines;
  wrapLines(th, text, width, [&](std::string_view l) { lines.push_back(Fit(th, l, width)); });
  return lines;
}

void detail::wrapEach(const Theme& th, std::string_view text, double width,
                      void (*line)(void*, std::string_view), void* ctx) {
  wrapLines(th, text, width, [&](std::string_view l) { line(ctx, l); });
}

int wrapCount(const Theme& th, std::string_view text, double width) {
  int n = 0;
  wrapLines(th, text, width, [&n](std::string_view) { n++; });
  return n;
}

void drawTextSideways(gfx::Image& dst, const Theme& th, std::string_view text, Tone tone, double x,
                      double y) {
  if (text.empty() || !th.face) return;
  auto it = th.sideways.find(text);
  if (it == th.sideways.end()) {
    int w = std::max(1, static_cast<int>(std::ceil(th.TextWidth(text))));
    auto pic = gfx::Image::New(w, std::max(1, th.lineH));
    if (!pic) return;
    th.face->Draw(*pic, text, gfx::GeoM{}, gfx::ColorScale{});
    it = th.sideways.emplace(std::string(text), *pic).first;
  }
  gfx::DrawImageOptions o;
  o.Geo.Rotate90(1);
  o.Geo.Translate(th.lineH + std::round(x), std::round(y));
  o.Scale = colorScale(th.Color(tone));
  dst.DrawImage(it->second, o);
}

}  // namespace kestrel::ui
