/*
 * These tests pin how Korean sentence endings are rewritten into casual speech: polite endings
 * through detail::dePolite, written -다 endings through plamoToHaeche, and -겠다 through
 * detail::volition, which also reads the Japanese source. Whole sentences run as input and output
 * pairs, while the helpers that judge or conjugate a single word or stem are called directly, so a
 * fault can be narrowed down to one step. Many rows expect their input back unchanged, and they
 * guard against rules that reach too far. No test sets up state, so they can run in any order.
 */
#include "engine/plamo_ko/speechlevel.h"
#include "engine/plamo_ko/detail/speechlevel.h"

#include <gtest/gtest.h>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

using Case = testing::TextCase;
using testing::expectRows;

// What stands before a stem matters as much as the ending: 가세요 becomes 가, yet 안 가세요 and 못 가세요
// stay, and 안녕하세요 stays although 하세요 becomes 해.
TEST(DePolite, TurnsPoliteEndingsCasual) {
    const Case cases[] = {
        {u"", u""},
        // The fixed rows come before the general -합니다 / -습니다 rules.
        {u"감사합니다.", u"고마워."},
        {u"공부합니다", u"공부해"},
        {u"먹었습니다!", u"먹었어!"},
        {u"먹습니다", u"먹어"},
        {u"좋습니다", u"좋아"},
        {u"덥습니다", u"더워"},
        {u"학생입니다.", u"학생이야."},
        // 보입니다 is 보이다, not 보 + 이다: the look-behind keeps it for the -ㅂ니다 rule.
        {u"잘 보입니다", u"잘 보여"},
        {u"아닙니다", u"아니야"},
        {u"됩니다", u"돼"},
        // -ㅂ니다: irregular stems first, then the ㅂ dropped.
        {u"갑니다", u"가"},
        {u"압니다", u"알아"},
        {u"듭니다", u"들어"},
        {u"그렇답니다", u"그렇대"},
        {u"드립니다", u"드려"},
        // A letter that is not a syllable before 니다 stays as it is.
        {u"Y니다.", u"Y니다."},
        // Humble pronouns, only as whole words.
        {u"저는 학생이에요", u"나는 학생이야"},
        {u"제가 할게요", u"내가 할게"},
        {u"저한테 줘", u"나한테 줘"},
        {u"저기요", u"저기"},
        {u"제가요", u"제가"},
        // -죠 / -예요 / -이에요.
        {u"그렇죠?", u"그렇지?"},
        {u"뭐예요?", u"뭐야?"},
        {u"학생이에요", u"학생이야"},
        // -세요: fixed verbs first, then the stem.
        {u"어디 계세요?", u"어디 있어?"},
        {u"많이 드세요", u"많이 먹어"},
        {u"잘 주무세요", u"잘 자"},
        {u"기분 어떠신가요?", u"기분 어때?"},
        {u"가세요", u"가"},
        {u"하세요", u"해"},
        {u"앉으세요", u"앉아"},
        {u"빨리 오세요!", u"빨리 와!"},
        {u"안녕하세요", u"안녕하세요"},
        {u"안 가세요", u"안 가세요"},
        {u"못 가세요", u"못 가세요"},
        // -요 at the end of a sentence only; not after 세, 에, 셔 or in -마요.
        {u"좋아요!", u"좋아!"},
        {u"좋아요 ㅋㅋ", u"좋아 ㅋㅋ"},
        {u"좋아요 😢", u"좋아 😢"},
        {u"좋아요. 정말", u"좋아. 정말"},
        {u"좋아요라고", u"좋아요라고"},
        {u"하지마요", u"하지마요"},
        {u"하지 마요", u"하지 마"},
        {u"요", u"요"},
        // Every ending rule sees each line end.
        {u"감사합니다\n좋아요\n가세요\n그렇죠", u"고마워\n좋아\n가\n그렇지"},
        {u"먹습니다\r\n갑니다", u"먹어\r\n가"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::dePolite(in); });
}

