#include "text/text.h"

namespace quillara::text {

namespace {
constexpr char16_t kReplacement = 0xFFFD;

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
}  // namespace

bool isSpace(char16_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    switch (c) {
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::u16string_view trimView(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::u16string trim(std::u16string_view s) {
    return std::u16string(trimView(s));
}

std::u16string trimStart(std::u16string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isSpace(s[b])) ++b;
    return std::u16string(s.substr(b));
}

std::u16string trimEnd(std::u16string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isSpace(s[e - 1])) --e;
    return std::u16string(s.substr(0, e));
}

std::u16string fromUtf8(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Length and the valid range of the second byte (which rules out overlong forms,
        // surrogates and values above U+10FFFF), as in the Unicode standard's table 3-7.
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        }
        if (len == 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // A maximal valid prefix of a sequence becomes one U+FFFD.
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 1; k < len; ++k, ++j) {
            const unsigned char lo_k = k == 1 ? lo : 0x80, hi_k = k == 1 ? hi : 0xBF;
            if (j >= n || s[j] < lo_k || s[j] > hi_k) {
                good = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!good) {
            out.push_back(kReplacement);
            i = j;
            continue;
        }
        appendCodePoint(out, cp);
        i = j;
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        char32_t cp = codePointAt(s, i, &units);
        i += units;
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string wellFormed(std::u16string_view s) {
    std::u16string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isHigh(out[i]) && i + 1 < out.size() && isLow(out[i + 1])) {
            ++i;
        } else if (isHigh(out[i]) || isLow(out[i])) {
            out[i] = kReplacement;
        }
    }
    return out;
}

char32_t codePointAt(std::u16string_view s, std::size_t i, std::size_t* units) {
    if (i >= s.size()) {
        if (units) *units = 0;
        return 0;
    }
    const char16_t c = s[i];
    if (isHigh(c) && i + 1 < s.size() && isLow(s[i + 1])) {
        if (units) *units = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    }
    if (units) *units = 1;
    return c;
}

void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::u16string fromCodePoint(char32_t cp) {
    std::u16string out;
    appendCodePoint(out, cp);
    return out;
}

std::size_t codePointCount(std::u16string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        std::size_t units = 1;
        codePointAt(s, i, &units);
        i += units;
    }
    return n;
}

std::vector<char32_t> codePoints(std::u16string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t units = 1;
        out.push_back(codePointAt(s, i, &units));
        i += units;
    }
    return out;
}

std::vector<std::u16string> split(std::u16string_view s, std::u16string_view sep) {
    std::vector<std::u16string> parts;
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == std::u16string_view::npos) break;
        parts.emplace_back(s.substr(start, at - start));
        start = at + sep.size();
    }
    parts.emplace_back(s.substr(start));
    return parts;
}

std::u16string join(const std::vector<std::u16string>& parts, std::u16string_view sep) {
    std::u16string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::u16string replaceAll(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
    if (from.empty()) return std::u16string(s);
    std::u16string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(from, start);
        if (at == std::u16string_view::npos) break;
        out += s.substr(start, at - start);
        out += to;
        start = at + from.size();
    }
    out += s.substr(start);
    return out;
}

std::u16string repeat(std::u16string_view s, std::size_t n) {
    std::u16string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

bool startsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.starts_with(prefix);
}
bool endsWith(std::u16string_view s, std::u16string_view suffix) {
    return s.ends_with(suffix);
}
bool contains(std::u16string_view s, std::u16string_view part) {
    return s.find(part) != std::u16string_view::npos;
}

}  // namespace quillara::text
