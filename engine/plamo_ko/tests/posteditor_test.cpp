/*
 * Checks the exact text that the post-editing functions produce from Korean output and, where they
 * take one, its Japanese source. Each row of a case table goes through a whole function, so an
 * expected value reflects all the steps that fire on it and their order, not one rule alone. The
 * source decides much of the result: speech level, currency and family terms change with it while
 * the Korean stays the same. The chat variant has no source, and the last tests call the helpers
 * directly. Tests share no state; those that need a glossary build their own.
 */
#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_ko/detail/posteditor.h"

#include <gtest/gtest.h>

#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

// The "=" rows answer a source that equals the key, and of "고마워 / 감사해" the first alternative is
// returned. The row without "=" serves as a title: 너에게 닿기를 keeps its 에게 while a 너에게 elsewhere
// becomes 너한테.
PlamoGlossary glossary() {
    auto parsed = PlamoGlossary::parse(
        u"=ありがとう\t고마워 / 감사해\n"
        u"=了解\t~알았어\n"
        u"君に届け\t너에게 닿기를\n");
    // EXPECT, because a failing ASSERT returns without a value and so compiles only in functions
    // that return void.
    EXPECT_TRUE(parsed) << parsed.error;
    return std::move(*parsed.glossary);
}

// Rows read source first, while plamoPostKo takes the output first. The views point at string
// literals, which outlive the tables.
struct PostCase {
    std::u16string_view source;
    std::u16string_view output;
    std::u16string_view expected;
};

void expectPost(const PostCase* begin, const PostCase* end) {
    const auto g = glossary();
    for (auto c = begin; c != end; ++c) {
        // EXPECT lets the remaining rows run after a mismatch, and the UTF-8 conversion makes the
        // Korean readable in the failure message.
        EXPECT_EQ(toUtf8(plamoPostKo(c->output, c->source, g)), toUtf8(c->expected))
            << "source: " << toUtf8(c->source) << "\noutput: " << toUtf8(c->output);
    }
}

TEST(PostKo, PunctuationAndSpacing) {
    const PostCase cases[] = {
        {u"", u"", u""},
        {u"何？！", u"뭐？！（웃음）", u"뭐?!(웃음)"},
        {u"いいね〜", u"좋아～ 좋아〜 좋아ー", u"좋아~ 좋아~ 좋아~"},
        {u"時間：3時", u"시간：3시", u"시간:3시"},
        {u"「こんにちは」って", u"「안녕」이라고 ｢응｣", u"'안녕'이라고 '응'"},
        {u"（笑）", u"（　　웃음）", u"(웃음)"},
        // Indentation with an ideographic space goes on every line.
        {u"あ\nい", u"　　안녕\n \t　잘 가", u"안녕\n잘 가"},
        {u"よし！行こう", u"좋아!　가자。　응", u"좋아! 가자。 응"},
        {u"りんご　バナナ", u"사과 　 바나나", u"사과, 바나나"},
        {u"あ\nい", u"좋아 　\n가자  ", u"좋아\n가자"},
        {u"りんご、\nバナナ、", u"사과,\n바나나,", u"사과\n바나나"},
        {u"ok,", u"ok,", u"ok,"},
        // Laughter w: one ㅋ each, but not inside a Latin word, a path or before a dot.
        {u"ｗｗｗ", u"ｗｗｗ", u"ㅋㅋㅋ"},
        {u"いいねｗ", u"좋아wＷｗ", u"좋아ㅋㅋㅋ"},
        {u"wow", u"wow www.example.com /w 좋아w.", u"wow www.example.com /w 좋아w."},
    };
    expectPost(std::begin(cases), std::end(cases));
}

