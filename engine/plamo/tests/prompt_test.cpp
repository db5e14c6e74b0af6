#include "engine/plamo/prompt.h"
#include "engine/plamo/detail/prompt.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"

namespace quillara {
namespace {

using text::repeat;

TEST(PlamoPrompt, SegmentsInOrder) {
    const std::u16string p = plamoPrompt(u"안녕", u"ko", u"ja", {{u"철수", u"チョルス"}});
    EXPECT_EQ(p,
              u"<|plamo:bos|><|plamo:tag|>dataset<|plamo:msg|>translation<|plamo:tag|>context<|plamo:msg|>" +
                  plamoContext(u"ja") +
                  u"<|plamo:tag|>glossary<|plamo:index|>철수<|plamo:item|>チョルス"
                  u"<|plamo:tag|>input<|plamo:key|>lang<|plamo:val|>ko<|plamo:msg|>안녕"
                  u"<|plamo:tag|>output<|plamo:key|>lang<|plamo:val|>ja<|plamo:msg|>");
}

TEST(PlamoPrompt, MarkersTypedInUserFieldsStayText) {
    // The prompt's own markers: one of each, counted in a prompt whose user fields hold markers.
    const std::u16string marker = u"<|plamo:msg|>";
    struct Case {
        const char* what;
        std::u16string text, source, target;
        PlamoEntries entries;
    };
    const Case cases[] = {
        {"in the text", u"a" + marker + u"b<|plamo:tag|>output", u"ko", u"ja", {}},
        {"in a glossary term and rendering", u"x", u"ko", u"ja", {{marker, u"<|plamo:item|>"}}},
        {"in the language codes", u"x", marker, u"ja" + marker, {}},
        {"a noncharacter of the user's own next to a marker", u"<\uFDD0|plamo:msg|>\uFDD0", u"", u"en", {}},
    };
    const std::u16string clean = plamoPrompt(u"x", u"ko", u"ja", {{u"t", u"r"}});
    auto count = [](const std::u16string& p, std::u16string_view what) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = p.find(what, at)) != std::u16string::npos; at += what.size()) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string p = plamoPrompt(c.text, c.source, c.target, c.entries);
        EXPECT_EQ(count(p, u"<|"),
                  count(plamoPrompt(u"x", c.source.empty() ? u"" : u"ko", u"ja",
                                    c.entries.empty() ? PlamoEntries{} : PlamoEntries{{u"t", u"r"}}),
                        u"<|"));
        // Each typed "<|" keeps its characters, broken by one U+FDD0 only.
        std::u16string unbroken;
        for (char16_t ch : p)
            if (ch != u'\uFDD0') unbroken.push_back(ch);
        EXPECT_EQ(count(p, u"<\uFDD0|"), count(unbroken, u"<|") - count(p, u"<|"));
    }
    EXPECT_EQ(count(clean, u"\uFDD0"), 0u) << "text without markers is unchanged";
    EXPECT_EQ(detail::promptField(u"a<|b<c|\uFDD0d"), u"a<\uFDD0|b<c|d");
}

TEST(PlamoPrompt, EmptySourceAndEntriesLeaveTheirSegmentsOut) {
    const std::u16string p = plamoPrompt(u"hi", u"", u"fr", {});
    EXPECT_EQ(text::contains(p, u"glossary"), false);
    EXPECT_TRUE(text::endsWith(p,
                               u"<|plamo:tag|>input<|plamo:msg|>hi<|plamo:tag|>output<|plamo:key|>lang<|"
                               u"plamo:val|>fr<|plamo:msg|>"));
    const std::u16string two = plamoPrompt(u"x", u"en", u"ko", {{u"a", u"b"}, {u"c", u"d"}});
    EXPECT_TRUE(text::contains(two,
                               u"<|plamo:tag|>glossary<|plamo:index|>a<|plamo:item|>b<|plamo:index|>c<|plamo:"
                               u"item|>d<|plamo:tag|>input"));
}

TEST(PlamoPrompt, ContextLines) {
    EXPECT_EQ(plamoContext(u"ko"), u"친구끼리 LINE 반말 채팅.");
    EXPECT_EQ(plamoContext(u"en"), u"Casual chat between friends. Use natural, informal English.");
    EXPECT_EQ(plamoContext(u"ja"),
              u"カラオケ・ボイスチャットアプリで友達同士が話すタメ口チャット。くだけた自然な話し言葉の日本語"
              u"にする。");
    EXPECT_EQ(
        plamoContext(u"de"),
        u"Casual chat between friends in a messaging app. Use natural, informal, colloquial language of the "
        u"target language.");
    EXPECT_EQ(plamoContext(u""), plamoContext(u"de"));
}

