/*
 * Rewrites informal Korean into fuller spelling and applies slang and phrase tables supplied at
 * run time. plamoNormKo works from fixed rules alone. The parse functions turn tab-separated text
 * into tables, the setters publish them, and plamoSlangKo and plamoPhraseKo use whichever table is
 * current; until one is set, they return the text unchanged. The published tables are immutable
 * and sit behind shared pointers under one mutex, so a reader keeps its table even while another
 * is being set.
 */
#include "engine/plamo_ko/sourcenorm.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/text/hangul.h"
#include "engine/text/regex.h"
#include "engine/text/text.h"

namespace quillara {

using text::kCodeUnits;
using text::kMultiline;
using text::Pattern;
using text::Regex;
using text::RegexMatch;
using text::Rule;

namespace {

// --- plamoNormKo -------------------------------------------------------------------------------

// A lone consonant letter before a syllable. When it is the syllable's own initial it is a doubled
// keystroke ("ㅎ하이") and goes; any other letter ("ㅋ하") is meant and stays.
const Pattern _stray{u"(?<![ㄱ-ㅎ])([ㄱ-ㅎ])(?=[가-힣])", kCodeUnits};
// In the Unicode order of initial consonants, so that the index from text::decompose selects the
// letter; do not reorder.
constexpr std::u16string_view kInitials = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";

std::u16string unstray(const RegexMatch& m) {
    // The syllable is outside the match, so it is read from the subject right after it; the
    // lookahead in _stray ensures there is one. For ㅎ하이 the initial of 하 is 18, which is ㅎ, so the
    // letter goes. Laughter such as ㅎㅎ하이 is not matched at all.
    const int initial = text::decompose(m.subject().substr(m.end())).initial;
    const bool doubled = initial >= 0 && initial < static_cast<int>(kInitials.size()) &&
                         kInitials[static_cast<std::size_t>(initial)] == m.view().front();
    return doubled ? std::u16string() : m.str();
}

// Vowel letters trailing a syllable ("좋아ㅏㅏ"). ㅜ, ㅠ and ㅡ are left out so that crying and
// flat-face emoticons survive.
const Pattern _vowelTail{u"(?<=[가-힣])[ㅏ-ㅛㅝ-ㅟㅢㅣ]+", kCodeUnits};

// The lookarounds keep short forms from matching inside other words: 넘 좋아 becomes 너무 좋아, but 넘어
// stays. What a lookahead sees is not replaced.
const Rule _typos[] = {
    {{u"(?<![가-힣])머(?=해|하|야|임|지|라|먹|함)", kCodeUnits}, u"뭐"},
    {{u"(?<![가-힣])넘(?= |웃|좋|귀|예|멋|재|맛|힘|피곤|졸|많|싫|슬|무)", kCodeUnits}, u"너무"},
    {{u"(?<![가-힣])겜(?![가-힣])|겜(?=하|할|해|했|이 |은 |을 |방)", kCodeUnits}, u"게임"},
    {{u"(?<![가-힣])걍(?![가-힣])", kCodeUnits}, u"그냥"},
    {{u"됬", kCodeUnits}, u"됐"},
    {{u"(?<![가-힣])어케", kCodeUnits}, u"어떻게"},
    {{u"(?<![가-힣])왜케", kCodeUnits}, u"왜 이렇게"},
    {{u"(?<![가-힣])마니(?![가-힣])", kCodeUnits}, u"많이"},
    {{u"(?<![가-힣])쫌(?![가-힣])", kCodeUnits}, u"좀"},
    {{u"(?<![가-힣])담에(?![가-힣])", kCodeUnits}, u"다음에"},
    {{u"(?<![가-힣])젤(?= )", kCodeUnits}, u"제일"},
    {{u"(?<![가-힣])첨(?=에|이|부터| )", kCodeUnits}, u"처음"},
    {{u"(?<![가-힣])셤(?=[가-힣 ]|$)", kCodeUnits}, u"시험"},
    {{u"(?<![가-힣])글구(?![가-힣])", kCodeUnits}, u"그리고"},
    {{u"(?<![가-힣])솔까(?![가-힣])", kCodeUnits}, u"솔직히"},
    {{u"(?<![가-힣])갠적으로", kCodeUnits}, u"개인적으로"},
    {{u"(?<![가-힣])낼(?= (?:봐|보자|만나|학교|시험|아침|저녁|밤|일찍))", kCodeUnits}, u"내일"},
    {{u"안뇽", kCodeUnits}, u"안녕"},
    {{u"(?<![가-힣])잠만(?![가-힣])", kCodeUnits}, u"잠깐만"},
};

// A running count ("3일째", "2 시간째") becomes "벌써" with the count.
const Pattern _nth{u"([0-9]+) ?(시간|분|일|주|달)째", kCodeUnits};

// The optional space lies outside both groups and is dropped: 2 시간째 becomes 벌써 2시간.
std::u16string already(const RegexMatch& m) {
    return u"벌써 " + m.str(1) + m.str(2);
}

// Sentence endings clipped to a noun form in -음/-ㅁ. Each pattern closes its line, followed at most
// by laughter, crying, punctuation and white space; the match becomes group 1 + group 2 + `ending`.
struct ClippedEnding {
    // Must define groups 1 and 2, because plamoNormKo puts both back before the ending.
    Pattern pattern;
    std::u16string_view ending;
};
std::u16string closingLine(std::u16string_view expr) {
    return std::u16string(expr) + u"(?=[ㅋㅎㅠㅜ.!?~;\\s]*$)";
}
// 들어감ㅋㅋ gives 들어 + 갈 거야, with ㅋㅋ untouched. 감 needs a line start, white space or a listed word
// before it, so 공감 stays. The empty group in the 늦음 row only keeps the group numbers alike.
const ClippedEnding _umRules[] = {
    {{closingLine(u"(^|\\s)((?:들어|나|올라|내려|놀러|자러|먹으러|먼저 )?)감"), kMultiline}, u"갈 거야"},
    {{closingLine(u"(^|\\s|[가-힣])(일어|생각|화|짜증|끝|신|열|겁|빡|난리|눈물 |소름 |렉 )남"), kMultiline},
     u"났어"},
    {{closingLine(u"(^|\\s)((?:들어|나|돌아|놀러|연락|택배 )?)옴"), kMultiline}, u"왔어"},
    {{closingLine(u"(^|\\s)()늦음"), kMultiline}, u"늦었어"},
};

// --- plamoSlangKo ------------------------------------------------------------------------------

const Pattern _slangTok{u"\\S+", kCodeUnits};
// Characters cut off a token's end to find it in the slang table ("ㄹㅇ?!" → "ㄹㅇ" + "?!").
constexpr std::u16string_view kSlangTail = u"?!.~,ㅋㅎㅠㅜ";

std::u16string slangToken(std::u16string_view token, const PlamoSlangTable& table) {
    const auto find = [&](std::u16string_view key) -> const std::u16string* {
        auto it = table.find(std::u16string(key));
        return it == table.end() ? nullptr : &it->second;
    };
    if (const auto* form = find(token)) return *form;
    // Cuts one tail character at a time, so the longest key wins: ㄹㅇ?! is looked up whole, then as
    // ㄹㅇ?, then as ㄹㅇ. The token must not be empty, or size() - 1 wraps around; \S+ guarantees
    // that.
    for (std::size_t i = token.size() - 1; i >= 1; --i) {
        if (kSlangTail.find(token[i]) == std::u16string_view::npos) break;
        if (const auto* form = find(token.substr(0, i))) return *form + std::u16string(token.substr(i));
    }
    return std::u16string(token);
}

// --- plamoPhraseKo -----------------------------------------------------------------------------

// `_phraseTo` and the one pattern matching any phrase, built from one phrase list.
class PhraseMatcher {
public:
    explicit PhraseMatcher(const PlamoPhraseList& list) : m_pattern(patternFor(list), kCodeUnits) {
        // If a phrase occurs twice, the later replacement wins.
        for (const auto& [phrase, replacement] : list) m_to[phrase] = replacement;
        m_pattern.ok();  // compile now, not inside a later call
    }
    std::u16string apply(std::u16string_view text) const {
        return m_pattern.replace(text, [this](const RegexMatch& m) {
            auto it = m_to.find(m.str());
            return it == m_to.end() ? m.str() : it->second;
        });
    }

private:
    // Joins the phrases in list order, so a phrase that begins another must come after it. The
    // list must not be empty, since the group would then match the empty string; both
    // plamoPhraseKo overloads return before that.
    static std::u16string patternFor(const PlamoPhraseList& list) {
        std::u16string p = u"(?<![가-힣])(?:";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) p += u'|';
            p += Regex::escape(list[i].first);
        }
        return p + u")";
    }
    std::unordered_map<std::u16string, std::u16string> m_to;
    Regex m_pattern;
};

