/*
 * Converts names between kana and Hangul by table and rule, without a dictionary. kanaToHangul
 * folds its input to katakana and builds one spelling, syllable by syllable. hangulToKana splits
 * each syllable into jamo, gets the kana from detail::mora and the final table, and multiplies the
 * consonant choices into a capped list of candidates. The tables are constant and found by
 * position, so the order of their entries must match the jamo numbers or code points used as
 * indexes.
 */
#include "engine/names/transliteration.h"
#include "engine/names/detail/transliteration.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/text/hangul.h"
#include "engine/text/regex.h"

namespace quillara {

using text::kCodeUnits;
using text::Pattern;

namespace {

// The katakana range runs to ヺ (U+30FA), past kKataLast, so ヷ to ヺ pass this test although the
// converters leave them alone. The "+" makes empty text fail.
const Pattern _kanaOnly{u"^[ぁ-ゖァ-ヺー・\\s]+$", kCodeUnits};

constexpr char16_t kHiraFirst = u'\u3041', kHiraLast = u'\u3096';
constexpr char16_t kKataFirst = u'\u30A1', kKataLast = u'\u30F6';
// The two blocks list their kana in the same order, so one distance (0x60) converts both ways: か
// U+304B + 0x60 = カ U+30AB.
constexpr char16_t kKataOffset = kKataFirst - kHiraFirst;

// Keeps the order of first insertion, which callers rely on for the order of spellings; the linear
// search is enough for these short lists.
void addUnique(std::vector<std::u16string>& set, std::u16string s) {
    if (std::find(set.begin(), set.end(), s) == set.end()) set.push_back(std::move(s));
}

// --- kana → Hangul -----------------------------------------------------------------------------

// Katakana in a row, their syllables at the start of a name and elsewhere (the unvoiced stops are
// written with the lenis initial at the start: カ → 가 first, 카 later).
struct KanaRow {
    // The three strings are read in parallel by index, so they must have equal lengths, with one
    // UTF-16 unit per character.
    std::u16string_view kana, start, elsewhere;
};
constexpr KanaRow kKanaRows[] = {
    {u"アイウエオ", u"아이우에오", u"아이우에오"},
    {u"カキクケコ", u"가기구게고", u"카키쿠케코"},
    {u"ガギグゲゴ", u"가기구게고", u"가기구게고"},
    {u"サシスセソ", u"사시스세소", u"사시스세소"},
    {u"ザジズゼゾ", u"자지즈제조", u"자지즈제조"},
    {u"タテト", u"다데도", u"타테토"},
    {u"チ", u"지", u"치"},
    {u"ツ", u"쓰", u"쓰"},
    {u"ダヂヅデド", u"다지즈데도", u"다지즈데도"},
    {u"ナニヌネノ", u"나니누네노", u"나니누네노"},
    {u"ハヒフヘホ", u"하히후헤호", u"하히후헤호"},
    {u"バビブベボ", u"바비부베보", u"바비부베보"},
    {u"パピプペポ", u"파피푸페포", u"파피푸페포"},
    {u"マミムメモ", u"마미무메모", u"마미무메모"},
    {u"ヤユヨ", u"야유요", u"야유요"},
    {u"ラリルレロ", u"라리루레로", u"라리루레로"},
    {u"ワヲ", u"와오", u"와오"},
};

struct KanaSyllables {
    char16_t start = 0, elsewhere = 0;
};

// The table indexed by katakana code point − U+30A1; start 0 for kana outside it.
const std::array<KanaSyllables, kKataLast - kKataFirst + 1>& kanaTable() {
    static const auto table = [] {
        std::array<KanaSyllables, kKataLast - kKataFirst + 1> t{};
        for (const auto& row : kKanaRows) {
            for (std::size_t i = 0; i < row.kana.size(); ++i) {
                // The index is not checked, so a kana added to kKanaRows must lie between
                // kKataFirst and kKataLast.
                t[row.kana[i] - kKataFirst] = {row.start[i], row.elsewhere[i]};
            }
        }
        return t;
    }();
    return table;
}

std::optional<KanaSyllables> kanaSyllables(char16_t c) {
    // The range test must come before the lookup, as the subtraction would otherwise index outside
    // the table.
    if (c < kKataFirst || c > kKataLast) return std::nullopt;
    const auto& entry = kanaTable()[c - kKataFirst];
    if (entry.start == 0) return std::nullopt;
    return entry;
}

// The medial a small ャ/ュ/ョ gives; after ㅈ and ㅊ the glide is not written (ジャ → 자).
std::optional<int> glideMedial(char16_t small, int initial) {
    // Positions of ㅈ and ㅊ in the Unicode order of initials, the same order that kConsonants
    // follows.
    constexpr int kJ = 12, kCh = 14;
    const bool plain = initial == kJ || initial == kCh;
    switch (small) {
        case u'ャ':
            return plain ? text::kA : text::kYa;
        case u'ュ':
            return plain ? text::kU : text::kYu;
        case u'ョ':
            return plain ? text::kO : text::kYo;
        default:
            return std::nullopt;
    }
}

// --- Hangul → kana -----------------------------------------------------------------------------

// Consonant choices by initial, unvoiced first (Hangul's lenis stops stand for both).
constexpr std::array<std::array<std::u16string_view, 2>, 19> kConsonants = {{
    {u"k", u"g"}, {u"k"}, {u"n"},        {u"t", u"d"}, {u"t"},  {u"r"}, {u"m"}, {u"p", u"b"}, {u"p"}, {u"s"},
    {u"s"},       {u""},  {u"ch", u"j"}, {u"ch"},      {u"ch"}, {u"k"}, {u"t"}, {u"p"},       {u"h"},
}};
// Initials with a single choice leave the second one empty (ㅇ's single choice is "").
std::size_t choiceCount(int initial) {
    return kConsonants[static_cast<std::size_t>(initial)][1].empty() ? 1 : 2;
}

// Indexed by medial number. Each string must be one that detail::mora understands, or the syllable
// loses its kana and keeps only its final.
constexpr std::array<std::u16string_view, 21> kVowels = {
    u"a",  u"e",  u"ya", u"ye", u"o",  u"e",  u"yo", u"ye", u"o",  u"wa", u"we",
    u"we", u"yo", u"u",  u"wo", u"we", u"wi", u"yu", u"u",  u"ui", u"i",
};

// Indexed by final number, 0 being no final. Double finals are reduced to one sound: ㄺ is entry 9,
// ク, so 닭 gives タク.
constexpr std::array<std::u16string_view, 28> kFinals = {
    u"",   u"ク", u"ク", u"ク", u"ン", u"ン", u"ン", u"ッ", u"ル", u"ク", u"ム", u"ル", u"ル", u"ル",
    u"プ", u"ル", u"ム", u"プ", u"プ", u"ッ", u"ッ", u"ン", u"ッ", u"ッ", u"ク", u"ッ", u"プ", u"ッ",
};

struct MoraRow {
    std::u16string_view consonant;
    // The column order must match kPlain in vowelIndex; mora also reads columns 1 (i) and 2 (u)
    // directly to build glides.
    std::array<std::u16string_view, 5> aiueo;
};
constexpr MoraRow kMoraRows[] = {
    {u"", {u"ア", u"イ", u"ウ", u"エ", u"オ"}},           {u"k", {u"カ", u"キ", u"ク", u"ケ", u"コ"}},
    {u"g", {u"ガ", u"ギ", u"グ", u"ゲ", u"ゴ"}},          {u"s", {u"サ", u"シ", u"ス", u"セ", u"ソ"}},
    {u"t", {u"タ", u"ティ", u"トゥ", u"テ", u"ト"}},      {u"d", {u"ダ", u"ディ", u"ドゥ", u"デ", u"ド"}},
    {u"n", {u"ナ", u"ニ", u"ヌ", u"ネ", u"ノ"}},          {u"h", {u"ハ", u"ヒ", u"フ", u"ヘ", u"ホ"}},
    {u"b", {u"バ", u"ビ", u"ブ", u"ベ", u"ボ"}},          {u"p", {u"パ", u"ピ", u"プ", u"ペ", u"ポ"}},
    {u"m", {u"マ", u"ミ", u"ム", u"メ", u"モ"}},          {u"r", {u"ラ", u"リ", u"ル", u"レ", u"ロ"}},
    {u"ch", {u"チャ", u"チ", u"チュ", u"チェ", u"チョ"}}, {u"j", {u"ジャ", u"ジ", u"ジュ", u"ジェ", u"ジョ"}},
};

const MoraRow* moraRow(std::u16string_view c) {
    for (const auto& row : kMoraRows) {
        if (row.consonant == c) return &row;
    }
    return nullptr;
}

// Index of a plain vowel in "aiueo", or npos.
std::size_t vowelIndex(std::u16string_view v) {
    constexpr std::u16string_view kPlain = u"aiueo";
    return v.size() == 1 ? kPlain.find(v.front()) : std::u16string_view::npos;
}

// `kana` of `r` among `from` ("auoe" or "aeio"), empty when `r` is not one of them.
std::u16string_view pick(std::u16string_view r, std::u16string_view from,
                         const std::array<std::u16string_view, 4>& kana) {
    // `from` and `kana` are parallel. The result stays valid after a temporary `kana` array is
    // gone, because its views point at string literals.
    const std::size_t i = r.size() == 1 ? from.find(r.front()) : std::u16string_view::npos;
    return i == std::u16string_view::npos ? std::u16string_view() : kana[i];
}

// Limits the growth from syllables with two consonant choices, which double the list: four of them
// would give 16. Hiragana forms are added afterwards, so up to 16 spellings can be returned.
constexpr std::size_t kMaxCandidates = 8;

}  // namespace

std::u16string detail::toKata(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= kHiraFirst && c <= kHiraLast) c = static_cast<char16_t>(c + kKataOffset);
    }
    return out;
}