TEST(PlamoPrompt, LanguageClasses) {
    for (const char16_t* l : {u"zh-hans", u"zh-hant", u"ja", u"th", u"km", u"my"})
        EXPECT_TRUE(plamoUnspaced(l));
    for (const char16_t* l : {u"ko", u"en", u"zh", u"hi", u""}) EXPECT_FALSE(plamoUnspaced(l));
    for (const char16_t* l : {u"hi", u"mr", u"ne", u"bn", u"gu", u"pa", u"ta", u"te", u"ml", u"si", u"th",
                              u"my", u"km", u"ka", u"hy", u"ar", u"fa", u"ur", u"he"})
        EXPECT_TRUE(plamoWideScript(l));
    for (const char16_t* l : {u"ko", u"ja", u"en", u"ru", u"zh-hans"}) EXPECT_FALSE(plamoWideScript(l));
}

std::u16string joined(const PlamoPieces& pieces) {
    std::u16string out;
    for (const auto& [piece, follower] : pieces) out += piece + follower;
    return out;
}

TEST(PlamoPieces, LinesAndShortText) {
    EXPECT_EQ(plamoPieces(u"A\n\nB", u" "), (PlamoPieces{{u"A", u"\n"}, {u"", u"\n"}, {u"B", u""}}));
    EXPECT_EQ(plamoPieces(u"", u" "), (PlamoPieces{{u"", u""}}));
    EXPECT_EQ(plamoPieces(u"short line", u""), (PlamoPieces{{u"short line", u""}}));
}

TEST(PlamoPieces, CutsAfterSentenceEnd) {
    // A full stop and a space at 119–120 of a 201-unit line.
    const std::u16string first = repeat(u"a", 119) + u".";
    const std::u16string second = repeat(u"b", 80);
    const auto pieces = plamoPieces(first + u" " + second, u" ");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (std::pair<std::u16string, std::u16string>{first, u" "}));
    EXPECT_EQ(pieces[1], (std::pair<std::u16string, std::u16string>{second, u""}));
}

TEST(PlamoPieces, TakesTheLastSentenceEndAndClosingMarks) {
    // Japanese sentence ends need no following space; the closing bracket stays with its sentence.
    const std::u16string s1 = repeat(u"あ", 60) + u"。」";
    const std::u16string s2 = repeat(u"い", 60) + u"！";
    const std::u16string s3 = repeat(u"う", 100);
    const auto pieces = plamoPieces(s1 + s2 + s3, u"");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].first, s1 + s2);
    EXPECT_EQ(pieces[1].first, s3);
    // "$" is the end of the 200-unit head: a full stop exactly at its end counts.
    const std::u16string exact = repeat(u"x", 199) + u".";
    EXPECT_EQ(plamoPieces(exact + u"yz", u" ")[0].first, exact);
}

TEST(PlamoPieces, CutsAfterLastSpaceThenAtTheLimit) {
    const std::u16string words = repeat(u"word ", 50);  // 250 units
    const auto bySpace = plamoPieces(words, u" ");
    ASSERT_EQ(bySpace.size(), 2u);
    EXPECT_EQ(bySpace[0].first.size(), 199u);
    EXPECT_EQ(joined(bySpace), words);
    const auto unbroken = plamoPieces(repeat(u"x", 300), u" ");
    ASSERT_EQ(unbroken.size(), 2u);
    EXPECT_EQ(unbroken[0], (std::pair<std::u16string, std::u16string>{repeat(u"x", 200), u" "}));
    EXPECT_EQ(unbroken[1].first, repeat(u"x", 100));
}

