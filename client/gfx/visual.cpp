// Right-to-left text in a left-to-right line: Arabic letters take their joined forms, and runs
// of Hebrew and Arabic are drawn from right to left. The line's base direction stays left to
// right (the toolkit lays out and wraps left to right); only the glyphs inside each
// right-to-left run are reordered, so every character keeps the advance it was measured with.
#include <algorithm>
#include <array>

#include "client/gfx/internal.hpp"

namespace kestrel::gfx {

namespace {

// The joining type of U+0600..U+06FF, one letter each, from the Unicode character data: D joins
// on both sides, R only to the letter before it, C causes joining (tatweel), T is transparent
// (marks), U does not join.
constexpr std::string_view kArabicJoining =
    "UUUUUUUUUUUUUUUUTTTTTTTTTTTUTUUUDURRRRDRDRDDDDDRRRRDDDDDDDDDDDDD"
    "CDDDDDDDRDDTTTTTTTTTTTTTTTTTTTTTUUUUUUUUUUUUUUDDTRRRURRRDDDDDDDD"
    "DDDDDDDDRRRRRRRRRRRRRRRRRRDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"
    "RDDRRRRRRRRRDRDRDDRRURTTTTTTTUUTTTTTTUUTTUTTTTRRUUUUUUUUUUDDDUUD";
static_assert(kArabicJoining.size() == 0x100);

// The presentation forms of the letters that have them: isolated, final, initial, medial
// (0 where the letter has no such form).
struct Forms {
  char16_t letter;
  std::array<char16_t, 4> form;
};
constexpr Forms kForms[] = {
    // clang-format off
    {0x0621, {0xFE80, 0x0000, 0x0000, 0x0000}}, {0x0622, {0xFE81, 0xFE82, 0x0000, 0x0000}},
    {0x0623, {0xFE83, 0xFE84, 0x0000, 0x0000}}, {0x0624, {0xFE85, 0xFE86, 0x0000, 0x0000}},
    {0x0625, {0xFE87, 0xFE88, 0x0000, 0x0000}}, {0x0626, {0xFE89, 0xFE8A, 0xFE8B, 0xFE8C}},
    {0x0627, {0xFE8D, 0xFE8E, 0x0000, 0x0000}}, {0x0628, {0xFE8F, 0xFE90, 0xFE91, 0xFE92}},
    {0x0629, {0xFE93, 0xFE94, 0x0000, 0x0000}}, {0x062A, {0xFE95, 0xFE96, 0xFE97, 0xFE98}},
    {0x062B, {0xFE99, 0xFE9A, 0xFE9B, 0xFE9C}}, {0x062C, {0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0}},
    {0x062D, {0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4}}, {0x062E, {0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8}},
    {0x062F, {0xFEA9, 0xFEAA, 0x0000, 0x0000}}, {0x0630, {0xFEAB, 0xFEAC, 0x0000, 0x0000}},
    {0x0631, {0xFEAD, 0xFEAE, 0x0000, 0x0000}}, {0x0632, {0xFEAF, 0xFEB0, 0x0000, 0x0000}},
    {0x0633, {0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4}}, {0x0634, {0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8}},
    {0x0635, {0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC}}, {0x0636, {0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0}},
    {0x0637, {0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4}}, {0x0638, {0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8}},
    {0x0639, {0xFEC9, 0xFECA, 0xFECB, 0xFECC}}, {0x063A, {0xFECD, 0xFECE, 0xFECF, 0xFED0}},
    {0x0641, {0xFED1, 0xFED2, 0xFED3, 0xFED4}}, {0x0642, {0xFED5, 0xFED6, 0xFED7, 0xFED8}},
    {0x0643, {0xFED9, 0xFEDA, 0xFEDB, 0xFEDC}}, {0x0644, {0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0}},
    {0x0645, {0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4}}, {0x0646, {0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8}},
    {0x0647, {0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC}}, {0x0648, {0xFEED, 0xFEEE, 0x0000, 0x0000}},
    {0x0649, {0xFEEF, 0xFEF0, 0xFBE8, 0xFBE9}}, {0x064A, {0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4}},
    {0x0671, {0xFB50, 0xFB51, 0x0000, 0x0000}}, {0x0677, {0xFBDD, 0x0000, 0x0000, 0x0000}},
    {0x0679, {0xFB66, 0xFB67, 0xFB68, 0xFB69}}, {0x067A, {0xFB5E, 0xFB5F, 0xFB60, 0xFB61}},
    {0x067B, {0xFB52, 0xFB53, 0xFB54, 0xFB55}}, {0x067E, {0xFB56, 0xFB57, 0xFB58, 0xFB59}},
    {0x067F, {0xFB62, 0xFB63, 0xFB64, 0xFB65}}, {0x0680, {0xFB5A, 0xFB5B, 0xFB5C, 0xFB5D}},
    {0x0683, {0xFB76, 0xFB77, 0xFB78, 0xFB79}}, {0x0684, {0xFB72, 0xFB73, 0xFB74, 0xFB75}},
    {0x0686, {0xFB7A, 0xFB7B, 0xFB7C, 0xFB7D}}, {0x0687, {0xFB7E, 0xFB7F, 0xFB80, 0xFB81}},
    {0x0688, {0xFB88, 0xFB89, 0x0000, 0x0000}}, {0x068C, {0xFB84, 0xFB85, 0x0000, 0x0000}},
    {0x068D, {0xFB82, 0xFB83, 0x0000, 0x0000}}, {0x068E, {0xFB86, 0xFB87, 0x0000, 0x0000}},
    {0x0691, {0xFB8C, 0xFB8D, 0x0000, 0x0000}}, {0x0698, {0xFB8A, 0xFB8B, 0x0000, 0x0000}},
    {0x06A4, {0xFB6A, 0xFB6B, 0xFB6C, 0xFB6D}}, {0x06A6, {0xFB6E, 0xFB6F, 0xFB70, 0xFB71}},
    {0x06A9, {0xFB8E, 0xFB8F, 0xFB90, 0xFB91}}, {0x06AD, {0xFBD3, 0xFBD4, 0xFBD5, 0xFBD6}},
    {0x06AF, {0xFB92, 0xFB93, 0xFB94, 0xFB95}}, {0x06B1, {0xFB9A, 0xFB9B, 0xFB9C, 0xFB9D}},
    {0x06B3, {0xFB96, 0xFB97, 0xFB98, 0xFB99}}, {0x06BA, {0xFB9E, 0xFB9F, 0x0000, 0x0000}},
    {0x06BB, {0xFBA0, 0xFBA1, 0xFBA2, 0xFBA3}}, {0x06BE, {0xFBAA, 0xFBAB, 0xFBAC, 0xFBAD}},
    {0x06C0, {0xFBA4, 0xFBA5, 0x0000, 0x0000}}, {0x06C1, {0xFBA6, 0xFBA7, 0xFBA8, 0xFBA9}},
    {0x06C5, {0xFBE0, 0xFBE1, 0x0000, 0x0000}}, {0x06C6, {0xFBD9, 0xFBDA, 0x0000, 0x0000}},
    {0x06C7, {0xFBD7, 0xFBD8, 0x0000, 0x0000}}, {0x06C8, {0xFBDB, 0xFBDC, 0x0000, 0x0000}},
    {0x06C9, {0xFBE2, 0xFBE3, 0x0000, 0x0000}}, {0x06CB, {0xFBDE, 0xFBDF, 0x0000, 0x0000}},
    {0x06CC, {0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF}}, {0x06D0, {0xFBE4, 0xFBE5, 0xFBE6, 0xFBE7}},
    {0x06D2, {0xFBAE, 0xFBAF, 0x0000, 0x0000}}, {0x06D3, {0xFBB0, 0xFBB1, 0x0000, 0x0000}},
    // clang-format on
};

constexpr char32_t kZWNJ = 0x200C, kZWJ = 0x200D;

bool CombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

char JoiningType(char32_t c) {
  if (c >= 0x0600 && c <= 0x06FF) return kArabicJoining[c - 0x0600];
  if (c == kZWJ) return 'C';
  if (c == kZWNJ) return 'U';
  // Marks and the other invisible format characters let the letters around them join.
  if (CombiningMark(c) || (c >= 0x0591 && c <= 0x05C7) || Invisible(c)) return 'T';
  return 'U';
}

const Forms* FormsOf(char32_t c) {
  auto it = std::lower_bound(std::begin(kForms), std::end(kForms), c,
                             [](const Forms& f, char32_t v) { return f.letter < v; });
  return it != std::end(kForms) && it->letter == c ? it : nullptr;
}

// The direction classes the reordering tells apart.
enum Class : uint8_t {
  kLeft,     // letters of left-to-right scripts (and anything not named below)
  kRight,    // Hebrew, Arabic and the other right-to-left scripts
  kDigit,    // European and Arabic-Indic digits: kept left to right inside a run
  kNeutral,  // spaces, punctuation, symbols and invisible characters
};

bool Digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// A character that stays inside a number when it stands between two digits ("1,5", "12:30").
bool NumberSeparator(char32_t c) {
  return c == ',' || c == '.' || c == ':' || c == '/' || c == 0x066B || c == 0x066C;
}

Class ClassOf(char32_t c) {
  if (Digit(c)) return kDigit;
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? kLeft : kNeutral;
  if (RightToLeft(c)) return kRight;
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA ? kLeft : kNeutral;
  if (c == 0xD7 || c == 0xF7) return kNeutral;
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x3003) ||
      (c >= 0xFE50 && c <= 0xFE6F) || (c >= 0xFF01 && c <= 0xFF0F) ||
      (c >= 0xFFF9 && c <= 0xFFFD) || (c >= 0x1F000 && c <= 0x1FAFF) || Invisible(c)) {
    return kNeutral;
  }
  return kLeft;
}

