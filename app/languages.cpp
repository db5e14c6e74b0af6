/*
 * Holds the language table and guesses a text's writing system by counting its characters per
 * Unicode range. `writtenIn` joins the two: it detects the text's script and compares it with the
 * one listed for the language. Detection works on scripts, not languages, so it can't tell English
 * from French or Simplified from Traditional Chinese. The data is constant and the views refer to
 * string literals, so results stay valid for the whole run and don't depend on the text passed in.
 */
#include "app/languages.h"

#include <algorithm>

namespace quillara {

namespace {

// Columns follow the fields of `Lang`: code, native, Korean, Japanese and English name, script.
// The size is spelled out here and in the header, so a new row means changing each of them; a size
// too large would compile and leave rows with empty codes.
constexpr std::array<Lang, 53> kLangs = {{
    {u"ko", u"한국어", u"한국어", u"韓国語", u"Korean", u"hang"},
    {u"ja", u"日本語", u"일본어", u"日本語", u"Japanese", u"jpan"},
    {u"en", u"English", u"영어", u"英語", u"English", u"latn"},
    {u"zh-hans", u"简体中文", u"중국어(간체)", u"中国語(簡体字)", u"Chinese (Simplified)", u"hani"},
    {u"zh-hant", u"繁體中文", u"중국어(번체)", u"中国語(繁体字)", u"Chinese (Traditional)", u"hani"},
    {u"es", u"Español", u"스페인어", u"スペイン語", u"Spanish", u"latn"},
    {u"fr", u"Français", u"프랑스어", u"フランス語", u"French", u"latn"},
    {u"de", u"Deutsch", u"독일어", u"ドイツ語", u"German", u"latn"},
    {u"it", u"Italiano", u"이탈리아어", u"イタリア語", u"Italian", u"latn"},
    {u"nl", u"Nederlands", u"네덜란드어", u"オランダ語", u"Dutch", u"latn"},
    {u"ru", u"Русский", u"러시아어", u"ロシア語", u"Russian", u"cyrl"},
    {u"pl", u"Polski", u"폴란드어", u"ポーランド語", u"Polish", u"latn"},
    {u"vi", u"Tiếng Việt", u"베트남어", u"ベトナム語", u"Vietnamese", u"latn"},
    {u"th", u"ไทย", u"태국어", u"タイ語", u"Thai", u"thai"},
    {u"id", u"Bahasa Indonesia", u"인도네시아어", u"インドネシア語", u"Indonesian", u"latn"},
    {u"ms", u"Bahasa Melayu", u"말레이어", u"マレー語", u"Malay", u"latn"},
    {u"tl", u"Tagalog", u"타갈로그어", u"タガログ語", u"Tagalog", u"latn"},
    {u"ceb", u"Cebuano", u"세부아노어", u"セブアノ語", u"Cebuano", u"latn"},
    {u"jv", u"Basa Jawa", u"자바어", u"ジャワ語", u"Javanese", u"latn"},
    {u"hi", u"हिन्दी", u"힌디어", u"ヒンディー語", u"Hindi", u"deva"},
    {u"mr", u"मराठी", u"마라티어", u"マラーティー語", u"Marathi", u"deva"},
    {u"ne", u"नेपाली", u"네팔어", u"ネパール語", u"Nepali", u"deva"},
    {u"bn", u"বাংলা", u"벵골어", u"ベンガル語", u"Bengali", u"beng"},
    {u"gu", u"ગુજરાતી", u"구자라트어", u"グジャラート語", u"Gujarati", u"gujr"},
    {u"pa", u"ਪੰਜਾਬੀ", u"펀자브어", u"パンジャブ語", u"Punjabi", u"guru"},
    {u"ta", u"தமிழ்", u"타밀어", u"タミル語", u"Tamil", u"taml"},
    {u"te", u"తెలుగు", u"텔루구어", u"テルグ語", u"Telugu", u"telu"},
    {u"ml", u"മലയാളം", u"말라얄람어", u"マラヤーラム語", u"Malayalam", u"mlym"},
    {u"si", u"සිංහල", u"싱할라어", u"シンハラ語", u"Sinhala", u"sinh"},
    {u"ur", u"اردو", u"우르두어", u"ウルドゥー語", u"Urdu", u"arab"},
    {u"ar", u"العربية", u"아랍어", u"アラビア語", u"Arabic", u"arab"},
    {u"fa", u"فارسی", u"페르시아어", u"ペルシャ語", u"Persian", u"arab"},
    {u"he", u"עברית", u"히브리어", u"ヘブライ語", u"Hebrew", u"hebr"},
    {u"my", u"မြန်မာ", u"미얀마어", u"ビルマ語", u"Burmese", u"mymr"},
    {u"km", u"ខ្មែរ", u"크메르어", u"クメール語", u"Khmer", u"khmr"},
    {u"ka", u"ქართული", u"조지아어", u"ジョージア語", u"Georgian", u"geor"},
    {u"hy", u"Հայերեն", u"아르메니아어", u"アルメニア語", u"Armenian", u"armn"},
    {u"be", u"Беларуская", u"벨라루스어", u"ベラルーシ語", u"Belarusian", u"cyrl"},
    {u"bg", u"Български", u"불가리아어", u"ブルガリア語", u"Bulgarian", u"cyrl"},
    {u"sr", u"Српски", u"세르비아어", u"セルビア語", u"Serbian", u"cyrl"},
    {u"kk", u"Қазақ", u"카자흐어", u"カザフ語", u"Kazakh", u"cyrl"},
    {u"uz", u"Oʻzbek", u"우즈베크어", u"ウズベク語", u"Uzbek", u"latn"},
    {u"az", u"Azərbaycan", u"아제르바이잔어", u"アゼルバイジャン語", u"Azerbaijani", u"latn"},
    {u"hr", u"Hrvatski", u"크로아티아어", u"クロアチア語", u"Croatian", u"latn"},
    {u"sk", u"Slovenčina", u"슬로바키아어", u"スロバキア語", u"Slovak", u"latn"},
    {u"sl", u"Slovenščina", u"슬로베니아어", u"スロベニア語", u"Slovenian", u"latn"},
    {u"hu", u"Magyar", u"헝가리어", u"ハンガリー語", u"Hungarian", u"latn"},
    {u"et", u"Eesti", u"에스토니아어", u"エストニア語", u"Estonian", u"latn"},
    {u"lv", u"Latviešu", u"라트비아어", u"ラトビア語", u"Latvian", u"latn"},
    {u"lt", u"Lietuvių", u"리투아니아어", u"リトアニア語", u"Lithuanian", u"latn"},
    {u"ca", u"Català", u"카탈루냐어", u"カタルーニャ語", u"Catalan", u"latn"},
    {u"eu", u"Euskara", u"바스크어", u"バスク語", u"Basque", u"latn"},
    {u"sw", u"Kiswahili", u"스와힐리어", u"スワヒリ語", u"Swahili", u"latn"},
}};

// An inclusive range of UTF-16 units. A character outside the basic plane arrives as two
// surrogates, which lie in none of the ranges and so aren't counted.
struct Span {
    char16_t first, last;
};

// Only the first `spanCount` spans are valid; the others are zero and would match a null character
// if they were searched.
struct Script {
    std::u16string_view code;
    Span spans[4];
    int spanCount;
};

// In counting order: a tie goes to the earlier script.
constexpr Script kScripts[] = {
    {u"hang", {{0xAC00, 0xD7A3}, {0x3131, 0x318E}}, 2},
    {u"kana", {{0x3040, 0x30FF}}, 1},
    {u"hani", {{0x4E00, 0x9FFF}}, 1},
    {u"latn", {{u'A', u'Z'}, {u'a', u'z'}, {0x00C0, 0x024F}, {0x1E00, 0x1EFF}}, 4},
    {u"cyrl", {{0x0400, 0x04FF}}, 1},
    {u"arab", {{0x0600, 0x06FF}, {0x0750, 0x077F}}, 2},
    {u"hebr", {{0x0590, 0x05FF}}, 1},
    {u"thai", {{0x0E00, 0x0E7F}}, 1},
    {u"deva", {{0x0900, 0x097F}}, 1},
    {u"beng", {{0x0980, 0x09FF}}, 1},
    {u"gujr", {{0x0A80, 0x0AFF}}, 1},
    {u"guru", {{0x0A00, 0x0A7F}}, 1},
    {u"taml", {{0x0B80, 0x0BFF}}, 1},
    {u"telu", {{0x0C00, 0x0C7F}}, 1},
    {u"mlym", {{0x0D00, 0x0D7F}}, 1},
    {u"sinh", {{0x0D80, 0x0DFF}}, 1},
    {u"mymr", {{0x1000, 0x109F}}, 1},
    {u"khmr", {{0x1780, 0x17FF}}, 1},
    {u"geor", {{0x10A0, 0x10FF}}, 1},
    {u"armn", {{0x0530, 0x058F}}, 1},
};
// Also serves as the "no script" result of `scriptOf`, so check for it before using that result as
// an index.
constexpr std::size_t kScriptCount = std::size(kScripts);
// The index of the "kana" row in `kScripts`; it must change if rows are inserted before it or
// reordered.
constexpr std::size_t kKana = 1;

// The script whose ranges contain `c`, or kScriptCount.
std::size_t scriptOf(char16_t c) {
    // The ranges don't overlap, so the first match is the only one and the row order matters for
    // ties alone.
    for (std::size_t s = 0; s < kScriptCount; ++s)
        for (int k = 0; k < kScripts[s].spanCount; ++k)
            if (c >= kScripts[s].spans[k].first && c <= kScripts[s].spans[k].last) return s;
    return kScriptCount;
}

}  // namespace

const std::array<Lang, 53>& langTable() {
    return kLangs;
}

const Lang* langByCode(std::u16string_view code) {
    const auto found =
        std::find_if(kLangs.begin(), kLangs.end(), [&](const Lang& l) { return l.code == code; });
    // Codes must match exactly, case included: "EN" or a bare "zh" gives nullptr.
    return found == kLangs.end() ? nullptr : &*found;
}

const std::vector<std::u16string>& langCodes() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::u16string> codes = [] {
        std::vector<std::u16string> out;
        for (const auto& l : kLangs) out.emplace_back(l.code);
        return out;
    }();
    return codes;
}

