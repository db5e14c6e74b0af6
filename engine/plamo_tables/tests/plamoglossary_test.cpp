#include "engine/plamo_tables/plamoglossary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/text/tests/textcases.h"
#include "engine/text/text.h"

namespace quillara {
namespace {

using text::fromUtf8;
using text::toUtf8;

using testing::show;

PlamoGlossary parseOk(const std::string& fileText) {
    auto parsed = PlamoGlossary::parse(fromUtf8(fileText));
    EXPECT_TRUE(parsed) << parsed.error;
    return std::move(*parsed.glossary);
}

const char* const kFixture =
    "# test glossary\n"
    "=ありがとう\t고마워 / 감사해\n"
    "東京\t도쿄\n"
    "東京タワー\t도쿄 타워\n"
    "re:\\d+円\t원\n"
    "re:(?<=[^가-힣])?형\t兄さん\n"
    "re:(?<=[^가-힣])누나\tお姉さん\n"
    "re:\\n*おやすみ\\n*\t잘 자\n"
    "=了解\t~알았어\n"
    "草\t(웃음)\n"
    "推し\t최애 / 오시\textra field\n"
    "just one field\n"
    "\tempty term\n"
    "  \t  \n"
    "\n"
    "#commented\tout\n";

TEST(PlamoGlossaryTest, ParseAcceptsEntriesAndSkipsMalformedLines) {
    auto g = parseOk(kFixture);
    EXPECT_EQ(g.size(), 10u);
    EXPECT_EQ(g.skippedLines(), (std::vector<int>{12, 13}));
}

TEST(PlamoGlossaryTest, Hits) {
    auto g = parseOk(kFixture);
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"", ""},
        // Exact entries compare the trimmed text; the whole column comes back.
        {"  ありがとう\u3000", "ありがとう=고마워 / 감사해\n"},
        {"ありがとうね", ""},
        // File order, every plain entry that is contained (the longer-term filter is forPrompt's).
        {"東京タワー", "東京=도쿄\n東京タワー=도쿄 타워\n"},
        // "\d" takes ASCII and full-width digits; only the first match counts.
        {"500円と７００円", "500円=원\n"},
        {"５００円", "５００円=원\n"},
        // The optional look-behind is gone: 형 after a syllable matches; a required one stays.
        {"우리형", "형=兄さん\n"},
        {"우리누나 a누나", "누나=お姉さん\n"},
        {"우리누나", ""},
        // Line breaks around a pattern match are cut off, other white space stays.
        {"\n\nおやすみ\n", "おやすみ=잘 자\n"},
        {"推しが尊い 草", "草=(웃음)\n推し=최애 / 오시\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(show(g.hits(fromUtf8(r.text))), r.expected) << r.text;
}

TEST(PlamoGlossaryTest, ForPrompt) {
    auto g = parseOk(kFixture);
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        // A term inside a longer hit is not offered unless it also stands on its own.
        {"東京タワーに行く", "東京タワー=도쿄 타워\n"},
        {"東京タワーと東京駅", "東京=도쿄\n東京タワー=도쿄 타워\n"},
        // First alternative only; answer-only columns ("~", "(") never go into a prompt.
        {"推し 草", "推し=최애\n"},
        {"了解", ""},
        {"ありがとう", "ありがとう=고마워\n"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(show(g.forPrompt(fromUtf8(r.text))), r.expected) << r.text;
}

TEST(PlamoGlossaryTest, ExactComparesUntrimmedTextAndAnswersAnswerOnlyColumns) {
    auto g = parseOk(kFixture);
    EXPECT_EQ(g.exact(u"ありがとう"), std::optional<std::u16string>(u"고마워"));
    EXPECT_EQ(g.exact(u" ありがとう"), std::nullopt);
    EXPECT_EQ(g.exact(u"了解"), std::optional<std::u16string>(u"~알았어"));
    EXPECT_EQ(g.exact(u"東京"), std::nullopt);  // a plain entry is no exact answer
    EXPECT_EQ(g.exact(u""), std::nullopt);
}

TEST(PlamoGlossaryTest, FirstExactEntryWins) {
    auto g = parseOk("=はい\t응\n=はい\t네\n");
    EXPECT_EQ(g.exact(u"はい"), std::optional<std::u16string>(u"응"));
}

TEST(PlamoGlossaryTest, CrlfLineEndsDoNotReachRenderings) {
    auto g = parseOk("=はい\t응\r\n東京\t도쿄\r\n");
    EXPECT_EQ(g.exact(u"はい"), std::optional<std::u16string>(u"응"));
    EXPECT_EQ(show(g.forPrompt(u"東京")), "東京=도쿄\n");
}

TEST(PlamoGlossaryTest, PatternThatDoesNotCompileFailsTheParseNamingTheLine) {
    for (const char* bad : {"re:(abc", "re:(?<=a+)b", "re:[z-a]"}) {
        auto parsed = PlamoGlossary::parse(fromUtf8(std::string("# comment\n東京\t도쿄\n") + bad + "\tx\n"));
        EXPECT_FALSE(parsed) << bad;
        EXPECT_NE(parsed.error.find("line 3"), std::string::npos) << parsed.error;
    }
}

TEST(PlamoGlossaryTest, TitlesEge) {
    auto g = parseOk(
        "=노래\t너에게 닿기를 / x\n"
        "긴제목\t세상의 모든 너에게 바치는 노래\n"
        "dup\t빛나는 그대에게\n"
        "alt\t그대 / 너에게\n"
        "re:x+\t나에게\n");
    // Longest first; the order among titles of equal length is free.
    const auto& titles = g.titlesEge();
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(),
                               [](const auto& a, const auto& b) { return a.size() > b.size(); }));
    std::set<std::u16string> set(titles.begin(), titles.end());
    EXPECT_EQ(set.size(), titles.size()) << "duplicates";
    EXPECT_EQ(set, (std::set<std::u16string>{u"세상의 모든 너에게 바치는 노래", u"호랑이에게 날개",
                                             u"빛나는 그대에게", u"너에게 닿기를", u"나에게"}));
    EXPECT_EQ(parseOk("").titlesEge(), (std::vector<std::u16string>{u"호랑이에게 날개", u"빛나는 그대에게"}));
}

TEST(PlamoGlossaryTest, NamesTsv) {
    using Names = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Row {
        Names names;
        const char16_t* lang;
        const char16_t* expected;
    };
    const Row rows[] = {
        {{{u"ももか", u"모모카"}}, u"ja", u"ももか\t모모카"},
        {{{u"ももか", u"모모카"}}, u"ko", u"모모카\tももか"},
        {{{u"もも\tか", u"모모\r\n카 "}, {u"ゆい", u"유이"}}, u"ja", u"もも か\t모모  카\nゆい\t유이"},
        {{{u" \t", u"모모카"}, {u"ゆい", u"\u3000"}}, u"ja", u""},
        {{{u"=ゆい", u"유이"}, {u"re:ゆ", u"유"}, {u"ゆい", u"=유이"}}, u"ja", u"ゆい\t=유이"},
        {{{u"ゆい", u"=유이"}}, u"ko", u""},
        {{}, u"ja", u""},
    };
    for (const auto& r : rows) EXPECT_EQ(toUtf8(namesTsv(r.names, r.lang)), toUtf8(r.expected));
}

TEST(PlamoGlossaryTest, NamesAppendedToTheFileBecomeEntries) {
    const std::u16string names = namesTsv({{u"ももか", u"모모카"}}, u"ja");
    auto g = parseOk(toUtf8(u"東京\t도쿄\n" + names));
    EXPECT_EQ(show(g.forPrompt(u"ももかと東京")), "東京=도쿄\nももか=모모카\n");
}

}  // namespace
}  // namespace quillara