// --- the loaded tables ---------------------------------------------------------------------------

struct Tables {
    // Guards the four pointers below, not the tables, which are const and can be read without it
    // once a pointer has been copied.
    std::mutex mutex;
    std::shared_ptr<const PlamoSlangTable> slang = std::make_shared<const PlamoSlangTable>();
    std::shared_ptr<const PlamoPhraseList> phrase = std::make_shared<const PlamoPhraseList>();
    // The phrase matcher and the list it was built from; rebuilt when another list is set.
    std::shared_ptr<const PlamoPhraseList> matcherSource;
    std::shared_ptr<const PhraseMatcher> matcher;
};

// Built on first use, which C++ makes safe across threads.
Tables& tables() {
    static Tables t;
    return t;
}

}  // namespace

PlamoSlangTable plamoParseSlang(std::u16string_view fileText) {
    PlamoSlangTable table;
    for (const auto& line : text::split(fileText, u"\n")) {
        auto fields = text::split(line, u"\t");
        // Lines without exactly one tab are skipped, and a repeated key takes its last value.
        if (fields.size() == 2) table[std::move(fields[0])] = std::move(fields[1]);
    }
    return table;
}

PlamoPhraseList plamoParsePhrase(std::u16string_view fileText) {
    PlamoPhraseList list;
    for (const auto& line : text::split(fileText, u"\n")) {
        if (text::startsWith(line, u"#")) continue;
        auto fields = text::split(line, u"\t");
        if (fields.size() >= 2 && !fields[0].empty())
            list.emplace_back(std::move(fields[0]), std::move(fields[1]));
    }
    // Longest first, as PhraseMatcher needs. The stable sort leaves equal phrases in file order,
    // so the last line for a phrase wins.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return list;
}

