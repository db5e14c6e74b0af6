// Voice choice over a voice list like a Windows system's (classic and OneCore voices, several
// English and Spanish regions, a Hong Kong but no Taiwanese Chinese voice, Croatian and Latin
// Serbian), and the LCIDs of every language the user can pick.
#include "app/voicechoice.h"
#include "app/home.h"
#include "app/languages.h"

#include <gtest/gtest.h>

#include <QString>

using namespace quillara;

namespace {

constexpr VoiceGender F = VoiceGender::female;
constexpr VoiceGender M = VoiceGender::male;
constexpr VoiceGender U = VoiceGender::unknown;

const std::vector<VoiceToken> kVoices = {
    {"David (en-US)", {0x0409, 0x0009}, M}, {"Hazel (en-GB)", {0x0809}, F},
    {"Zira (en-US)", {0x0409, 0x0009}, F},  {"Tracy (zh-HK)", {0x0C04}, F},
    {"Huihui (zh-CN)", {0x0804}, F},        {"Kangkang (zh-CN)", {0x0804}, M},
    {"Heami (ko-KR)", {0x0412}, F},         {"Ichiro (ja-JP)", {0x0411}, M},
    {"Haruka (ja-JP)", {0x0411}, F},        {"Pablo (es-ES)", {0x0C0A}, M},
    {"Sabina (es-MX)", {0x080A}, F},        {"Maria (pt-BR)", {0x0416}, F},
    {"Matej (hr-HR)", {0x041A}, M},         {"Nikola (sr-Latn-RS)", {0x241A}, M},
    {"Irina (ru-RU)", {0x0419}, U},         {"Ashkan (fa, neutral)", {0x0029}, M},
    {"Jaspreet (pa-Arab-PK)", {0x0846}, F}, {"Sardor (uz-Cyrl-UZ)", {0x0843}, M},
    {"Wine Default Voice", {}, U},
};

std::string chosen(const std::vector<VoiceToken>& voices, const char* lang, VoiceGender g) {
    const auto i = chooseVoice(voices, lang, g);
    return i ? voices[*i].name : std::string("(none)");
}

}  // namespace

TEST(VoiceChoice, ChoosesByLanguageThenGenderThenRegion) {
    struct Case {
        const char* lang;
        VoiceGender gender;
        const char* expected;
    };
    const Case cases[] = {
        // the wanted gender, an earlier voice of the other gender notwithstanding
        {"en", F, "Zira (en-US)"},
        {"en", M, "David (en-US)"},
        {"EN", F, "Zira (en-US)"},
        {"ja", F, "Haruka (ja-JP)"},
        {"ja", M, "Ichiro (ja-JP)"},
        // no voice of that gender: any voice of the language
        {"ko", M, "Heami (ko-KR)"},
        {"ru", F, "Irina (ru-RU)"},
        // the gender before the region among the language's own regions
        {"es", F, "Sabina (es-MX)"},
        {"es", M, "Pablo (es-ES)"},
        // mainland first for zh-CN; no Taiwanese voice: another Chinese voice, by gender then order
        {"zh-CN", F, "Huihui (zh-CN)"},
        {"zh-CN", M, "Kangkang (zh-CN)"},
        {"zh-TW", F, "Tracy (zh-HK)"},
        {"zh-TW", M, "Kangkang (zh-CN)"},
        // the language table's own codes, for callers that pass them unchanged
        {"zh-hans", M, "Kangkang (zh-CN)"},
        {"zh-hant", F, "Tracy (zh-HK)"},
        {"zh", F, "Huihui (zh-CN)"},
        // any Portuguese; a region the table does not name falls back to the language
        {"pt", M, "Maria (pt-BR)"},
        {"pt-PT", F, "Maria (pt-BR)"},
        // a neutral LCID (the primary language alone) speaks its language
        {"fa", F, "Ashkan (fa, neutral)"},
        // Croatian and Serbian share a primary language but are not each other's voices; a
        // Cyrillic Serbian text takes a Latin Serbian voice only as a second choice
        {"hr", F, "Matej (hr-HR)"},
        {"sr", F, "Nikola (sr-Latn-RS)"},
        // voices of another script of the same primary language cannot read the text
        {"pa", F, "(none)"},
        {"uz", M, "(none)"},
        // no voice, no LCID, unknown or empty code
        {"de", F, "(none)"},
        {"ceb", F, "(none)"},
        {"jv", F, "(none)"},
        {"xx", F, "(none)"},
        {"", F, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chosen(kVoices, c.lang, c.gender), c.expected)
            << c.lang << " " << static_cast<int>(c.gender);

    // A Taiwanese voice, once installed, comes before every other Chinese one of either gender.
    std::vector<VoiceToken> withTaiwan = kVoices;
    withTaiwan.push_back({"Zhiwei (zh-TW)", {0x0404}, M});
    EXPECT_EQ(chosen(withTaiwan, "zh-TW", F), "Zhiwei (zh-TW)");
    // Croatian stays Croatian even when only a Serbian voice exists, and the reverse.
    EXPECT_EQ(chosen({{"Nikola (sr-Latn-RS)", {0x241A}, M}}, "hr", M), "(none)");
    EXPECT_EQ(chosen({{"Matej (hr-HR)", {0x041A}, M}}, "sr", M), "(none)");
    EXPECT_EQ(chosen({}, "en", F), "(none)");
}

TEST(VoiceChoice, ReadsTheTokensAttributes) {
    struct Case {
        const char* attribute;
        std::vector<std::uint16_t> lcids;
    };
    const Case cases[] = {
        {"409", {0x0409}},
        {"409;9", {0x0409, 0x0009}},
        {"804; 0x404 ;c04", {0x0804, 0x0404, 0x0C04}},
        {"241A;zz;;12345;0", {0x241A}},  // not hexadecimal, empty, over 16 bits, zero: skipped
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLcids(c.attribute), c.lcids) << c.attribute;
    EXPECT_EQ(parseGender("Female"), VoiceGender::female);
    EXPECT_EQ(parseGender("MALE"), VoiceGender::male);
    EXPECT_EQ(parseGender("Neutral"), VoiceGender::unknown);
    EXPECT_EQ(parseGender(""), VoiceGender::unknown);
}

TEST(VoiceChoice, EveryPickableLanguageButCebuanoAndJavaneseHasAnLcid) {
    // The speech language the home screen sends for each language of the table.
    for (const std::u16string& code : langCodes()) {
        const std::string lang = voiceLang(QString::fromStdU16String(code)).toStdString();
        const bool noLcid = lang == "ceb" || lang == "jv";
        EXPECT_EQ(lcidsForLang(lang).empty(), noLcid) << lang;
        // and a voice of the first of them is chosen
        if (!noLcid) {
            EXPECT_TRUE(chooseVoice({{"v", {lcidsForLang(lang).front()}, U}}, lang, VoiceGender::female))
                << lang;
        }
    }
    EXPECT_EQ(lcidsForLang("zh-TW"), std::vector<std::uint16_t>{0x0404});
    EXPECT_EQ(lcidsForLang("fil"), std::vector<std::uint16_t>{0x0464});
}
