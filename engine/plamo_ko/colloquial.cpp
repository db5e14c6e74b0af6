#include "engine/plamo_ko/colloquial.h"
#include "engine/plamo_ko/detail/colloquial.h"

#include <string>

#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

using text::Pattern;
using text::RegexMatch;
using text::Replacer;

constexpr unsigned kU = text::kUnicode;
constexpr unsigned kUM = text::kUnicode | text::kMultiline;

Replacer fixed(std::u16string_view with) {
    return [with](const RegexMatch&) { return std::u16string(with); };
}

// One rewrite of an ordered wording list: a pattern whose matches get a fixed or computed
// replacement, or (no pattern) a plain replacement of every occurrence of `from` by `to`.
struct Wording {
    const Pattern* pattern;
    Replacer with;
    std::u16string_view from = {};
    std::u16string_view to = {};
};

Wording plain(std::u16string_view from, std::u16string_view to) {
    return {nullptr, nullptr, from, to};
}

std::u16string apply(std::u16string text, const Wording& w) {
    return w.pattern ? w.pattern->replace(text, w.with) : text::replaceAll(text, w.from, w.to);
}

// "에게" as a particle (not 에게서 …) after a syllable. Protected titles are hidden from it.
const Pattern _ege{u"(?<=[가-힣])에게(?=서|는|도|만|[\\s,.!?]|$)", kUM};

// Demonstratives with a particle, each a whole word.
const text::Rule _demo[] = {
    {{u"(?<![가-힣])그것은(?![가-힣])", kU}, u"그건"}, {{u"(?<![가-힣])그것을(?![가-힣])", kU}, u"그걸"},
    {{u"(?<![가-힣])그것이(?![가-힣])", kU}, u"그게"}, {{u"(?<![가-힣])이것은(?![가-힣])", kU}, u"이건"},
    {{u"(?<![가-힣])이것을(?![가-힣])", kU}, u"이걸"}, {{u"(?<![가-힣])이것이(?![가-힣])", kU}, u"이게"},
    {{u"(?<![가-힣])무엇을(?![가-힣])", kU}, u"뭘"},   {{u"(?<![가-힣])무엇이(?![가-힣])", kU}, u"뭐가"},
};

// The bound noun 것 with a topic or object particle after a modifier ("할 것은").
const Pattern _geot{u"(?<=[가-힣] )것(은|을)(?![가-힣])", kU};
const Pattern _jeongmal{u"(?<![가-힣])정말(로)?(?!이|요)", kU};
const Pattern _neunga{u"(?<=[가-힣])는가(?=\\s*$)", kUM};
const Pattern _naDa{u"^(나|너|우리)다(?=[.!]?\\s*$)", kUM};
const Pattern _gwo{u"게 궈(?=[.!\\s]|$)", kU};
// "내" before a family member: Korean says "우리 엄마", not "내 엄마".
const Pattern _naeFamily{
    u"(?<![가-힣])내 "
    u"(?=(?:언니|오빠|누나|형|엄마|아빠|할머니|할아버지)(?:[이가은는을를도랑한의께만]|[\\s.,!?…~]|$))",
    kU};
const Pattern _sugo{u"수고하셨어(?!요)", kU};
const Pattern _gamsa{u"주셔서 감사해(?=[!.~\\s]|$)", kUM};
const Pattern _school{u"(초등학교|중학교|고등학교|대학교?) 학교 축제", kU};
const Pattern _namui{u"(?<![가-힣])남의 일", kU};
const Pattern _tain{u"(?<![가-힣])타인(?=의|에게|한테|을|이|은|도)", kU};
const Pattern _jasin{u"(?<![가-힣])자신의(?= [가-힣])", kU};
const Pattern _jeongdo{u"정도의(?= [가-힣])", kU};
// A noun-of-lack at the end of a line loses its "의" ("의욕의 결여" → "의욕 결여").
const Pattern _lack{u"([가-힣]+)의 (결여|부족|상실|부재)([.!]?)$", kUM};
const Pattern _topicComma{u"(?<![가-힣])(나는|난|나도|우리는|저는|너는|걔는|얘는),\\s", kU};
const Pattern _conjComma{
    u"(^|[.!?]\\s+)(근데|그런데|그래서|그리고|하지만|그러니까|결국|그럼|그러면|게다가|오히려),\\s*", kUM};

