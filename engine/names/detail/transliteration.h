// The helpers behind names/transliteration.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/names/transliteration.h"

namespace quillara::detail {

// The katakana for one romanised syllable: `c` a consonant choice ("", "k", "g", "s", "t", "d", "n",
// "h", "b", "p", "m", "r", "ch", "j"), `v` a vowel ("a", "i", "u", "e", "o", "ui", "ya", "yu",
// "yo", "ye", "wa", "we", "wi", "wo"). Empty for anything else.
std::u16string mora(std::u16string_view c, std::u16string_view v);
// `text` with hiragana (U+3041–U+3096) turned into katakana / katakana (U+30A1–U+30F6) into
// hiragana; other characters unchanged.
std::u16string toKata(std::u16string_view text);
std::u16string toHira(std::u16string_view text);
// The ordered set {text, toHira(text), toKata(text)} (duplicates dropped).
std::vector<std::u16string> scripts(std::u16string_view text);
// True when `text` is not empty and holds only kana, "ー", "・" and white space.
bool isKana(std::u16string_view text);

}  // namespace quillara::detail
