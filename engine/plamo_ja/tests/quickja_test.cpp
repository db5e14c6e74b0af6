#include "engine/plamo_ja/quickja.h"

#include <gtest/gtest.h>

#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

using Case = testing::TextCase;
using testing::expectRows;

TEST(Emo, ReplacesEachRunByItsKind) {
    const Case cases[] = {
        {u"ㅋㅋㅋ", u"ｗｗｗ"},
        {u"ㅋㅋㅋㅋㅋㅋㅋㅋ", u"ｗｗｗｗｗｗ"},  // at most six
        {u"ㅎㅎ", u"笑"},
        {u"ㅎ", u"笑"},
        {u"ㅋㅋㅎㅎ", u"ｗｗ笑"},  // two runs, not one
        {u"ㅡㅡ", u"😑"},
        {u"ㅡㅡㅡ 뭐야", u"😑 뭐야"},
        {u"ㅡ", u"ㅡ"},
        {u"ㅠㅠ", u"泣"},
        {u"ㅠㅜㅠ  ", u"泣  "},
        {u"ㅠㅠ 진짜", u"😭 진짜"},
        // The crying test looks only up to the end of its own line (LF or CRLF).
        {u"ㅠㅠ\n다음 줄", u"泣\n다음 줄"},
        {u"ㅠㅠ \r\n다음 줄", u"泣 \r\n다음 줄"},
        {u"ㅋㅋ ㅠㅠ 뭐야\n아 ㅜㅜ", u"ｗｗ 😭 뭐야\n아 泣"},
        {u"😀ㅋ", u"😀ｗ"},
        {u"", u""},
        {u"ありがとう", u"ありがとう"},
    };
    expectRows(cases, [&](std::u16string_view in) { return plamoEmoJa(in); });
}

TEST(Won, MatchesAnAmountInWon) {
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"1000원이야", true}, {u"１０００원", true}, {u"3 원", true},  {u"만 원만", true}, {u"천원", true},
        {u"원래 그래", false}, {u"원", false},        {u"일원", false}, {u"1000円", false},
    };
    for (const auto& [in, match] : cases) EXPECT_EQ(plamoWonAmount.test(in), match) << toUtf8(in);
}

class QuickJa : public ::testing::Test {
protected:
    static PlamoGlossary glossary() {
        auto parsed = PlamoGlossary::parse(
            u"# Korean → Japanese\n"
            u"=안녕\tやあ\n"
            u"=안녕하세요\tこんにちは / どうも\n"
            u"=가\t行って\n"
            u"=ㅇㅋ 알았어\tOK\n"
            u"=뭐\tなに\n"
            u"=뭐?\t何て？\n"
            u"=잘자\tおやすみ\n"
            u"=잘자ㅋ\tZ\n"
            u"친구\t友達\n");
        EXPECT_TRUE(parsed) << parsed.error;
        return std::move(*parsed.glossary);
    }
};

TEST_F(QuickJa, Answers) {
    const auto g = glossary();
    const Case cases[] = {
        // Emoticon-only input, trimmed, white space dropped after the conversion.
        {u"ㅋㅋㅋ", u"ｗｗｗ"},
        {u"  ㅋㅋ ㅠㅠ \n", u"ｗｗ泣"},
        {u"ㅠㅠ ㅋㅋ", u"😭ｗｗ"},
        {u"ㅡ", u"ㅡ"},
        // Exact entries (first alternative), on the trimmed source.
        {u"안녕", u"やあ"},
        {u" 안녕하세요\n", u"こんにちは"},
        // Exact entry followed by end punctuation.
        {u"안녕?", u"やあ？"},
        {u"안녕?!", u"やあ？！"},
        {u"안녕~?", u"やあ～？"},
        {u"안녕.", u"やあ"},
        {u"안녕...", u"やあ"},
        {u"안녕？！", u"やあ？！"},
        // Exact entry followed by emoticon letters, with or without a space.
        {u"안녕ㅋㅋ", u"やあｗｗ"},
        {u"안녕 ㅠㅠ", u"やあ泣"},
        {u"안녕ㅎ", u"やあ笑"},
        {u"ㅇㅋ 알았어ㅋ", u"OKｗ"},
        {u"가ㅋ", u"行ってｗ"},
        // The whole text is looked up before its punctuation is cut off; the shortest cut comes first.
        {u"뭐?", u"何て？"},
        {u"뭐!", u"なに！"},
        {u"잘자ㅋㅋ", u"Zｗ"},
        {u"잘자 ㅎ", u"おやすみ笑"},
    };
    for (const auto& c : cases) {
        const auto answer = plamoQuickJa(c.in, g);
        ASSERT_TRUE(answer.has_value()) << toUtf8(c.in);
        EXPECT_EQ(toUtf8(*answer), toUtf8(c.out)) << toUtf8(c.in);
    }
}

TEST_F(QuickJa, LeavesOtherTextsToTheModel) {
    const auto g = glossary();
    const std::u16string_view cases[] = {
        u"",          u"   ", u"반가워",
        u"친구",       // a plain entry is a prompt hint, not an answer
        u"안녕 친구",  // an exact entry needs the whole text
        u"안녕ㅋㅋ?",  // punctuation after the emoticons
        u"안녕\n?",    // the end-punctuation rule stays on one line
        u"ㅋ안녕",
    };
    for (auto in : cases) EXPECT_FALSE(plamoQuickJa(in, g).has_value()) << toUtf8(in);
}

}  // namespace
}  // namespace quillara
