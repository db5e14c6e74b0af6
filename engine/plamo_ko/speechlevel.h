// Speech level of Korean output: polite and written-plain endings turned into casual spoken ones
// (반말), and -겠다 turned into the volitional -(으)ㄹ래 where the Japanese source states an intent.
// Also the -아/어 conjugation of verb and adjective stems that the conjugation repairs reuse.
// All are pure functions over text; a conversion that does not apply leaves its text unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillara {

// Written plain endings (-다) at the end of a line or sentence turned into spoken ones
// (먹는다 → 먹어, 좋다 → 좋아, 학생이다 → 학생이야). With `keepPresent`, present-tense verb
// forms (먹는다, 간다) stay, so that a statement of intent keeps its plain present.
std::u16string plamoToHaeche(std::u16string_view text, bool keepPresent = false);

}  // namespace quillara
