// The default for the user's own language, from the system's preferred locales.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillara {

// The first preferred locale (BCP 47 names such as "pt-BR", "zh-Hant-TW"; "_" separators are
// accepted too) whose language is in the language table; Chinese picks its variant from the script
// or region of that locale. "en" when none matches.
std::u16string systemLang(const std::vector<std::string>& preferredLocales);

// The table's code for a language code a user typed: any letter case, "_" or "-" between subtags,
// the deprecated subtags above ("iw", "in", "fil", ...) and Chinese by script or region ("zh",
// "zh-TW", "zh-Hant"). Nothing when the code names no language of the table.
std::optional<std::u16string> langFromUserCode(const std::string& code);

// The partner language that goes with the user's own language by default: "ko" for "ja", else "ja".
std::u16string defaultPartnerLang(const std::u16string& myLang);

}  // namespace quillara
