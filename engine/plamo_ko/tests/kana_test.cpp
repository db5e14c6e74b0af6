#include "engine/plamo_ko/kana.h"
#include "engine/plamo_ko/detail/kana.h"

#include <gtest/gtest.h>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

using Case = testing::TextCase;
using testing::expectRows;

TEST(KanaToHangul, TableLookup) {
    const Case cases[] = {
        {u"", u""},
        {u"ハロ", u"하로"},
        {u"かわいい", u"카와이이"},
        {u"カキクケコ", u"카키쿠케코"},
        // Pairs before single kana; ン and ッ close the syllable before.
        {u"キャンディ", u"캰디"},
        {u"ティッシュ", u"팃슈"},
        {u"ガッコウ", u"갓코우"},
        {u"ラーメン", u"라멘"},
        {u"きゃ", u"캬"},
        {u"ゔぁ", u"바"},
        // ン after a syllable that has a final, or after a non-syllable, appends the jamo.
        {u"ロンン", u"론ㄴ"},
        {u"~ン", u"~ㄴ"},
        {u"~ッ", u"~ㅅ"},
        // Nothing to close: ン and ッ stay; unpaired small kana and ー are dropped.
        {u"ン", u"ン"},
        {u"ッ", u"ッ"},
        {u"ーン", u"ン"},
        {u"ァ", u""},
        {u"キィ", u"키"},
        // Kana outside the tables stay (hiragana read as katakana).
        {u"ゕ", u"ヵ"},
        {u"ヷ", u"ヷ"},
    };
    expectRows(cases, [&](std::u16string_view in) { return plamoKanaToHangul(in); });
}

TEST(Batchim, AddsFinalOrAppendsJamo) {
    EXPECT_EQ(detail::batchim(u"가", 4), u"간");
    EXPECT_EQ(detail::batchim(u"가", 19), u"갓");
    EXPECT_EQ(detail::batchim(u"힣", 4), u"힣ㄴ");
    EXPECT_EQ(detail::batchim(u"간", 19), u"간ㅅ");
    EXPECT_EQ(detail::batchim(u"~", 4), u"~ㄴ");
    EXPECT_EQ(detail::batchim(u"A", 19), u"Aㅅ");
    EXPECT_EQ(detail::batchim(u"", 19), u"ㅅ");
}

TEST(FixLeftover, ReplacesEveryKanaRun) {
    const Case cases[] = {
        {u"", u""},
        {u"이건 ラーメン이야", u"이건 라멘이야"},
        {u"すごい! ハロ~", u"스고이! 하로~"},
        {u"ア・イ", u"아・이"},
        {u"東京タワー", u"東京타와"},
        {u"한국어만", u"한국어만"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::fixLeftover(in); });
}

}  // namespace
}  // namespace quillara
