#include "engine/plamo_ko/speechlevel.h"
#include "engine/plamo_ko/detail/speechlevel.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "engine/text/hangul.h"
#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

using text::brightVowel;
using text::compose;
using text::decompose;
using text::endsWith;
using text::FnRule;
using text::lastUnit;
using text::Pattern;
using text::RegexMatch;
using text::Replacer;
using text::withoutLast;

constexpr unsigned kU = text::kUnicode;
constexpr unsigned kUM = text::kUnicode | text::kMultiline;
constexpr int kFinalH = 27;  // ㅎ

// What may follow a sentence ending: up to the end of the line only closing punctuation, emoji
// marks, laughter or crying letters and white space; or one of . ! ? and a white-space character.
constexpr std::u16string_view kEndingTail = u"(?=[.!?~…⁉️💦😢ㅋㅠ\\s]*$|[.!?]\\s)";

// `key` followed by the ending tail: the pattern of one row of a fixed-ending table.
std::u16string ending(std::u16string_view key) {
    return std::u16string(key) + std::u16string(kEndingTail);
}

Replacer fixed(std::u16string_view with) {
    return [with](const RegexMatch&) { return std::u16string(with); };
}

bool endsWithAny(std::u16string_view s, std::initializer_list<std::u16string_view> suffixes) {
    for (auto suffix : suffixes)
        if (endsWith(s, suffix)) return true;
    return false;
}

bool isAny(std::u16string_view s, std::initializer_list<std::u16string_view> values) {
    for (auto v : values)
        if (s == v) return true;
    return false;
}

std::u16string brightEnding(std::u16string_view syllable, std::u16string_view bright,
                            std::u16string_view dark) {
    return std::u16string(brightVowel(syllable) ? bright : dark);
}

// -ㅂ니다 forms whose stem is not recovered by dropping the ㅂ (압니다 is 알다, not 아다).
// clang-format off
constexpr std::pair<std::u16string_view, std::u16string_view> kBnidaIrregular[] = {
    {u"압니다", u"알아"}, {u"삽니다", u"살아"}, {u"놉니다", u"놀아"},
    {u"깁니다", u"길어"}, {u"팝니다", u"팔아"}, {u"겁니다", u"거야"},
    {u"듭니다", u"들어"}, {u"답니다", u"대"},   {u"랍니다", u"래"},
};
// clang-format on

std::u16string bnida(const RegexMatch& m) {
    const std::u16string w = m.str(1);
    const std::u16string key = lastUnit(w) + u"니다";
    for (const auto& [form, casual] : kBnidaIrregular)
        if (key == form) return withoutLast(w) + std::u16string(casual);
    // Only a Hangul syllable can carry the final ㅂ; a Latin letter or digit before 니다 stays.
    const std::u16string last = lastUnit(w);
    if (text::isSyllable(last[0])) {
        const auto [ini, med, fin] = decompose(last);
        if (fin == text::kFinalB) return detail::vowelStem(withoutLast(w) + compose(ini, med));
    }
    return m.str();
}

std::u16string seyo(const RegexMatch& m) {
    const std::u16string w = m.str(1);
    if (endsWith(w, u"으")) return detail::consStem(withoutLast(w));
    return detail::vowelStem(w);
}