// The same Korean ending can differ by source. 俺がやる。 states an intent, so 한다 stays; after 俺がやった。
// it loses its final ㄴ and 하 conjugates to 해. Likewise 行く turns 가겠다 into 갈래, but the う of 思う is
// excluded from the volitional pattern, so that 가겠다 stays.
TEST(PostKo, CasualSource) {
    const PostCase cases[] = {
        {u"彼は学生だ。", u"그는 학생이다.", u"그 사람은 학생이야."},
        {u"彼を見た", u"그를 봤다. 그가 왔다", u"그 사람을 봤어. 그 사람이 왔어"},
        {u"彼の本", u"그의 책, 그에게 줘, 그한테, 그녀는 그녀들",
         u"그 사람의 책, 그 사람한테 줘, 그 사람한테, 그 여자는 그 여자들"},
        {u"そのは", u"그는커녕 그리고", u"그는커녕 그리고"},
        {u"食べた？", u"밥 먹었어요? 감사합니다.", u"밥 먹었어? 고마워."},
        // A statement of intent keeps the plain present; otherwise -ㄴ다 becomes spoken.
        {u"俺がやる。", u"내가 한다.", u"내가 한다."},
        {u"俺がやった。", u"내가 한다.", u"내가 해."},
        {u"明日行く", u"내일 가겠다", u"내일 갈래"},
        {u"明日行くと思う", u"내일 가겠다", u"내일 가겠다"},
        {u"友達にあげた", u"친구에게 줬다.", u"친구한테 줬어."},
        {u"君に届けが好き", u"너에게 닿기를 좋아해. 너에게 줄게", u"너에게 닿기를 좋아해. 너한테 줄게"},
        {u"私は学生です", u"저는 학생이에요. 제 친구도요.", u"저는 학생이에요. 제 친구도요."},
        {u"私は学生だよ", u"저는 학생이에요. 제 친구도.", u"나는 학생이야. 내 친구도."},
        {u"いい", u"좋음.", u"좋아."},
        // A polite form quoted in the source does not make it polite; the quoted 감사합니다 is no
        // sentence ending and stays.
        {u"「ありがとうございます」と言った", u"「감사합니다」라고 말했어요.", u"'감사합니다'라고 말했어."},
        {u"行きますって言ってた", u"간다고 했어요.", u"간다고 했어."},
    };
    expectPost(std::begin(cases), std::end(cases));
}

// A polite line also keeps its 에게, so one output can hold both 한테 and 에게. Clipped endings are
// repaired even on polite lines: 좋음 becomes 좋아 beside an unchanged 좋습니다.
TEST(PostKo, PoliteSourceLineByLine) {
    const PostCase cases[] = {
        // Only the plain source line's output line becomes casual.
        {u"ありがとうございます。\nまた明日な", u"감사합니다.\n내일 또 봐요.", u"감사합니다.\n내일 또 봐."},
        {u"友達によろしく。\nありがとうございます。", u"친구에게 안부 전해 줘요.\n친구에게 감사합니다.",
         u"친구한테 안부 전해 줘.\n친구에게 감사합니다."},
        // Line counts differ: every line keeps its ending.
        {u"ありがとうございます。\nまた明日な", u"감사합니다.\n내일 또\n봐요.",
         u"감사합니다.\n내일 또\n봐요."},
        // A source line that runs on into the next one is not a plain line.
        {u"ありがとうございます。\n明日だけど", u"감사합니다.\n내일인데요", u"감사합니다.\n내일인데요"},
        {u"いいです", u"좋음. 좋습니다.", u"좋아. 좋습니다."},
        {u"学生です\n彼は学生だ", u"학생이에요\n그는 학생이다.", u"학생이에요\n그는 학생이야."},
    };
    expectPost(std::begin(cases), std::end(cases));
}

