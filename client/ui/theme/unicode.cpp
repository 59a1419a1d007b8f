/*
 * Answers character-property questions by binary search over sorted generated tables, and folds
 * whole UTF-8 texts by decoding each character, folding it with Fold and encoding it again.
 */
#include "client/ui/theme/unicode.hpp"

#include "shared/errors/escape.hpp"

#include <algorithm>

namespace kestrel::ui::unicode {

Category CategoryOf(char32_t c) {
  const CategoryRange* end = categoryRanges + categoryRangeCount;
  // upper_bound finds the first range starting after c, so only the range before it can hold c; c
  // lies in a gap, hence Cn, when it falls past that range's end.
  const CategoryRange* it = std::upper_bound(
      categoryRanges, end, c, [](char32_t v, const CategoryRange& r) { return v < r.first; });
  if (it == categoryRanges) return Category::Cn;
  --it;
  return c <= it->last ? it->cat : Category::Cn;
}

bool IsGraphic(char32_t c) {
  Category k = CategoryOf(c);
  // Relies on Lu through So being declared contiguously in Category.
  return k >= Category::Lu && k <= Category::So;
}

int DecimalDigit(char32_t c) {
  if (CategoryOf(c) != Category::Nd) return -1;
  const char32_t* end = digitZeros + digitZeroCount;
  const char32_t* it = std::upper_bound(digitZeros, end, c);
  if (it == digitZeros) return -1;
  char32_t zero = *(it - 1);
  // The nearest zero at or below c starts its run; a distance over 9 means c is not in that run.
  return c - zero <= 9 ? static_cast<int>(c - zero) : -1;
}

char32_t Fold(char32_t c) {
  const FoldPair* end = simpleFolds + simpleFoldCount;
  const FoldPair* it = std::lower_bound(simpleFolds, end, c,
                                        [](const FoldPair& p, char32_t v) { return p.from < v; });
  return it != end && it->from == c ? it->to : c;
}

void AppendUTF8(std::string& out, char32_t c) {
  AppendUtf8(out, c);
}

std::string FoldText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // n is the sequence length read from the lead byte; 0 marks a continuation byte or invalid
    // lead, copied through below.
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; ok && k < n; k++) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      c = (c << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += s[i++];  // a stray byte folds to itself
      continue;
    }
    AppendUTF8(out, Fold(c));
    i += n;
  }
  return out;
}

}  // namespace kestrel::ui::unicode
