/*
 * Checks the arithmetic that splits Hangul syllables into jamo indices and back, first as a round
 * trip over the block, then on input outside it. The vowel, last-unit and final-consonant helpers
 * follow on short samples.
 */
#include "engine/text/hangul.h"

#include <gtest/gtest.h>

namespace quillara::text {
namespace {

TEST(Hangul, DecomposeAndComposeEverySyllable) {
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) {
        const std::u16string s(1, c);
        const Jamo j = decompose(s);
        ASSERT_EQ(compose(j.initial, j.medial, j.final), s);
    }
    // Only the first character is read: 한 is U+D55C, so 54620 − 44032 = 10588 = 18 · 588 + 0 · 28
    // + 4.
    const Jamo han = decompose(u"한국");
    EXPECT_EQ(han.initial, 18);
    EXPECT_EQ(han.medial, kA);
    EXPECT_EQ(han.final, kFinalN);
    EXPECT_EQ(compose(0, kA), u"가");
    EXPECT_EQ(compose(11, kWa, kFinalNg), u"왕");
}

TEST(Hangul, CharactersOutsideTheBlockUseTheSameFormulas) {
    // 'a' (U+0061): c = 97 − 44032 = −43935 → floor division with non-negative remainders.
    const Jamo a = decompose(u"a");
    EXPECT_EQ(a.initial, -75);
    EXPECT_EQ(a.medial, 5);
    EXPECT_EQ(a.final, 25);
    EXPECT_EQ(a.initial * 588 + a.medial * 28 + a.final, 97 - 0xAC00);
    // Empty text computes as if the code unit were 0, which gives −44032; the remainders must
    // still be non-negative.
    const Jamo empty = decompose(u"");
    EXPECT_EQ(empty.initial * 588 + empty.medial * 28 + empty.final, -0xAC00);
    EXPECT_GE(empty.medial, 0);
    EXPECT_GE(empty.final, 0);
}

TEST(Hangul, BrightLastInitFinal) {
    for (const char16_t* s : {u"가", u"야", u"오", u"잡"}) EXPECT_TRUE(brightVowel(s));
    for (const char16_t* s : {u"거", u"애", u"우", u"이", u"와"}) EXPECT_FALSE(brightVowel(s));
    EXPECT_EQ(lastUnit(u"먹었어"), u"어");
    EXPECT_EQ(lastUnit(u""), u"");
    EXPECT_EQ(withoutLast(u"먹었어"), u"먹었");
    EXPECT_EQ(withoutLast(u"먹었어", 2), u"먹");
    EXPECT_EQ(withoutLast(u"어", 3), u"");
    EXPECT_TRUE(hasFinal(u"먹"));
    EXPECT_FALSE(hasFinal(u"가"));
    // The formula alone gives 'a' a final of 25, so hasFinal must also reject characters outside
    // the block.
    EXPECT_FALSE(hasFinal(u"a"));
    EXPECT_FALSE(hasFinal(u""));
    EXPECT_TRUE(isSyllable(u'힣'));
    EXPECT_FALSE(isSyllable(u'ㅋ'));
}

}  // namespace
}  // namespace quillara::text
