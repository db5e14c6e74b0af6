#include "desktop/core/text.h"

#include "engine/text/text.h"

#include <cstdint>

namespace quillara::desktop {

namespace {
constexpr size_t kCleanTextLimit = 2000;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000';
}

bool hasNonBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (!isBlank(c)) return true;
    }
    return false;
}

std::optional<std::u16string> cleanText(std::u16string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    if (begin == end || end - begin > kCleanTextLimit) return std::nullopt;
    return std::u16string(text.substr(begin, end - begin));
}

std::optional<std::string> toUtf8(std::u16string_view text) {
    if (text::wellFormed(text) != text) return std::nullopt;
    return text::toUtf8(text);
}

std::u16string fromUtf8(std::string_view text) {
    return text::fromUtf8(text);
}

}  // namespace quillara::desktop
