// The language table and script detection: which languages the system offers, their names for the
// user interface, and the writing system a text is in. Pure functions over constant data.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillara {

// One row of the language table. `script` is a script code of `scriptOfText` (never "kana") or
// "jpan" for Japanese.
struct Lang {
    std::u16string_view code;
    std::u16string_view nativeName;
    std::u16string_view koreanName;
    std::u16string_view japaneseName;
    std::u16string_view englishName;
    std::u16string_view script;
};

// The 53 rows, in the order the language pickers list them.
const std::array<Lang, 53>& langTable();
// The row for `code`; nullptr for a code not in the table.
const Lang* langByCode(std::u16string_view code);
// The 53 codes in table order.
const std::vector<std::u16string>& langCodes();

// The script that dominates `text` ("hang", "hani", "latn", …), "jpan" when it contains any kana,
// or nothing when no character of any script occurs.
std::optional<std::u16string_view> scriptOfText(std::u16string_view text);
// True when `text` is written in the script of language `code` (Japanese also accepts all-kanji
// text); false for an unknown code or a text without script.
bool writtenIn(std::u16string_view text, std::u16string_view code);

}  // namespace quillara
