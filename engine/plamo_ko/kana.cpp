/*
 * Turns kana into Hangul by a greedy left-to-right scan over fixed tables. The conversion first
 * folds hiragana into katakana, then at each position tries a two-character combination, a closing
 * consonant and a single kana, in that order. Closing consonants are merged into the syllable
 * already written, so the output string doubles as the scan's state. fixLeftover applies the same
 * conversion to each kana run of a mixed text and leaves everything between the runs alone.
 */
#include "engine/plamo_ko/kana.h"
#include "engine/plamo_ko/detail/kana.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/text/hangul.h"
#include "engine/text/regex.h"

namespace quillara {

namespace {

// One katakana → one syllable. The unvoiced stops always take the aspirated initial (カ is 카).
// clang-format off
constexpr std::pair<char16_t, char16_t> kSingle[] = {
    {u'ア', u'아'}, {u'イ', u'이'}, {u'ウ', u'우'}, {u'エ', u'에'}, {u'オ', u'오'},
    {u'カ', u'카'}, {u'キ', u'키'}, {u'ク', u'쿠'}, {u'ケ', u'케'}, {u'コ', u'코'},
    {u'サ', u'사'}, {u'シ', u'시'}, {u'ス', u'스'}, {u'セ', u'세'}, {u'ソ', u'소'},
    {u'タ', u'타'}, {u'チ', u'치'}, {u'ツ', u'쓰'}, {u'テ', u'테'}, {u'ト', u'토'},
    {u'ナ', u'나'}, {u'ニ', u'니'}, {u'ヌ', u'누'}, {u'ネ', u'네'}, {u'ノ', u'노'},
    {u'ハ', u'하'}, {u'ヒ', u'히'}, {u'フ', u'후'}, {u'ヘ', u'헤'}, {u'ホ', u'호'},
    {u'マ', u'마'}, {u'ミ', u'미'}, {u'ム', u'무'}, {u'メ', u'메'}, {u'モ', u'모'},
    {u'ヤ', u'야'}, {u'ユ', u'유'}, {u'ヨ', u'요'},
    {u'ラ', u'라'}, {u'リ', u'리'}, {u'ル', u'루'}, {u'レ', u'레'}, {u'ロ', u'로'},
    {u'ワ', u'와'}, {u'ヲ', u'오'},
    {u'ガ', u'가'}, {u'ギ', u'기'}, {u'グ', u'구'}, {u'ゲ', u'게'}, {u'ゴ', u'고'},
    {u'ザ', u'자'}, {u'ジ', u'지'}, {u'ズ', u'즈'}, {u'ゼ', u'제'}, {u'ゾ', u'조'},
    {u'ダ', u'다'}, {u'ヂ', u'지'}, {u'ヅ', u'즈'}, {u'デ', u'데'}, {u'ド', u'도'},
    {u'バ', u'바'}, {u'ビ', u'비'}, {u'ブ', u'부'}, {u'ベ', u'베'}, {u'ボ', u'보'},
    {u'パ', u'파'}, {u'ピ', u'피'}, {u'プ', u'푸'}, {u'ペ', u'페'}, {u'ポ', u'포'},
    {u'ヴ', u'부'},
};
// clang-format on
static_assert(std::size(kSingle) == 71);

// A katakana followed by a small kana → one syllable.
// clang-format off
constexpr std::pair<std::u16string_view, char16_t> kPair[] = {
    {u"キャ", u'캬'}, {u"キュ", u'큐'}, {u"キョ", u'쿄'},
    {u"シャ", u'샤'}, {u"シュ", u'슈'}, {u"ショ", u'쇼'},
    {u"チャ", u'차'}, {u"チュ", u'추'}, {u"チョ", u'초'},
    {u"ニャ", u'냐'}, {u"ニュ", u'뉴'}, {u"ニョ", u'뇨'},
    {u"ヒャ", u'햐'}, {u"ヒュ", u'휴'}, {u"ヒョ", u'효'},
    {u"ミャ", u'먀'},
    {u"リャ", u'랴'}, {u"リュ", u'류'}, {u"リョ", u'료'},
    {u"ギャ", u'갸'}, {u"ギュ", u'규'}, {u"ギョ", u'교'},
    {u"ジャ", u'자'}, {u"ジュ", u'주'}, {u"ジョ", u'조'},
    {u"ビャ", u'뱌'}, {u"ビュ", u'뷰'}, {u"ビョ", u'뵤'},
    {u"ピャ", u'퍄'}, {u"ピュ", u'퓨'}, {u"ピョ", u'표'},
    {u"ファ", u'파'}, {u"フィ", u'피'}, {u"フェ", u'페'}, {u"フォ", u'포'},
    {u"ティ", u'티'}, {u"ディ", u'디'}, {u"トゥ", u'투'}, {u"ドゥ", u'두'},
    {u"ウィ", u'위'}, {u"ウェ", u'웨'}, {u"ウォ", u'워'},
    {u"ヴァ", u'바'}, {u"ヴィ", u'비'}, {u"ヴェ", u'베'}, {u"ヴォ", u'보'},
    {u"シェ", u'셰'}, {u"ジェ", u'제'}, {u"チェ", u'체'},
};
// clang-format on
static_assert(std::size(kPair) == 49);

// The long-vowel mark and small kana that did not combine with the kana before them.
constexpr std::u16string_view kDropped = u"ーァィゥェォャュョ";

// The middle dot "・" lies between ヺ and ー in Unicode and is excluded, so "ジョン・スミス" is two runs and
// becomes "존・스미스".
const text::Pattern kKanaRun{u"[ぁ-ゖァ-ヺー]+", text::kUnicode};

}  // namespace

std::u16string detail::batchim(std::u16string_view s, int f) {
    // Precomposed syllables are laid out in blocks of 28, the one without a final first, so adding
    // the final's index gives the closed syllable: 메 + 4 = 멘. Only the first character is returned
    // here, so `s` should hold a single syllable.
    if (!s.empty() && text::isSyllable(s[0]) && text::decompose(s).final == text::kNoFinal)
        return std::u16string(1, static_cast<char16_t>(s[0] + f));
    return std::u16string(s) + (f == text::kFinalN ? u"ㄴ" : u"ㅅ");
}

std::u16string plamoKanaToHangul(std::u16string_view kana) {
    std::u16string k(kana);
    // The tables hold katakana only; each hiragana from ぁ to ゖ sits exactly 0x60 below its
    // katakana.
    for (auto& c : k)
        if (c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);
    std::u16string out;
    std::size_t i = 0;
    while (i < k.size()) {
        // Pairs must be tried before single kana: otherwise シャ would give 시 and lose its ャ,
        // instead of 샤.
        if (i + 1 < k.size()) {
            const std::u16string_view two = std::u16string_view(k).substr(i, 2);
            const auto* hit = std::find_if(std::begin(kPair), std::end(kPair),
                                           [&](const auto& e) { return e.first == two; });
            if (hit != std::end(kPair)) {
                out.push_back(hit->second);
                i += 2;
                continue;
            }
        }
        const char16_t c = k[i++];
        // The last output unit is taken off and handed to batchim, which gives it back closed or
        // followed by a jamo, so nothing is lost: キャット gives 캿토, while パンッ gives 판ㅅ because 판
        // already has a final. At the start of the input there is nothing to close, and the
        // character is copied as it is.
        if ((c == u'ン' || c == u'ッ') && !out.empty()) {
            const std::u16string last(1, out.back());
            out.pop_back();
            out += detail::batchim(last, c == u'ン' ? text::kFinalN : text::kFinalS);
            continue;
        }
        const auto* hit =
            std::find_if(std::begin(kSingle), std::end(kSingle), [&](const auto& e) { return e.first == c; });
        if (hit != std::end(kSingle)) {
            out.push_back(hit->second);
        } else if (kDropped.find(c) == std::u16string_view::npos) {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string detail::fixLeftover(std::u16string_view text) {
    // Each run is converted on its own, so a run that begins with ン or ッ never alters the Hangul
    // before it.
    return kKanaRun.replace(text, [](const text::RegexMatch& m) { return plamoKanaToHangul(m.view()); });
}

}  // namespace quillara
