/*
 * Exercises PlamoHints and PlamoNorm on small inline tables. Each lookup test parses its table up
 * front and then runs rows of input and expected output, streaming the input so that a failing row
 * names itself. Hits are compared as "term=value" lines, so their order is checked along with
 * their content.
 */
#include "engine/plamo_tables/plamohints.h"

#include <gtest/gtest.h>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::fromUtf8;
using text::toUtf8;

using testing::show;

TEST(PlamoHintsTest, ParseTrimsFieldsAndSkipsMalformedLines) {
    auto h = PlamoHints::parse(
        fromUtf8("# hints\n Tokyo \t 도쿄 \t note\nno tab\n \tempty key\n\n#x\ty\nSeoul\t\n"), true);
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h.skippedLines(), (std::vector<int>{3, 4}));
    EXPECT_EQ(show(h.forPrompt(u"Tokyo")), "Tokyo=도쿄\n");
}

TEST(PlamoHintsTest, ForPrompt) {
    const std::string file =
        "Tokyo\t도쿄\n"
        "New York\t뉴욕\n"
        "York\t요크\n"
        "C++\t씨플플\n"
        "Ärger\t분노\n"
        "GG\t지지\n";
    struct Row {
        bool letters;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        // Case-insensitive; the entry carries the text as found.
        {true, "I love tokyo!", "tokyo=도쿄\n"},
        {true, "TOKYO", "TOKYO=도쿄\n"},
        {true, "Tokyoite", ""},
        {true, "東京Tokyo", ""},
        {false, "東京Tokyo", "Tokyo=도쿄\n"},
        {false, "東京Tokyo2", ""},
        // Compared by matched texts: York goes although it also stands alone.
        {true, "New York and York", "New York=뉴욕\n"},
        {true, "York only", "York=요크\n"},
        // Keys match literally (escaped), Unicode case folding applies.
        {true, "I write c++ daily", "c++=씨플플\n"},
        {true, "so much ärger", "ärger=분노\n"},
        {true, "ÄRGERLICH", ""},
        {true, "gg, gg", "gg=지지\n"},
        {true, "", ""},
    };
    // One file under both boundary rules: in "東京Tokyo" the 京 is a letter and blocks the match, but
    // it is no ASCII letter, so the second table accepts it. The digit in "Tokyo2" blocks either.
    const auto letters = PlamoHints::parse(fromUtf8(file), true);
    const auto ascii = PlamoHints::parse(fromUtf8(file), false);
    for (const auto& r : rows) {
        EXPECT_EQ(show((r.letters ? letters : ascii).forPrompt(fromUtf8(r.text))), r.expected) << r.text;
    }
}

// With `korean` set only the preceding character matters: 를 may follow 사과, while 홍 before it
// prevents the match.
TEST(PlamoHintsTest, KoreanKeysMayTakeParticlesButNotFollowASyllable) {
    const auto h = PlamoHints::parse(fromUtf8("사과\tapple\n배\tpear\n"), true, true);
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"사과를 먹었어", "사과=apple\n"},    {"홍사과", ""},
        {"(사과)", "사과=apple\n"},           {"배가 고파", "배=pear\n"},
        {"사과 배", "사과=apple\n배=pear\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(show(h.forPrompt(fromUtf8(r.text))), r.expected) << r.text;
}

TEST(PlamoNormTest, Apply) {
    const std::string file =
        "# chat spellings\n"
        "colour\tcolor\n"
        "colours\tcolors\n"
        "u\tyou\n"
        "U\tYOU\n"
        "b/c\tbecause\n"
        "ok\tオーケー\n";
    struct Row {
        bool spaced;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        // The longer key wins; the table's value replaces whatever the input's case.
        {true, "Colours and COLOUR", "colors and color"},
        // Equal keys after lower-casing: the first line wins.
        {true, "U ok?", "you オーケー?"},
        {true, "tu über u", "tu über you"},
        {true, "b/c  why", "because  why"},
        {true, "", ""},
        // Unspaced: replacements are set off by single spaces, runs collapse, ends are trimmed.
        {false, "okすごい", "オーケー すごい"},
        {false, "すごいok", "すごい オーケー"},
        {false, "ok  ok", "オーケー オーケー"},
        {false, "okay ok2", "okay ok2"},
        {false, "nothing  here ", "nothing here"},
    };
    const auto spaced = PlamoNorm::parse(fromUtf8(file), true);
    const auto unspaced = PlamoNorm::parse(fromUtf8(file), false);
    EXPECT_EQ(spaced.shadowedLines(), (std::vector<int>{5}));
    // In the unspaced "ok  ok" each replacement brings its own two spaces, leaving four in the
    // middle; these collapse to one and the outer ones are trimmed.
    for (const auto& r : rows) {
        EXPECT_EQ(toUtf8((r.spaced ? spaced : unspaced).apply(fromUtf8(r.text))), r.expected) << r.text;
    }
}

TEST(PlamoNormTest, TableWithoutEntriesLeavesTextUnchanged) {
    for (bool spaced : {true, false}) {
        const auto n = PlamoNorm::parse(u"# only a comment\n\n", spaced);
        EXPECT_EQ(n.size(), 0u);
        // Without a pattern apply() returns before the space clean-up, so even the unspaced table
        // keeps the double spaces and both ends.
        EXPECT_EQ(n.apply(u"  a  b "), u"  a  b ");
    }
}

}  // namespace
}  // namespace quillara
