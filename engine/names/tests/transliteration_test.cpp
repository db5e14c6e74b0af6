/*
 * Checks the kana and Hangul conversions against tables of inputs and expected spellings, then the
 * detail helpers they are built from. Order is part of what is checked: lists are joined into one
 * string before they are compared, so a reordered result fails as well as a wrong one.
 */
#include "engine/names/transliteration.h"
#include "engine/names/detail/transliteration.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

// Puts a space between items; an empty list gives "", which is how the cases below expect no
// spellings.
std::string joined(const std::vector<std::u16string>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : " ") + toUtf8(s);
    return out;
}

TEST(KanaToHangul, OneSyllablePerKana) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"かとう", u"가토우"},  // unvoiced stop: lenis at the start, aspirated elsewhere
        {u"タナカ", u"다나카"},
        {u"ちゃん", u"잔"},  // ㅈ/ㅊ take the plain vowel for ャ
        {u"キョウコ", u"교우코"},
        {u"チョコ", u"조코"},
        {u"ニャンコ", u"냔코"},
        {u"ジュン", u"준"},
        {u"けんた", u"겐타"},
        {u"ハットリ", u"핫토리"},
        {u"カッン", u"갓"},  // a second final is dropped
        {u"ンア", u"아"},    // ン before any syllable adds nothing
        {u"ッカ", u"가"},
        {u"コーヒー", u"고히"},
        {u"つき", u"쓰키"},
        {u"チチ", u"지치"},
        {u"ヲ・ワ", u"오와"},
        {u"やまだ たろう", u"야마다타로우"},
        {u"ティ", u"데"},  // small vowels are skipped
        {u"ヴァ", u""},    // ヴ is not in the table
        {u"ャ", u""},
        {u"ーー", u""},
        {u"山田", u""},
        {u"", u""},
    };
    // Both sides are compared as UTF-8, and the input is added to the message to show which row
    // failed.
    for (const auto& [in, out] : cases) EXPECT_EQ(toUtf8(kanaToHangul(in)), toUtf8(out)) << toUtf8(in);
}

// Each candidate is followed at once by its hiragana form, and the last syllable's choice changes
// fastest: キキ きき, then キギ きぎ.
TEST(HangulToKana, SpellingsInOrder) {
    const std::pair<std::u16string_view, std::string_view> cases[] = {
        {u"기기", "キキ きき キギ きぎ ギキ ぎき ギギ ぎぎ"},
        {u"민수", "ミンス みんす"},
        {u"민 수", "ミンス みんす"},  // non-syllables are skipped
        {u"민😀수", "ミンス みんす"},
        {u"의", "ウイ うい"},
        {u"광", "クァン くぁん グァン ぐぁん"},
        {u"귀", "クィ くぃ グィ ぐぃ"},
        {u"지", "チ ち ジ じ"},
        {u"쥬", "チュ ちゅ ジュ じゅ"},
        {u"예", "イェ いぇ"},
        {u"와", "ワ わ"},
        {u"텨", "テョ てょ"},
        {u"태", "テ て"},
        {u"닭", "タク たく ダク だく"},  // a double final
        {u"똥", "トン とん"},            // tense initials have one choice
        {u"A", ""},
        {u"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(joined(hangulToKana(in)), out) << toUtf8(in);
}

TEST(HangulToKana, KeepsEightCandidates) {
    // Four syllables with two choices each: 16 combinations, the first 8 kept, each in two scripts.
    const auto spellings = hangulToKana(u"가다바자");
    ASSERT_EQ(spellings.size(), 16u);
    EXPECT_EQ(toUtf8(spellings.front()), "カタパチャ");
    EXPECT_EQ(toUtf8(spellings.back()), "かだばじゃ");
    // The first syllable's choice changes slowest, so the eight kept candidates use up カ before ガ
    // is reached; the last one is カダバジャ.
    for (const auto& s : spellings) EXPECT_NE(s.front(), u'ガ') << toUtf8(s);
}

TEST(Mora, Table) {
    struct Case {
        std::u16string_view c, v, out;
    };
    // The empty results cover an unknown consonant ("x"), a glide with an unlisted vowel ("yi"),
    // an empty vowel and a vowel that no rule matches ("ai").
    const Case cases[] = {
        {u"", u"a", u"ア"},     {u"t", u"i", u"ティ"},   {u"d", u"u", u"ドゥ"},  {u"s", u"ui", u"スイ"},
        {u"", u"ya", u"ヤ"},    {u"", u"ye", u"イェ"},   {u"k", u"ya", u"キャ"}, {u"t", u"yu", u"テュ"},
        {u"r", u"ye", u"リェ"}, {u"ch", u"yo", u"チョ"}, {u"j", u"ye", u"ジェ"}, {u"", u"wa", u"ワ"},
        {u"", u"wo", u"ウォ"},  {u"k", u"wa", u"クァ"},  {u"h", u"wi", u"フィ"}, {u"t", u"we", u"トェ"},
        {u"x", u"a", u""},      {u"k", u"yi", u""},      {u"ch", u"yi", u""},    {u"j", u"yi", u""},
        {u"k", u"", u""},       {u"k", u"ai", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(detail::mora(c.c, c.v)), toUtf8(c.out)) << toUtf8(c.c) << "+" << toUtf8(c.v);
}

TEST(KanaScripts, ConvertOnlyTheirBlock) {
    EXPECT_EQ(toUtf8(detail::toKata(u"ひらがなカタカナ漢字abc😀ゖゝー")), "ヒラガナカタカナ漢字abc😀ヶゝー");
    EXPECT_EQ(toUtf8(detail::toHira(u"カタカナひらがなヶヷヽー")), "かたかなひらがなゖヷヽー");
    // U+3040 and U+3097 are the neighbours just outside the converted hiragana range, so they
    // catch a bound that is off by one.
    EXPECT_EQ(toUtf8(detail::toKata(u"\u3040\u3097")), toUtf8(u"\u3040\u3097"));

    EXPECT_EQ(joined(detail::scripts(u"ももか")), "ももか モモカ");
    EXPECT_EQ(joined(detail::scripts(u"モモカ")), "モモカ ももか");
    // Mixed text differs from both of its converted forms, so all three stay; text without kana
    // collapses to one.
    EXPECT_EQ(joined(detail::scripts(u"もモ")), "もモ もも モモ");
    EXPECT_EQ(joined(detail::scripts(u"abc")), "abc");

    // ヺ counts as kana although toHira leaves it alone, while the iteration mark ゝ and the
    // ligature ヿ do not.
    const std::pair<std::u16string_view, bool> kana[] = {
        {u"ももか", true},  {u"モモ・カ ー", true}, {u"ヺ", true},  {u"ゖ", true},   {u"", false},
        {u"もも山", false}, {u"ヿ", false},         {u"ゝ", false}, {u"もa", false},
    };
    for (const auto& [in, yes] : kana) EXPECT_EQ(detail::isKana(in), yes) << toUtf8(in);
}

}  // namespace
}  // namespace quillara
