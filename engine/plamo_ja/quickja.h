// Quick answers for Korean-to-Japanese translation and the Korean emoticon equivalents.
//
// Korean chat is full of short texts that need no model: a row of laughter letters, a crying face,
// or a greeting the glossary already knows. The translation run asks plamoQuickJa first and sends
// only texts without an answer to the model; every Japanese output then goes through plamoEmoJa.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/text/regex.h"

namespace quillara {

class PlamoGlossary;

// A ready Japanese answer for the Korean `source`, or nothing when the model must translate it.
// Answers come from emoticon-only input (ㅋ ㅎ ㅠ ㅜ ㅡ and white space) or from the exact entries
// of `glossary` (the Korean-to-Japanese glossary), optionally followed by end punctuation or by
// trailing emoticon letters.
std::optional<std::u16string> plamoQuickJa(std::u16string_view source, const PlamoGlossary& glossary);

// `text` with every run of Korean emoticon letters replaced by its Japanese chat equivalent:
// ㅋ… → "ｗ" per letter (at most six), ㅎ… → "笑", ㅡㅡ… → "😑", ㅠ/ㅜ… → "泣" when only white space
// follows up to the end of the line, else "😭". A single ㅡ stays.
std::u16string plamoEmoJa(std::u16string_view text);

// An amount in Korean won ("1000원", "만 원"). When the Korean source matches it and does not
// contain "엔", the engine writes "ウォン" for every "円" of the Japanese output.
extern const text::Pattern plamoWonAmount;

}  // namespace quillara
