// Korean source normalisation: rewrites Korean chat text into plainer standard Korean before it goes
// into a prompt.
//
// plamoNormKo (stray jamo, common misspellings, endings clipped to -음/-ㅁ) applies to every Korean
// source text; plamoPhraseKo and then plamoSlangKo (set phrases and slang words from two data
// tables) apply only when the target is not Japanese.
//
// The two tables are process-wide: empty until the engine loads them, each replaced as a whole by a
// load. Setting and reading them is safe from any thread; a table in use by a running call stays
// alive until that call returns.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillara {

// Slang token → standard form.
using PlamoSlangTable = std::unordered_map<std::u16string, std::u16string>;
// (phrase, replacement) pairs, longest phrase first.
using PlamoPhraseList = std::vector<std::pair<std::u16string, std::u16string>>;

// Reads "ko_slang_norm.tsv": lines split at "\n"; a line of exactly two "\t"-separated fields is an
// entry (token, standard form), every other line is ignored. No comments, no trimming. A later entry
// with the same token replaces an earlier one. Never fails.
PlamoSlangTable plamoParseSlang(std::u16string_view fileText);

// Reads "ko_phrase.tsv": lines split at "\n"; lines starting with "#" are comments; a line of at
// least two "\t"-separated fields whose first field is not empty is an entry made of the first two
// fields (no trimming). Returns the entries sorted by phrase length (UTF-16 code units), longest
// first, file order kept among equal lengths. Never fails.
PlamoPhraseList plamoParsePhrase(std::u16string_view fileText);

// The loaded tables (`plamoSlang`, `plamoPhrase`). The getters never return null.
void setPlamoSlang(PlamoSlangTable table);
void setPlamoPhrase(PlamoPhraseList list);
std::shared_ptr<const PlamoSlangTable> plamoSlang();
std::shared_ptr<const PlamoPhraseList> plamoPhrase();

// Stray and doubled jamo, trailing vowel letters, 19 common misspellings, running counts ("3일째"
// → "벌써 3일") and endings clipped to a noun form ("감" → "갈 거야"). Pure.
std::u16string plamoNormKo(std::u16string_view text);

// Every set phrase of the loaded phrase list (not preceded by a syllable; the longest phrase that
// starts at a position wins) replaced by its replacement; the identity while the list is empty. The
// matcher is built at the first call after a new list was set.
std::u16string plamoPhraseKo(std::u16string_view text);
// The same over a given list (builds its matcher on each call).
std::u16string plamoPhraseKo(std::u16string_view text, const PlamoPhraseList& list);

// Every white-space-separated token found in the loaded slang table replaced by its standard form;
// trailing "?!.~,ㅋㅎㅠㅜ" characters are cut off for the lookup and kept. The identity while the
// table is empty.
std::u16string plamoSlangKo(std::u16string_view text);
// The same over a given table.
std::u16string plamoSlangKo(std::u16string_view text, const PlamoSlangTable& table);

}  // namespace quillara
