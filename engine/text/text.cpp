/*
 * Converts between UTF-8 and UTF-16 and supplies the string helpers built on UTF-16 code units.
 * Decoding is strict but does not fail: malformed bytes and, on the way to UTF-8, unpaired
 * surrogates come out as U+FFFD. codePointAt and appendCodePoint are the pair that the other
 * functions use to read and write surrogate pairs, so the code-point loops advance by the unit
 * count that codePointAt reports. Lower-casing looks code points up in a sorted range table. No
 * state is kept between calls, and results are new strings except for trimView, which returns a
 * view.
 */
#include "engine/text/text.h"

#include <cstdio>

#include <algorithm>
#include <iterator>

namespace quillara::text {

namespace {
constexpr char16_t kReplacement = 0xFFFD;

// High surrogates come first in a pair and low ones second; the two ranges do not overlap, so one
// unit is enough to tell which half it is.
bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
}  // namespace

// The set is ECMAScript's white space and line terminators plus U+0085. The first two tests settle
// everything below U+0085, so ordinary ASCII text does not reach the switch.
bool isSpace(char16_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    switch (c) {
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The result points into the caller's text and is valid only as long as that text is. For text
// that is all white space the first loop moves b up to e, the second does not run, and the view is
// empty.
std::u16string_view trimView(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::u16string trim(std::u16string_view s) {
    return std::u16string(trimView(s));
}

// Stepping by code unit cannot cut a surrogate pair, because isSpace accepts no surrogate.
std::u16string trimStart(std::u16string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isSpace(s[b])) ++b;
    return std::u16string(s.substr(b));
}

std::u16string trimEnd(std::u16string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isSpace(s[e - 1])) --e;
    return std::u16string(s.substr(0, e));
}

std::u16string fromUtf8(std::string_view in) {
    std::u16string out;
    // One unit per byte is an upper bound: a four-byte sequence gives two units, and a replacement
    // uses up at least one byte.
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Length and the valid range of the second byte (which rules out overlong forms,
        // surrogates and values above U+10FFFF), as in the Unicode standard's table 3-7.
        int len = 0;
        // Only the second byte ever has a narrower range. For example, E0 80 AF would decode to
        // U+002F, which has a one-byte form, so after E0 the second byte must be at least A0.
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        }
        // Bytes 80 to C1 and F5 to FF cannot start a sequence. Each one is replaced on its own and
        // decoding goes on with the next byte.
        if (len == 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // A maximal valid prefix of a sequence becomes one U+FFFD.
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 1; k < len; ++k, ++j) {
            const unsigned char lo_k = k == 1 ? lo : 0x80, hi_k = k == 1 ? hi : 0xBF;
            // On failure j stays on the byte that did not fit, so that byte is decoded afresh as a
            // possible start. E2 82 78 therefore gives U+FFFD and then x, and the x is not lost.
            if (j >= n || s[j] < lo_k || s[j] > hi_k) {
                good = false;
                break;
            }
            // Each continuation byte adds six bits. For ED 95 9C, cp goes from 0x0D to 0x355 to
            // 0xD55C, which is 한.
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!good) {
            out.push_back(kReplacement);
            i = j;
            continue;
        }
        appendCodePoint(out, cp);
        i = j;
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    // Three bytes per unit is the worst case; a surrogate pair needs only four bytes for its two
    // units.
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        char32_t cp = codePointAt(s, i, &units);
        i += units;
        // Proper pairs have already been combined by codePointAt, so a value in this range is an
        // unpaired surrogate, which UTF-8 has no valid form for.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // U+1F600 splits into 0, 0x1F, 0x18 and 0, which gives the bytes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Replaces in place, one unit for one unit, so the length and all offsets into the text stay the
// same.
std::u16string wellFormed(std::u16string_view s) {
    std::u16string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isHigh(out[i]) && i + 1 < out.size() && isLow(out[i + 1])) {
            // Steps over the low half as well; otherwise the next round would see it alone and
            // replace it.
            ++i;
        } else if (isHigh(out[i]) || isLow(out[i])) {
            out[i] = kReplacement;
        }
    }
    return out;
}

// Returns an unpaired surrogate, or the low half when i points inside a pair, as its own value
// with one unit. Past the end it returns 0 with zero units, and only the unit count tells that
// from a real U+0000. Loops that advance by units must therefore check i against the size first,
// or they would stop moving. units may be null.
char32_t codePointAt(std::u16string_view s, std::size_t i, std::size_t* units) {
    if (i >= s.size()) {
        if (units) *units = 0;
        return 0;
    }
    const char16_t c = s[i];
    if (isHigh(c) && i + 1 < s.size() && isLow(s[i + 1])) {
        if (units) *units = 2;
        // Each half carries ten bits above the base 0x10000. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    }
    if (units) *units = 1;
    return c;
}

// Values above U+10FFFF become U+FFFD, but surrogate values are written as they are. toLower
// relies on this to pass unpaired surrogates through unchanged.
void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp >= 0x10000) {
        // After the subtraction twenty bits remain, ten for each half. 0x1F600 becomes 0xF600,
        // whose halves 0x3D and 0x200 give D83D DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::u16string fromCodePoint(char32_t cp) {
    std::u16string out;
    appendCodePoint(out, cp);
    return out;
}

std::size_t codePointCount(std::u16string_view s) {
    std::size_t n = 0;
    // n counts rounds while i moves by one or two units, so a pair counts once and an unpaired
    // surrogate also counts as one.
    for (std::size_t i = 0; i < s.size(); ++n) {
        std::size_t units = 1;
        codePointAt(s, i, &units);
        i += units;
    }
    return n;
}

std::vector<char32_t> codePoints(std::u16string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        out.push_back(codePointAt(s, i, &units));
        i += units;
    }
    return out;
}

