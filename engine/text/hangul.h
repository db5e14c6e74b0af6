// Hangul syllable arithmetic over the precomposed block U+AC00–U+D7A3.
// Index order: 19 initials, 21 medials, 28 finals (final 0 = none).
#pragma once

#include <string>
#include <string_view>

namespace quillara::text {

struct Jamo {
    int initial;
    int medial;
    int final;
};

// Medial indices used by the conjugation rules.
enum Medial : int {
    kA = 0,
    kAe = 1,
    kYa = 2,
    kYae = 3,
    kEo = 4,
    kE = 5,
    kYeo = 6,
    kYe = 7,
    kO = 8,
    kWa = 9,
    kWae = 10,
    kOe = 11,
    kYo = 12,
    kU = 13,
    kWo = 14,
    kWe = 15,
    kWi = 16,
    kYu = 17,
    kEu = 18,
    kUi = 19,
    kI = 20,
};
// Final indices used by the conjugation rules.
enum Final : int {
    kNoFinal = 0,
    kFinalG = 1,
    kFinalN = 4,
    kFinalD = 7,
    kFinalL = 8,
    kFinalM = 16,
    kFinalB = 17,
    kFinalS = 19,
    kFinalSS = 20,
    kFinalNg = 21
};

// Decomposes the first UTF-16 code unit x of `s`: with c = x − 0xAC00, (⌊c/588⌋, ⌊(c mod 588)/28⌋,
// c mod 28) with non-negative remainders. Characters outside the block use the same formulas; an
// empty `s` is treated as the code unit 0.
Jamo decompose(std::u16string_view s);
// The syllable with these indices.
std::u16string compose(int initial, int medial, int final = 0);
// True when the medial of `decompose(s)` is ㅏ, ㅑ or ㅗ.
bool brightVowel(std::u16string_view s);
// The last code unit of `s` as a one-character text (empty for empty `s`).
std::u16string lastUnit(std::u16string_view s);
// `s` without its last `n` code units (empty when `s` is shorter).
std::u16string withoutLast(std::u16string_view s, std::size_t n = 1);
// True when `c` is a precomposed syllable (U+AC00–U+D7A3).
bool isSyllable(char16_t c);
// True when the last code unit of `s` is a syllable with a final consonant.
bool hasFinal(std::u16string_view s);

}  // namespace quillara::text
