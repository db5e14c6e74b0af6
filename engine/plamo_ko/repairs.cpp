/*
 * Rewrites Korean text through ordered tables of regex rules and literal pairs, held as constants,
 * so the functions share no changing state. detail::fixEumseum turns clipped noun endings into
 * spoken ones, detail::fixRieulNeun drops ㄹ before two endings, and detail::fixIrreg corrects
 * spellings, particles and irregular verbs. Each rule reads the text the rule before it left, so
 * the order of rows and tables is part of the behaviour. A callback that finds its match already
 * right returns it unchanged. plamoPostKo and plamoPostKoChat run fixRieulNeun before fixIrreg.
 */
#include "engine/plamo_ko/repairs.h"
#include "engine/plamo_ko/detail/repairs.h"

#include <array>
#include <utility>

#include "engine/text/hangul.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

using text::brightVowel;
using text::compose;
using text::decompose;
using text::endsWith;
using text::FnRule;
using text::Pattern;
using text::RegexMatch;
using text::Replacer;
using text::Rule;

constexpr unsigned kU = text::kUnicode;
// With kMultiline, $ also matches before each line break, so every line of a longer text can close
// a sentence.
constexpr unsigned kUM = text::kUnicode | text::kMultiline;

// What may follow a nominalised ending: punctuation, laughter or crying letters, or the line end.
constexpr std::u16string_view kNoteTail = u"(?=[.,!?~]|\\s*[ㅋㅠ]|\\s*$)";

// The pattern of one nominalised-form row: the word's leading syllables, the form, the note tail.
std::u16string noted(std::u16string_view form) {
    // The tail is a lookahead, so it stays in the text and out of the match: m.view() is the bare
    // word that detail::eumKeep compares.
    return u"([가-힣]*)" + std::u16string(form) + std::u16string(kNoteTail);
}

// Final index of a syllable (0 = none, ㄹ = 8).
int finalOf(std::u16string_view syllable) {
    return decompose(syllable).final;
}

// `syllable` without its final ㄹ.
std::u16string dropRieul(std::u16string_view syllable) {
    // The final is the lowest part of a Hangul code point, so subtracting its index removes it: 들
    // (U+B4E4) minus 8 is 드 (U+B4DC). The caller must have checked that the final is ㄹ; with
    // another final this gives a different syllable.
    return std::u16string(1, static_cast<char16_t>(syllable[0] - text::kFinalL));
}

bool endsWithAny(std::u16string_view s, std::initializer_list<std::u16string_view> suffixes) {
    for (auto suffix : suffixes)
        if (endsWith(s, suffix)) return true;
    return false;
}

// The callback holds a view, not a copy, so `with` must outlive the rule; the tables here pass
// string literals.
Replacer fixed(std::u16string_view with) {
    return [with](const RegexMatch&) { return std::u16string(with); };
}