// The glyph a bracket shows inside a right-to-left run, where it faces the other way.
char32_t Mirrored(char32_t c) {
  switch (c) {
    case '(':
      return ')';
    case ')':
      return '(';
    case '[':
      return ']';
    case ']':
      return '[';
    case '{':
      return '}';
    case '}':
      return '{';
    case '<':
      return '>';
    case '>':
      return '<';
    case 0xAB:
      return 0xBB;
    case 0xBB:
      return 0xAB;
    default:
      return c;
  }
}

// Gives each Arabic letter the form its neighbours in logical order call for, when the face
// has that form's glyph.
void Shape(Line& line, const Face& face) {
  const size_t n = line.chars.size();
  // The joining type of the nearest non-transparent character before slot i ('U' at the start).
  char before = 'U';
  for (size_t i = 0; i < n; i++) {
    const char32_t c = line.chars[i];
    const char type = JoiningType(c);
    if (type == 'T') continue;
    if (const Forms* f = FormsOf(c)) {
      char after = 'U';
      for (size_t j = i + 1; j < n; j++) {
        after = JoiningType(line.chars[j]);
        if (after != 'T') break;
        after = 'U';
      }
      const bool joinsBefore = (type == 'D' || type == 'R') && (before == 'D' || before == 'C');
      const bool joinsAfter = type == 'D' && (after == 'D' || after == 'R' || after == 'C');
      const int k = joinsBefore ? (joinsAfter ? 3 : 1) : (joinsAfter ? 2 : 0);
      const char32_t form = f->form[static_cast<size_t>(k)];
      if (form != 0 && face.Has(form)) line.glyphs[i] = form;
    }
    before = type;
  }
}