// Gives one part more than there are separators found, so the list is never empty and join with
// the same separator restores the text.
std::vector<std::u16string> split(std::u16string_view s, std::u16string_view sep) {
    std::vector<std::u16string> parts;
    // An empty separator would be found at start again and again without moving it, so the loop
    // would not end; the whole text is returned as one part.
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == std::u16string_view::npos) break;
        parts.emplace_back(s.substr(start, at - start));
        start = at + sep.size();
    }
    // The rest after the last separator is added even when it is empty. If the text ends in a
    // separator, start equals the size, which substr accepts.
    parts.emplace_back(s.substr(start));
    return parts;
}

std::u16string join(const std::vector<std::u16string>& parts, std::u16string_view sep) {
    std::u16string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Tests the index and not whether out is empty, so an empty first part still gets its
        // separator.
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// The search runs over s and not over out, so inserted text is never searched again: replacing a
// with aa ends after one pass. The replacement is copied literally.
std::u16string replaceAll(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
    // As in split, an empty search text would match without advancing, so the input is returned
    // unchanged.
    if (from.empty()) return std::u16string(s);
    std::u16string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(from, start);
        if (at == std::u16string_view::npos) break;
        out += s.substr(start, at - start);
        out += to;
        start = at + from.size();
    }
    out += s.substr(start);
    return out;
}

std::u16string repeat(std::u16string_view s, std::size_t n) {
    std::u16string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

bool startsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.starts_with(prefix);
}
bool endsWith(std::u16string_view s, std::u16string_view suffix) {
    return s.ends_with(suffix);
}
// An empty part is found at position 0, so it counts as contained in any text, even an empty one.
bool contains(std::u16string_view s, std::u16string_view part) {
    return s.find(part) != std::u16string_view::npos;
}

