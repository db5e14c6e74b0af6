// Transliteration of personal names between kana and Hangul.
//
// A name in kana gets one Hangul spelling; a name in Hangul gets a small set of plausible kana
// spellings, because Hangul does not mark the Japanese voiced/unvoiced distinction (기 may be キ or
// ギ). All functions are pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillara {

// The Hangul spelling of a kana name (hiragana or katakana): one syllable per kana, unvoiced stops
// at the start of the name written with the lenis initial (カ → 가 first, 카 elsewhere), small
// ャュョ folded into the vowel, ン/ッ as finals. Characters outside the kana table (long-vowel mark,
// small vowels, middle dot, white space, anything else) are skipped; the result may be empty.
std::u16string kanaToHangul(std::u16string_view name);

// Kana spellings of a Hangul name: at most 8 katakana candidates (unvoiced choices first), each
// followed by its hiragana form; no duplicates, no empty entries. Non-syllables are skipped, so a
// name without Hangul syllables gives an empty list.
std::vector<std::u16string> hangulToKana(std::u16string_view name);

}  // namespace quillara
