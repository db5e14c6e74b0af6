// The translation run with a scripted generation function that records the requests it receives.
#include <gtest/gtest.h>

#include <deque>

#include "engine/plamo/plamofinish.h"
#include "engine/plamo/translationrun.h"
#include "engine/plamo_ja/quickja.h"
#include "engine/plamo_ko/posteditor.h"
#include "engine/plamo_tables/plamoglossary.h"
#include "engine/text/text.h"

using namespace quillara;

namespace {

// The input text of a prompt (between the input's message marker and the output tag).
std::u16string inputOf(const std::u16string& prompt) {
    // The search for the message marker starts at the input tag, so markers belonging to earlier
    // parts of the prompt are passed over.
    const std::u16string msg = u"<|plamo:msg|>";
    auto input = prompt.find(u"<|plamo:tag|>input");
    auto start = prompt.find(msg, input) + msg.size();
    return prompt.substr(start, prompt.find(u"<|plamo:tag|>output") - start);
}

// Answers each request with the next scripted output, or with the request's input text (echo).
struct Script {
    // One queue serves all calls in order, so a test lists the answers of the first call and then
    // those of the line repair behind it.
    std::deque<std::u16string> outputs;
    // Holds one entry per generation call, each with that call's requests, so its size counts
    // calls rather than texts.
    std::vector<std::vector<PlamoRequest>> calls;
    // The returned function captures this object by pointer: the Script must outlive it, and
    // functions taken from the same Script share its queue and its record.
    PlamoGenerate fn() {
        return [this](const std::vector<PlamoRequest>& requests) {
            calls.push_back(requests);
            std::vector<std::u16string> out;
            for (const auto& r : requests) {
                if (outputs.empty()) {
                    out.push_back(inputOf(r.prompt));
                } else {
                    out.push_back(outputs.front());
                    outputs.pop_front();
                }
            }
            return out;
        };
    }
    // Throws when no call with that index was made, so a missing call fails the test instead of
    // reading past the end.
    std::vector<std::u16string> inputs(std::size_t call) const {
        std::vector<std::u16string> in;
        for (const auto& r : calls.at(call)) in.push_back(inputOf(r.prompt));
        return in;
    }
};

PlamoGlossary glossary(const char* tsv) {
    auto parsed = PlamoGlossary::parse(text::fromUtf8(tsv));
    EXPECT_TRUE(parsed) << parsed.error;
    return std::move(*parsed.glossary);
}

std::tm at(int hour) {
    std::tm t{};
    t.tm_hour = hour;
    return t;
}

// With null tables no hints or norm tables take part, and the clock fixed at 14 hours keeps
// results independent of when the tests run.
const PlamoRunTables kNoTables{nullptr, nullptr, nullptr, [] { return at(14); }};

TEST(TranslationRun, TextsOverTwoHundredUnitsAreCutIntoPieces) {
    // The limit is inclusive: 200 units go out whole, while 120 + 1 + 80 = 201 units are cut at
    // the space after the full stop.
    const std::u16string exact200(200, u'a');
    const std::u16string first = std::u16string(119, u'b') + u".";
    const std::u16string long201 = first + u" " + std::u16string(80, u'c');
    ASSERT_EQ(long201.size(), 201u);

    Script whole;
    EXPECT_EQ(plamoRunMany({exact200}, u"fr", u"de", nullptr, whole.fn(), kNoTables),
              std::vector<std::u16string>{exact200});
    EXPECT_EQ(whole.inputs(0), std::vector<std::u16string>{exact200});

    // One long text sends the whole list down the piece path; short texts stay whole, blank ones
    // are kept as they are and never sent.
    Script cut;
    auto out = plamoRunMany({u"short", long201, u"   "}, u"fr", u"de", nullptr, cut.fn(), kNoTables);
    // A single call carries the pieces of all texts, since every piece now fits the limit and the
    // nested run handles them as one list.
    ASSERT_EQ(cut.calls.size(), 1u);
    EXPECT_EQ(cut.inputs(0), (std::vector<std::u16string>{u"short", first, std::u16string(80, u'c')}));
    // The space between the two pieces is not in any request; it comes back as the follower of the
    // first piece.
    EXPECT_EQ(out, (std::vector<std::u16string>{u"short", long201, u"   "}));
}

TEST(TranslationRun, TokenLimitsFollowTheTargetScript) {
    const std::u16string hundred(100, u'x');
    // 100 units at 10 tokens each plus 32 make 1032, which is capped at 1024.
    EXPECT_EQ(plamoRequest(hundred, u"en", u"th", nullptr, kNoTables).maxTokens, 1024);
    // 100 units at 4 tokens each plus 32 make 432. An empty text keeps just the 32.
    EXPECT_EQ(plamoRequest(hundred, u"fr", u"en", nullptr, kNoTables).maxTokens, 432);
    EXPECT_EQ(plamoRequest(u"", u"fr", u"en", nullptr, kNoTables).maxTokens, 32);
}

TEST(TranslationRun, GlossaryExactEntryAnswersWithoutTheModel) {
    auto g = glossary("=おつかれ\t수고했어\n");
    Script s;
    auto out = plamoRunMany({u"おつかれ"}, u"ja", u"ko", &g, s.fn(), kNoTables);
    // A quick answer leaves nothing pending, so the generation function is not called even with an
    // empty list.
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(out, std::vector<std::u16string>{u"수고했어"});
}

TEST(TranslationRun, LostLinesAreRetranslatedOnlyWithAGlossary) {
    auto g = glossary("# none\n");
    const std::u16string source = u"하나\n\n둘\n셋";
    Script repaired;
    // The first output has two lines for a source of three non-blank ones, which triggers the
    // repair; the other three answer its lines one by one. The blank source line takes no output
    // and reappears in the result.
    repaired.outputs = {u"一と二\n三", u"いち", u"に", u"さん"};
    auto out = plamoRun(
        source, u"ko", u"ja", &g, [&](const PlamoRequest& r) { return repaired.fn()({r}).at(0); }, kNoTables);
    EXPECT_EQ(out, u"いち\n\nに\nさん");

    Script unrepaired;
    unrepaired.outputs = {u"one and two\nthree"};
    auto plain = plamoRunMany({u"un\ndeux\ntrois"}, u"fr", u"en", nullptr, unrepaired.fn(), kNoTables);
    // Two lines for three would be marked if a glossary were given; without one the short output
    // is accepted as it is.
    EXPECT_EQ(unrepaired.calls.size(), 1u);
    EXPECT_EQ(plain, std::vector<std::u16string>{u"one and two\nthree"});
}

TEST(TranslationRun, OutputsAreUnloopedAndTrimmed) {
    Script s;
    // Trimming gives "ha ha ha ha", which the unlooping then collapses to a single "ha".
    s.outputs = {u"  ha ha ha ha  "};
    EXPECT_EQ(plamoRunMany({u"x"}, u"fr", u"de", nullptr, s.fn(), kNoTables),
              std::vector<std::u16string>{u"ha"});
}

TEST(TranslationRun, WonAmountsStayWonInJapanese) {
    auto g = glossary("# none\n");
    Script s;
    // Both outputs are identical, so the difference in the results comes from the sources alone:
    // the second one names yen (엔) itself, and its 円 must stay.
    s.outputs = {u"3万円ちょうだい", u"3万円ちょうだい"};
    auto out = plamoRunMany({u"3만원 줘", u"3만원 아니고 3만엔"}, u"ko", u"ja", &g, s.fn(), kNoTables);
    EXPECT_EQ(out, (std::vector<std::u16string>{u"3万ウォンちょうだい", u"3万円ちょうだい"}));
}

TEST(TranslationRun, JapaneseGreetingsFollowTheLocalTime) {
    auto g = glossary("# none\n");
    Script s;
    s.outputs = {u"こんにちは！"};
    // A copy of the tables in which just the clock differs, so the changed greeting can be put
    // down to the hour.
    PlamoRunTables morning = kNoTables;
    morning.localTime = [] { return at(8); };
    auto out = plamoRunMany({u"안녕하세요"}, u"ko", u"ja", &g, s.fn(), morning);
    EXPECT_TRUE(text::startsWith(out.at(0), u"おはよう")) << text::toUtf8(out.at(0));
}

TEST(TranslationRun, EachDirectionIsFinishedByItsOwnPostEditor) {
    auto g = glossary("# none\n");
    const std::u16string output = u"그녀는 ㅋㅋ 좋아 www ㅠㅠ";
    struct Case {
        const char16_t* source;
        const char16_t* target;
        bool withGlossary;
        std::u16string expected;
    };
    // Expected values come from calling the editors directly, so the test checks which editor is
    // chosen, not what it edits. They skip trimming and unlooping, so the sample output must pass
    // through those two steps unchanged.
    const Case cases[] = {
        {u"fr", u"en", false, plamoPostEn(output)},
        {u"fr", u"ko", false, plamoPostKoChat(output)},
        {u"en", u"de", false, plamoPostOther(output, u"de")},
        {u"ja", u"ko", true, plamoPostKo(output, u"彼女はね", g)},
        {u"ko", u"ja", true, plamoEmoJa(output)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text::toUtf8(std::u16string(c.source) + u">" + c.target));
        Script s;
        s.outputs = {output};
        // The view makes this a comparison of text, not of pointers. The Japanese case needs the
        // very source given to plamoPostKo above, because that editor also reads the source.
        const std::u16string source = c.source == std::u16string_view(u"ja") ? u"彼女はね" : u"x";
        auto out =
            plamoRunMany({source}, c.source, c.target, c.withGlossary ? &g : nullptr, s.fn(), kNoTables);
        EXPECT_EQ(text::toUtf8(out.at(0)), text::toUtf8(c.expected));
    }
}

TEST(TranslationRun, GenerationFailureEndsTheRun) {
    auto g = glossary("# none\n");
    int calls = 0;
    PlamoGenerate failSecond = [&](const std::vector<PlamoRequest>& r) -> std::vector<std::u16string> {
        if (++calls == 2) throw PlamoUnavailable("generate");
        // One line per request satisfies the count check, yet is too few for the two-line source,
        // so the run makes a second call for the repair, and that one throws.
        return std::vector<std::u16string>(r.size(), u"一行");
    };
    EXPECT_THROW(plamoRunMany({u"하나\n둘"}, u"ko", u"ja", &g, failSecond, kNoTables), PlamoUnavailable);
}

}  // namespace
