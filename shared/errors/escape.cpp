#include "shared/errors/escape.hpp"

namespace kestrel {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Characters that are valid UTF-8 but change how a line reads: C1 controls (one of them is the
// 8-bit CSI of terminals), line and paragraph separators, and the bidirectional marks,
// embeddings, overrides and isolates (they can make a log line read in another order).
bool hidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x061c || c == 0x200e ||
         c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

// Two lower-case hex digits, high nibble first: 0x1b gives \x1b.
void hexByte(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The shortest form is chosen by range: U+00E9 is under 0x800, so it becomes 0xC0|3 and 0x80|0x29,
// the bytes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t* cp) {
  if (i >= s.size()) return 0;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  }
  std::size_t n;
  char32_t v;
  // The lead byte fixes the length and supplies the top payload bits: C2 gives n=2 and v=2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07;
  } else {
    return 0;  // a continuation byte, C0, C1 (always overlong) or F5 to FF (beyond U+10FFFF)
  }
  // A sequence cut off by the end of s is rejected rather than read past.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  // Two-byte forms need no check here, because excluding leads C0 and C1 already forces v to at
  // least 0x80; E0 80 80 gives v=0 and is refused.
  if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000)) return 0;  // overlong
  if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;      // surrogate, too large
  if (cp) *cp = v;
  return n;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          // Remaining C0 controls and DEL become \x escapes, so 0x1b reaches a terminal only as
          // the four characters \x1b.
          if (c < 0x20 || c == 0x7f) {
            hexByte(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = Utf8Sequence(text, i, &cp);
    // An invalid lead is written alone and the scan moves one byte on, so each following byte gets
    // its own check: the cut sequence E2 82 becomes \xe2\x82.
    if (n == 0) {
      hexByte(out, c);
      ++i;
      continue;
    }
    if (hidden(cp)) {
      out += "\\u";
      // Four hex digits always suffice, since every code point hidden() accepts is below 0x10000.
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Escape never outputs a raw control character, so one here means the text is not in Escape's
    // form.
    if (c < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '\\') {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case '\\':
        out += '\\';
        continue;
      case '"':
        out += '"';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'a':
        out += '\a';
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'v':
        out += '\v';
        continue;
      case 'x':
      case 'u': {
        const std::size_t digits = e == 'x' ? 2 : 4;
        if (i + digits > text.size()) return std::nullopt;
        char32_t v = 0;
        for (std::size_t k = 0; k < digits; ++k) {
          const int d = hexValue(text[i + k]);
          if (d < 0) return std::nullopt;
          v = v * 16 + static_cast<char32_t>(d);
        }
        i += digits;
        if (e == 'x') {
          // A \x escape stands for one raw byte, not a code point, so \xff restores the invalid
          // byte 0xff exactly.
          out += static_cast<char>(v);
        } else {
          if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;
          AppendUtf8(out, v);
        }
        continue;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace kestrel