// An ending changes only when its form is recognised: 간다 gives 가, but the dictionary form 가다
// stays.
TEST(ToHaeche, WrittenEndingsBecomeSpoken) {
    const Case cases[] = {
        {u"", u""},
        {u"밥을 먹는다.", u"밥을 먹어."},
        {u"좋다", u"좋아"},
        {u"예쁘다", u"예뻐"},
        {u"바쁘다", u"바빠"},
        {u"모른다", u"몰라"},
        {u"된다", u"돼"},
        {u"간다", u"가"},
        {u"맛있다", u"맛있어"},
        {u"그렇다", u"그래"},
        {u"공부하다", u"공부해"},
        {u"학생이다", u"학생이야"},
        {u"아니다", u"아니야"},
        {u"문제다", u"문제야"},
        {u"내 거다", u"내 거야"},
        // -것이다 before the general -이다 rule.
        {u"할 것이다", u"할 거야"},
        {u"만든다", u"만들어"},
        {u"논다", u"놀아"},
        {u"연다", u"열어"},
        // Forms the conversion does not know stay.
        {u"친구이다", u"친구이다"},
        {u"가다", u"가다"},
        {u"하겠다", u"하겠다"},
        {u"산다", u"산다"},
        {u"레서판다", u"레서판다"},
        // Only at the end of a line or a sentence.
        {u"좋다ㅋㅋ 😊", u"좋아ㅋㅋ 😊"},
        {u"좋다… 정말", u"좋아… 정말"},
        {u"좋다고 했다", u"좋다고 했어"},
        {u"좋다 정말", u"좋다 정말"},
        {u"좋다\n싫다", u"좋아\n싫어"},
    };
    // With the second argument left out, present forms are converted too, so 먹는다 gives 먹어.
    expectRows(cases, [&](std::u16string_view in) { return plamoToHaeche(in); });
}

// The flag holds back only present-tense verbs such as 한다; adjectives and noun + 이다 still change.
TEST(ToHaeche, KeepPresentLeavesPresentVerbs) {
    const Case cases[] = {
        {u"밥을 먹는다.", u"밥을 먹는다."},
        {u"내가 한다", u"내가 한다"},
        {u"만든다", u"만든다"},
        {u"좋다", u"좋아"},
        {u"학생이다", u"학생이야"},
    };
    expectRows(cases, [&](std::u16string_view in) { return plamoToHaeche(in, true); });
}

// No value means "no known conversion", which a caller can tell apart from a converted word.
TEST(Conj, AnswersNoneForUnknownForms) {
    EXPECT_EQ(detail::conj(u"먹는다", false), u"먹어");
    // The same word as above: the flag alone turns the answer into none.
    EXPECT_EQ(detail::conj(u"먹는다", true), std::nullopt);
    EXPECT_EQ(detail::conj(u"가다", false), std::nullopt);
    // Without a stem before 다, or a noun before 이다, there is nothing to conjugate.
    EXPECT_EQ(detail::conj(u"다", false), std::nullopt);
    EXPECT_EQ(detail::conj(u"이다", false), std::nullopt);
    // A noun that merely ends like the verb form 판다.
    EXPECT_EQ(detail::conj(u"자이언트판다", false), std::nullopt);
    // The ㄷ of 걷 turns into ㄹ before the vowel, hence 걸어 and not 걷어.
    EXPECT_EQ(detail::conj(u"걷는다", false), u"걸어");
}

TEST(IsPresent, RecognisesPresentForms) {
    EXPECT_TRUE(detail::isPresent(u"먹는다"));
    EXPECT_TRUE(detail::isPresent(u"간다"));
    // 든다 comes from 들다, whose ㄹ drops before ㄴ.
    EXPECT_TRUE(detail::isPresent(u"든다"));
    EXPECT_FALSE(detail::isPresent(u"좋다"));
    // Input too short to hold a stem must answer false.
    EXPECT_FALSE(detail::isPresent(u"다"));
    EXPECT_FALSE(detail::isPresent(u""));
}

