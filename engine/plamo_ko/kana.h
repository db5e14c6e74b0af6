// Kana left in Korean output, transcribed into Hangul by table lookup.
// All are pure functions over text.
#pragma once

#include <string>
#include <string_view>

namespace quillara {

// `text` with every run of kana (hiragana, katakana, the long-vowel mark) replaced by its Hangul
// transcription.
std::u16string _fixLeftover(std::u16string_view text);

// The Hangul transcription of a kana text: hiragana is read as katakana, contracted pairs
// (キャ, ティ …) give one syllable, ン and ッ become the final ㄴ / ㅅ of the syllable before,
// unpaired small kana and ー are dropped, anything else is copied unchanged.
std::u16string plamoKanaToHangul(std::u16string_view kana);

// The syllable `s` with the final `f` (4 = ㄴ, 19 = ㅅ) added when the first character of `s` is a
// syllable without a final; otherwise `s` followed by the jamo "ㄴ" (f = 4) or "ㅅ" (any other f).
std::u16string _batchim(std::u16string_view s, int f);

}  // namespace quillara
