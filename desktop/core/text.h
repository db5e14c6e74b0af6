// Text helpers of the desktop agent: the blank set, cleaning texts read through accessibility, and
// the UTF-16 <-> UTF-8 conversions at the channel boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillara::desktop {

// Blank, tab, carriage return, line feed and the ideographic space U+3000.
bool isBlank(char16_t c);

// True when the text holds at least one code unit outside the blank set.
bool hasNonBlank(std::u16string_view text);

// The text without blanks at either end; nothing when nothing is left or when more than 2000 code
// units are left (such a text is too long to read through accessibility and is selected instead).
std::optional<std::u16string> cleanText(std::u16string_view text);

// UTF-16 to UTF-8; nothing when the text is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> toUtf8(std::u16string_view text);

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string fromUtf8(std::string_view text);

}  // namespace quillara::desktop
