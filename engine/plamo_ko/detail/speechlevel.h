// The helpers behind plamo_ko/speechlevel.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/plamo_ko/speechlevel.h"

namespace quillara::detail {

// Polite endings (-요, -습니다, -세요, -죠 …) and the humble pronouns 저/제가 turned casual.
std::u16string dePolite(std::u16string_view text);
// The spoken form of `word`, a run of Hangul syllables ending in "다"; none when the form is not
// one this conversion knows (the caller then keeps the word).
std::optional<std::u16string> conj(std::u16string_view word, bool keepPresent);
// True when `word` (ending in "다") is a present-tense verb form: -는다, an irregular present
// such as 든다/논다, or a syllable with final ㄴ before the "다".
bool isPresent(std::u16string_view word);
// The -아/어 form of a stem whose last syllable has no final (하 → 해, 모르 → 몰라, 보 → 봐).
std::u16string vowelStem(std::u16string_view stem);
// The -아/어 form of a stem whose last syllable has a final, irregular stems included
// (덥 → 더워, 듣 → 들어, 낫 → 나아, 그렇 → 그래, 좋 → 좋아).
std::u16string consStem(std::u16string_view stem);
// True when the Japanese `source` is one short sentence ending in a plain する/やる of intent
// (俺がやる。), which keeps the Korean plain present.
bool isIntent(std::u16string_view source);
// Line by line, where the Japanese source line ends in a plain verb, -겠다 at the end of the
// output line becomes -(으)ㄹ래 (가겠다 → 갈래) or -겠어 after 있/없. When the source and
// `text` have different line counts, `text` is returned unchanged.
std::u16string volition(std::u16string_view text, std::u16string_view source);
// The -(으)ㄹ래 form of a stem (가 → 갈래, 먹 → 먹을래, 듣 → 들을래, 돕 → 도울래).
std::u16string rae(std::u16string_view stem);

}  // namespace quillara::detail
