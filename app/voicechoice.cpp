#include "app/voicechoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>
#include <utility>

namespace quillara {

namespace {

// The low 10 bits of an LCID are its primary language ("409" English (US) -> 0x09 English).
constexpr std::uint16_t primaryOf(std::uint16_t lcid) {
    return lcid & 0x3FF;
}

// A speech language and the LCIDs that speak it. `best`: its own LCIDs, regions that read each
// other's text equally well (US and British English), in the order to take on equal terms; `next`:
// LCIDs to take only when none of `best` has a voice (Serbian in Latin script for a Cyrillic text).
// `anyOfPrimary`: after both, any other LCID of the same primary language (mainland Chinese for
// "zh-TW"). It is off where one primary language covers languages or scripts that cannot read each
// other's text: Croatian and Serbian share 0x1A, and Punjabi, Uzbek and Azerbaijani voices of the
// other script cannot read ours. 0 ends a list.
struct LangLcids {
    std::string_view code;
    std::array<std::uint16_t, 8> best;
    std::array<std::uint16_t, 4> next;
    bool anyOfPrimary;
};

constexpr LangLcids kLangLcids[] = {
    {"ko", {0x0412}, {}, true},
    {"ja", {0x0411}, {}, true},
    {"en", {0x0409, 0x0809, 0x0C09, 0x1009, 0x4009, 0x1809, 0x1409, 0x1C09}, {}, true},
    {"zh-CN", {0x0804, 0x1004}, {}, true},
    {"zh-TW", {0x0404}, {}, true},
    {"es", {0x0C0A, 0x040A, 0x080A, 0x540A}, {}, true},
    {"fr", {0x040C, 0x0C0C, 0x080C, 0x100C}, {}, true},
    {"de", {0x0407, 0x0C07, 0x0807}, {}, true},
    {"it", {0x0410, 0x0810}, {}, true},
    {"nl", {0x0413, 0x0813}, {}, true},
    {"ru", {0x0419}, {}, true},
    {"pl", {0x0415}, {}, true},
    {"vi", {0x042A}, {}, true},
    {"th", {0x041E}, {}, true},
    {"id", {0x0421}, {}, true},
    {"ms", {0x043E, 0x083E}, {}, true},
    {"fil", {0x0464}, {}, true},
    {"hi", {0x0439}, {}, true},
    {"mr", {0x044E}, {}, true},
    {"ne", {0x0461, 0x0861}, {}, true},
    {"bn", {0x0845, 0x0445}, {}, true},
    {"gu", {0x0447}, {}, true},
    {"pa", {0x0446}, {}, false},  // Gurmukhi; 0x0846 is Punjabi in Arabic script
    {"ta", {0x0449, 0x0849}, {}, true},
    {"te", {0x044A}, {}, true},
    {"ml", {0x044C}, {}, true},
    {"si", {0x045B}, {}, true},
    {"ur", {0x0420, 0x0820}, {}, true},
    {"ar", {0x0401, 0x0C01, 0x3801, 0x1401}, {}, true},
    {"fa", {0x0429}, {}, true},
    {"he", {0x040D}, {}, true},
    {"my", {0x0455}, {}, true},
    {"km", {0x0453}, {}, true},
    {"ka", {0x0437}, {}, true},
    {"hy", {0x042B}, {}, true},
    {"be", {0x0423}, {}, true},
    {"bg", {0x0402}, {}, true},
    // Cyrillic: Serbia, Serbia and Montenegro, Montenegro, Bosnia; then the Latin forms.
    {"sr", {0x281A, 0x0C1A, 0x301A, 0x1C1A}, {0x241A, 0x081A, 0x2C1A, 0x181A}, false},
    {"kk", {0x043F}, {}, true},
    {"uz", {0x0443}, {}, false},  // Latin; 0x0843 is Cyrillic
    {"az", {0x042C}, {}, false},  // Latin; 0x082C is Cyrillic
    {"hr", {0x041A, 0x101A}, {}, false},
    {"sk", {0x041B}, {}, true},
    {"sl", {0x0424}, {}, true},
    {"hu", {0x040E}, {}, true},
    {"et", {0x0425}, {}, true},
    {"lv", {0x0426}, {}, true},
    {"lt", {0x0427}, {}, true},
    {"ca", {0x0403}, {}, true},
    {"eu", {0x042D}, {}, true},
    {"sw", {0x0441}, {}, true},
    {"pt", {0x0416, 0x0816}, {}, true},
    // Cebuano ("ceb") and Javanese ("jv") have no LCID: no voice token can name them.
};

// The table's codes of the language table's own codes, for callers that pass those unchanged.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"zh", "zh-CN"}, {"zh-hans", "zh-CN"}, {"zh-hant", "zh-TW"}, {"tl", "fil"}};

bool sameCode(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const LangLcids* entryFor(std::string_view lang) {
    for (const auto& [alias, code] : kAliases)
        if (sameCode(lang, alias)) lang = code;
    for (const LangLcids& e : kLangLcids)
        if (sameCode(lang, e.code)) return &e;
    // A region the table does not list ("pt-BR", "en-IN"): the language alone.
    const std::size_t dash = lang.find('-');
    if (dash != std::string_view::npos && dash > 0) {
        const std::string_view base = lang.substr(0, dash);
        for (const LangLcids& e : kLangLcids)
            if (sameCode(base, e.code)) return &e;
    }
    return nullptr;
}

template <std::size_t N>
std::vector<std::uint16_t> listOf(const std::array<std::uint16_t, N>& lcids) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t l : lcids)
        if (l != 0) out.push_back(l);
    return out;
}

}  // namespace