std::u16string detail::toHira(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= kKataFirst && c <= kKataLast) c = static_cast<char16_t>(c - kKataOffset);
    }
    return out;
}

std::vector<std::u16string> detail::scripts(std::u16string_view text) {
    std::vector<std::u16string> set;
    addUnique(set, std::u16string(text));
    addUnique(set, detail::toHira(text));
    addUnique(set, detail::toKata(text));
    return set;
}

bool detail::isKana(std::u16string_view text) {
    return _kanaOnly.test(text);
}

std::u16string kanaToHangul(std::u16string_view name) {
    const std::u16string kata = detail::toKata(name);
    std::u16string out;  // one code unit per syllable
    for (std::size_t i = 0; i < kata.size(); ++i) {
        const char16_t c = kata[i];
        if (c == u'ン' || c == u'ッ') {
            // A final needs an open syllable before it. A leading ン or ッ, or a second final, is
            // dropped: カッン becomes 가, then 갓, and the ン is ignored.
            if (!out.empty() && !text::hasFinal(out)) {
                const auto jamo = text::decompose(text::lastUnit(out));
                out.back() =
                    text::compose(jamo.initial, jamo.medial, c == u'ン' ? text::kFinalN : text::kFinalS)[0];
            }
            continue;
        }
        const auto syllables = kanaSyllables(c);
        if (!syllables) continue;
        // The start form depends on whether anything has been written, not on the position in the
        // name: ッカ still gives 가, while the タ after the space in "やまだ たろう" gives 타.
        char16_t syllable = out.empty() ? syllables->start : syllables->elsewhere;
        if (i + 1 < kata.size()) {
            const auto jamo = text::decompose(std::u16string_view(&syllable, 1));
            // A small ャ, ュ or ョ replaces the medial and is consumed by the extra ++i. For チョ, チ
            // gives 지 at the start, and ョ after ㅈ turns it into 조.
            if (auto medial = glideMedial(kata[i + 1], jamo.initial)) {
                syllable = text::compose(jamo.initial, *medial)[0];
                ++i;
            }
        }
        out += syllable;
    }
    return out;
}

