#include "engine/plamo_ko/colloquial.h"
#include "engine/plamo_ko/detail/colloquial.h"

#include <gtest/gtest.h>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::toUtf8;

using Case = testing::TextCase;
using testing::expectRows;

TEST(Colloquial, RewritesInOrder) {
    const Case cases[] = {
        {u"", u""},
        // 에게 as a particle only; 에게서 keeps its 서.
        {u"친구에게 줬어", u"친구한테 줬어"},
        {u"친구에게서 들었어", u"친구한테서 들었어"},
        {u"친구에게, 그리고 너에게", u"친구한테, 그리고 너한테"},
        {u"에게 줬어", u"에게 줬어"},
        {u"친구에게\n너에게", u"친구한테\n너한테"},
        {u"친구에게와", u"친구에게와"},
        // Demonstratives, whole words only.
        {u"그것은 이야기야", u"그건 얘기야"},
        {u"이것을 봐. 무엇이 좋아? 무엇을 할까", u"이걸 봐. 뭐가 좋아? 뭘 할까"},
        {u"그것이다 이것이", u"그것이다 이게"},
        {u"할 것은 볼 것을", u"할 건 볼 걸"},
        {u"것은 없어", u"것은 없어"},
        {u"할 것은요", u"할 것은요"},
        {u"정말로 좋아", u"진짜로 좋아"},
        {u"정말 좋아", u"진짜 좋아"},
        {u"정말이야 정말요", u"정말이야 정말요"},
        // "정말로요": 로 cannot be taken before 요, so only 정말 is rewritten.
        {u"정말로요", u"진짜로요"},
        {u"그런가\n그랬는가", u"그런가\n그랬는 걸까"},
        {u"나다.\n너다\n우리다!", u"나야.\n너야\n우리야!"},
        {u"나다운", u"나다운"},
        {u"못되게 궈. 착하게 굴어", u"못되게 굴어. 착하게 굴어"},
        {u"생각 방식이 달라", u"사고방식이 달라"},
        {u"내 엄마가 내 형이 내 할머니", u"우리 엄마가 우리 형이 우리 할머니"},
        {u"내 친구 내 형편", u"내 친구 내 형편"},
        {u"꼬였는 줄", u"꼬인 줄"},
        {u"수고하셨어! 수고하셨어요", u"수고했어! 수고하셨어요"},
        {u"도와주셔서 감사해.\n와 주셔서 감사해", u"도와줘서 고마워.\n와 줘서 고마워"},
        {u"해 주셨으면", u"해 줬으면"},
        {u"초등학교 학교 축제, 대학 학교 축제", u"초등학교 축제, 대학 축제"},
        // 타인에게 has become 타인한테 by then.
        {u"남의 일이야 타인에게 타인도", u"남 일이야 남한테 남도"},
        // 타인 becomes 남 only after the 남의 일 rule has run: 타인의 일 keeps its 의.
        {u"타인의 일", u"남의 일"},
        {u"자신의 꿈 정도의 일", u"자기 꿈 정도 일"},
        {u"자신의", u"자신의"},
        {u"의욕의 결여\n자신감의 부족.", u"의욕 결여\n자신감 부족."},
        {u"의욕의 결여가", u"의욕의 결여가"},
        {u"나는, 괜찮아. 걔는,\t몰라", u"나는 괜찮아. 걔는 몰라"},
        {u"그런 나는, 몰라", u"그런 나는 몰라"},
        {u"근데, 그건 아니야", u"근데 그건 아니야"},
        {u"좋아. 그래서,   갔어\n하지만, 안 돼", u"좋아. 그래서 갔어\n하지만 안 돼"},
        {u"그래서,갔어", u"그래서 갔어"},
        {u"좋아 그래서, 갔어", u"좋아 그래서, 갔어"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::colloquial(in, {}); });
}

TEST(Colloquial, ProtectedTitlesKeepTheirEge) {
    const std::vector<std::u16string> titles = {u"빛나는 그대에게", u"호랑이에게 날개"};
    const Case cases[] = {
        {u"빛나는 그대에게 들었어. 친구에게 줬어", u"빛나는 그대에게 들었어. 친구한테 줬어"},
        {u"호랑이에게 날개를, 호랑이에게 줘", u"호랑이에게 날개를, 호랑이한테 줘"},
        {u"빛나는 그대에게\n빛나는 그대에게", u"빛나는 그대에게\n빛나는 그대에게"},
        // Protection covers the 에게 rule only; the later rules still see the title.
        {u"빛나는 그대에게 정말", u"빛나는 그대에게 진짜"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::colloquial(in, titles); });
    EXPECT_EQ(toUtf8(detail::colloquial(u"그대에게", {u"", u"그대에게"})), toUtf8(u"그대에게"));
}

TEST(Colloquial, PlainPronouns) {
    const Case cases[] = {
        {u"저는 학생이야. 제 친구도.", u"나는 학생이야. 내 친구도."},
        {u"저희 집에 저랑 가. 제가 할게", u"우리 집에 나랑 가. 내가 할게"},
        {u"저를 봐, 저의 꿈, 저만, 저도, 저한테", u"나를 봐, 나의 꿈, 나만, 나도, 나한테"},
        {u"제주도 가자 저기", u"제주도 가자 저기"},
        // Any line that still ends politely keeps every pronoun humble.
        {u"저는 학생이에요\n제 친구야", u"저는 학생이에요\n제 친구야"},
        {u"저는 갑니다!\n응", u"저는 갑니다!\n응"},
        {u"저는 몰라요ㅠㅠ", u"저는 몰라요ㅠㅠ"},
        {u"저는 요리해", u"나는 요리해"},
    };
    expectRows(cases, [&](std::u16string_view in) { return detail::plainPron(in); });
}

}  // namespace
}  // namespace quillara