// Polite endings and humble pronouns, in the order they are removed.
const FnRule kDePolite[] = {
    // Fixed -습니다/-ㅂ니다 endings.
    {{ending(u"감사합니다"), kUM}, fixed(u"고마워")},
    {{ending(u"었습니다"), kUM}, fixed(u"었어")},
    {{ending(u"았습니다"), kUM}, fixed(u"았어")},
    {{ending(u"였습니다"), kUM}, fixed(u"였어")},
    {{ending(u"했습니다"), kUM}, fixed(u"했어")},
    {{ending(u"겠습니다"), kUM}, fixed(u"겠어")},
    {{ending(u"아닙니다"), kUM}, fixed(u"아니야")},
    {{ending(u"있습니다"), kUM}, fixed(u"있어")},
    {{ending(u"없습니다"), kUM}, fixed(u"없어")},
    {{ending(u"(?<!보)입니다"), kUM}, fixed(u"이야")},
    {{ending(u"합니다"), kUM}, fixed(u"해")},
    {{ending(u"됩니다"), kUM}, fixed(u"돼")},
    // Other -습니다: the consonant stem's -아/어 form.
    {{ending(u"([가-힣]+)습니다"), kUM}, [](const RegexMatch& m) { return detail::consStem(m.view(1)); }},
    // Other -ㅂ니다: the vowel stem's -아/어 form.
    {{ending(u"([가-힣]*(?:(?!습)[\\p{L}\\p{N}_]))니다"), kUM}, bnida},
    // Humble first person.
    {{u"(?<![가-힣])저(는|도|를|한테|에게|랑|만)(?![가-힣])", kU},
     [](const RegexMatch& m) { return u"나" + m.str(1); }},
    {{u"(?<![가-힣])제가(?![가-힣])", kU}, fixed(u"내가")},
    // -죠, -이에요, -예요.
    {{u"(?<=[가-힣])죠(?=\\?|[.!?~…⁉️💦😢ㅋㅠ\\s]*$|[.!?]\\s)", kUM}, fixed(u"지")},
    {{ending(u"이에요"), kUM}, fixed(u"이야")},
    {{ending(u"예요"), kUM}, fixed(u"야")},
    // Honorific -세요 forms with their own casual verb.
    {{ending(u"계세요"), kUM}, fixed(u"있어")},
    {{ending(u"드세요"), kUM}, fixed(u"먹어")},
    {{ending(u"주무세요"), kUM}, fixed(u"자")},
    {{ending(u"어떠신가요"), kUM}, fixed(u"어때")},
    {{ending(u"계신가요"), kUM}, fixed(u"있어")},
    {{ending(u"있으신가요"), kUM}, fixed(u"있어")},
    // Other -(으)세요, except greetings and negated verbs.
    {{ending(u"(?<!안 )(?<!못 )(?<![가-힣])(?!안녕하)([가-힣]*[가-힣])세요"), kUM}, seyo},
    // A final -요 (not 세요/에요/셔요 and not -마요).
    {{ending(u"(?<=[가-힣])(?<![세에셔])(?<![가-힣]마)요"), kUM}, fixed(u"")},
};

const Pattern kHaeEnd{
    u"([가-힣]+)다(?=[.…]*\\s*[ㅋㅎㅠㅜ]*\\s*[\\u{1F000}-\\u{1FAFF}☀-➿️]*\\s*$|[.…]+\\s)",
    kUM};

// Nouns that end in a vowel and are read as "noun + 다" (문제다 → 문제야).
constexpr std::u16string_view kNounDa[] = {
    u"문제다", u"과제다",   u"최고다", u"마찬가지다", u"정도다", u"처지다", u"이유다",   u"의미다", u"바보다",
    u"얘기다", u"이야기다", u"기회다", u"장애다",     u"취미다", u"거지다", u"쓰레기다", u"무리다",
};

// Present forms of ㄹ-stems and similar, which the regular rules would read wrongly.
// clang-format off
constexpr std::pair<std::u16string_view, std::u16string_view> kIrregularPresent[] = {
    {u"만든다", u"만들어"}, {u"흔든다", u"흔들어"}, {u"떠든다", u"떠들어"}, {u"든다", u"들어"},
    {u"논다", u"놀아"},     {u"판다", u"팔아"},     {u"연다", u"열어"},     {u"건다", u"걸어"},
    {u"민다", u"밀어"},     {u"분다", u"불어"},     {u"안다", u"알아"},
};
// clang-format on

const Pattern kIntent{u"(?<!気が)(?<!音が)(?<!匂いが)(?<!存在)(?<!関係)(?<!意味)(?:する|やる)[。！!]*$", kU};
const Pattern kVol{u"(?<!そ)(?<!思)(?<!よ)(?<!れ)[るうくすつぬぶむぐ][。！!]*$", kU};
const Pattern kGetda{u"([가-힣]+)겠다(?=[.!]?$)", kU};

}  // namespace