std::optional<std::u16string_view> scriptOfText(std::u16string_view text) {
    std::size_t counts[kScriptCount] = {};
    for (char16_t c : text) {
        const std::size_t s = scriptOf(c);
        // Spaces, ASCII digits and common punctuation belong to no script and leave the counts
        // unchanged.
        if (s < kScriptCount) ++counts[s];
    }
    // One kana outweighs any number of other characters, because Japanese mixes it with kanji:
    // four kanji and one kana would otherwise count as "hani". It also means "kana" itself is
    // never returned.
    if (counts[kKana] > 0) return u"jpan";
    std::size_t best = 0;
    for (std::size_t s = 1; s < kScriptCount; ++s)
        if (counts[s] > counts[best]) best = s;
    // With all counts at zero `best` is still 0, which must not be reported as Hangul.
    if (counts[best] == 0) return std::nullopt;
    return kScripts[best].code;
}

bool writtenIn(std::u16string_view text, std::u16string_view code) {
    const auto script = scriptOfText(text);
    const Lang* lang = langByCode(code);
    if (!script || !lang) return false;
    // Kanji without kana are detected as "hani", which fits Japanese as well as Chinese. The
    // reverse doesn't hold: a text with kana is "jpan" and fails for both Chinese codes.
    if (lang->script == u"jpan") return *script == u"jpan" || *script == u"hani";
    // Each language has one script here, so Serbian in Latin letters gives false, as "sr" is
    // listed as "cyrl".
    return *script == lang->script;
}

}  // namespace quillara
