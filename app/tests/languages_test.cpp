#include "app/languages.h"

#include <gtest/gtest.h>

#include <set>

namespace quillara {
namespace {

TEST(Languages, TableOrderAndLookup) {
    const auto& codes = langCodes();
    ASSERT_EQ(codes.size(), 53u);
    EXPECT_EQ(codes.front(), u"ko");
    EXPECT_EQ(codes[1], u"ja");
    EXPECT_EQ(codes[3], u"zh-hans");
    EXPECT_EQ(codes.back(), u"sw");
    EXPECT_EQ(std::set<std::u16string>(codes.begin(), codes.end()).size(), 53u);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const Lang* l = langByCode(codes[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l, &langTable()[i]);
        EXPECT_NE(l->script, u"kana");
    }
    const Lang* zh = langByCode(u"zh-hant");
    ASSERT_NE(zh, nullptr);
    EXPECT_EQ(zh->nativeName, u"繁體中文");
    EXPECT_EQ(zh->koreanName, u"중국어(번체)");
    EXPECT_EQ(zh->japaneseName, u"中国語(繁体字)");
    EXPECT_EQ(zh->englishName, u"Chinese (Traditional)");
    EXPECT_EQ(zh->script, u"hani");
    EXPECT_EQ(langByCode(u"zh"), nullptr);
    EXPECT_EQ(langByCode(u"KO"), nullptr);
    EXPECT_EQ(langByCode(u""), nullptr);
}

TEST(Languages, ScriptOfText) {
    struct Case {
        const char16_t* text;
        const char16_t* script;  // nullptr: nothing
    };
    const Case cases[] = {
        {u"漢字漢字漢字の漢字", u"jpan"},  // one kana among kanji
        {u"漢字漢字漢字漢字", u"hani"},
        {u"나는 Apple을 좋아해", u"hang"},  // Hangul outnumbers Latin
        {u"가나ab", u"hang"},               // a tie goes to the earlier script
        {u"ab가나", u"hang"},
        {u"ㅋㅋㅋ", u"hang"},  // compatibility jamo count as Hangul
        {u"Привет", u"cyrl"},
        {u"Tiếng Việt", u"latn"},
        {u"สวัสดี", u"thai"},
        {u"שלום", u"hebr"},
        {u"مرحبا", u"arab"},
        {u"नमस्ते", u"deva"},
        {u"ქართული", u"geor"},
        {u"Հայերեն", u"armn"},
        {u"ខ្មែរ", u"khmr"},
        {u"မြန်မာ", u"mymr"},
        {u"Hi カ", u"jpan"},  // any kana makes it Japanese
        {u"123 !? 😀", nullptr},
        {u"", nullptr},
        {u"ｱ", nullptr},  // half-width kana lies outside the counted range
    };
    for (const auto& c : cases) {
        const auto s = scriptOfText(c.text);
        if (c.script) {
            ASSERT_TRUE(s.has_value()) << "expected a script";
            EXPECT_EQ(std::u16string(*s), std::u16string(c.script));
        } else {
            EXPECT_FALSE(s.has_value());
        }
    }
}

TEST(Languages, WrittenIn) {
    // All-kanji text counts as Japanese and as both Chinese scripts.
    for (const char16_t* code : {u"ja", u"zh-hans", u"zh-hant"}) EXPECT_TRUE(writtenIn(u"漢字漢字", code));
    EXPECT_TRUE(writtenIn(u"ひらがな", u"ja"));
    EXPECT_FALSE(writtenIn(u"ひらがな", u"zh-hans"));
    EXPECT_FALSE(writtenIn(u"漢字漢字", u"ko"));
    // Latin text is written in every Latin-script language alike.
    for (const char16_t* code : {u"en", u"fr", u"vi", u"sw", u"uz"}) EXPECT_TRUE(writtenIn(u"hello", code));
    // Serbian in Cyrillic counts for every Cyrillic language; in Latin letters not for Serbian.
    for (const char16_t* code : {u"sr", u"ru", u"be", u"bg", u"kk"}) EXPECT_TRUE(writtenIn(u"Здраво", code));
    EXPECT_FALSE(writtenIn(u"Zdravo", u"sr"));
    // No script at all, or an unknown code.
    for (const auto& code : langCodes()) EXPECT_FALSE(writtenIn(u"123 😀", code));
    EXPECT_FALSE(writtenIn(u"hello", u"xx"));
    EXPECT_TRUE(writtenIn(u"안녕", u"ko"));
}

}  // namespace
}  // namespace quillara
