// The lexical pieces of ECMAScript pattern syntax that both readers of a pattern need: the rewrite
// into PCRE2 syntax (regexrewrite.h) and the first-unit prefilter (regexprefilter.h). Internal to
// the regex layer: only engine/text's regex files include it.
//
// Each reader walks the pattern its own way (the rewrite copies it through, the prefilter descends
// into groups to find what a match can start with), but an escape means one thing to both, so the
// escapes that stand for a character are decoded here, once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillara::text::regexsyntax {

constexpr std::size_t npos = std::u16string_view::npos;

inline bool isHex(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
inline bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isAsciiAlnum(char16_t c) {
    return isAsciiLetter(c) || isDigit(c);
}

// The value of a run of hex digits (the caller has checked them with isHexRun()).
inline unsigned hexValue(std::u16string_view s) {
    unsigned v = 0;
    for (char16_t c : s) v = v * 16 + (isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return v;
}

// True when p[at .. at+n) are n hex digits.
inline bool isHexRun(std::u16string_view p, std::size_t at, std::size_t n) {
    if (at + n > p.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (!isHex(p[at + k])) return false;
    return true;
}

// What a `\u` escape stands for. `at` is the index just after the "u".
struct UnicodeEscape {
    enum Kind {
        kValue,          // `value` is the character; the escape ends before `end`
        kLiteralU,       // not an escape (non-Unicode mode): the letter "u" itself
        kMalformed,      // a syntax error in Unicode mode (`error` says which)
        kLoneSurrogate,  // Unicode mode: a surrogate escape that is not half of a pair
    };
    Kind kind = kMalformed;
    char32_t value = 0;
    std::size_t end = 0;
    // Written as \u{…} or as a surrogate pair of two \uXXXX escapes joined into one code point.
    bool wide = false;
    const char* error = "";
};

// Decodes `\uXXXX`, `\u{X…}` (Unicode mode) and, in Unicode mode, a pair `\uD83D\uDE00` as one
// code point.
inline UnicodeEscape readUnicodeEscape(std::u16string_view p, std::size_t at, bool unicode) {
    UnicodeEscape out;
    if (unicode && at < p.size() && p[at] == '{') {
        const std::size_t close = p.find('}', at);
        if (close == npos || close == at + 1 || !isHexRun(p, at + 1, close - at - 1)) {
            out.error = "bad \\u{…} escape";
            return out;
        }
        const unsigned v = hexValue(p.substr(at + 1, close - at - 1));
        if (v > 0x10FFFF) {
            out.error = "\\u{…} above U+10FFFF";
            return out;
        }
        return {UnicodeEscape::kValue, v, close + 1, true, ""};
    }
    if (!isHexRun(p, at, 4)) {
        if (unicode) {
            out.error = "bad \\u escape";
            return out;
        }
        return {UnicodeEscape::kLiteralU, u'u', at, false, ""};
    }
    const unsigned v = hexValue(p.substr(at, 4));
    const std::size_t end = at + 4;
    if (unicode && v >= 0xD800 && v <= 0xDBFF && end + 6 <= p.size() && p[end] == '\\' && p[end + 1] == 'u' &&
        isHexRun(p, end + 2, 4)) {
        const unsigned lo = hexValue(p.substr(end + 2, 4));
        if (lo >= 0xDC00 && lo <= 0xDFFF)
            return {UnicodeEscape::kValue, 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00), end + 6, true, ""};
    }
    if (unicode && v >= 0xD800 && v <= 0xDFFF)
        return {UnicodeEscape::kLoneSurrogate, v, end, false,
                "a lone surrogate escape never matches well-formed text"};
    return {UnicodeEscape::kValue, v, end, false, ""};
}

// `\xHH` with `at` just after the "x": true and the value when two hex digits follow (an escape
// of two units more), false when the "x" stands for itself.
inline bool readHexEscape(std::u16string_view p, std::size_t at, unsigned* value) {
    if (!isHexRun(p, at, 2)) return false;
    *value = hexValue(p.substr(at, 2));
    return true;
}

// `\cX` with `at` just after the "c": true and the control character when a letter follows; false
// when the "\c" stands for a backslash and a "c" (ECMAScript's reading of a lone \c).
inline bool readControlEscape(std::u16string_view p, std::size_t at, unsigned* value) {
    if (at >= p.size() || !isAsciiLetter(p[at])) return false;
    *value = p[at] % 32;
    return true;
}

// True for the escapes that stand for a set of characters inside a class (\d, \w, \s and their
// complements; \p{…} and \P{…} in Unicode mode): a '-' next to one is a literal.
inline bool isClassEscape(char16_t e, bool unicode) {
    return e == 'd' || e == 'D' || e == 'w' || e == 'W' || e == 's' || e == 'S' ||
           (unicode && (e == 'p' || e == 'P'));
}

}  // namespace quillara::text::regexsyntax