// Nominalised form → spoken form; each pattern is noted(form), applied unless the word is kept.
// clang-format off
const Rule kEumFix[] = {
    {{noted(u"겠음"), kUM}, u"겠어"},     {{noted(u"귀여움"), kUM}, u"귀여워"}, {{noted(u"끝남"), kUM}, u"끝나"},
    {{noted(u"같음"), kUM}, u"같아"},     {{noted(u"않음"), kUM}, u"않아"},     {{noted(u"아님"), kUM}, u"아니야"},
    {{noted(u"어짐"), kUM}, u"어져"},     {{noted(u"아짐"), kUM}, u"아져"},     {{noted(u"해짐"), kUM}, u"해져"},
    {{noted(u"보임"), kUM}, u"보여"},     {{noted(u"싶었음"), kUM}, u"싶었어"}, {{noted(u"했음"), kUM}, u"했어"},
    {{noted(u"었음"), kUM}, u"었어"},     {{noted(u"았음"), kUM}, u"았어"},     {{noted(u"있음"), kUM}, u"있어"},
    {{noted(u"싶음"), kUM}, u"싶어"},     {{noted(u"깎음"), kUM}, u"깎아"},     {{noted(u"넣음"), kUM}, u"넣어"},
    {{noted(u"먹음"), kUM}, u"먹어"},     {{noted(u"좋음"), kUM}, u"좋아"},     {{noted(u"많음"), kUM}, u"많아"},
    {{noted(u"싫음"), kUM}, u"싫어"},     {{noted(u"넘음"), kUM}, u"넘어"},     {{noted(u"였음"), kUM}, u"였어"},
    {{noted(u"졌음"), kUM}, u"졌어"},     {{noted(u"웠음"), kUM}, u"웠어"},     {{noted(u"켰음"), kUM}, u"켰어"},
    {{noted(u"겼음"), kUM}, u"겼어"},     {{noted(u"쳤음"), kUM}, u"쳤어"},     {{noted(u"렸음"), kUM}, u"렸어"},
    {{noted(u"섰음"), kUM}, u"섰어"},     {{noted(u"녔음"), kUM}, u"녔어"},     {{noted(u"텼음"), kUM}, u"텼어"},
    {{noted(u"펐음"), kUM}, u"펐어"},     {{noted(u"혔음"), kUM}, u"혔어"},     {{noted(u"됐음"), kUM}, u"됐어"},
    {{noted(u"봤음"), kUM}, u"봤어"},     {{noted(u"줬음"), kUM}, u"줬어"},     {{noted(u"왔음"), kUM}, u"왔어"},
    {{noted(u"갔음"), kUM}, u"갔어"},     {{noted(u"났음"), kUM}, u"났어"},     {{noted(u"탔음"), kUM}, u"탔어"},
    {{noted(u"잤음"), kUM}, u"잤어"},     {{noted(u"샀음"), kUM}, u"샀어"},     {{noted(u"팠음"), kUM}, u"팠어"},
    {{noted(u"찼음"), kUM}, u"찼어"},     {{noted(u"쌌음"), kUM}, u"쌌어"},     {{noted(u"짰음"), kUM}, u"짰어"},
    {{noted(u"없음"), kUM}, u"없어"},     {{noted(u"됨"), kUM}, u"돼"},         {{noted(u"함"), kUM}, u"해"},
    {{noted(u"옴"), kUM}, u"와"},         {{noted(u"봄"), kUM}, u"봐"},         {{noted(u"줌"), kUM}, u"줘"},
};
// clang-format on
static_assert(std::size(kEumFix) == 54);

// Nominalised endings that the row table leaves to context: a bare 함/옴 after an adverb or 러,
// and -임 after any noun.
const FnRule kEumAfter[] = {
    {{u"(?<=[긴게지안못잘도] )함(?=[.,!?~]|\\s*[ㅋㅠ]|\\s*$)", kUM}, fixed(u"해")},
    {{u"(?<=러 )옴(?=[.,!?~]|\\s*[ㅋㅠ]|\\s*$)", kUM}, fixed(u"와")},
    {{noted(u"([가-힣])임"), kUM},
     [](const RegexMatch& m) {
         // Group 1 is the word up to its last noun syllable and group 2 is that syllable, which
         // picks the ending: 학생임 gives 학 + 생 + 이야, 친구임 gives 친 + 구 + 야. Nouns such as 책임 stay.
         if (detail::eumKeep(m.view())) return m.str();
         return m.str(1) + m.str(2) + (text::hasFinal(m.view(2)) ? u"이야" : u"야");
     }},
};

// Compared with the whole word: 포함 stays, but 포함함 becomes 포함해.
constexpr std::u16string_view kEumKeepWords[] = {
    u"기함", u"늦봄", u"모임", u"사임", u"새봄", u"신임", u"이봄",
    u"전함", u"줌",   u"직함", u"책임", u"취임", u"포함",
};
// Compared with the end of the word, so compounds such as 모바일게임 stay too.
constexpr std::u16string_view kEumKeepSuffixes[] = {
    u"트임", u"타임", u"게임", u"프레임", u"네임", u"크림", u"라임", u"팀", u"드림", u"스킴", u"시스템",
};

// ㄹ drops before -는 (not -는지) and before a sentence-final -네.
std::u16string rieulDrop(const RegexMatch& m) {
    // Only a plain ㄹ counts: 알는 becomes 아는, while 읽는 stays because ㄺ is a different final.
    if (finalOf(m.view(1)) != text::kFinalL) return m.str();
    return dropRieul(m.view(1)) + m.str(2);
}
// 는지 is left out because in 올는지 the ㄹ belongs to the ending, not to the stem. 네 must close a
// sentence, since inside one it can follow a noun, as in 이슬네 집.
const FnRule kRieulNeun[] = {
    {{u"([가-힣])(는)(?!지)", kU}, rieulDrop},
    {{u"([가-힣])(네)(?=[.!?~…]*\\s*$|[.!?~…]+\\s)", kUM}, rieulDrop},
};

