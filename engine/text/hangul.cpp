/*
 * Splits Hangul syllables into jamo indices and rebuilds them by arithmetic on the distance from
 * U+AC00. The vowel test looks at the first code unit of a text, the final-consonant test at the
 * last.
 */
#include "engine/text/hangul.h"

namespace quillara::text {

namespace {
constexpr int kBase = 0xAC00;
constexpr int kMedials = 21;
constexpr int kFinals = 28;
constexpr int kPerInitial = kMedials * kFinals;  // 588

// Floor division and non-negative remainder, so that characters below the block decompose by the
// same formulas as the syllables do.
int floorDiv(int a, int b) {
    // Rounds toward minus infinity where plain division truncates: -1 by 588 gives -1, and
    // floorMod then gives 587.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int floorMod(int a, int b) {
    return a - floorDiv(a, b) * b;
}
}  // namespace

Jamo decompose(std::u16string_view s) {
    const int c = (s.empty() ? 0 : static_cast<int>(s[0])) - kBase;
    // 형 (U+D615) has c = 10773, giving (18, 6, 21).
    return {floorDiv(c, kPerInitial), floorDiv(floorMod(c, kPerInitial), kFinals), floorMod(c, kFinals)};
}

std::u16string compose(int initial, int medial, int final) {
    return std::u16string(1, static_cast<char16_t>(kBase + initial * kPerInitial + medial * kFinals + final));
}

bool brightVowel(std::u16string_view s) {
    const int m = decompose(s).medial;
    return m == kA || m == kYa || m == kO;
}

std::u16string lastUnit(std::u16string_view s) {
    return s.empty() ? std::u16string() : std::u16string(1, s.back());
}

std::u16string withoutLast(std::u16string_view s, std::size_t n) {
    return n >= s.size() ? std::u16string() : std::u16string(s.substr(0, s.size() - n));
}

bool isSyllable(char16_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

bool hasFinal(std::u16string_view s) {
    // The range check must come first, as other characters can also leave a non-zero remainder.
    return !s.empty() && isSyllable(s.back()) && (s.back() - kBase) % kFinals != 0;
}

}  // namespace quillara::text
