#include "app/systemlang.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "app/languages.h"
#include "engine/text/text.h"

namespace quillara {

namespace {

std::vector<std::string> subtags(const std::string& locale) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : locale) {
        if (c == '-' || c == '_') {
            parts.push_back(part);
            part.clear();
        } else if (c == '.' || c == '@') {
            break;  // POSIX encoding or modifier ("ko_KR.UTF-8")
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Deprecated language subtags with their current replacements, and the table's own spellings.
const std::map<std::string, std::string> kLanguageAliases = {
    {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"fil", "tl"},
};

}  // namespace

std::u16string systemLang(const std::vector<std::string>& preferredLocales) {
    for (const auto& locale : preferredLocales) {
        const auto parts = subtags(locale);
        std::string lang = lower(parts[0]);
        if (auto alias = kLanguageAliases.find(lang); alias != kLanguageAliases.end()) lang = alias->second;
        if (lang == "zh") {
            // The script and the region only count in their own places (language, up to three
            // extended-language subtags, script, region): the same letters inside an extension or
            // a private-use part ("zh-CN-u-nu-hant", "zh-x-hk") say nothing about the script.
            std::size_t i = 1;
            auto isAlpha = [](const std::string& t) {
                return std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isalpha(c); });
            };
            for (int ext = 0; ext < 3 && i < parts.size() && parts[i].size() == 3 && isAlpha(parts[i]); ++ext)
                ++i;
            if (i < parts.size() && parts[i].size() == 4 && isAlpha(parts[i])) {
                if (lower(parts[i]) == "hant") return u"zh-hant";
                ++i;
            }
            if (i < parts.size() && parts[i].size() == 2) {
                const std::string region = upper(parts[i]);
                if (region == "TW" || region == "HK" || region == "MO") return u"zh-hant";
            }
            return u"zh-hans";
        }
        const std::u16string code = text::fromUtf8(lang);
        if (!lang.empty() && langByCode(code)) return code;
    }
    return u"en";
}

std::optional<std::u16string> langFromUserCode(const std::string& code) {
    const std::string lowered = lower(code);
    if (const std::u16string exact = text::fromUtf8(lowered); langByCode(exact)) return exact;
    const auto parts = subtags(lowered);
    if (parts[0].empty() || code.find_first_of(".@") != std::string::npos) return std::nullopt;
    // systemLang falls back to English when nothing matches; only a code that says "en" means it.
    const std::u16string lang = systemLang({lowered});
    if (lang == u"en" && parts[0] != "en") return std::nullopt;
    return lang;
}

std::u16string defaultPartnerLang(const std::u16string& myLang) {
    return myLang == u"ja" ? u"ko" : u"ja";
}

}  // namespace quillara
