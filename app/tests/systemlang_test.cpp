// The user's default language from the system's preferred locales.
#include <gtest/gtest.h>

#include "app/systemlang.h"
#include "engine/text/text.h"

using quillara::defaultPartnerLang;
using quillara::systemLang;

TEST(SystemLang, FirstLocaleInTheTableWins) {
    struct Case {
        std::vector<std::string> locales;
        std::u16string lang;
        std::u16string partner;
    };
    const Case cases[] = {
        {{"pt-BR", "ko-KR"}, u"ko", u"ja"},  // pt is not offered: the next locale counts
        {{"zh-Hant-TW"}, u"zh-hant", u"ja"},
        {{"zh-HK"}, u"zh-hant", u"ja"},
        {{"zh_MO"}, u"zh-hant", u"ja"},
        {{"zh-CN"}, u"zh-hans", u"ja"},
        {{"zh-SG"}, u"zh-hans", u"ja"},
        {{"zh"}, u"zh-hans", u"ja"},
        {{"zh-CN", "ko-KR"}, u"zh-hans", u"ja"},  // the walk stops at the first Chinese locale
        {{"pt-BR", "zh-Hant"}, u"zh-hant", u"ja"},
        {{"zh-Hans-HK"}, u"zh-hant", u"ja"},  // the region decides when the script is not Hant
        {{"zh-yue-HK"}, u"zh-hant", u"ja"},   // extended-language subtag before the region
        {{"zh-cmn-Hant-CN"}, u"zh-hant", u"ja"},
        {{"zh-CN-u-nu-hant"}, u"zh-hans", u"ja"},  // traditional numerals, simplified script
        {{"zh-x-hk"}, u"zh-hans", u"ja"},          // private use is no region
        {{"fil-PH"}, u"tl", u"ja"},
        {{"iw-IL"}, u"he", u"ja"},
        {{"in"}, u"id", u"ja"},
        {{"JA-jp"}, u"ja", u"ko"},
        {{"ko_KR.UTF-8"}, u"ko", u"ja"},
        {{"pt-BR", "xx"}, u"en", u"ja"},
        {{}, u"en", u"ja"},
        {{""}, u"en", u"ja"},
    };
    for (const auto& c : cases) {
        std::string names;
        for (const auto& l : c.locales) names += l + " ";
        SCOPED_TRACE(names);
        const auto lang = systemLang(c.locales);
        EXPECT_EQ(quillara::text::toUtf8(lang), quillara::text::toUtf8(c.lang));
        EXPECT_EQ(quillara::text::toUtf8(defaultPartnerLang(lang)), quillara::text::toUtf8(c.partner));
    }
}
