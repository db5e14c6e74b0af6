// UTF-16 text helpers shared by every engine module.
//
// Engine text is std::u16string; lengths and offsets are UTF-16 code units unless a function says
// code points. UTF-8 appears only at the edges (files, channels, logs, the lexcore interface).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillara::text {

// The engine's white-space set: U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
bool isSpace(char16_t c);

// `s` without white space at both ends / at the start / at the end.
std::u16string_view trimView(std::u16string_view s);
std::u16string trim(std::u16string_view s);
std::u16string trimStart(std::u16string_view s);
std::u16string trimEnd(std::u16string_view s);

// UTF-8 -> UTF-16. Malformed sequences become U+FFFD; never fails.
std::u16string fromUtf8(std::string_view utf8);
// UTF-16 -> UTF-8. Lone surrogates become U+FFFD; never fails.
std::string toUtf8(std::u16string_view utf16);
// `s` with every lone surrogate replaced by U+FFFD (text entering the engine is made well-formed).
std::u16string wellFormed(std::u16string_view s);

// The code point starting at `i` (a lone surrogate is returned as itself); `units` receives 1 or 2.
char32_t codePointAt(std::u16string_view s, std::size_t i, std::size_t* units = nullptr);
// Appends code point `cp` to `out` (as a surrogate pair above U+FFFF).
void appendCodePoint(std::u16string& out, char32_t cp);
std::u16string fromCodePoint(char32_t cp);
// Number of code points (a surrogate pair counts once, a lone surrogate once).
std::size_t codePointCount(std::u16string_view s);
// The code points of `s` in order.
std::vector<char32_t> codePoints(std::u16string_view s);

// `s` split at every occurrence of `sep` (an empty `s` gives one empty part).
std::vector<std::u16string> split(std::u16string_view s, std::u16string_view sep);
std::u16string join(const std::vector<std::u16string>& parts, std::u16string_view sep);
// Every occurrence of `from` replaced by `to`, left to right, without regular expressions.
std::u16string replaceAll(std::u16string_view s, std::u16string_view from, std::u16string_view to);
// `s` repeated `n` times.
std::u16string repeat(std::u16string_view s, std::size_t n);

// `s` lower-cased with the locale-independent Unicode default mapping (as ECMAScript's toLowerCase
// does, without the context-dependent final sigma).
std::u16string toLower(std::u16string_view s);

bool startsWith(std::u16string_view s, std::u16string_view prefix);
bool endsWith(std::u16string_view s, std::u16string_view suffix);
bool contains(std::u16string_view s, std::u16string_view part);

// `utf8` as a JSON string literal in double quotes: quotes, backslashes and control characters
// escaped, every other byte kept as it is.
std::string jsonQuoted(std::string_view utf8);

}  // namespace quillara::text
