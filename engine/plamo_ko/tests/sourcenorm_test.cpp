#include "engine/plamo_ko/sourcenorm.h"

#include <gtest/gtest.h>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

using Case = testing::TextCase;
using testing::expectRows;

TEST(NormKo, Rewrites) {
    const Case cases[] = {
        {u"", u""},
        // Doubled keystroke before a syllable goes; any other lone letter stays.
        {u"ㅎ하이", u"하이"},
        {u"ㅇ안녕 ㄱ가자", u"안녕 가자"},
        {u"ㅋ하", u"ㅋ하"},
        {u"ㅋㅋ하하", u"ㅋㅋ하하"},
        // Trailing vowel letters go; ㅜ ㅠ ㅡ (emoticons) stay.
        {u"좋아ㅏㅏ", u"좋아"},
        {u"좋아ㅠㅠ", u"좋아ㅠㅠ"},
        {u"헐ㅡㅡ", u"헐ㅡㅡ"},
        {u"ㅏㅏ", u"ㅏㅏ"},
        // Misspellings, each only where its context says.
        {u"머해", u"뭐해"},
        {u"너머해", u"너머해"},
        {u"넘 좋아", u"너무 좋아"},
        {u"넘어졌어", u"넘어졌어"},
        {u"겜 ㄱ", u"게임 ㄱ"},
        {u"겜하자 보드겜방", u"게임하자 보드게임방"},
        {u"걍 해", u"그냥 해"},
        {u"됬어 안됬네", u"됐어 안됐네"},
        {u"어케 해", u"어떻게 해"},
        {u"왜케 추워", u"왜 이렇게 추워"},
        {u"마니 먹어 쫌", u"많이 먹어 좀"},
        {u"담에 봐", u"다음에 봐"},
        {u"젤 좋아", u"제일 좋아"},
        {u"첨부터 첨부파일", u"처음부터 첨부파일"},
        {u"셤 셤공부 내일셤", u"시험 시험공부 내일셤"},
        {u"글구 솔까 갠적으로", u"그리고 솔직히 개인적으로"},
        {u"낼 봐", u"내일 봐"},
        {u"낼게", u"낼게"},
        {u"안뇽 잠만", u"안녕 잠깐만"},
        // Running counts.
        {u"3일째", u"벌써 3일"},
        {u"2 시간째 기다려", u"벌써 2시간 기다려"},
        {u"10달째", u"벌써 10달"},
        // Clipped endings, only where they close their line.
        {u"나 먼저 감ㅋㅋ", u"나 먼저 갈 거야ㅋㅋ"},
        {u"감", u"갈 거야"},
        {u"감자", u"감자"},
        {u"나 감 뭐", u"나 감 뭐"},
        {u"나 감\n너는?", u"나 갈 거야\n너는?"},
        {u"나 감 \r\n너는?", u"나 갈 거야 \r\n너는?"},
        {u"짜증남", u"짜증났어"},
        {u"렉 남!!", u"렉 났어!!"},
        {u"남", u"남"},
        {u"연락옴", u"연락왔어"},
        {u"택배 옴~", u"택배 왔어~"},
        {u"늦음.", u"늦었어."},
        {u"나 늦음ㅠㅠ", u"나 늦었어ㅠㅠ"},
        // The steps run in order: the stray letter goes first, then the typo rule sees "머해".
        {u"ㅁ머해ㅏ", u"뭐해"},
        {u"ㅎ하이 머해ㅏㅏ 늦음", u"하이 뭐해 늦었어"},
    };
    expectRows(cases, [&](std::u16string_view in) { return plamoNormKo(in); });
}

TEST(ParseSlang, TakesLinesOfExactlyTwoFields) {
    const auto table = plamoParseSlang(
        u"ㄹㅇ\t진짜\n"
        u"ㅇㅈ\t인정\n"
        u"# 주석\t없음\n"  // there is no comment syntax
        u"세\t필드\t줄\n"
        u"필드하나\n"
        u"\n"
        u"ㄹㅇ\t레알");  // a later entry replaces an earlier one; no final line end
    const PlamoSlangTable expected{{u"ㄹㅇ", u"레알"}, {u"ㅇㅈ", u"인정"}, {u"# 주석", u"없음"}};
    EXPECT_EQ(table, expected);
    EXPECT_TRUE(plamoParseSlang(u"").empty());
}

