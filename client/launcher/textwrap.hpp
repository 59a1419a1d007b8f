// Texts from outside (a server's reason phrase, an address, a release note) made safe to show
// and wrapped once when they change: bounded work whatever their length or bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::launcher {

// ShowableText keeps at most maxBytes of text (cut at a character, "..." added), turns bytes
// that are not UTF-8 into U+FFFD, line breaks and tabs into spaces and other control
// characters (C0, DEL and C1) into nothing.
std::string ShowableText(std::string_view text, std::size_t maxBytes);

// Measure answers a one-line text's width in pixels.
using Measure = std::function<double(std::string_view)>;

// WrapWords breaks text into lines of at most width at spaces. A word wider than a line is
// broken after one of "/?&=._-:" when it can be, else between characters. At most maxLines
// lines; when the text goes on, the last line ends in "...". Linear in the text's length.
std::vector<std::string> WrapWords(std::string_view text, double width, int maxLines,
                                   const Measure& measure);

}  // namespace kestrel::launcher