TEST(Stems, ConjugateToAEo) {
    // Stems in 르 split in two: 부르 doubles the ㄹ and gives 불러, while 따르 and 치르 only lose their ㅡ.
    // 뒤따르 checks that the exception also holds in a compound. An empty stem yields the bare ending
    // 어.
    const Case vowel[] = {
        {u"하", u"해"},         {u"공부하", u"공부해"}, {u"모르", u"몰라"}, {u"부르", u"불러"},
        {u"오르", u"올라"},     {u"따르", u"따라"},     {u"치르", u"치러"}, {u"고르", u"골라"},
        {u"뒤따르", u"뒤따라"}, {u"쓰", u"써"},         {u"바쁘", u"바빠"}, {u"예쁘", u"예뻐"},
        {u"보", u"봐"},         {u"주", u"줘"},         {u"마시", u"마셔"}, {u"되", u"돼"},
        {u"가", u"가"},         {u"서", u"서"},         {u"쉬", u"쉬어"},   {u"", u"어"},
    };
    for (const auto& c : vowel) EXPECT_EQ(toUtf8(detail::vowelStem(c.in)), toUtf8(c.out)) << toUtf8(c.in);
    // The final consonant alone does not decide the form: 덥 gives 더워 but 입 gives 입어, 듣 gives 들어
    // but 받 gives 받아, 낫 gives 나아 but 웃 gives 웃어. Among the ㅂ stems, 돕 and 곱 take 와 where 덥 takes
    // 워.
    const Case consonant[] = {
        {u"덥", u"더워"}, {u"돕", u"도와"},     {u"곱", u"고와"},   {u"잡", u"잡아"}, {u"입", u"입어"},
        {u"듣", u"들어"}, {u"깨닫", u"깨달아"}, {u"받", u"받아"},   {u"낫", u"나아"}, {u"짓", u"지어"},
        {u"웃", u"웃어"}, {u"그렇", u"그래"},   {u"하얗", u"하얘"}, {u"좋", u"좋아"}, {u"넣", u"넣어"},
        {u"갖", u"가져"}, {u"있", u"있어"},     {u"먹", u"먹어"},   {u"앉", u"앉아"},
    };
    for (const auto& c : consonant) EXPECT_EQ(toUtf8(detail::consStem(c.in)), toUtf8(c.out)) << toUtf8(c.in);
}

TEST(IsIntent, OneShortPlainSentenceOfIntent) {
    EXPECT_TRUE(detail::isIntent(u"俺がやる。"));
    // Outer spaces and the closing mark do not count against the sentence.
    EXPECT_TRUE(detail::isIntent(u"  勉強する！ "));
    // Ending in する is not enough: this and 意味する state no intention.
    EXPECT_FALSE(detail::isIntent(u"気がする"));
    EXPECT_FALSE(detail::isIntent(u"意味する"));
    EXPECT_FALSE(detail::isIntent(u"行く。やる。"));
    // A line break inside the text refuses it, even though 俺がやる passes.
    EXPECT_FALSE(detail::isIntent(u"俺が\nやる"));
    // The 20 include the closing 。, while the next row reaches 21 without one.
    EXPECT_TRUE(detail::isIntent(u"今日は一日中ずっと家で静かに勉強をする。"));     // 20 code points
    EXPECT_FALSE(detail::isIntent(u"今日は一日中ずっと家で一人静かに勉強をする"));  // 21
    EXPECT_FALSE(detail::isIntent(u""));
}

// Each line of the text is judged by the source line at the same position, so in the two-line row
// only the line paired with 行く turns into 갈래. Line ends around the source are ignored before lines
// are counted, as the last row shows.
TEST(Volition, PlainVerbSourceTurnsGetdaIntoRae) {
    struct VCase {
        std::u16string_view text, source, out;
    };
    const VCase cases[] = {
        {u"내일 가겠다", u"明日行く", u"내일 갈래"},
        {u"먹겠다.", u"食べる。", u"먹을래."},
        {u"있겠다", u"いる", u"있겠어"},
        {u"듣겠다!", u"聞く！", u"들을래!"},
        {u"돕겠다", u"手伝う", u"도울래"},
        {u"가겠다", u"そう思う", u"가겠다"},
        {u"가겠다고", u"行く", u"가겠다고"},
        // Line by line; a line-count mismatch leaves the text alone.
        {u"가겠다\n가겠다", u"行く\nそう思う", u"갈래\n가겠다"},
        {u"가겠다\n가겠다", u"行く", u"가겠다\n가겠다"},
        {u"가겠다", u"\n行く\n", u"갈래"},
    };
    // The message prints the source as well, because 가겠다 appears with different sources and the
    // text alone would not identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(detail::volition(c.text, c.source)), toUtf8(c.out))
            << toUtf8(c.text) << " / " << toUtf8(c.source);
}

// A stem ending in a vowel takes ㄹ as its final (가, 갈래), one ending in a consonant takes 을래 (먹,
// 먹을래), and 만들 already has its ㄹ and adds only 래. Irregular stems change first: 듣 becomes 들 but
// still takes 을래, and 돕 becomes 도울래, whereas 받 and 굽 stay regular.
TEST(Rae, VolitionalForm) {
    const Case cases[] = {
        {u"가", u"갈래"},   {u"보", u"볼래"},   {u"먹", u"먹을래"}, {u"만들", u"만들래"}, {u"듣", u"들을래"},
        {u"걷", u"걸을래"}, {u"받", u"받을래"}, {u"돕", u"도울래"}, {u"굽", u"굽을래"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::rae(in); });
}

}  // namespace
}  // namespace quillara
