// Name entries (Japanese spelling, Korean spelling) derived from one user name and its optional
// other spelling; the engine turns them into glossary lines (namesTsv).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillara {

// (Japanese spelling, Korean spelling).
using NameEntry = std::pair<std::u16string, std::u16string>;

// The entries for (name, other), both trimmed first:
// - with `other`: the Hangul one of the two is the Korean spelling, the other the Japanese one; a
//   kana Japanese spelling also gives its hiragana and katakana forms;
// - a Hangul-only name: one entry per spelling of hangulToKana;
// - a kana-only name: its spellings (as typed, hiragana, katakana) with kanaToHangul of it;
// - anything else (kanji, Latin, mixed scripts), or an empty name: no entries. An entry whose Korean
//   spelling would be empty is not made.
std::vector<NameEntry> nameEntries(std::u16string_view name, std::u16string_view other);

}  // namespace quillara
