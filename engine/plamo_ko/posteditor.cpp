#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_ko/detail/posteditor.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/plamo_ko/colloquial.h"
#include "engine/plamo_ko/detail/colloquial.h"
#include "engine/plamo_ko/detail/kana.h"
#include "engine/plamo_ko/detail/repairs.h"
#include "engine/plamo_ko/detail/speechlevel.h"
#include "engine/plamo_ko/kana.h"
#include "engine/plamo_ko/repairs.h"
#include "engine/plamo_ko/speechlevel.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/hangul.h"
#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

using text::FnRule;
using text::Pattern;
using text::RegexMatch;
using text::Replacer;

namespace {
constexpr unsigned kU = text::kUnicode;
constexpr unsigned kUM = text::kUnicode | text::kMultiline;
}  // namespace

const Pattern detail::quoted{u"「[^」]*」|｢[^｣]*｣|『[^』]*』|\"[^\"]*\"|“[^”]*”", kU};
const Pattern detail::embedPolite{
    u"(?:です|ます|ました|ません|ましょう|ください|でした|ございます|いたします|でしょう)[！!？?〜ー]*"
    u"(?=って|と(?:か|いう|言|思|伝|頼|書|返|聞|お願い|謝)|みたいな|みたい|的な|等|など|系)",
    kU};
const Pattern detail::politeJa{
    u"(です(?!ぐ)|ます|ました|ません|ましょう|ください|でした|ございます|いたします|お思い|なさい|いらっしゃ|"
    u"でしょう|ですか|されてる方)",
    kU};
const Pattern detail::cont{u"(?:て|で|が|けど|けれど|ので|から|し|の|を|に|は|と|も|へ)\\s*$", kU};

namespace {

Replacer fixed(std::u16string_view with) {
    return [with](const RegexMatch&) { return std::u16string(with); };
}

// --- Punctuation and spacing ---------------------------------------------------------------------

// Full-width punctuation and the long-vowel marks in their half-width Korean-text forms.
constexpr std::pair<char16_t, char16_t> kHalfWidth[] = {
    {u'！', u'!'}, {u'？', u'?'}, {u'～', u'~'}, {u'（', u'('},
    {u'）', u')'}, {u'：', u':'}, {u'ー', u'~'}, {u'〜', u'~'},
};

std::u16string halfWidth(std::u16string text) {
    for (char16_t& c : text) {
        for (const auto& [from, to] : kHalfWidth) {
            if (c == from) {
                c = to;
                break;
            }
        }
    }
    return text;
}

// Punctuation and ideographic spaces that leaked from the Japanese, in order.
const FnRule kPunctuation[] = {
    {{u"[「｢]([^「」｢｣]*)[」｣]", kU},
     [](const RegexMatch& m) { return m.str(1).insert(0, 1, u'\'') + u'\''; }},  // _jaQuote
    {{u"(?<=[(（])　+", kU}, fixed(u"")},                                        // _parenSpace
    {{u"^[ \\t]*　+[ \\t]*", kUM}, fixed(u"")},                                  // _indent
    {{u"(?<=[!?！？。.,、~～])[ \\t]*　+[ \\t]*", kU}, fixed(u" ")},             // _punctSpace
    {{u"(?<![(（])[ \\t]*　+[ \\t]*(?=[^\\s])", kU}, fixed(u", ")},              // _phraseSpace
    {{u"[ 　]+$", kUM}, fixed(u"")},                                             // _trailSpace
    {{u"(?<=[가-힣]),$", kUM}, fixed(u"")},                                      // _trailComma
    // _wLaugh: Japanese laughter "w" (not inside a Latin word or a domain) becomes one ㅋ each.
    {{u"(?<![A-Za-z./])[wｗＷ]+(?![A-Za-z.])", kU},
     [](const RegexMatch& m) { return text::repeat(u"ㅋ", m.length()); }},
};

// --- Speech level ------------------------------------------------------------------------------

// 그 as "he" with a particle: Korean says 그 사람, with the particle of a consonant-final noun.
const Pattern _she{u"(?<![가-힣])그(는|가|의|를|에게|한테)(?![가-힣])", kU};

std::u16string sheParticle(const RegexMatch& m) {
    const auto particle = m.view(1);
    if (particle == u"는") return u"그 사람은";
    if (particle == u"가") return u"그 사람이";
    if (particle == u"를") return u"그 사람을";
    return u"그 사람" + m.str(1);
}

std::u16string fixEumseumIfAny(std::u16string text) {
    return detail::eumseum.test(text) ? detail::fixEumseum(text) : std::move(text);
}

std::u16string noSheNoun(std::u16string text) {
    text = text::replaceAll(text, u"그녀들", u"그 여자들");
    return text::replaceAll(text, u"그녀", u"그 여자");
}

// Polite source: only the output lines whose source line is plain (and does not run on into the
// next line) are made casual. Line counts must agree, otherwise the lines cannot be paired.
std::u16string politeBranch(std::u16string text, std::u16string_view source, const PlamoGlossary& glossary) {
    text = fixEumseumIfAny(std::move(text));
    const auto sourceLines = text::split(source, u"\n");
    auto lines = text::split(text, u"\n");
    if (sourceLines.size() != lines.size()) return text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (detail::polite(sourceLines[i]) || detail::cont.test(sourceLines[i])) continue;
        lines[i] = detail::colloquial(plamoToHaeche(detail::dePolite(lines[i]), false), glossary.titlesEge());
    }
    return text::join(lines, u"\n");
}