// Many rows guard against overreach. ウォン or 韓国 in the source blocks the change from 원 to 엔, and
// the 원 of 원래 or 원화 is part of another word. 祖父 and 保母 contain 父 and 母 but must not count as
// father or mother.
TEST(PostKo, KnownMistranslations) {
    const PostCase cases[] = {
        // Currency: yen in the source, won in the output.
        {u"1000円です", u"1000원이에요", u"1000엔이에요"},
        {u"1000ウォンです", u"1000원이에요", u"1000원이에요"},
        {u"韓国で1000円", u"1000원", u"1000원"},
        {u"3万円だよ", u"3만 원이야", u"3만 엔이야"},
        {u"何円？", u"몇 원?", u"몇 엔?"},
        {u"1000円\n2000円", u"1000원\n2,000원", u"1000엔\n2,000엔"},
        {u"1000円", u"원래 1000원짜리", u"원래 1000엔짜리"},
        {u"100円", u"100원화", u"100원화"},
        // Family terms.
        {u"父の姉に会った", u"아버지의 고모를 만났어", u"고모를 만났어"},
        {u"お父さんの妹", u"아빠 고모", u"고모"},
        {u"祖父の姉", u"아버지의 고모", u"아버지의 고모"},
        {u"お母さんの妹が来た", u"엄마 이모가 왔어", u"이모가 왔어"},
        {u"保母の姉", u"어머니의 이모", u"어머니의 이모"},
        // Kanji glossed with their reading.
        {u"東京に行った", u"東京(도쿄)에 갔어", u"도쿄에 갔어"},
        {u"先輩", u"先輩님(선배 님)", u"선배 님"},
        {u"東京", u"東京(Tokyo)", u"東京(Tokyo)"},
        {u"当然", u"당연지. 당연지사", u"당연하지. 당연지사"},
        {u"熱がある", u"37도 5분", u"37.5도"},
        {u"暑い", u"27도 5분", u"27도 5분"},
        {u"食べてしまう", u"먹고 마. 잊고 마\n모르고 마!", u"먹어 버려. 잊어 버려\n몰라 버려!"},
        {u"行ってしまう", u"가고 마. 하고 마요", u"가 버려. 해 버려"},
        // Sino-Korean prefixes left in kanji.
        {u"前大統領", u"前 대통령 新제품", u"전 대통령 신제품"},
        {u"元カノ", u"元여친 後반 約 3시간 超귀여워 旧버전", u"전 여친 후 반 約 3시간 초귀여워 구버전"},
        // English fillers.
        {u"いいね", u"좋아, right? 좋지 you know?", u"좋아? 좋지?"},
        {u"とても", u"음, very 좋아. pretty 좋아! so 좋아", u"음, 아주 좋아. 꽤 좋아! 너무 좋아"},
        {u"とても", u"so 좋아 진짜 really 좋아", u"so 좋아 진짜 진짜 좋아"},
    };
    expectPost(std::begin(cases), std::end(cases));
}

// The last row depends on order. The -다 pattern of plamoToHaeche allows ㅋ after the ending but not
// ｗ, so 줬다ｗ reaches 줬어ㅋ only if the laughter is rewritten first.
TEST(PostKo, LeftoverKanaAndFinalRepairs) {
    const PostCase cases[] = {
        // The long-vowel mark has become "~" before the kana are transcribed.
        {u"ラーメン食べた", u"ラーメン 먹었어", u"라~멘 먹었어"},
        {u"ハロー", u"ハロー", u"하로~"},
        {u"かわいい", u"진짜 かわいい", u"진짜 카와이이"},
        {u"知ってる人", u"알는 사람", u"아는 사람"},
        {u"学校へ", u"학교으로 가. 모르았어", u"학교로 가. 몰랐어"},
        {u"あ、うん", u"아、、응", u"아,,응"},
        // Everything together: kanji gloss, volitional, particle repair after the gloss.
        {u"明日、東京に行く", u"내일 東京(도쿄)으로 가겠다", u"내일 도쿄로 갈래"},
        {u"ラーメンは1000円です。", u"ラーメン은 1000원이에요。", u"라~멘은 1000엔이에요。"},
        {u"彼女の父の姉は3万円くれたｗ", u"그녀의 아버지의 고모는 3만 원을 줬다ｗ",
         u"그 여자의 고모는 3만 엔을 줬어ㅋ"},
    };
    expectPost(std::begin(cases), std::end(cases));
}

// Without a source the text is made casual throughout. In the last row 갑니다 drops its ㅂ, and the
// stem 가 already ends in an open vowel, so it takes no further ending.
TEST(PostKoChat, CasualWithoutSourceSteps) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"", u""},
        {u"그녀는 학생입니다.", u"그 여자는 학생이야."},
        {u"저는 괜찮아요. 친구에게 줬음.", u"나는 괜찮아. 친구한테 줬어."},
        // No punctuation, laughter, currency or kanji steps here.
        {u"1000원 ｗｗ 東京(도쿄)！", u"1000원 ｗｗ 東京(도쿄)！"},
        {u"그는 알는 사람이다", u"그는 아는 사람이야"},
        {u"학교으로 갑니다", u"학교로 가"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(toUtf8(plamoPostKoChat(in)), toUtf8(out)) << toUtf8(in);
}