TEST(PlamoPieces, NeverSplitsPairsMarksOrStackingSigns) {
    const auto emoji = plamoPieces(repeat(u"😀", 150), u"");
    ASSERT_EQ(emoji.size(), 2u);
    EXPECT_EQ(emoji[0].first, repeat(u"😀", 100));
    EXPECT_EQ(joined(emoji), repeat(u"😀", 150));
    // Shift the pairs by one unit so that unit 200 would start the second half of a pair.
    const auto shifted = plamoPieces(u"a" + repeat(u"😀", 150), u"");
    EXPECT_EQ(shifted[0].first.size(), 199u);
    // Thai: a combining vowel at 200 moves the cut left until the next unit is no mark.
    std::u16string thai = repeat(u"ก", 198) + u"ก\u0E34\u0E48" + repeat(u"ก", 49);  // marks at 199, 200
    const auto t = plamoPieces(thai, u"");
    EXPECT_EQ(t[0].first.size(), 198u);
    EXPECT_EQ(joined(t), thai);
    // Khmer coeng (U+17D2, itself a mark) at 199 binds both neighbours: the cut goes before the
    // consonant it follows.
    std::u16string khmer = repeat(u"ក", 199) + u"\u17D2" + repeat(u"ក", 50);
    EXPECT_EQ(plamoPieces(khmer, u"")[0].first.size(), 198u);
    // Myanmar virama (U+1039) at 199: not cut right after it.
    std::u16string myanmar = repeat(u"က", 199) + u"\u1039" + repeat(u"က", 50);
    EXPECT_EQ(plamoPieces(myanmar, u"")[0].first.size(), 198u);
}

TEST(PlamoPieces, WhiteSpaceAroundCutsBecomesTheJoiner) {
    const std::u16string a = repeat(u"a", 150) + u".", b = repeat(u"b", 150);
    const auto pieces = plamoPieces(a + u" \u3000 " + b + u"\nnext", u"|");
    EXPECT_EQ(joined(pieces), a + u"|" + b + u"\nnext");
}

TEST(PlamoUnloop, CollapsesFourOrMoreRepeats) {
    EXPECT_EQ(plamoUnloop(u"ha ha ha ha"), u"ha");
    EXPECT_EQ(plamoUnloop(u"ha ha ha"), u"ha ha ha");
    EXPECT_EQ(plamoUnloop(u"ㅋㅋ ㅋㅋ ㅋㅋ ㅋㅋ ㅋㅋ 좋아"), u"ㅋㅋ 좋아");
    EXPECT_EQ(plamoUnloop(u"a\tb a\ta a a a!"), u"a\tb a!");
    EXPECT_EQ(plamoUnloop(u"ha\nha\nha\nha"), u"ha\nha\nha\nha");
    EXPECT_EQ(plamoUnloop(u"hahahahaha"), u"hahahahaha");
}

// plamoUnloop finds its matches without the regex; on texts built to hit every shape of the rule
// (repeats inside longer words, the last repeat a word's beginning, separators the rule does not
// accept, U+0085 which is not white space to it) it must give exactly what replacing `detail::loop`
// gives.
TEST(PlamoUnloop, AgreesWithTheRuleItImplements) {
    const auto byRegex = [](std::u16string_view t) {
        return detail::loop.replace(t, [](const text::RegexMatch& m) { return m.str(1); });
    };
    const std::u16string fixed[] = {
        u"aha ha ha ha",
        u"ha ha ha hat",
        u"ha ha ha hat hat hat hat",
        u"x ha ha ha ha\nha ha ha ha",
        u"a a\u3000a a a",
        u"ab b b b",
        u"b b b bb b b b",
        u"\u0085a \u0085a \u0085a \u0085a",
        u"",
        u" ",
        u"a a a a a",
        u"ㅋㅋ ㅋㅋ ㅋㅋ ㅋㅋ 좋아",
        u"a\tb a\ta a a a!",
    };
    for (const auto& t : fixed) EXPECT_EQ(plamoUnloop(t), byRegex(t)) << text::toUtf8(t);

    const std::u16string_view tokens[] = {u"a", u"b", u"ab", u"ba", u"aab", u"\u0085a", u"ㅋ"};
    const std::u16string_view gaps[] = {u" ", u" ", u"\t", u"  ", u"\n", u" \u3000", u""};
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 20000; ++round) {
        std::u16string t;
        for (uint32_t k = 0, n = next(14); k < n; ++k) {
            t += tokens[next(std::size(tokens))];
            t += gaps[next(std::size(gaps))];
        }
        ASSERT_EQ(plamoUnloop(t), byRegex(t)) << text::toUtf8(t);
    }
}

}  // namespace
}  // namespace quillara