namespace {

// Simple lower-case mappings of Unicode, as ranges {first, last, delta, stride}: every stride-th
// code point from first to last lower-cases to itself + delta. Made from ECMAScript's toLowerCase
// over every code point; U+0130 (İ), the one code point whose lower case is two, is handled apart.
struct LowerRange {
    char32_t first, last;
    // delta is signed because some lower-case letters lie below their capitals: U+0178 − 121 is
    // U+00FF. A stride of 2 fits blocks where capitals and small letters alternate.
    int delta, stride;
};
// Ranges must stay in ascending order and must not overlap, because lowerSimple uses a binary
// search and looks at a single range.
constexpr LowerRange kLower[] = {
    {0x0041, 0x005A, 32, 1},     {0x00C0, 0x00D6, 32, 1},     {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},      {0x0132, 0x0136, 1, 2},      {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},      {0x0178, 0x0178, -121, 1},   {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},    {0x0182, 0x0184, 1, 2},      {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},      {0x0189, 0x018A, 205, 1},    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},     {0x018F, 0x018F, 202, 1},    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},      {0x0193, 0x0193, 205, 1},    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},    {0x0197, 0x0197, 209, 1},    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},    {0x019D, 0x019D, 213, 1},    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},      {0x01A6, 0x01A6, 218, 1},    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},    {0x01AC, 0x01AC, 1, 1},      {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},      {0x01B1, 0x01B2, 217, 1},    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},    {0x01B8, 0x01B8, 1, 1},      {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},      {0x01C5, 0x01C5, 1, 1},      {0x01C7, 0x01C7, 2, 1},
    {0x01C8, 0x01C8, 1, 1},      {0x01CA, 0x01CA, 2, 1},      {0x01CB, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},      {0x01F1, 0x01F1, 2, 1},      {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1},    {0x01F7, 0x01F7, -56, 1},    {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1},   {0x0222, 0x0232, 1, 2},      {0x023A, 0x023A, 10795, 1},
    {0x023B, 0x023B, 1, 1},      {0x023D, 0x023D, -163, 1},   {0x023E, 0x023E, 10792, 1},
    {0x0241, 0x0241, 1, 1},      {0x0243, 0x0243, -195, 1},   {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1},     {0x0246, 0x024E, 1, 2},      {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},      {0x037F, 0x037F, 116, 1},    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},     {0x038C, 0x038C, 64, 1},     {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},     {0x03A3, 0x03AB, 32, 1},     {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},      {0x03F4, 0x03F4, -60, 1},    {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1},     {0x03FA, 0x03FA, 1, 1},      {0x03FD, 0x03FF, -130, 1},
    {0x0400, 0x040F, 80, 1},     {0x0410, 0x042F, 32, 1},     {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},      {0x04C0, 0x04C0, 15, 1},     {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},      {0x0531, 0x0556, 48, 1},     {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},   {0x10CD, 0x10CD, 7264, 1},   {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1},      {0x1C89, 0x1C89, 1, 1},      {0x1C90, 0x1CBA, -3008, 1},
    {0x1CBD, 0x1CBF, -3008, 1},  {0x1E00, 0x1E94, 1, 2},      {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2},      {0x1F08, 0x1F0F, -8, 1},     {0x1F18, 0x1F1D, -8, 1},
    {0x1F28, 0x1F2F, -8, 1},     {0x1F38, 0x1F3F, -8, 1},     {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F5F, -8, 2},     {0x1F68, 0x1F6F, -8, 1},     {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1},     {0x1FA8, 0x1FAF, -8, 1},     {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1},    {0x1FBC, 0x1FBC, -9, 1},     {0x1FC8, 0x1FCB, -86, 1},
    {0x1FCC, 0x1FCC, -9, 1},     {0x1FD8, 0x1FD9, -8, 1},     {0x1FDA, 0x1FDB, -100, 1},
    {0x1FE8, 0x1FE9, -8, 1},     {0x1FEA, 0x1FEB, -112, 1},   {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1},   {0x1FFA, 0x1FFB, -126, 1},   {0x1FFC, 0x1FFC, -9, 1},
    {0x2126, 0x2126, -7517, 1},  {0x212A, 0x212A, -8383, 1},  {0x212B, 0x212B, -8262, 1},
    {0x2132, 0x2132, 28, 1},     {0x2160, 0x216F, 16, 1},     {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 26, 1},     {0x2C00, 0x2C2F, 48, 1},     {0x2C60, 0x2C60, 1, 1},
    {0x2C62, 0x2C62, -10743, 1}, {0x2C63, 0x2C63, -3814, 1},  {0x2C64, 0x2C64, -10727, 1},
    {0x2C67, 0x2C6B, 1, 2},      {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1},
    {0x2C6F, 0x2C6F, -10783, 1}, {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1},
    {0x2C75, 0x2C75, 1, 1},      {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2},
    {0x2CEB, 0x2CED, 1, 2},      {0x2CF2, 0x2CF2, 1, 1},      {0xA640, 0xA66C, 1, 2},
    {0xA680, 0xA69A, 1, 2},      {0xA722, 0xA72E, 1, 2},      {0xA732, 0xA76E, 1, 2},
    {0xA779, 0xA77B, 1, 2},      {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2},
    {0xA78B, 0xA78B, 1, 1},      {0xA78D, 0xA78D, -42280, 1}, {0xA790, 0xA792, 1, 2},
    {0xA796, 0xA7A8, 1, 2},      {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1},
    {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1},    {0xA7B4, 0xA7C2, 1, 2},      {0xA7C4, 0xA7C4, -48, 1},
    {0xA7C5, 0xA7C5, -42307, 1}, {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2},
    {0xA7CB, 0xA7CB, -42343, 1}, {0xA7CC, 0xA7DA, 1, 2},      {0xA7DC, 0xA7DC, -42561, 1},
    {0xA7F5, 0xA7F5, 1, 1},      {0xFF21, 0xFF3A, 32, 1},     {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1},   {0x10570, 0x1057A, 39, 1},   {0x1057C, 0x1058A, 39, 1},
    {0x1058C, 0x10592, 39, 1},   {0x10594, 0x10595, 39, 1},   {0x10C80, 0x10CB2, 64, 1},
    {0x10D50, 0x10D65, 32, 1},   {0x118A0, 0x118BF, 32, 1},   {0x16E40, 0x16E5F, 32, 1},
    {0x16EA0, 0x16EB8, 27, 1},   {0x1E900, 0x1E921, 34, 1},
};

