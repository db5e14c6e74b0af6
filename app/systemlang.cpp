#include "app/systemlang.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "app/languages.h"
#include "text/text.h"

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
            for (std::size_t i = 1; i < parts.size(); ++i) {
                const std::string tag = parts[i];
                if (tag.size() == 4 && lower(tag) == "hant") return u"zh-hant";
                const std::string region = upper(tag);
                if (tag.size() == 2 && (region == "TW" || region == "HK" || region == "MO"))
                    return u"zh-hant";
            }
            return u"zh-hans";
        }
        const std::u16string code = text::fromUtf8(lang);
        if (!lang.empty() && langByCode(code)) return code;
    }
    return u"en";
}

std::u16string defaultPartnerLang(const std::u16string& myLang) {
    return myLang == u"ja" ? u"ko" : u"ja";
}

}  // namespace quillara