// Known misspellings and mistranslations, replaced as plain text in this order.
// clang-format off
constexpr std::pair<std::u16string_view, std::u16string_view> kCorrections[] = {
    {u"눕으", u"누우"}, {u"눕니까", u"누우니까"}, {u"줍으", u"주우"}, {u"맣았", u"맸"}, {u"렇았", u"랬"},
    {u"갛았", u"갰"}, {u"얗았", u"얬"}, {u"랗았", u"랬"}, {u"더 나지 않", u"더 낫지 않"}, {u"혀겠", u"히겠"},
    {u"려겠", u"리겠"}, {u"져겠", u"지겠"}, {u"냘퍼", u"냘파"}, {u"첫해이라", u"첫해라"}, {u"로 치어 ", u"로 쳐서 "},
    {u"볍으", u"벼우"}, {u"겁으니", u"거우니"}, {u"럽으", u"러우"}, {u"깝으", u"까우"}, {u"섭으", u"서우"},
    {u"렵으", u"려우"}, {u"쉽으", u"쉬우"}, {u"덥으", u"더우"}, {u"춥으", u"추우"}, {u"맵으", u"매우"},
    {u"롭으", u"로우"}, {u"냘프는데", u"냘픈데"}, {u"쁘는데", u"쁜데"}, {u"슬프는데", u"슬픈데"}, {u"아프는데", u"아픈데"},
    {u"행복구나", u"행복하구나"}, {u"우었", u"웠"}, {u"캐묻어", u"캐물어"}, {u"졸려는데", u"졸린데"}, {u"고으며", u"골며"},
    {u"싫아", u"싫어"}, {u"렇은데", u"런데"}, {u"렇은 ", u"런 "}, {u"해라고", u"하라고"}, {u"둬둘", u"둘"},
    {u"둬두", u"두"}, {u"지 말면", u"지 않으면"}, {u"걷을", u"걸을"}, {u"듣을", u"들을"}, {u"걷으면", u"걸으면"},
    {u"듣으면", u"들으면"}, {u"덥은", u"더운"}, {u"춥은", u"추운"}, {u"쉽은", u"쉬운"}, {u"맵은", u"매운"},
    {u"스럽은", u"스러운"}, {u"드럽은", u"드러운"}, {u"귀엽은", u"귀여운"}, {u"깝은", u"까운"}, {u"렵은", u"려운"},
    {u"롭은", u"로운"}, {u"볍은", u"벼운"}, {u"무겁은", u"무거운"}, {u"즐겁은", u"즐거운"}, {u"뜨겁은", u"뜨거운"},
    {u"낫어", u"나아"}, {u"외모은 ", u"외모는 "}, {u"사들거나", u"사들이거나"}, {u"깨달게", u"깨닫게"}, {u"스무다섯", u"스물다섯"},
    {u"서쳐주", u"서 주"}, {u"부르도", u"불러도"}, {u"아줌마이 ", u"아줌마가 "}, {u"나온까는", u"나온 건"}, {u"크게 작은", u"크고 작은"},
    {u"계세.", u"계셔."}, {u"아깝을", u"아까울"}, {u"배우는다", u"배운다"}, {u"갈갈이", u"제각각"}, {u"줄 아다니", u"줄 알다니"},
    {u"떨어갔", u"떨어졌"}, {u"예쁘야", u"예뻐"}, {u"여성이서", u"여자로서"}, {u"남성이서", u"남자로서"}, {u"무섭을", u"무서울"},
    {u"어렵을", u"어려울"}, {u"쉽을", u"쉬울"}, {u"덥을", u"더울"}, {u"춥을", u"추울"}, {u"가깝을", u"가까울"},
    {u"밀러링", u"미러링"}, {u"갖아", u"가져"}, {u"사귀를 ", u"사귈 "}, {u"사귀을", u"사귈"}, {u"쏘줬", u"쏴 줬"},
    {u"아니다는 ", u"아니라는 "}, {u"열내음성", u"내열"}, {u"가 받여", u"를 받아"}, {u"받여", u"받아"}, {u"고프는", u"고픈"},
    {u"낫아", u"나아"}, {u"만들음", u"만듦"}, {u"가능하는", u"가능한"}, {u"필요하는", u"필요한"},
};
// clang-format on
static_assert(std::size(kCorrections) == 99);