// Reverses each right-to-left run of line.order, keeping numbers inside it left to right and
// turning its brackets round.
void Reorder(Line& line) {
  const size_t n = line.chars.size();
  auto& cls = line.classes;
  cls.resize(n);
  uint8_t previous = kNeutral;
  for (size_t i = 0; i < n; i++) {
    const char32_t c = line.chars[i];
    // A combining mark goes with the character it sits on.
    cls[i] = CombiningMark(c) ? previous : static_cast<uint8_t>(ClassOf(c));
    previous = cls[i];
  }
  // A separator between two digits is part of the number.
  for (size_t i = 1; i + 1 < n; i++) {
    if (cls[i] == kNeutral && cls[i - 1] == kDigit && cls[i + 1] == kDigit &&
        NumberSeparator(line.chars[i])) {
      cls[i] = kDigit;
    }
  }
  for (size_t i = 0; i < n;) {
    if (cls[i] != kRight) {
      i++;
      continue;
    }
    // A run starts at a right-to-left letter and reaches the last right-to-left letter or
    // number before the next left-to-right letter; neutrals at its ends stay outside.
    size_t last = i, j = i + 1;
    for (; j < n && cls[j] != kLeft; j++) {
      if (cls[j] != kNeutral) last = j;
    }
    const auto first = line.order.begin() + static_cast<std::ptrdiff_t>(i);
    const auto end = line.order.begin() + static_cast<std::ptrdiff_t>(last + 1);
    std::reverse(first, end);
    for (auto k = first; k != end;) {
      if (cls[*k] != kDigit) {
        if (cls[*k] == kNeutral) line.glyphs[*k] = Mirrored(line.glyphs[*k]);
        ++k;
        continue;
      }
      auto number = k;
      while (k != end && cls[*k] == kDigit) ++k;
      std::reverse(number, k);
    }
    i = j;
  }
}

}  // namespace

bool RightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

bool HasRightToLeft(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data()), end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      p++;
      continue;
    }
    if (RightToLeft(NextCodePoint(p, end))) return true;
  }
  return false;
}

void LayOutLine(std::string_view text, const Face& face, Line& line) {
  line.chars.clear();
  auto p = reinterpret_cast<const unsigned char*>(text.data()), end = p + text.size();
  while (p < end) line.chars.push_back(NextCodePoint(p, end));
  line.glyphs.assign(line.chars.begin(), line.chars.end());
  line.order.resize(line.chars.size());
  for (size_t i = 0; i < line.order.size(); i++) line.order[i] = static_cast<uint32_t>(i);
  Shape(line, face);
  Reorder(line);
}

std::u32string VisualLine(const Face& face, std::string_view text) {
  Line line;
  LayOutLine(text, face, line);
  std::u32string out;
  for (uint32_t i : line.order) {
    if (!Invisible(line.glyphs[i])) out.push_back(line.glyphs[i]);
  }
  return out;
}

}  // namespace kestrel::gfx
