/*
 * Checks the finishing passes over translated text with tables of inputs and expected outputs:
 * Korean laugh and cry letters put into the target language's form, Serbian Cyrillic into Latin
 * letters, and a Japanese greeting fitted to the hour. Rows share no state: each one is converted
 * to UTF-16, goes through one function and is compared as UTF-8, with the input printed on
 * failure. The local time is passed in, so the results do not depend on when the tests run.
 */
#include "engine/plamo/plamofinish.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"

namespace quillara {
namespace {

using text::fromUtf8;
using text::toUtf8;

// A laugh needs at least two letters in a row, so a single "ㅋ" stays, while one "ㅠ" is already
// enough for the emoji.
TEST(PlamoFinishTest, PostEn) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"so funny ㅋㅋㅋ", "so funny lol"},
        {"lol ㅋㅋ", "lol"},
        {"LMAO ㅎㅎ ok", "LMAO ok"},
        {"lollipop ㅋㅋ", "lollipop lol"},  // not a laugh word
        {"ㅋ", "ㅋ"},
        {"ㅋㅎㅋ", "lol"},
        {"ㅋㅋㅠㅠ", "lol 😢"},
        {"ㅠ sad  ㅜㅜ", "😢 sad 😢"},
        {"\u3000a   b\u3000", "a b"},
        {"a\u3000\u3000b", "a\u3000\u3000b"},  // only ASCII space runs collapse
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(toUtf8(plamoPostEn(fromUtf8(r.in))), r.out) << r.in;
}

TEST(PlamoFinishTest, PostOther) {
    struct Row {
        const char* in;
        const char16_t* target;
        const char* out;
    };
    const Row rows[] = {
        {"ㅎㅎ gracias", u"es", "jaja gracias"},
        {"ㅋㅋ", u"ca", "jaja"},
        {"ㅋㅋ", u"vi", "haha"},
        {"ㅋㅋ", u"", "haha"},
        {"ㅠㅠ ok", u"fr", "😢 ok"},
        {"ㅋㅋ", u"fr", "mdr"},
        {"ㅋㅋ", u"ja", "www"},
        {"ㅋㅋ", u"zh-hant", "哈哈"},
        {"ㅋㅋ", u"zh-hans", "哈哈"},
        {"ㅋㅋ", u"th", "555"},
        {"ㅋㅋ", u"kk", "ахах"},
        {"lol ㅋㅋ", u"de", "lol haha"},  // only English looks for a laugh word already there
        {"ㅋ  ok", u"de", "ㅋ ok"},
    };
    for (const auto& r : rows) EXPECT_EQ(toUtf8(plamoPostOther(fromUtf8(r.in), r.target)), r.out) << r.in;
}

// Letters that become two in Latin keep the second one small even in an all-capital word: "ЏЕП"
// gives "DžEP".
TEST(PlamoFinishTest, SrLatin) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"Љубав", "Ljubav"},
        {"ЏЕП", "DžEP"},
        {"ЊЕГОШ њива", "NjEGOŠ njiva"},
        {"Ћирилица ђак Ђорђе", "Ćirilica đak Đorđe"},
        {"Жена чита шта", "Žena čita šta"},
        {"ы э Ё", "ы э Ё"},  // not Serbian letters
        {"Hi 🙂 ј", "Hi 🙂 j"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(toUtf8(plamoSrLatin(fromUtf8(r.in))), r.out) << r.in;
}

TEST(PlamoFinishTest, GreetingJa) {
    struct Row {
        const char* source;
        const char* output;
        int hour;
        const char* expected;
    };
    // The hours sit on the borders: 5 to 10 is morning, 11 to 17 day, 18 to 4 evening.
    const Row rows[] = {
        {"안녕하세요", "こんにちは、元気?", 7, "おはようございます、元気?"},
        {"안녕", "こんにちは、元気?", 7, "おはよう、元気?"},
        {"안녕하세요", "おはようございます。", 12, "こんにちは。"},  // the long greeting is replaced whole
        {"안녕", "こんばんは", 12, "こんにちは"},
        {"안녕하십니까", "どうも", 4, "こんばんは"},
        {"안녕", "やあ", 5, "おはよう"},
        {"안녕", "やあ", 10, "おはよう"},
        {"안녕", "やあ", 11, "こんにちは"},
        {"안녕", "やあ", 17, "こんにちは"},
        {"안녕", "やあ", 18, "こんばんは"},
        {"  하이~", " \nハイ!", 8, " \nおはよう!"},  // leading white space stays
        {"안녕!", "元気?こんにちは", 8, "元気?こんにちは"},
        {"안녕히 가세요", "こんにちは", 8, "こんにちは"},  // 안녕 followed by a syllable
        {"친구야 안녕", "こんにちは", 8, "こんにちは"},
        {"", "", 8, ""},
    };
    for (const auto& r : rows) {
        std::tm t{};
        t.tm_hour = r.hour;
        // At minute 59 a rule that rounded up would show: 10:59 must still be morning.
        t.tm_min = 59;
        EXPECT_EQ(toUtf8(plamoGreetingJa(fromUtf8(r.source), fromUtf8(r.output), t)), r.expected)
            << r.source << " @" << r.hour;
    }
}

}  // namespace
}  // namespace quillara