std::vector<std::uint16_t> parseLcids(std::string_view attribute) {
    std::vector<std::uint16_t> out;
    std::size_t start = 0;
    while (start <= attribute.size()) {
        std::size_t end = attribute.find(';', start);
        if (end == std::string_view::npos) end = attribute.size();
        std::string_view part = attribute.substr(start, end - start);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
        if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) part.remove_prefix(2);
        unsigned value = 0;
        bool ok = !part.empty() && part.size() <= 4;
        for (char c : part) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                ok = false;
                break;
            }
            value = value * 16 +
                    static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                              ? c - '0'
                                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        if (ok && value != 0) out.push_back(static_cast<std::uint16_t>(value));
        start = end + 1;
    }
    return out;
}

VoiceGender parseGender(std::string_view attribute) {
    if (sameCode(attribute, "female")) return VoiceGender::female;
    if (sameCode(attribute, "male")) return VoiceGender::male;
    return VoiceGender::unknown;
}

std::vector<std::uint16_t> lcidsForLang(std::string_view lang) {
    const LangLcids* e = entryFor(lang);
    if (!e) return {};
    std::vector<std::uint16_t> out = listOf(e->best);
    for (std::uint16_t l : listOf(e->next)) out.push_back(l);
    return out;
}

std::optional<std::size_t> chooseVoice(const std::vector<VoiceToken>& voices, std::string_view lang,
                                       VoiceGender gender) {
    const LangLcids* e = entryFor(lang);
    if (!e) return std::nullopt;
    const std::vector<std::uint16_t> best = listOf(e->best);
    const std::vector<std::uint16_t> next = listOf(e->next);
    const std::uint16_t primary = primaryOf(best.front());
    // How well a voice speaks the language, lower is better: (tier, position in the tier's list).
    // Tier 0 is `best`, 1 is `next`, 2 only shares the primary language; nothing for a voice of
    // another language.
    using Fit = std::pair<int, std::size_t>;
    auto fitOf = [&](const VoiceToken& v) -> std::optional<Fit> {
        std::optional<Fit> fit;
        for (std::uint16_t l : v.lcids) {
            std::optional<Fit> f;
            if (auto it = std::find(best.begin(), best.end(), l); it != best.end())
                f = Fit{0, static_cast<std::size_t>(it - best.begin())};
            else if (auto it2 = std::find(next.begin(), next.end(), l); it2 != next.end())
                f = Fit{1, static_cast<std::size_t>(it2 - next.begin())};
            else if (e->anyOfPrimary && primaryOf(l) == primary)
                f = Fit{2, 0};
            if (f && (!fit || *f < *fit)) fit = f;
        }
        return fit;
    };
    // Within a tier the gender comes before the region: a British female voice is a better answer
    // to "en", "female" than an American male one.
    using Score = std::tuple<int, int, std::size_t, std::size_t>;
    std::optional<std::size_t> chosen;
    Score chosenScore{};
    for (std::size_t i = 0; i < voices.size(); ++i) {
        const std::optional<Fit> fit = fitOf(voices[i]);
        if (!fit) continue;
        const int otherGender = gender != VoiceGender::unknown && voices[i].gender != gender ? 1 : 0;
        const Score score{fit->first, otherGender, fit->second, i};
        if (!chosen || score < chosenScore) {
            chosen = i;
            chosenScore = score;
        }
    }
    return chosen;
}

}  // namespace quillara
