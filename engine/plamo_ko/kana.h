// Kana left in Korean output, transcribed into Hangul by table lookup.
// All are pure functions over text.
#pragma once

#include <string>
#include <string_view>

namespace quillara {

// The Hangul transcription of a kana text: hiragana is read as katakana, contracted pairs
// (キャ, ティ …) give one syllable, ン and ッ become the final ㄴ / ㅅ of the syllable before,
// unpaired small kana and ー are dropped, anything else is copied unchanged.
std::u16string plamoKanaToHangul(std::u16string_view kana);

}  // namespace quillara