void setPlamoSlang(PlamoSlangTable table) {
    auto next = std::make_shared<const PlamoSlangTable>(std::move(table));
    std::lock_guard lock(tables().mutex);
    tables().slang = std::move(next);
}

void setPlamoPhrase(PlamoPhraseList list) {
    // Built before locking, so the copying of list data does not hold up readers. The matcher is
    // not touched here; the next plamoPhraseKo call rebuilds it.
    auto next = std::make_shared<const PlamoPhraseList>(std::move(list));
    std::lock_guard lock(tables().mutex);
    tables().phrase = std::move(next);
}

std::shared_ptr<const PlamoSlangTable> plamoSlang() {
    std::lock_guard lock(tables().mutex);
    return tables().slang;
}

std::shared_ptr<const PlamoPhraseList> plamoPhrase() {
    std::lock_guard lock(tables().mutex);
    return tables().phrase;
}

// Stray letters and vowel tails go first because the later patterns expect clean syllables: 들어감ㅏㅏ
// would not count as closing its line until ㅏㅏ is gone.
std::u16string plamoNormKo(std::u16string_view input) {
    std::u16string t = _stray.replace(input, unstray);
    t = _vowelTail.replace(t, u"");
    t = text::applyRules(std::move(t), _typos);
    t = _nth.replace(t, already);
    for (const auto& rule : _umRules) {
        t = rule.pattern.replace(
            t, [&rule](const RegexMatch& m) { return m.str(1) + m.str(2) + std::u16string(rule.ending); });
    }
    return t;
}

std::u16string plamoPhraseKo(std::u16string_view text) {
    std::shared_ptr<const PhraseMatcher> matcher;
    {
        auto& t = tables();
        std::lock_guard lock(t.mutex);
        if (t.phrase->empty()) return std::u16string(text);
        // Comparing pointers is enough: matcherSource keeps the old list alive, so a new list
        // cannot have the same address.
        if (t.matcherSource != t.phrase) {
            t.matcher = std::make_shared<const PhraseMatcher>(*t.phrase);
            // Set only after the matcher exists, so if building it throws, the next call tries
            // again.
            t.matcherSource = t.phrase;
        }
        matcher = t.matcher;
    }
    // Runs outside the lock on its own reference, so long texts do not block other callers.
    return matcher->apply(text);
}

// Builds a matcher on each call and caches nothing; the list should be ordered as plamoParsePhrase
// leaves it.
std::u16string plamoPhraseKo(std::u16string_view text, const PlamoPhraseList& list) {
    if (list.empty()) return std::u16string(text);
    return PhraseMatcher(list).apply(text);
}

std::u16string plamoSlangKo(std::u16string_view text) {
    // The temporary pointer lives until the call returns, so the table outlasts its use even if
    // another is set meanwhile.
    return plamoSlangKo(text, *plamoSlang());
}

std::u16string plamoSlangKo(std::u16string_view text, const PlamoSlangTable& table) {
    if (table.empty()) return std::u16string(text);
    return _slangTok.replace(text, [&table](const RegexMatch& m) { return slangToken(m.view(), table); });
}

}  // namespace quillara
