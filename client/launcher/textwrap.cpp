#include "client/launcher/textwrap.hpp"

#include <algorithm>

#include "shared/errors/escape.hpp"

namespace kestrel::launcher {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool breakAfter(char c) {
  return std::string_view("/?&=._-:").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShowableText(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes) + kEllipsis.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = Utf8Sequence(text, i, &cp);
    std::string_view piece = n > 0 ? text.substr(i, n) : kReplacement;
    i += n > 0 ? n : 1;
    if (n == 2 && cp <= 0x9F) continue;  // a C1 control
    if (piece.size() == 1) {
      const auto c = static_cast<unsigned char>(piece[0]);
      if (c == '\n' || c == '\r' || c == '\t') {
        piece = " ";
      } else if (c < 0x20 || c == 0x7f) {
        continue;
      }
    }
    if (out.size() + piece.size() > maxBytes) {
      out += kEllipsis;
      break;
    }
    out += piece;
  }
  return out;
}

std::vector<std::string> WrapWords(std::string_view text, double width, int maxLines,
                                   const Measure& measure) {
  std::vector<std::string> lines;
  if (maxLines <= 0) return lines;
  const double space = measure(" ");
  std::string line;
  double lineW = 0;
  bool more = false;  // text is left over once maxLines are full

  auto finish = [&]() -> bool {
    lines.push_back(std::move(line));
    line.clear();
    lineW = 0;
    return static_cast<int>(lines.size()) < maxLines;
  };
  // place puts one piece (no spaces) on the current line or a new one; false once full.
  auto place = [&](std::string_view word, double w) -> bool {
    if (!line.empty() && lineW + space + w > width) {
      if (!finish()) return false;
    }
    if (!line.empty()) {
      line += ' ';
      lineW += space;
    }
    line += word;
    lineW += w;
    return true;
  };

  std::size_t i = 0;
  while (i < text.size() && !more) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    if (end == i) break;
    std::string_view word = text.substr(i, end - i);
    i = end;
    const double w = measure(word);
    if (w <= width) {
      more = !place(word, w);
      continue;
    }
    // Too wide for any line: break it into pieces that fit, preferring break characters.
    // Each character is measured once, so a word of any length costs its length.
    if (!line.empty() && !finish()) {
      more = true;
      break;
    }
    std::size_t start = 0, lastBreak = 0;
    double pieceW = 0, widthAtBreak = 0;
    for (std::size_t k = 0; k < word.size();) {
      std::size_t n = std::max<std::size_t>(Utf8Sequence(word, k), 1);
      const double cw = measure(word.substr(k, n));
      if (pieceW + cw > width && k > start) {
        std::size_t cut = lastBreak > start ? lastBreak : k;
        line.assign(word.substr(start, cut - start));
        if (!finish()) {
          more = true;
          break;
        }
        pieceW = cut == k ? 0 : pieceW - widthAtBreak;
        start = cut;
        lastBreak = start;
        widthAtBreak = 0;
        // What followed the break and this character may still be too wide together: look
        // at this character again (once more at most, as the piece then starts with it).
        continue;
      }
      pieceW += cw;
      k += n;
      if (breakAfter(word[k - 1])) {
        lastBreak = k;
        widthAtBreak = pieceW;
      }
    }
    if (more) break;
    line.assign(word.substr(start));
    lineW = pieceW;
  }
  if (!more && !line.empty()) {
    if (static_cast<int>(lines.size()) < maxLines) {
      lines.push_back(std::move(line));
    } else {
      more = true;
    }
  }
  while (!more && i < text.size() && text[i] == ' ') ++i;
  if (more || i < text.size()) {
    // Make room for "..." on the last line, cutting whole characters off its end; a line too
    // narrow for three dots gets as many as fit, at least one.
    std::string& last = lines.back();
    std::string_view ellipsis = kEllipsis;
    while (ellipsis.size() > 1 && measure(ellipsis) > width) ellipsis.remove_suffix(1);
    const double dots = measure(ellipsis);
    while (!last.empty() && measure(last) + dots > width) {
      std::size_t k = last.size() - 1;
      while (k > 0 && (static_cast<unsigned char>(last[k]) & 0xC0) == 0x80) --k;
      last.erase(k);
    }
    last += ellipsis;
  }
  return lines;
}

}  // namespace kestrel::launcher
