/*
 * Pins down the text helpers at their edges: which code units count as white space, how malformed
 * UTF-8 and unpaired surrogates are replaced, and how splitting, replacing and lower-casing treat
 * empty or unusual input. The conversion tests run in both directions, since other tests use
 * toUtf8 to print and compare their results.
 */
#include "engine/text/text.h"

#include <gtest/gtest.h>

namespace quillara::text {
namespace {

TEST(Text, WhiteSpaceSetAndTrim) {
    for (char16_t c :
         std::u16string(u"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF"))
        EXPECT_TRUE(isSpace(c)) << int(c);
    // U+0008 and U+000E lie just outside the range U+0009 to U+000D; the others are invisible or
    // blank-looking characters that trimming must keep.
    for (char16_t c : std::u16string(u"a\u0008\u000E\u200B\u180E\u2060\u3164"))
        EXPECT_FALSE(isSpace(c)) << int(c);
    EXPECT_EQ(trim(u"\u3000 \uFEFF가 나\r\n"), u"가 나");
    EXPECT_EQ(trimStart(u" \u00A0x "), u"x ");
    EXPECT_EQ(trimEnd(u" x \u2029"), u" x");
    EXPECT_EQ(trim(u" \t "), u"");
    EXPECT_EQ(trim(u""), u"");
    EXPECT_EQ(trimView(u"\u200Bx\u200B"), u"\u200Bx\u200B");  // zero width space is no white space
}

TEST(Text, Utf8MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"a\xED\x95\x9C", u"a한"},
        {"\xF0\x9F\x98\x80", u"😀"},
        {"\xFF", u"\uFFFD"},                                // never valid
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong, three units
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                            // truncated at the end
        {"\xE2\x82x", u"\uFFFDx"},                          // truncated before ASCII
        {"\x80x", u"\uFFFDx"},                              // stray continuation
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    // A failure prints the byte count of the input, because the bytes themselves may not be
    // printable.
    for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.utf8), c.utf16) << c.utf8.size();
    EXPECT_EQ(toUtf8(u"a한😀"), "a\xED\x95\x9C\xF0\x9F\x98\x80");
    // Each unpaired surrogate becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(toUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    EXPECT_EQ(fromUtf8(toUtf8(u"가😀\u3000")), u"가😀\u3000");
}

TEST(Text, WellFormedAndCodePoints) {
    // The literal is split before b because a hex escape takes in all following hex digits, and b
    // is one.
    EXPECT_EQ(wellFormed(u"a\xD83D\xDE00\xD83D"
                         u"b\xDE00"),
              u"a😀\uFFFDb\uFFFD");
    // Four units but three code points: a, the pair at 1 and 2, and an unpaired low surrogate at
    // 3.
    const std::u16string s = u"a😀\xDC00";
    std::size_t units = 0;
    EXPECT_EQ(codePointAt(s, 1, &units), U'😀');
    EXPECT_EQ(units, 2u);
    EXPECT_EQ(codePointAt(s, 2, &units), 0xDE00u);  // inside a pair: the unit itself
    EXPECT_EQ(units, 1u);
    EXPECT_EQ(codePointAt(s, 3, &units), 0xDC00u);
    EXPECT_EQ(codePointCount(s), 3u);
    EXPECT_EQ(codePoints(s), (std::vector<char32_t>{U'a', U'😀', 0xDC00}));
    EXPECT_EQ(fromCodePoint(U'😀'), u"😀");
    EXPECT_EQ(fromCodePoint(0x110000), u"\uFFFD");
}

TEST(Text, SplitJoinReplace) {
    // Splitting empty text gives one empty part, not an empty list.
    EXPECT_EQ(split(u"", u"\n"), (std::vector<std::u16string>{u""}));
    EXPECT_EQ(split(u"a\n\nb\n", u"\n"), (std::vector<std::u16string>{u"a", u"", u"b", u""}));
    EXPECT_EQ(split(u"a--b", u"--"), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(join({u"a", u"", u"b"}, u", "), u"a, , b");
    EXPECT_EQ(replaceAll(u"aaa", u"aa", u"b"), u"ba");  // left to right, no overlaps
    EXPECT_EQ(replaceAll(u"a.b", u".", u"$&"), u"a$&b");
    EXPECT_EQ(replaceAll(u"ab", u"", u"x"), u"ab");
    EXPECT_EQ(repeat(u"ㅋ", 3), u"ㅋㅋㅋ");
    EXPECT_TRUE(startsWith(u"안녕", u"안"));
    EXPECT_TRUE(endsWith(u"안녕", u"녕"));
    EXPECT_TRUE(contains(u"안녕하세요", u"하세"));
    EXPECT_FALSE(contains(u"안녕", u"녕하"));
}

TEST(ToLowerTest, UnicodeDefaultMapping) {
    struct Row {
        const char16_t* in;
        const char16_t* out;
    };
    // The mapping looks at one code point at a time, so the last Σ of a word becomes σ, not the
    // final form ς. İ is the row that grows, from one code point to two.
    const Row rows[] = {
        {u"ABC xyz", u"abc xyz"}, {u"ÀÉÎ", u"àéî"},
        {u"ĀāĂ", u"āāă"},         {u"İ", u"i\u0307"},
        {u"ΣΑΣ", u"σασ"},         {u"Ǆǅ", u"ǆǆ"},
        {u"ЉУБАВ", u"љубав"},     {u"\U00010400x", u"\U00010428x"},  // Deseret, a surrogate pair
        {u"Ａ", u"ａ"},           {u"ß한", u"ß한"},
    };
    for (const auto& r : rows) EXPECT_EQ(toUtf8(toLower(r.in)), toUtf8(r.out));
}
}  // namespace
}  // namespace quillara::text
