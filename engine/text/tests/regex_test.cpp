#include "text/regex.h"

#include <gtest/gtest.h>

namespace quillara::text {
namespace {

TEST(Regex, SmokeReplaceAndMatch) {
    const Regex space(u"\\s+", kUnicode);
    EXPECT_EQ(space.replace(u"a\u3000 b\tc", u"_"), u"a_b_c");
    const Regex group(u"(가)|(나)", kUnicode);
    EXPECT_EQ(group.replace(u"가나다", [](const RegexMatch& m) {
        return m.matched(1) ? std::u16string(u"1") : std::u16string(u"2");
    }), u"12다");
    EXPECT_TRUE(Regex(u"^b$", kMultiline).test(u"a\r\nb\r\nc"));
    EXPECT_FALSE(Regex(u"^b$", 0).test(u"a\nb\nc"));
    EXPECT_EQ(Regex(u"x*", kUnicode).replace(u"😀a", u"-"), u"-😀-a-");
    EXPECT_EQ(Regex(u"x*", kCodeUnits).replace(u"😀", u"-").size(), 5u);
}

}  // namespace
}  // namespace quillara::text
