#include "engine/text/regex.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/text/text.h"

namespace quillara::text {
namespace {

// Each match as "[whole|group1|…]", "-" for a group that did not take part.
std::u16string bracketed(const Regex& re, std::u16string_view s) {
    return re.replace(s, [](const RegexMatch& m) {
        std::u16string out = u"[" + m.str();
        for (int g = 1; g <= m.groupCount(); ++g) out += m.matched(g) ? u"|" + m.str(g) : u"|-";
        return out + u"]";
    });
}

struct Case {
    const char16_t* pattern;
    unsigned options;
    const char16_t* input;
    const char16_t* expected;  // as Node's RegExp gives it
};

// ECMAScript meanings that PCRE2 does not have by default; expected values are Node's.
const Case kCases[] = {
    // \s is ECMAScript's set: U+3000 and U+FEFF are in, U+0085 and U+180E are not.
    {u"\\s", kUnicode, u"a\u0085b\u3000c\uFEFFd\u180Ee\u00A0f",
     u"a\u0085b[\u3000]c[\uFEFF]d\u180Ee[\u00A0]f"},
    {u"[\\S]+", kCodeUnits, u"ab cd\u3000ef", u"[ab] [cd]\u3000[ef]"},
    {u"[\\d-x]+", kCodeUnits, u"1-x-y", u"[1-x-]y"},
    // . stops at every line terminator, not at U+0085.
    {u".+", kCodeUnits, u"ab\rcd\u2028ef\u0085g", u"[ab]\r[cd]\u2028[ef\u0085g]"},
    // $ without multi-line is the very end only.
    {u"a$", kCodeUnits, u"a\na", u"a\n[a]"},
    {u"a$", kCodeUnits, u"a\n", u"a\n"},
    // Multi-line anchors see CR, LF, CRLF, U+2028 and U+2029.
    {u"^\\w+$", kMultiline, u"ab\r\ncd\u2028ef\rgh", u"[ab]\r\n[cd]\u2028[ef]\r[gh]"},
    {u"^", kMultiline, u"a\r\nb", u"[]a\r[]\n[]b"},
    // After an empty match the scan steps a code point (Unicode) or a code unit.
    {u"(?:)", kUnicode, u"😀a", u"[]😀[]a[]"},
    {u"x*", kCodeUnits, u"a", u"[]a[]"},
    // A back-reference to a group that did not take part matches the empty text.
    {u"(a)?b\\1", kUnicode, u"b ab aba", u"[b|-] a[b|-] [aba|a]"},
    {u"\\v", kCodeUnits, u"\n\u000B\r", u"\n[\u000B]\r"},
    {u"(?<=가)나", kUnicode, u"가나다나", u"가[나]다나"},
    {u"(?<!가)나", kUnicode, u"가나다나", u"가나다[나]"},
    {u"[^]", kCodeUnits, u"\n", u"[\n]"},
    {u"a[]", kCodeUnits, u"a", u"a"},
    // \d, \w and \b are ASCII-only, also in Unicode mode.
    {u"\\d+", kUnicode, u"１２34", u"１２[34]"},
    {u"\\b\\w+\\b", kUnicode, u"café 한국 abc_1", u"[caf]é 한국 [abc_1]"},
    {u"abc", kIgnoreCase, u"ABC aBc", u"[ABC] [aBc]"},
    {u"é", kIgnoreCase | kUnicode, u"É", u"[É]"},
    {u"\\u{1F600}", kUnicode, u"😀😁", u"[😀]😁"},
    {u"\\uD83D\\uDE00", kUnicode, u"😀😁", u"[😀]😁"},
    {u"[😀-😂]", kUnicode, u"😁x😃", u"[😁]x😃"},
    {u"\\p{Script=Hangul}+", kUnicode, u"한국어 日本", u"[한국어] 日本"},
    {u"\\p{L}+", kUnicode, u"ab가나 12", u"[ab가나] 12"},
    {u"\\p{M}", kUnicode, u"e\u0301", u"e[\u0301]"},
    {u"\\x27", kCodeUnits, u"it's", u"it[']s"},
    {u"\\cJ", kCodeUnits, u"a\nb", u"a[\n]b"},
    {u"a+?", kCodeUnits, u"aaa", u"[a][a][a]"},
    {u"(?<y>\\d)\\k<y>", kUnicode, u"1122", u"[11|1][22|2]"},
    {u"(\\S+)(?:[ \\t]+\\1){3,}", kCodeUnits, u"ha ha ha ha ho", u"[ha ha ha ha|ha] ho"},
    // Letters that are no escape in ECMAScript stand for themselves.
    {u"\\a\\e\\q", kCodeUnits, u"aeq", u"[aeq]"},
};

TEST(Regex, KeepsEcmaScriptMeaning) {
    for (const auto& c : kCases) {
        const Regex re(c.pattern, c.options);
        ASSERT_TRUE(re.ok()) << toUtf8(c.pattern) << ": " << re.error();
        EXPECT_EQ(toUtf8(bracketed(re, c.input)), toUtf8(c.expected)) << "/" << toUtf8(c.pattern) << "/";
    }
}

TEST(Regex, CodeUnitModeSplitsSurrogatePairs) {
    const Regex half(u"\\uD83D", kCodeUnits);
    const std::u16string emoji = u"😀";
    const auto m = half.match(emoji);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->position(), 0u);
    EXPECT_EQ(m->length(), 1u);
    EXPECT_EQ(Regex(u"x*", kCodeUnits).matchAll(emoji).size(), 3u);
    EXPECT_EQ(Regex(u"x*", kUnicode).matchAll(emoji).size(), 2u);
}

TEST(Regex, MatchFromOffsetSeesTextBefore) {
    const Regex re(u"(?<=가)나", kUnicode);
    const std::u16string s = u"가나나";
    const auto m = re.match(s, 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->position(), 1u);
    EXPECT_FALSE(re.match(s, 2));
    EXPECT_FALSE(re.match(s, 9));
    EXPECT_TRUE(re.test(s));
    EXPECT_FALSE(re.test(u"나"));
}

TEST(Regex, GroupsThatDidNotTakePart) {
    const Regex re(u"(a)|(b)", kCodeUnits);
    const std::u16string s = u"b";
    const auto m = re.match(s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->groupCount(), 2);
    EXPECT_FALSE(m->matched(1));
    EXPECT_EQ(m->position(1), std::u16string::npos);
    EXPECT_EQ(m->view(1), u"");
    EXPECT_TRUE(m->matched(2));
    EXPECT_EQ(m->str(2), u"b");
    EXPECT_FALSE(m->matched(3));
}

TEST(Regex, LiteralReplacementHasNoDollarExpansion) {
    EXPECT_EQ(Regex(u"(a)", kCodeUnits).replace(u"xa", u"$1$&"), u"x$1$&");
    EXPECT_EQ(Regex(u"z", kCodeUnits).replace(u"xa", u"-"), u"xa");
}

TEST(Regex, ReplaceInPlaceTellsWhetherAnythingChanged) {
    const Regex re(u"ㅋ+", kCodeUnits);
    std::u16string s = u"좋아ㅋㅋ 진짜ㅋ";
    EXPECT_TRUE(re.replaceIn(s, u"~"));
    EXPECT_EQ(s, u"좋아~ 진짜~");
    EXPECT_FALSE(re.replaceIn(s, u"~"));
    EXPECT_EQ(s, u"좋아~ 진짜~");
    EXPECT_TRUE(
        Regex(u"(진)짜", kUnicode).replaceIn(s, [](const RegexMatch& m) { return m.str(1) + m.str(1); }));
    EXPECT_EQ(s, u"좋아~ 진진~");
}

TEST(Regex, EscapeMakesLiteralPatterns) {
    const std::u16string key = u"a.b*c(d)[e]{f}|g^h$i\\j+k?l/m";
    for (unsigned options : {kCodeUnits, kUnicode}) {
        const Regex re(Regex::escape(key), options);
        ASSERT_TRUE(re.ok()) << re.error();
        EXPECT_EQ(re.replace(u"<" + key + u">", u"#"), u"<#>");
        EXPECT_FALSE(re.test(u"aXb*c(d)"));
    }
}

TEST(Regex, CompileErrorsAreReportedNotThrown) {
    const Regex bad(u"(a", kUnicode);
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("(a"), std::string::npos);
    EXPECT_FALSE(bad.test(u"a"));
    EXPECT_EQ(bad.replace(u"a", u"b"), u"a");
    EXPECT_TRUE(bad.matchAll(u"a").empty());
}