// Laughter gives one ㅋ per character up to six, so eight ｗ still give six. The trimmed source must
// be all laughter or equal an entry; a mix such as ありがとうｗ gives no answer.
TEST(QuickKo, LaughterAndExactEntries) {
    const auto g = glossary();
    const std::pair<std::u16string_view, std::optional<std::u16string_view>> cases[] = {
        {u"ｗｗｗｗｗｗｗｗ", u"ㅋㅋㅋㅋㅋㅋ"},
        {u"笑", u"ㅋ"},
        {u"  ｗｗ\n", u"ㅋㅋ"},
        {u"www笑Ｗ", u"ㅋㅋㅋㅋㅋ"},
        {u"wwwwww", u"ㅋㅋㅋㅋㅋㅋ"},
        {u"ありがとう", u"고마워"},
        {u" ありがとう ", u"고마워"},
        {u"了解", u"~알았어"},
        {u"ありがとうｗ", std::nullopt},
        {u"wa", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& [source, expected] : cases) {
        const auto got = plamoQuickKo(source, g);
        // ASSERT stops here on a mismatch, so below a value in got implies one in expected and
        // both can be dereferenced.
        ASSERT_EQ(got.has_value(), expected.has_value()) << toUtf8(source);
        if (got) {
            EXPECT_EQ(toUtf8(*got), toUtf8(*expected)) << toUtf8(source);
        }
    }
}

// Quoted spans are ignored, and a polite form followed by って or とか is reported speech, not the
// speaker's own level. されてる方 counts as polite although it has neither です nor ます.
TEST(PostKoHelpers, PoliteSource) {
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"学生です", true},
        {u"ありがとうございます", true},
        {u"行きましょう", true},
        {u"お思いですか", true},
        {u"されてる方", true},
        {u"学生だ", false},
        {u"「学生です」と言った", false},
        {u"『行きます』", false},
        {u"\"です\" “ます”", false},
        {u"｢です｣", false},
        {u"行きますって", false},
        {u"行きます！って言ってた", false},
        {u"ありがとうございますとか言う", false},
        {u"ですぐ", false},
        // A quoted span removed, the rest still polite.
        {u"「だ」と言いました", true},
        // Unclosed quotes hide nothing.
        {u"「学生です", true},
    };
    for (const auto& [source, polite] : cases) EXPECT_EQ(detail::polite(source), polite) << toUtf8(source);
}

TEST(PostKoHelpers, LinesAndLineBreaks) {
    EXPECT_EQ(plamoLineCount(u""), 0u);
    EXPECT_EQ(plamoLineCount(u"a"), 1u);
    // White-space lines do not count, the ideographic space included, which leaves a and b.
    EXPECT_EQ(plamoLineCount(u"a\n \n\u3000\nb\n"), 2u);
    EXPECT_EQ(plamoLineCount(u"a\r\nb"), 2u);
    EXPECT_EQ(toUtf8(detail::stripNl(u"\n\n a \n")), " a ");
    // Only "\n" is stripped, so the leading "\r" shields the line break behind it.
    EXPECT_EQ(toUtf8(detail::stripNl(u"\r\na\r\n")), "\r\na\r");
    EXPECT_EQ(toUtf8(detail::stripNl(u"\n\n")), "");
    EXPECT_EQ(toUtf8(detail::stripNl(u"a\nb")), "a\nb");
    // A match means the line runs on into the next: trailing white space is allowed, but a full
    // stop ends the sentence.
    EXPECT_TRUE(detail::cont.test(u"食べて "));
    EXPECT_TRUE(detail::cont.test(u"だけど"));
    EXPECT_FALSE(detail::cont.test(u"食べて。"));
}

}  // namespace
}  // namespace quillara
