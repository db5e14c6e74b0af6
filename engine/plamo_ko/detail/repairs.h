// The helpers behind plamo_ko/repairs.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/plamo_ko/repairs.h"

namespace quillara::detail {

// Matches a nominalised ending (좋음, 먹었음, 함, 임 …) before punctuation, laughter or the end of
// a line. Callers run `fixEumseum` only when the text contains a match (`eumseum.test(text)`).
extern const text::Pattern eumseum;
// Nominalised sentence endings turned into casual spoken ones (좋음. → 좋아., 학생임 → 학생이야);
// nouns that only look nominalised (게임, 포함 …) stay.
std::u16string fixEumseum(std::u16string_view text);
// ㄹ dropped from a stem before "는" (not -는지) and before a final "네" (알는 → 아는, 살네. → 사네.).
std::u16string fixRieulNeun(std::u16string_view text);
// The fixed correction list, then the particle and irregular-verb repairs, in their fixed order.
std::u16string fixIrreg(std::u16string_view text);
// True when `word` is a noun that only looks nominalised (게임, 포함, 책임, a single syllable …)
// and must stay as it is.
bool eumKeep(std::u16string_view word);

}  // namespace quillara::detail