TEST(Regex, VaryingLengthLookBehindGivesClearError) {
    const Regex varying(u"(?<=ab?)c", kUnicode);
    EXPECT_FALSE(varying.ok());
    EXPECT_NE(varying.error().find("look-behind"), std::string::npos) << varying.error();
    EXPECT_NE(varying.error().find("(?<=ab?)c"), std::string::npos) << varying.error();
    // Alternatives of different fixed lengths are fine.
    EXPECT_TRUE(Regex(u"(?<=a|bc)d", kUnicode).ok());
}

TEST(Regex, MatchLimitLeavesInputUnchanged) {
    // Exponential backtracking: without the limit this would run for years.
    const Regex pathological(u"(a+)+$", kCodeUnits);
    const std::u16string input = repeat(u"a", 40) + u"!" + repeat(u"a", 3);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(pathological.replace(input, u"X"), input);
    EXPECT_EQ(pathological.replace(input, [](const RegexMatch&) { return std::u16string(u"X"); }), input);
    EXPECT_TRUE(pathological.matchAll(input).empty());
    EXPECT_FALSE(pathological.test(input));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    RecordProperty("milliseconds", static_cast<int>(ms.count()));
    // The same pattern still works where it can finish.
    EXPECT_EQ(pathological.replace(u"aaa", u"X"), u"X");
}

TEST(Regex, PatternsRegisterThemselves) {
    static const Pattern kOne(u"registered-one", kCodeUnits);
    static const Pattern kTwo(u"registered-two", kUnicode | kMultiline);
    const auto all = registeredPatterns();
    const auto one = std::find(all.begin(), all.end(), &kOne);
    const auto two = std::find(all.begin(), all.end(), &kTwo);
    ASSERT_NE(one, all.end());
    ASSERT_NE(two, all.end());
    EXPECT_LT(one, two);
    EXPECT_EQ(kTwo.options(), kUnicode | kMultiline);
}

TEST(Regex, RulesApplyInOrder) {
    static const Rule kRules[] = {
        {{u"a", kCodeUnits}, u"b"},
        {{u"b+", kCodeUnits}, u"c"},
    };
    EXPECT_EQ(applyRules(u"aab", kRules), u"c");
    static const FnRule kFn[] = {
        {{u"(\\d)", kCodeUnits}, [](const RegexMatch& m) { return m.str(1) + m.str(1); }}};
    EXPECT_EQ(applyRules(u"a1b2", kFn), u"a11b22");
}

}  // namespace
}  // namespace quillara::text
