#include "text/text.h"

#include <gtest/gtest.h>

namespace quillara::text {
namespace {

TEST(Text, WhiteSpaceSetAndTrim) {
    for (char16_t c : std::u16string(u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF"))
        EXPECT_TRUE(isSpace(c)) << int(c);
    for (char16_t c : std::u16string(u"a\u0008\u000E\u200B\u180E\u2060"))
        EXPECT_FALSE(isSpace(c)) << int(c);
    EXPECT_EQ(trim(u"\u3000 \uFEFF가 나\r\n"), u"가 나");
    EXPECT_EQ(trimStart(u" \u00A0x "), u"x ");
    EXPECT_EQ(trimEnd(u" x \u2029"), u" x");
    EXPECT_EQ(trim(u" \t "), u"");
    EXPECT_EQ(trim(u""), u"");
}

}  // namespace
}  // namespace quillara::text
