// How patterns and texts are written for the Node.js side of the regex comparisons (the
// differential test and the benchmark): JSON strings with every non-ASCII code unit escaped, so
// lone surrogates cross unchanged, and ECMAScript flag letters.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/text/regex.h"

namespace quillara::text {

inline std::string jsonString(std::u16string_view s) {
    std::string out = "\"";
    char buffer[8];
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
            out += buffer;
        }
    }
    return out + "\"";
}

inline std::string flagsOf(unsigned options) {
    std::string f;
    if (options & kUnicode) f += 'u';
    if (options & kMultiline) f += 'm';
    if (options & kIgnoreCase) f += 'i';
    return f;
}

}  // namespace quillara::text