// The -ㅡ stems that drop their ㅡ before -어 (크어서 → 커서).
std::u16string euDrop(const RegexMatch& m) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kDropped[] = {
        {u"뜨", u"떠"}, {u"크", u"커"}, {u"쓰", u"써"}, {u"끄", u"꺼"}, {u"트", u"터"}};
    // The match covers the stem and 어, and the form replaces both. A stem added to the patterns
    // needs a pair here, or its match stays as it is.
    for (const auto& [stem, form] : kDropped)
        if (m.view(1) == stem) return std::u16string(form);
    return m.str();
}

// 모르았 → 몰랐, 부르어 → 불러: the 르-irregular stem before -았/었/아/어.
std::u16string reu(const RegexMatch& m) {
    const std::u16string_view x = m.view(1);
    const std::u16string_view y = m.view(2);
    // The syllable before 르 takes over a ㄹ, so it must have no final yet. 따르다 and 치르다 do not
    // double their ㄹ and are left alone.
    if (finalOf(x) != text::kNoFinal || x == u"따" || x == u"치") return m.str();
    const auto [ini, med, fin] = decompose(x);
    const bool past = y == u"었" || y == u"았";
    // The stem's vowel, not the ending that was written, picks the new ending: 부르았 becomes 불렀.
    const bool bright = brightVowel(x);
    return compose(ini, med, text::kFinalL) + (past ? (bright ? u"랐" : u"렀") : (bright ? u"라" : u"러"));
}

// 알으니 → 아니, 만들으니 → 만드니; 물으니, 걸으니 (묻다, 걷다) stay.
std::u16string rieulEuni(const RegexMatch& m) {
    const std::u16string w = m.str(1) + m.str(2);
    if (finalOf(m.view(2)) != text::kFinalL) return m.str();
    // The first list holds stems whose ㄹ comes from ㄷ (듣다, 들으니) and so keep 으니. The second takes
    // back longer words that merely end alike: 만들 ends in 들 but still becomes 만드니. Group 1 must
    // hold the rest of the word for this to work.
    if (endsWithAny(w, {u"물", u"걸", u"들", u"실", u"깨달"}) &&
        !endsWithAny(w, {u"드물", u"힘들", u"만들", u"어들"}))
        return m.str();
    return m.str(1) + dropRieul(m.view(2)) + u"니";
}

// A syllable with a final other than ㄹ takes the 으-form of an ending.
bool takesEu(std::u16string_view syllable) {
    const int f = finalOf(syllable);
    return f != text::kNoFinal && f != text::kFinalL;
}

bool oneOf(std::u16string_view syllable, std::u16string_view syllables) {
    return syllable.size() == 1 && syllables.find(syllable[0]) != std::u16string_view::npos;
}

