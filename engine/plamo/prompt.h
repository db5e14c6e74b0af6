// The PLaMo translate model's prompt and the text operations around it: the context line, the
// language classes that steer splitting and token budgets, the splitter for long texts and the
// collapse of runaway repetitions. All pure functions.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/plamo_tables/plamoentries.h"
#include "engine/text/regex.h"

namespace quillara {

// Ordered (piece, follower) pairs of a split text.
using PlamoPieces = std::vector<std::pair<std::u16string, std::u16string>>;

// The full prompt translating `text` from `source` (may be empty: no source key) into `target`.
// What the user wrote (the text, the entries, the codes) goes in through detail::promptField
// (plamo/detail/prompt.h), so that a control marker typed in it stays text.
std::u16string plamoPrompt(std::u16string_view text, std::u16string_view source, std::u16string_view target,
                           const PlamoEntries& entries);
// The context line that sets the register for `target`.
std::u16string plamoContext(std::u16string_view target);
// True for languages written without spaces between words.
bool plamoUnspaced(std::u16string_view lang);
// True for target languages whose output needs many tokens per source character.
bool plamoWideScript(std::u16string_view lang);
// `text` cut into pieces of at most 200 code units, each with what follows it: `joiner` between
// pieces of one line, "\n" after a line, "" after the last.
PlamoPieces plamoPieces(std::u16string_view text, std::u16string_view joiner);
// `text` with every token repeated four or more times in a row (separated by spaces or tabs)
// collapsed into one occurrence.
std::u16string plamoUnloop(std::u16string_view text);

}  // namespace quillara
