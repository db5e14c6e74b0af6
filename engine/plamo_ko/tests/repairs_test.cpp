#include "engine/plamo_ko/repairs.h"
#include "engine/plamo_ko/detail/repairs.h"

#include <gtest/gtest.h>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

using Case = testing::TextCase;
using testing::expectRows;

TEST(Eumseum, FindsNominalisedEndings) {
    EXPECT_TRUE(detail::eumseum.test(u"좋음."));
    EXPECT_TRUE(detail::eumseum.test(u"먹었음ㅋㅋ"));
    EXPECT_TRUE(detail::eumseum.test(u"좋음\n다음 줄"));  // the line end counts as an end
    EXPECT_TRUE(detail::eumseum.test(u"게임."));          // matched here, kept by detail::fixEumseum
    EXPECT_FALSE(detail::eumseum.test(u"배고픔"));
    EXPECT_FALSE(detail::eumseum.test(u"좋음이야"));
    EXPECT_FALSE(detail::eumseum.test(u""));
}

TEST(EumKeep, NounsThatOnlyLookNominalised) {
    for (auto w : {u"포함", u"책임", u"모임", u"줌", u"함", u"게임", u"온라인게임", u"아이스크림", u"시스템"})
        EXPECT_TRUE(detail::eumKeep(w)) << toUtf8(w);
    for (auto w : {u"좋음", u"학생임", u"해줌", u"보임", u""}) EXPECT_FALSE(detail::eumKeep(w)) << toUtf8(w);
}

TEST(FixEumseum, NominalisedEndingsBecomeSpoken) {
    const Case cases[] = {
        {u"", u""},
        {u"좋음.", u"좋아."},
        {u"좋음 ㅋㅋ", u"좋아 ㅋㅋ"},
        {u"먹었음ㅋㅋ", u"먹었어ㅋㅋ"},
        {u"먹었음, 그리고", u"먹었어, 그리고"},
        {u"아님ㅠ", u"아니야ㅠ"},
        {u"해줌.", u"해줘."},
        {u"배고픔ㅋㅋ", u"배고픔ㅋㅋ"},
        {u"좋음이야", u"좋음이야"},
        // Nouns stay.
        {u"포함.", u"포함."},
        {u"게임.", u"게임."},
        {u"모임.", u"모임."},
        {u"줌.", u"줌."},
        // -임 after a noun, by its final.
        {u"학생임.", u"학생이야."},
        {u"친구임", u"친구야"},
        // 보임 has its own row before the general -임 rule (else 보야).
        {u"잘 보임", u"잘 보여"},
        // A bare 함 / 옴 only after its adverb or -러.
        {u"안 함", u"안 해"},
        {u"놀러 옴", u"놀러 와"},
        {u"그냥 함", u"그냥 함"},
        // Each line end is an end.
        {u"좋음\n싫음\n학생임", u"좋아\n싫어\n학생이야"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::fixEumseum(in); });
}

TEST(FixRieulNeun, DropsRieulBeforeNeunAndNe) {
    const Case cases[] = {
        {u"알는 사람", u"아는 사람"},
        {u"만들는", u"만드는"},
        {u"살네.", u"사네."},
        {u"살네! 정말", u"사네! 정말"},
        {u"알는지", u"알는지"},
        {u"먹는", u"먹는"},
        {u"살네요", u"살네요"},
        {u"살네 정말", u"살네 정말"},
        {u"살네\n알는 사람", u"사네\n아는 사람"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::fixRieulNeun(in); });
}

TEST(FixIrreg, CorrectionsParticlesAndIrregularVerbs) {
    const Case cases[] = {
        {u"", u""},
        {u"、、", u",,"},
        // The correction list, in order: "가 받여" before "받여".
        {u"가 받여", u"를 받아"},
        {u"받여", u"받아"},
        {u"무겁은 가방", u"무거운 가방"},
        {u"낫어", u"나아"},
        {u"부르도", u"불러도"},
        {u"걷을", u"걸을"},
        // 르-irregular stems.
        {u"모르았어", u"몰랐어"},
        {u"부르어", u"불러"},
        {u"빠르았다", u"빨랐다"},
        {u"따르어", u"따르어"},
        // ㅡ dropped before -어.
        {u"크어서", u"커서"},
        {u"물이 뜨어", u"물이 떠"},
        {u"트어\n좋아", u"터\n좋아"},
        {u"너무크어서", u"너무커서"},
        {u"바트어도", u"바트어도"},
        // ㄹ dropped before -니.
        {u"알으니까", u"아니까"},
        {u"물으니", u"물으니"},
        {u"만들으니", u"만드니"},
        {u"힘들으니\n알으니", u"힘드니\n아니"},
        // Double negation.
        {u"못 할 수 없어", u"할 수 없어"},
        {u"못 먹을 수도 없어", u"먹을 수도 없어"},
        // -으자, -으로, -은, -을 by the final of the syllable before.
        {u"먹으자", u"먹자"},
        {u"알으자", u"알으자"},
        {u"학교으로", u"학교로"},
        {u"서울으로", u"서울로"},
        {u"집으로", u"집으로"},
        {u"학교'으로", u"학교'로"},
        {u"사과은", u"사과는"},
        {u"사과은 먹으자", u"사과는 먹자"},
        {u"사과은요", u"사과은요"},
        {u"나은", u"나은"},
        {u"친구이었다", u"친구였다"},
        {u"학생이었다", u"학생이었다"},
        {u"노예이라서", u"노예라서"},
        {u"사과을", u"사과를"},
        {u"사과을\n먹자", u"사과를\n먹자"},
        {u"마을", u"마을"},
        {u"가을", u"가을"},
        // Runs of spaces between words.
        {u"가  나", u"가 나"},
        {u"가.   나", u"가. 나"},
        {u"a  나", u"a  나"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::fixIrreg(in); });
}

}  // namespace
}  // namespace quillara
