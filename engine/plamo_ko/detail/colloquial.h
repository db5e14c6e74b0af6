// The helpers behind plamo_ko/colloquial.h: used by the module itself, its tests, the command line's
// step runner and the benchmarks, and not part of what the rest of the program calls.
#pragma once

#include "engine/plamo_ko/colloquial.h"

namespace quillara::detail {

// Written-style vocabulary and constructions turned casual (에게 → 한테, 그것은 → 그건,
// 정말 → 진짜, 이야기 → 얘기 …), in a fixed order. Occurrences of the protected `titles` (song or
// book titles containing "에게", longest first, as the glossary lists them) are left as they are.
std::u16string colloquial(std::u16string_view text, const std::vector<std::u16string>& titles);
// Humble pronouns turned plain (저는 → 나는, 제 → 내 …), unless some line still ends politely
// (-요, -니다, -세요 …), in which case the text is returned unchanged.
std::u16string plainPron(std::u16string_view text);

}  // namespace quillara::detail
