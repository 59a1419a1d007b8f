// Texts from outside (a server's reason phrase, an address, a file name, an error of the system)
// written so that a log line, a terminal or a window shows them whole and harmless: the one
// escaping every such text goes through.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// Utf8Sequence answers the length of the whole, shortest-form UTF-8 sequence at s[i] (1 for
// ASCII) and stores its code point in *cp, or answers 0 when the byte there starts none
// (a stray continuation byte, a lead byte C0, C1 or F5 to FF, a cut sequence, a surrogate, an
// overlong form or a value above U+10FFFF).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t* cp = nullptr);
// AppendUtf8 writes the code point c to out in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Escape writes text as valid UTF-8 without any control character, and so that Unescape gives
// the text back byte for byte:
//   backslash          \\                 line feed, return, tab   \n \r \t
//   other C0, DEL      \xNN (also \a \b \f \v)
//   a byte that is not part of valid UTF-8   \xNN (NN 80 to ff: never a character on its own)
//   C1 controls (U+0080 to U+009F), line and paragraph separators and the bidirectional
//   controls that reorder what a reader sees      \uNNNN
// Every other character, any script, is written as it is.
std::string Escape(std::string_view text);
// The same, appended to out.
void AppendEscaped(std::string& out, std::string_view text);

// Unescape reads Escape's form back; nothing when text holds a control character or a
// backslash that does not start one of the escapes above.
std::optional<std::string> Unescape(std::string_view text);

}  // namespace kestrel
