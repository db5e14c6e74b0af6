// Conjugation and spelling repairs of Korean output: nominalised -음/-ㅁ sentence endings turned
// into spoken endings, ㄹ dropped before -는/-네, a fixed list of known misspellings, particles
// matched to the syllable before them and irregular verbs conjugated correctly.
// All are pure functions over text.
#pragma once

#include <string>
#include <string_view>

#include "text/regex.h"

namespace quillara {

// Matches a nominalised ending (좋음, 먹었음, 함, 임 …) before punctuation, laughter or the end of
// a line. Callers run `_fixEumseum` only when the text contains a match (`_eumseum.test(text)`).
extern const text::Pattern _eumseum;

// Nominalised sentence endings turned into casual spoken ones (좋음. → 좋아., 학생임 → 학생이야);
// nouns that only look nominalised (게임, 포함 …) stay.
std::u16string _fixEumseum(std::u16string_view text);

// ㄹ dropped from a stem before "는" (not -는지) and before a final "네" (알는 → 아는, 살네. → 사네.).
std::u16string _fixRieulNeun(std::u16string_view text);

// The fixed correction list, then the particle and irregular-verb repairs, in their fixed order.
std::u16string _fixIrreg(std::u16string_view text);

// True when `word` is a noun that only looks nominalised (게임, 포함, 책임, a single syllable …)
// and must stay as it is.
bool _eumKeep(std::u16string_view word);

}  // namespace quillara