std::u16string casualBranch(std::u16string text, std::u16string_view source, const PlamoGlossary& glossary) {
    text = noSheNoun(std::move(text));
    text = _she.replace(text, sheParticle);
    text = detail::dePolite(text);
    text = plamoToHaeche(text, detail::isIntent(source));
    text = detail::volition(text, source);
    text = detail::plainPron(detail::colloquial(text, glossary.titlesEge()));
    return fixEumseumIfAny(std::move(text));
}

// --- Known mistranslations -----------------------------------------------------------------------

// A Japanese amount in yen (and nothing that says won): the model's "원" becomes "엔".
const Pattern _wonJa{u"ウォン|₩|韓国|韓国円", kU};
const Pattern _yenJa{u"(?:\\p{Nd}|数|何)\\s*(?:十|百)?(?:万|千|億|円)", kU};
const Pattern plamoWonAmount{
    u"((?:\\p{Nd}[\\p{Nd},.]*|수|몇)\\s?(?:십|백)?\\s?(?:만|천|억)?\\s?)원(?=$|[\\s.,!?…)~"
    u"이은을도에짜쯤씩만까부정대의])",
    kUM};

// Father's sister is 고모 and mother's sister 이모 on their own; "아버지의 고모" is a great-aunt.
const Pattern _fatherSister{u"(?<![祖義叔伯岳継養])(?:父|お父さん)の(?:姉|妹)", kU};
const Pattern _gomo{u"(?:아버지|아빠)(?:의)? 고모", kU};
const Pattern _motherSister{u"(?<![祖義叔伯岳継養保寮乳])(?:母|お母さん)の(?:姉|妹)", kU};
const Pattern _imo{u"(?:어머니|엄마)(?:의)? 이모", kU};

// "X고 마" (Japanese -てしまう) becomes "X 버려", with X the -아/어 form of the verb. The pattern
// sees only the last syllable of the stem; the whole stem is read from the text before it, because
// the -아/어 form can change the syllables before the last (모르 → 몰라).
const Pattern _goMa{u"([가-힣])고 마(?=$|[.!])", kUM};

std::u16string goMa(std::u16string_view text) {
    std::u16string out;
    std::size_t copied = 0;
    for (const auto& m : _goMa.matchAll(text)) {
        std::size_t stemStart = m.position(1);
        while (stemStart > copied && text::isSyllable(text[stemStart - 1])) --stemStart;
        const auto stem = text.substr(stemStart, m.end(1) - stemStart);
        out.append(text.substr(copied, stemStart - copied));
        out += text::hasFinal(stem) ? detail::consStem(stem) : detail::vowelStem(stem);
        out += u" 버려";
        copied = m.end();
    }
    out.append(text.substr(copied));
    return out;
}

constexpr std::pair<char16_t, std::u16string_view> kPrefixes[] = {
    {u'前', u"전 "}, {u'元', u"전 "}, {u'後', u"후 "}, {u'約', u"약 "},
    {u'超', u"초"},  {u'新', u"신"},  {u'旧', u"구"},
};
constexpr std::pair<std::u16string_view, std::u16string_view> kEnglishAdverbs[] = {
    {u"pretty", u"꽤 "},
    {u"very", u"아주 "},
    {u"really", u"진짜 "},
    {u"so", u"너무 "},
};