// Everything after the demonstratives, in order.
const Wording kWording[] = {
    {&_geot, [](const RegexMatch& m) { return std::u16string(m.view(1) == u"은" ? u"건" : u"걸"); }},
    {&_jeongmal, [](const RegexMatch& m) { return u"진짜" + m.str(1); }},
    {&_neunga, fixed(u"는 걸까")},
    {&_naDa, [](const RegexMatch& m) { return m.str(1) + u"야"; }},
    {&_gwo, fixed(u"게 굴어")},
    plain(u"생각 방식", u"사고방식"),
    {&_naeFamily, fixed(u"우리 ")},
    plain(u"꼬였는 ", u"꼬인 "),
    {&_sugo, fixed(u"수고했어")},
    {&_gamsa, fixed(u"줘서 고마워")},
    plain(u"주셨으면", u"줬으면"),
    {&_school, [](const RegexMatch& m) { return m.str(1) + u" 축제"; }},
    {&_namui, fixed(u"남 일")},
    {&_tain, fixed(u"남")},
    {&_jasin, fixed(u"자기")},
    {&_jeongdo, fixed(u"정도")},
    {&_lack, [](const RegexMatch& m) { return m.str(1) + u" " + m.str(2) + m.str(3); }},
    {&_topicComma, [](const RegexMatch& m) { return m.str(1) + u" "; }},
    {&_conjComma, [](const RegexMatch& m) { return m.str(1) + m.str(2) + u" "; }},
};

// Some line still ends politely: the pronouns then stay humble.
const Pattern _politeEnding{u"(요|니다|니까|세요|죠)[.!?…~ㅠㅜ]*\\s*$", kUM};

const text::Rule _humbleRe[] = {
    {{u"(?<![가-힣])저희(?![가-힣])", kU}, u"우리"},     {{u"(?<![가-힣])저는(?![가-힣])", kU}, u"나는"},
    {{u"(?<![가-힣])저도(?![가-힣])", kU}, u"나도"},     {{u"(?<![가-힣])제가(?![가-힣])", kU}, u"내가"},
    {{u"(?<![가-힣])저한테(?![가-힣])", kU}, u"나한테"}, {{u"(?<![가-힣])저를(?![가-힣])", kU}, u"나를"},
    {{u"(?<![가-힣])저의(?![가-힣])", kU}, u"나의"},     {{u"(?<![가-힣])저랑(?![가-힣])", kU}, u"나랑"},
    {{u"(?<![가-힣])저만(?![가-힣])", kU}, u"나만"},
};
const Pattern _je{u"(?<![가-힣])제 (?=[가-힣])", kU};

// The placeholder of the i-th protected title: U+0000, the decimal number i, U+0000.
std::u16string placeholder(std::size_t i) {
    std::u16string out(1, u'\0');
    for (char c : std::to_string(i)) out += static_cast<char16_t>(c);
    out += u'\0';
    return out;
}

}  // namespace

std::u16string detail::colloquial(std::u16string_view input, const std::vector<std::u16string>& titles) {
    std::u16string text(input);

    // Titles are hidden from the "에게" rule behind placeholders and put back right after it.
    std::vector<const std::u16string*> hidden;
    for (const auto& title : titles) {
        if (title.empty() || !text::contains(text, title)) continue;
        text = text::replaceAll(text, title, placeholder(hidden.size()));
        hidden.push_back(&title);
    }
    text = _ege.replace(text, u"한테");
    for (std::size_t i = 0; i < hidden.size(); ++i) text = text::replaceAll(text, placeholder(i), *hidden[i]);

    text = text::applyRules(text::replaceAll(text, u"이야기", u"얘기"), _demo);
    for (const auto& w : kWording) text = apply(std::move(text), w);
    return text;
}

std::u16string detail::plainPron(std::u16string_view input) {
    if (_politeEnding.test(input)) return std::u16string(input);
    return _je.replace(text::applyRules(std::u16string(input), _humbleRe), u"내 ");
}

}  // namespace quillara
