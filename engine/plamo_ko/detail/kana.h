// The helpers behind plamo_ko/kana.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/plamo_ko/kana.h"

namespace quillara::detail {

// `text` with every run of kana (hiragana, katakana, the long-vowel mark) replaced by its Hangul
// transcription.
std::u16string fixLeftover(std::u16string_view text);
// The syllable `s` with the final `f` (4 = ㄴ, 19 = ㅅ) added when the first character of `s` is a
// syllable without a final; otherwise `s` followed by the jamo "ㄴ" (f = 4) or "ㅅ" (any other f).
std::u16string batchim(std::u16string_view s, int f);

}  // namespace quillara::detail
