// The Korean post-editor: the fixed rule pipeline that turns Korean model output into the text the
// user sees. Japanese punctuation and spacing are normalised, the speech level follows the
// politeness of the Japanese source (line by line where the source mixes both), known
// mistranslations (family terms, currency, kanji glosses, prefixes, English fillers) are repaired,
// stray kana become Hangul and conjugation and spelling are repaired last.
//
// All functions are pure and safe to call from any thread. Input text may be any UTF-16: the
// post-editors make it well-formed first (lone surrogates become U+FFFD).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text/regex.h"

namespace quillara {

class PlamoGlossary;

// The post-edited Korean text for `output`, the model's translation of the Japanese `source` (both
// lines joined with "\n"). `glossary` is the glossary of Japanese sources; its protected titles and
// nothing else are read.
std::u16string plamoPostKo(std::u16string_view output, std::u16string_view source,
                           const PlamoGlossary& glossary);

// The post-edited Korean text for `output` translated from a language other than Japanese: only the
// casual speech level, casual wording and the final repairs.
std::u16string plamoPostKoChat(std::u16string_view output);

// A finished Korean answer for the Japanese `source` without a model run: laughter only (ｗｗｗ,
// 笑) becomes ㅋ (one per character, at most six); otherwise the glossary's exact entry for the
// trimmed source. Nothing when the model must translate.
std::optional<std::u16string> plamoQuickKo(std::u16string_view source, const PlamoGlossary& glossary);

// The number of lines of `text` (split at "\n") that are not empty after trimming.
std::size_t plamoLineCount(std::u16string_view text);

}  // namespace quillara
