// Unicode character properties the toolkit's text handling needs: the general category (which
// characters a text field accepts, which typed characters are dropped), decimal digit values and
// simple case folding (pick by label). The tables are generated from the Unicode Character
// Database by tools/unicodegen/unicode_tables.py; see unicode_tables.cpp for the version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel::ui::unicode {

// The general categories; Cn is every code point the database does not assign.
enum class Category : uint8_t {
  Cn,
  Lu,
  Ll,
  Lt,
  Lm,
  Lo,
  Mn,
  Mc,
  Me,
  Nd,
  Nl,
  No,
  Pc,
  Pd,
  Ps,
  Pe,
  Pi,
  Pf,
  Po,
  Sm,
  Sc,
  Sk,
  So,
  Zs,
  Zl,
  Zp,
  Cc,
  Cf,
  Cs,
  Co,
};

struct CategoryRange {
  char32_t first, last;
  Category cat;
};
struct FoldPair {
  char32_t from, to;
};

extern const char* const Version;
extern const CategoryRange categoryRanges[];
extern const size_t categoryRangeCount;
extern const char32_t digitZeros[];  // the zero of every run of ten Nd digits
extern const size_t digitZeroCount;
extern const FoldPair simpleFolds[];
extern const size_t simpleFoldCount;

Category CategoryOf(char32_t c);
// Letters, marks, numbers, punctuation and symbols (L*, M*, N*, P*, S*).
bool IsGraphic(char32_t c);
// The value of a decimal digit of any script (Nd), or -1.
int DecimalDigit(char32_t c);
// The simple case folding of c (one code point to one); c itself when it has none.
char32_t Fold(char32_t c);
// AppendUTF8 writes c to out in UTF-8.
void AppendUTF8(std::string& out, char32_t c);
// A UTF-8 text with every character simply case-folded; malformed bytes are kept as they are.
std::string FoldText(std::string_view text);

}  // namespace kestrel::ui::unicode