// Particle repairs and the remaining irregular forms, after the correction list; the plain fix
// "노예이라" sits between -이었 and -을 (see detail::fixIrreg).
const FnRule kIrregBefore[] = {
    {{u"([가-힣])르([었았어아])", kU}, reu},
    {{u"(?<![가-힣])(뜨|크|쓰|끄|트)어(?=서|도|야|버|졌|$)", kUM}, euDrop},
    {{u"(?<=[가-힣])(뜨|크|쓰|끄)어(?=서|도|야|버|졌)", kU}, euDrop},
    {{u"([가-힣]*)([가-힣])으니(?=까|\\s|$)", kUM}, rieulEuni},
    {{u"(?<![가-힣])못 ([가-힣]+[ㄹ을를]?) 수(가|도)? 없", kU},
     [](const RegexMatch& m) { return m.str(1) + u" 수" + m.str(2) + u" 없"; }},
    {{u"([가-힣])으자(?=[.!?~,\\s]|$)", kUM},
     [](const RegexMatch& m) { return takesEu(m.view(1)) ? m.str(1) + u"자" : m.str(); }},
    {{uR"re(([가-힣])(['"’”]?)으로)re", kU},
     [](const RegexMatch& m) { return m.str(1) + m.str(2) + (takesEu(m.view(1)) ? u"으로" : u"로"); }},
    {{u"([가-힣])은(?=[\\s.,!?]|$)", kUM},
     [](const RegexMatch& m) {
         // 친구은 becomes 친구는. The listed syllables form real words with 은, such as 나은 and 지은, and
         // stay. As 모 is among them, 외모은 has to be corrected earlier, in kCorrections.
         const bool keep = text::hasFinal(m.view(1)) || oneOf(m.view(1), u"나지이그저부모");
         return m.str(1) + (keep ? u"은" : u"는");
     }},
    {{u"(?<=[가-힣,.!?])  +(?=[가-힣])", kU}, fixed(u" ")},
    {{u"([가-힣])이었", kU},
     [](const RegexMatch& m) { return m.str(1) + (text::hasFinal(m.view(1)) ? u"이었" : u"였"); }},
};
const FnRule kIrregAfter[] = {
    {{u"([가-힣])을(?=[\\s.,!?]|$)", kUM},
     [](const RegexMatch& m) {
         // The listed syllables make nouns or verb forms with 을, such as 마을, 가을 and 지을; 친구을
         // becomes 친구를.
         const bool keep = text::hasFinal(m.view(1)) || oneOf(m.view(1), u"마가노고지나이부저그모");
         return m.str(1) + (keep ? u"을" : u"를");
     }},
};

const Pattern kJaComma{u"、+", kU};

}  // namespace

// Gate for detail::fixEumseum, which the post-editor runs only when this matches somewhere in the
// text. A match is no promise of a change, because detail::eumKeep still decides word by word. A
// new row in kEumFix whose form is not matched here takes effect only in text that also holds a
// matched form.
const text::Pattern detail::eumseum{
    u"(깎음|넣음|먹음|좋음|많음|싫음|넘음|겠음|같음|않음|아님|어짐|아짐|해짐|함|임|됨|옴|봄|줌|보임|었음|"
    u"았음|했음|"
    u"[였졌웠켰겼쳤렸섰녔텼펐혔됐봤줬왔갔났탔잤샀팠찼쌌짰]음|싶음|있음|없음)(?=[.,!?~]|\\s*[ㅋㅠ]|\\s*$)",
    kUM};

bool detail::eumKeep(std::u16string_view word) {
    for (auto w : kEumKeepWords)
        if (word == w) return true;
    // A bare 함 or 옴 may be a noun, so it is kept here; kEumAfter converts it where the word before
    // shows a verb, as in 안 함, which becomes 안 해.
    if (word.size() == 1) return true;
    for (auto suffix : kEumKeepSuffixes)
        if (endsWith(word, suffix)) return true;
    return false;
}

std::u16string detail::fixEumseum(std::u16string_view text) {
    std::u16string out(text);
    for (const auto& row : kEumFix) {
        // Group 1 is put back before the spoken form: 재밌었음ㅋㅋ gives 재밌 + 었어, and the laughter
        // stays.
        out = row.pattern.replace(out, [&row](const RegexMatch& m) {
            return detail::eumKeep(m.view()) ? m.str() : m.str(1) + std::u16string(row.with);
        });
    }
    // Has to follow the rows above: the -임 rule would read 보임 as a noun and give 보야 instead of 보여.
    return text::applyRules(std::move(out), kEumAfter);
}

std::u16string detail::fixRieulNeun(std::u16string_view text) {
    return text::applyRules(std::u16string(text), kRieulNeun);
}

// The commas go first because the particle rules look for "," and not "、" after a word: 친구은、
// becomes 친구은, and then 친구는,.
std::u16string detail::fixIrreg(std::u16string_view text) {
    // Japanese enumeration commas: one "," for each.
    std::u16string out =
        kJaComma.replace(text, [](const RegexMatch& m) { return text::repeat(u",", m.length()); });
    // Each pair runs over the whole text before the next one, so a longer entry must precede a
    // shorter one inside it. 상처가 받여 becomes 상처를 받아 only because "가 받여" comes before "받여".
    for (const auto& [from, to] : kCorrections) out = text::replaceAll(out, from, to);
    out = text::applyRules(std::move(out), kIrregBefore);
    out = text::replaceAll(out, u"노예이라", u"노예라");
    return text::applyRules(std::move(out), kIrregAfter);
}

}  // namespace quillara
