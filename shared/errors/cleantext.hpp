// For tests: whether a text is what a log line, a terminal or a window may be given, checked
// independently of the escaping it tests: strictly valid UTF-8 (decoded by the table of well
// formed byte sequences) with no C0 control, DEL or C1 control. A line break is allowed only as
// the last byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::testing {

// CleanText answers "" when text is clean, else what is wrong and where.
inline std::string CleanText(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  auto at = [&](std::size_t i, const char* what) {
    return std::string(what) + " at byte " + std::to_string(i);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = [&](std::size_t k) {
      return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const unsigned c = b(i);
    if (c < 0x20 || c == 0x7f) return at(i, "a C0 control or DEL");
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Well-formed sequences as the Unicode standard's table lists them.
    auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
    std::size_t n = 0;
    if (in(c, 0xC2, 0xDF) && in(b(i + 1), 0x80, 0xBF)) {
      n = 2;
      if (c == 0xC2 && b(i + 1) <= 0x9F) return at(i, "a C1 control");
    } else if (c == 0xE0 && in(b(i + 1), 0xA0, 0xBF) && in(b(i + 2), 0x80, 0xBF)) {
      n = 3;
    } else if ((in(c, 0xE1, 0xEC) || in(c, 0xEE, 0xEF)) && in(b(i + 1), 0x80, 0xBF) &&
               in(b(i + 2), 0x80, 0xBF)) {
      n = 3;
    } else if (c == 0xED && in(b(i + 1), 0x80, 0x9F) && in(b(i + 2), 0x80, 0xBF)) {
      n = 3;
    } else if (c == 0xF0 && in(b(i + 1), 0x90, 0xBF) && in(b(i + 2), 0x80, 0xBF) &&
               in(b(i + 3), 0x80, 0xBF)) {
      n = 4;
    } else if (in(c, 0xF1, 0xF3) && in(b(i + 1), 0x80, 0xBF) && in(b(i + 2), 0x80, 0xBF) &&
               in(b(i + 3), 0x80, 0xBF)) {
      n = 4;
    } else if (c == 0xF4 && in(b(i + 1), 0x80, 0x8F) && in(b(i + 2), 0x80, 0xBF) &&
               in(b(i + 3), 0x80, 0xBF)) {
      n = 4;
    } else {
      return at(i, "invalid UTF-8");
    }
    i += n;
  }
  return "";
}

// Texts a lying server or a planted file name could carry, one kind of trouble each.
inline const std::vector<std::string>& HostileTexts() {
  using namespace std::string_literals;
  static const std::vector<std::string> texts = {
      "plain ASCII, nothing to do",
      "Caf\xc3\xa9 \xce\xb1\xce\xb2 \xe4\xb8\xad \xf0\x9f\x91\x8d",  // other scripts stay
      "lead bytes \xf5\x80\x80\x80 \xf8\x88\x80\x80\x80 \xff\xfe end",
      "cut \xe2\x82 and stray \x80\xbf and overlong \xc0\xaf \xe0\x80\xaf",
      "surrogate \xed\xa0\x80 and beyond \xf4\x90\x80\x80",
      "C1: \xc2\x9b"
      "31m 8-bit CSI, \xc2\x85 next line, \xc2\x80",
      "a literal \\t is not a tab, \\x1b not an escape, C:\\dir\\",
      "ESC \x1b[2J\x1b[31mred\x1b[0m",
      "OSC title \x1b]0;owned\x07 and BEL \x07",
      "CR\roverwrites, LF\nforged 2026/01/01 00:00:00 updater: installed 9.9.9",
      "NUL \0 inside"s,
      "bidi \xe2\x80\xae"
      "txt.exe\xe2\x80\xac and \xe2\x81\xa6isolate\xe2\x81\xa9, "
      "separator \xe2\x80\xa8 here",
      "quotes \" and \\\" mixed",
  };
  return texts;
}

}  // namespace kestrel::testing
