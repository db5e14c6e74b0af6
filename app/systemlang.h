// The default for the user's own language, from the system's preferred locales.
#pragma once

#include <string>
#include <vector>

namespace quillara {

// The first preferred locale (BCP 47 names such as "pt-BR", "zh-Hant-TW"; "_" separators are
// accepted too) whose language is in the language table; Chinese picks its variant from the script
// or region of that locale. "en" when none matches.
std::u16string systemLang(const std::vector<std::string>& preferredLocales);

// The partner language that goes with the user's own language by default: "ko" for "ja", else "ja".
std::u16string defaultPartnerLang(const std::u16string& myLang);

}  // namespace quillara