// Kanji and English words left in the output, in order.
const FnRule kLeftovers[] = {
    // _kanjiGloss: a kanji word glossed with its reading becomes the reading.
    {{u"[一-鿿]+[가-힣]*\\(([가-힣][가-힣 ]*)\\)", kU}, [](const RegexMatch& m) { return m.str(1); }},
    {{u"(?<![가-힣])당연지(?![가-힣])", kU}, fixed(u"당연하지")},  // _dangyeon
    // _fever: a body temperature in degrees and tenths ("37도 5분") becomes a decimal.
    {{u"(3\\p{Nd})도 (\\p{Nd})분", kU},
     [](const RegexMatch& m) { return m.str(1) + u"." + m.str(2) + u"도"; }},
};
const FnRule kWordRepairs[] = {
    // _prefix: a Sino-Korean prefix left in kanji.
    {{u"([前元後約超新旧])\\s?(?=[가-힣])", kU},
     [](const RegexMatch& m) {
         for (const auto& [kanji, hangul] : kPrefixes)
             if (m.view(1).front() == kanji) return std::u16string(hangul);
         return m.str();
     }},
    {{u"(?<=[가-힣]),? (?:right|you know|isn't it)\\?", kU}, fixed(u"?")},  // _engTag
    // _engAdv: an English adverb between Korean words.
    {{u"(?<=[가-힣?!.,] )(pretty|very|really|so) (?=[가-힣])", kU},
     [](const RegexMatch& m) {
         for (const auto& [english, korean] : kEnglishAdverbs)
             if (m.view(1) == english) return std::u16string(korean);
         return m.str();
     }},
};

const Pattern _laughOnly{u"^[wｗＷ笑]+$", kU};
constexpr std::size_t kMaxLaughs = 6;

}  // namespace

bool detail::polite(std::u16string_view source) {
    const std::u16string plain = detail::embedPolite.replace(detail::quoted.replace(source, u""), u"");
    return detail::politeJa.test(plain);
}

std::u16string plamoPostKo(std::u16string_view output, std::u16string_view sourceText,
                           const PlamoGlossary& glossary) {
    const std::u16string source = text::wellFormed(sourceText);
    std::u16string text = text::applyRules(halfWidth(text::wellFormed(output)), kPunctuation);

    text = detail::polite(source) ? politeBranch(std::move(text), source, glossary)
                                  : casualBranch(std::move(text), source, glossary);

    if (!_wonJa.test(source) && _yenJa.test(source)) {
        text = plamoWonAmount.replace(text, [](const RegexMatch& m) { return m.str(1) + u"엔"; });
    }
    if (_fatherSister.test(source)) text = _gomo.replace(text, u"고모");
    if (_motherSister.test(source)) text = _imo.replace(text, u"이모");

    text = text::applyRules(std::move(text), kLeftovers);
    text = goMa(text);
    text = text::applyRules(std::move(text), kWordRepairs);

    text = detail::fixLeftover(text);
    text = detail::fixRieulNeun(text);
    return detail::fixIrreg(text);
}

std::u16string plamoPostKoChat(std::u16string_view output) {
    std::u16string text = noSheNoun(text::wellFormed(output));
    text = plamoToHaeche(detail::dePolite(text), false);
    text = detail::plainPron(detail::colloquial(text, {}));
    text = fixEumseumIfAny(std::move(text));
    return detail::fixIrreg(detail::fixRieulNeun(text));
}

std::optional<std::u16string> plamoQuickKo(std::u16string_view source, const PlamoGlossary& glossary) {
    const std::u16string s = text::trim(source);
    if (!_laughOnly.test(s)) return glossary.exact(s);
    return text::repeat(u"ㅋ", std::min(text::codePointCount(s), kMaxLaughs));
}

std::size_t plamoLineCount(std::u16string_view text) {
    const auto lines = text::split(text, u"\n");
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [](const auto& line) { return !text::trimView(line).empty(); }));
}

std::u16string detail::stripNl(std::u16string_view text) {
    const auto first = text.find_first_not_of(u'\n');
    if (first == std::u16string_view::npos) return {};
    return std::u16string(text.substr(first, text.find_last_not_of(u'\n') - first + 1));
}

}  // namespace quillara