std::u16string detail::dePolite(std::u16string_view text) {
    return text::applyRules(std::u16string(text), kDePolite);
}

std::u16string plamoToHaeche(std::u16string_view text, bool keepPresent) {
    return kHaeEnd.replace(text, [keepPresent](const RegexMatch& m) {
        // The match is group 1 followed by "다": the whole word.
        return detail::conj(m.view(), keepPresent).value_or(m.str());
    });
}

std::optional<std::u16string> detail::conj(std::u16string_view s, bool keepPresent) {
    if (keepPresent && detail::isPresent(s)) return std::nullopt;
    if (endsWith(s, u"겠다")) return std::nullopt;
    if (endsWith(s, u"것이다")) return withoutLast(s, 3) + u"거야";
    if (endsWith(s, u"아니다")) return withoutLast(s) + u"야";
    if (endsWith(s, u"이다") && s.size() >= 3) {
        // 학생이다 → 학생이야; after a vowel (친구이다) the form is unusual and stays.
        if (text::hasFinal(s.substr(0, s.size() - 2))) return withoutLast(s) + u"야";
        return std::nullopt;
    }
    for (auto noun : kNounDa)
        if (endsWith(s, noun)) return withoutLast(s) + u"야";
    if (endsWith(s, u"거다")) return withoutLast(s) + u"야";
    if (endsWithAny(s, {u"레서판다", u"자이언트판다"})) return std::nullopt;
    for (const auto& [form, casual] : kIrregularPresent)
        if (endsWith(s, form))
            return std::u16string(s.substr(0, s.size() - form.size())) + std::u16string(casual);
    if (endsWith(s, u"는다") && s.size() >= 3) return detail::consStem(withoutLast(s, 2));
    const std::u16string t = withoutLast(s);
    if (t.empty() || endsWith(s, u"산다")) return std::nullopt;
    const std::u16string last = lastUnit(t);
    const auto [ini, med, fin] = decompose(last);
    if (fin == text::kFinalN) return detail::vowelStem(withoutLast(t) + compose(ini, med));
    if (fin != text::kNoFinal) return detail::consStem(t);
    if (last == u"하" || last == u"르" || med == text::kEu || last == u"되") return detail::vowelStem(t);
    return std::nullopt;
}

bool detail::isPresent(std::u16string_view s) {
    if (endsWith(s, u"는다")) return true;
    for (const auto& entry : kIrregularPresent)
        if (endsWith(s, entry.first)) return true;
    return s.size() >= 2 && decompose(s.substr(s.size() - 2)).final == text::kFinalN;
}

std::u16string detail::vowelStem(std::u16string_view stem) {
    // An empty stem has no syllable to conjugate; it takes the default ending.
    if (stem.empty()) return u"어";
    const std::u16string last = lastUnit(stem);
    const auto [ini, med, fin] = decompose(last);
    if (last == u"하") return withoutLast(stem) + u"해";
    // 따르 and 치르 drop their ㅡ like regular stems, also inside compounds (뒤따르 → 뒤따라).
    if (last == u"르" && !text::endsWith(stem, u"따르") && !text::endsWith(stem, u"치르") &&
        stem.size() >= 2 && decompose(stem.substr(stem.size() - 2)).final == text::kNoFinal) {
        const std::u16string_view before = stem.substr(stem.size() - 2, 1);
        const auto b = decompose(before);
        return withoutLast(stem, 2) + compose(b.initial, b.medial, text::kFinalL) +
               brightEnding(before, u"라", u"러");
    }
    if (med == text::kEu) {
        const bool bright = stem.size() >= 2 && brightVowel(stem.substr(stem.size() - 2));
        return withoutLast(stem) + compose(ini, bright ? text::kA : text::kEo);
    }
    static constexpr std::pair<int, int> kContract[] = {
        {text::kO, text::kWa}, {text::kU, text::kWo}, {text::kI, text::kYeo}, {text::kOe, text::kWae}};
    for (const auto& [from, to] : kContract)
        if (med == from) return withoutLast(stem) + compose(ini, to);
    // These medials already end in an -아/어 sound and take no further ending.
    static constexpr int kComplete[] = {text::kA,   text::kEo,  text::kAe, text::kE,
                                        text::kYeo, text::kWae, text::kWa, text::kWo};
    if (std::find(std::begin(kComplete), std::end(kComplete), med) != std::end(kComplete))
        return std::u16string(stem);
    return std::u16string(stem) + u"어";
}