TEST(SlangKo, ReplacesTokens) {
    const PlamoSlangTable table{{u"ㄹㅇ", u"진짜"},
                                {u"개꿀", u"아주 좋아"},
                                {u"뭐?", u"무엇"},
                                {u"ㅋ", u"웃음"},
                                {u"😀", u"웃는 얼굴"}};
    const Case cases[] = {
        {u"ㄹㅇ", u"진짜"},
        {u"ㄹㅇ!!", u"진짜!!"},
        {u"ㄹㅇㅋㅋ", u"진짜ㅋㅋ"},
        {u"ㄹㅇ?ㅋ.", u"진짜?ㅋ."},
        {u"ㄹㅇ임", u"ㄹㅇ임"},  // a syllable after the token
        {u"ㄹㅇa!", u"ㄹㅇa!"},  // a character outside the cut-off set ends the search
        {u"뭐?", u"무엇"},       // the whole token is tried first
        {u"뭐??", u"무엇?"},     // then the longest head
        {u"ㅋㅋ", u"웃음ㅋ"},    // the first character is never cut off
        {u"😀~", u"웃는 얼굴~"},
        {u"  ㄹㅇ\t개꿀\n", u"  진짜\t아주 좋아\n"},  // white space kept as it is
        {u"", u""},
    };
    expectRows(cases, [&](std::u16string_view in) { return plamoSlangKo(in, table); });
    EXPECT_EQ(plamoSlangKo(u"ㄹㅇ!!", PlamoSlangTable{}), u"ㄹㅇ!!");
}

TEST(ParsePhrase, KeepsEntriesLongestFirst) {
    const auto list = plamoParsePhrase(
        u"# 설명\n"
        u"잘 자\t잘 자요\n"
        u"고마워\t감사해\n"
        u"좋은 아침\t안녕\t무시되는 필드\n"
        u"\t빈 구절\n"
        u"하나만\n"
        u"수고하셨습니다\t고맙습니다\n"
        u" # 주석 아님\t공백\n"
        u"잘 자\t푹 자");
    const PlamoPhraseList expected{
        {u" # 주석 아님", u"공백"}, {u"수고하셨습니다", u"고맙습니다"},
        {u"좋은 아침", u"안녕"},    {u"잘 자", u"잘 자요"},
        {u"고마워", u"감사해"},     {u"잘 자", u"푹 자"},
    };
    EXPECT_EQ(list, expected);
}

TEST(PhraseKo, ReplacesPhrasesNotInsideWords) {
    const PlamoPhraseList list = plamoParsePhrase(
        u"좋은\t멋진\n"
        u"좋은 아침\t안녕\n"
        u"아침\t오전\n"
        u"잘 자\t잘 자요\n"
        u"잘 자\t푹 자\n"
        u"a.b(?)\t점\n");
    const Case cases[] = {
        {u"좋은 아침이야", u"안녕이야"},  // the longest phrase wins; anything may follow
        {u"좋은 날", u"멋진 날"},
        {u"아주좋은 아침", u"아주좋은 오전"},  // not after a syllable
        {u"잘 자", u"푹 자"},                  // the later pair of a phrase wins
        {u"a.b(?) axb()", u"점 axb()"},        // phrases match literally
        {u"좋은 아침\n좋은 아침", u"안녕\n안녕"},
        {u"", u""},
    };
    expectRows(cases, [&](std::u16string_view in) { return plamoPhraseKo(in, list); });
    EXPECT_EQ(plamoPhraseKo(u"좋은 아침", PlamoPhraseList{}), u"좋은 아침");
}

TEST(LoadedTables, AreEmptyUntilSetAndFollowEachNewList) {
    EXPECT_EQ(plamoPhraseKo(u"좋은 아침"), u"좋은 아침");
    EXPECT_EQ(plamoSlangKo(u"ㄹㅇ"), u"ㄹㅇ");

    setPlamoPhrase(plamoParsePhrase(u"좋은 아침\t안녕\n"));
    EXPECT_EQ(plamoPhraseKo(u"좋은 아침"), u"안녕");
    // Another list: the matcher is rebuilt from it, not reused.
    setPlamoPhrase(plamoParsePhrase(u"좋은 아침\t굿모닝\n"));
    EXPECT_EQ(plamoPhraseKo(u"좋은 아침"), u"굿모닝");
    const auto held = plamoPhrase();
    setPlamoPhrase({});
    EXPECT_EQ(plamoPhraseKo(u"좋은 아침"), u"좋은 아침");
    EXPECT_EQ(held->size(), 1u);  // a list in use stays alive after a new one is set

    setPlamoSlang(plamoParseSlang(u"ㄹㅇ\t진짜\n"));
    EXPECT_EQ(plamoSlangKo(u"ㄹㅇ!"), u"진짜!");
    setPlamoSlang({});
    EXPECT_EQ(plamoSlangKo(u"ㄹㅇ!"), u"ㄹㅇ!");
}

}  // namespace
}  // namespace quillara