// Finds the first range that starts after c; the one before it is the only range that can hold c.
// For U+0101 that is U+0100 to U+012E with stride 2: the offset 1 is not a multiple of 2, so the
// letter is already lower case and comes back unchanged.
char32_t lowerSimple(char32_t c) {
    auto it = std::upper_bound(std::begin(kLower), std::end(kLower), c,
                               [](char32_t x, const LowerRange& r) { return x < r.first; });
    // Code points below U+0041 have no range before them, and std::prev of the first entry would
    // be invalid.
    if (it == std::begin(kLower)) return c;
    const LowerRange& r = *std::prev(it);
    if (c > r.last || (c - r.first) % static_cast<char32_t>(r.stride) != 0) return c;
    // The sum is made in int so that a negative delta works as ordinary subtraction.
    return static_cast<char32_t>(static_cast<int>(c) + r.delta);
}

}  // namespace

// Maps each code point without looking at its neighbours or at a locale. The result can be longer
// than the input, so offsets into one need not fit the other.
std::u16string toLower(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        const char32_t c = codePointAt(s, i, &units);
        // U+0130 lies in the gap between two table ranges, so lowerSimple would leave it as it is.
        // It becomes i followed by the combining dot U+0307.
        if (c == U'\u0130') {
            out += u"i\u0307";
        } else {
            appendCodePoint(out, lowerSimple(c));
        }
        i += units;
    }
    return out;
}

// Adds the surrounding quotes and escapes what JSON does not allow inside them. Working byte by
// byte is enough because all bytes of a multi-byte UTF-8 sequence are 0x80 or above, so none can
// be mistaken for a quote, backslash or control character; they are copied without being checked.
std::string jsonQuoted(std::string_view utf8) {
    std::string out = "\"";
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative, pass
    // the test for c < 0x20 and be escaped as control characters.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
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
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace quillara::text
