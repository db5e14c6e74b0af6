#include "engine/names/nameentries.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

std::string joined(const std::vector<NameEntry>& entries) {
    std::string out;
    for (const auto& [ja, ko] : entries) out += (out.empty() ? "" : " ") + toUtf8(ja) + "=" + toUtf8(ko);
    return out;
}

TEST(NameEntries, FromNameAndOtherSpelling) {
    struct Case {
        std::u16string_view name, other;
        std::string_view entries;
    };
    const Case cases[] = {
        // Without the other spelling: made by rule from Hangul or kana.
        {u"기기", u"", "キキ=기기 きき=기기 キギ=기기 きぎ=기기 ギキ=기기 ぎき=기기 ギギ=기기 ぎぎ=기기"},
        {u"  민  수 ", u"", "ミンス=민  수 みんす=민  수"},
        {u"기기", u" \t", "キキ=기기 きき=기기 キギ=기기 きぎ=기기 ギキ=기기 ぎき=기기 ギギ=기기 ぎぎ=기기"},
        {u"ももか", u"", "ももか=모모카 モモカ=모모카"},
        {u"ハナ ちゃん", u"", "ハナ ちゃん=하나찬 はな ちゃん=하나찬 ハナ チャン=하나찬"},
        {u"山田", u"", ""},
        {u"Hana", u"", ""},
        {u"민수 kim", u"", ""},
        {u"ーー", u"", ""},  // no Korean spelling can be made
        {u"", u"하나", ""},
        {u" ", u"", ""},
        // With the other spelling: the Hangul one is the Korean spelling.
        {u"山田", u"야마다", "山田=야마다"},
        {u"하나", u"はな", "はな=하나 ハナ=하나"},
        {u"はな", u" 하나 ", "はな=하나 ハナ=하나"},
        {u"민수", u"ミンス", "ミンス=민수 みんす=민수"},
        {u"Hana", u"하나", "Hana=하나"},
        {u"山田さん", u"야마다 상", "山田さん=야마다 상"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined(nameEntries(c.name, c.other)), c.entries)
            << toUtf8(c.name) << " / " << toUtf8(c.other);
    }
}

}  // namespace
}  // namespace quillara