std::u16string detail::consStem(std::u16string_view stem) {
    if (stem.empty()) return u"어";
    const std::u16string last = lastUnit(stem);
    const auto [ini, med, fin] = decompose(last);
    if (endsWith(stem, u"갖")) return withoutLast(stem) + u"가져";
    if (fin == text::kFinalSS) return std::u16string(stem) + u"어";
    if (fin == text::kFinalB && !endsWithAny(stem, {u"굽", u"넓", u"밟", u"뽑", u"씹", u"얇", u"업", u"입",
                                                    u"잡", u"접", u"좁", u"집", u"짧"}))
        return withoutLast(stem) + compose(ini, med) + (isAny(last, {u"돕", u"곱"}) ? u"와" : u"워");
    if (fin == text::kFinalD && endsWithAny(stem, {u"걷", u"깨닫", u"듣", u"묻", u"싣"}))
        return withoutLast(stem) + compose(ini, med, text::kFinalL) + brightEnding(last, u"아", u"어");
    if (fin == text::kFinalS && endsWithAny(stem, {u"긋", u"낫", u"붓", u"잇", u"젓", u"짓"}))
        return withoutLast(stem) + compose(ini, med) + brightEnding(last, u"아", u"어");
    if (fin == kFinalH && !isAny(last, {u"낳", u"넣", u"놓", u"닿", u"땋", u"쌓", u"좋"})) {
        if (med == text::kEo || med == text::kA) return withoutLast(stem) + compose(ini, text::kAe);
        if (med == text::kYa) return withoutLast(stem) + compose(ini, text::kYae);
    }
    return std::u16string(stem) + brightEnding(last, u"아", u"어");
}

bool detail::isIntent(std::u16string_view source) {
    const std::u16string_view t = text::trimView(source);
    if (text::codePointCount(t) > 20 || text::contains(t, u"\n")) return false;
    std::u16string_view body = t;
    while (endsWith(body, u"。")) body.remove_suffix(1);
    if (text::contains(body, u"。")) return false;
    return kIntent.test(t);
}

std::u16string detail::volition(std::u16string_view text, std::u16string_view source) {
    const auto sourceLines = text::split(text::trimView(source), u"\n");
    auto lines = text::split(text, u"\n");
    if (sourceLines.size() != lines.size()) return std::u16string(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!kVol.test(text::trimView(sourceLines[i]))) continue;
        lines[i] = kGetda.replace(lines[i], [](const RegexMatch& m) {
            const std::u16string stem = m.str(1);
            if (isAny(lastUnit(stem), {u"있", u"없"})) return stem + u"겠어";
            return detail::rae(stem);
        });
    }
    return text::join(lines, u"\n");
}

std::u16string detail::rae(std::u16string_view stem) {
    if (stem.empty()) return u"을래";
    const std::u16string last = lastUnit(stem);
    const auto [ini, med, fin] = decompose(last);
    if (fin == text::kNoFinal) return withoutLast(stem) + compose(ini, med, text::kFinalL) + u"래";
    if (fin == text::kFinalL) return std::u16string(stem) + u"래";
    if (fin == text::kFinalD && isAny(last, {u"듣", u"걷", u"싣", u"묻"}))
        return withoutLast(stem) + compose(ini, med, text::kFinalL) + u"을래";
    if (fin == text::kFinalB && last == u"돕") return withoutLast(stem) + compose(ini, med) + u"울래";
    return std::u16string(stem) + u"을래";
}

}  // namespace quillara
