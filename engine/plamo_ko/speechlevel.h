// Speech level of Korean output: polite and written-plain endings turned into casual spoken ones
// (반말), and -겠다 turned into the volitional -(으)ㄹ래 where the Japanese source states an intent.
// Also the -아/어 conjugation of verb and adjective stems that the conjugation repairs reuse.
// All are pure functions over text; a conversion that does not apply leaves its text unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillara {

// Polite endings (-요, -습니다, -세요, -죠 …) and the humble pronouns 저/제가 turned casual.
std::u16string _dePolite(std::u16string_view text);

// Written plain endings (-다) at the end of a line or sentence turned into spoken ones
// (먹는다 → 먹어, 좋다 → 좋아, 학생이다 → 학생이야). With `keepPresent`, present-tense verb
// forms (먹는다, 간다) stay, so that a statement of intent keeps its plain present.
std::u16string plamoToHaeche(std::u16string_view text, bool keepPresent = false);

// The spoken form of `word`, a run of Hangul syllables ending in "다"; none when the form is not
// one this conversion knows (the caller then keeps the word).
std::optional<std::u16string> _conj(std::u16string_view word, bool keepPresent);

// True when `word` (ending in "다") is a present-tense verb form: -는다, an irregular present
// such as 든다/논다, or a syllable with final ㄴ before the "다".
bool _isPresent(std::u16string_view word);

// The -아/어 form of a stem whose last syllable has no final (하 → 해, 모르 → 몰라, 보 → 봐).
std::u16string _vowelStem(std::u16string_view stem);
// The -아/어 form of a stem whose last syllable has a final, irregular stems included
// (덥 → 더워, 듣 → 들어, 낫 → 나아, 그렇 → 그래, 좋 → 좋아).
std::u16string _consStem(std::u16string_view stem);

// True when the Japanese `source` is one short sentence ending in a plain する/やる of intent
// (俺がやる。), which keeps the Korean plain present.
bool _isIntent(std::u16string_view source);

// Line by line, where the Japanese source line ends in a plain verb, -겠다 at the end of the
// output line becomes -(으)ㄹ래 (가겠다 → 갈래) or -겠어 after 있/없. When the source and
// `text` have different line counts, `text` is returned unchanged.
std::u16string _volition(std::u16string_view text, std::u16string_view source);

// The -(으)ㄹ래 form of a stem (가 → 갈래, 먹 → 먹을래, 듣 → 들을래, 돕 → 도울래).
std::u16string _rae(std::u16string_view stem);

}  // namespace quillara
