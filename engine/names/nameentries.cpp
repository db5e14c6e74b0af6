/*
 * Pairs the Japanese spellings of a name with its Korean one. If the user gave both, they are only
 * sorted by script; otherwise the missing side is made by hangulToKana or kanaToHangul.
 */
#include "engine/names/nameentries.h"

#include <algorithm>

#include "engine/names/detail/transliteration.h"
#include "engine/names/transliteration.h"
#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

using text::kCodeUnits;
using text::Pattern;

namespace {

const Pattern _hasSyllable{u"[가-힣]", kCodeUnits};
const Pattern _hangulOnly{u"^[가-힣\\s]+$", kCodeUnits};

}  // namespace

std::vector<NameEntry> nameEntries(std::u16string_view nameIn, std::u16string_view otherIn) {
    const std::u16string name = text::trim(nameIn);
    const std::u16string other = text::trim(otherIn);
    std::vector<NameEntry> entries;
    if (name.empty()) return entries;

    if (!other.empty()) {
        // Only `name` is tested, so when both contain Hangul, `name` is the Korean one.
        const bool nameIsKorean = _hasSyllable.test(name);
        const std::u16string& japanese = nameIsKorean ? other : name;
        const std::u16string& korean = nameIsKorean ? name : other;
        // The typed spelling goes first; scripts() returns it again, which the search below drops,
        // so はな gives はな, ハナ.
        std::vector<std::u16string> spellings{japanese};
        if (detail::isKana(japanese)) {
            for (auto& s : detail::scripts(japanese)) {
                if (std::find(spellings.begin(), spellings.end(), s) == spellings.end())
                    spellings.push_back(s);
            }
        }
        for (auto& s : spellings) entries.emplace_back(std::move(s), korean);
    } else if (_hangulOnly.test(name)) {
        // Inner spaces stay in the Korean side but not in the kana: "민  수" gives ミンス and みんす.
        for (auto& kana : hangulToKana(name)) entries.emplace_back(std::move(kana), name);
    } else if (detail::isKana(name)) {
        // A kana name without any table kana ("ーー") has no Korean spelling and gives no entry.
        const std::u16string korean = kanaToHangul(name);
        if (!korean.empty()) {
            for (auto& s : detail::scripts(name)) entries.emplace_back(std::move(s), korean);
        }
    }
    return entries;
}

}  // namespace quillara