std::u16string detail::mora(std::u16string_view c, std::u16string_view v) {
    const MoraRow* row = moraRow(c);
    // An empty vowel must be turned away here, since substr(1) and front() below need at least one
    // character.
    if (!row || v.empty()) return {};
    const auto& k = row->aiueo;
    if (auto i = vowelIndex(v); i != std::u16string_view::npos) return std::u16string(k[i]);
    if (v == u"ui") return std::u16string(k[2]) + u"イ";
    const std::u16string_view r = v.substr(1);
    if (v.front() == u'y') {
        if (c.empty()) return std::u16string(pick(r, u"auoe", {u"ヤ", u"ユ", u"ヨ", u"イェ"}));
        // These rows already contain the glide (チャ, チュ, チョ), so the plain columns are used,
        // reordered from a-i-u-e-o to the a-u-o-e of pick.
        if (c == u"ch" || c == u"j") return std::u16string(pick(r, u"auoe", {k[0], k[2], k[4], k[3]}));
        const auto small = pick(r, u"auoe", {u"ャ", u"ュ", u"ョ", u"ェ"});
        // Only the first unit of the i column is kept, because some entries already end in a small
        // vowel: "t" + "yu" takes テ from ティ and gives テュ. An unknown vowel gives nothing instead
        // of a bare キ.
        return small.empty() ? std::u16string() : std::u16string(k[1].substr(0, 1)) + std::u16string(small);
    }
    if (v.front() == u'w') {
        if (c.empty()) return std::u16string(pick(r, u"aeio", {u"ワ", u"ウェ", u"ウィ", u"ウォ"}));
        const auto small = pick(r, u"aeio", {u"ァ", u"ェ", u"ィ", u"ォ"});
        // Same cut on the u column: "t" + "we" takes ト from トゥ and gives トェ.
        return small.empty() ? std::u16string() : std::u16string(k[2].substr(0, 1)) + std::u16string(small);
    }
    return {};
}

std::vector<std::u16string> hangulToKana(std::u16string_view name) {
    // The single empty candidate is the seed of the product below; with an empty list no syllable
    // could add anything.
    std::vector<std::u16string> candidates{u""};
    for (char16_t c : name) {
        if (!text::isSyllable(c)) continue;
        const auto jamo = text::decompose(std::u16string_view(&c, 1));
        std::vector<std::u16string> options;
        for (std::size_t k = 0; k < choiceCount(jamo.initial); ++k) {
            options.push_back(detail::mora(kConsonants[jamo.initial][k], kVowels[jamo.medial]) +
                              std::u16string(kFinals[jamo.final]));
        }
        std::vector<std::u16string> next;
        for (const auto& old : candidates) {
            for (const auto& option : options) {
                // Old candidates form the outer loop, so earlier syllables change slowest and the
                // cap cuts off the combinations with later choices for the first syllables.
                if (next.size() < kMaxCandidates) next.push_back(old + option);
            }
        }
        candidates = std::move(next);
    }
    std::vector<std::u16string> spellings;
    for (const auto& candidate : candidates) {
        addUnique(spellings, candidate);
        addUnique(spellings, detail::toHira(candidate));
    }
    // A name without Hangul syllables leaves only the empty seed, which is removed here so that
    // the result is an empty list.
    std::erase(spellings, std::u16string());
    return spellings;
}

}  // namespace quillara
