// Finishing of translations outside the Korean–Japanese pair, and two small source/output fixes.
// All are pure functions over text.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace quillara {

// English output: Korean jamo laughter (ㅋㅋ, ㅎㅎ…) becomes "lol", or is dropped when the text
// already has "lol"/"lmao"; crying marks (ㅠㅠ, ㅜ…) become " 😢 "; runs of spaces collapse and
// both ends are trimmed.
std::u16string plamoPostEn(std::u16string_view text);

// The same for any other target language, with that language's laugh word ("www" for "ja", "哈哈"
// for Chinese, "jaja" for "es"/"ca", "555" for "th", "mdr" for "fr", "ахах" for Cyrillic-script
// languages, "haha" otherwise).
std::u16string plamoPostOther(std::u16string_view text, std::u16string_view target);

// Serbian Cyrillic written in Latin letters (Љ → Lj, џ → dž); other characters unchanged.
std::u16string plamoSrLatin(std::u16string_view text);

// When the Korean `source` opens with a greeting (안녕하세요, 안녕하십니까, 안녕, 하이), the
// Japanese greeting opening `output` is replaced by the one for the hour of `localTime` (only
// tm_hour is read): おはよう(ございます) 5–10, こんにちは 11–17, こんばんは otherwise. Otherwise
// `output` is returned unchanged.
std::u16string plamoGreetingJa(std::u16string_view source, std::u16string_view output,
                               const std::tm& localTime);

}  // namespace quillara
