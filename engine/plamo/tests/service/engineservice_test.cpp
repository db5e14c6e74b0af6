// The engine service over the stand-in library: ordering, chunking, failure isolation, idle unload,
// keepLoaded, table loading and library failures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <string>

#include "engine/plamo/engineservice.h"
#include "engine/plamo/tests/service/standincontrol.h"
#include "engine/text/text.h"

using namespace quillara;
using namespace std::chrono_literals;
using namespace quillara::testing;

namespace {

// Gives each test its own model file, small tables and read counters, so no test depends on the
// built-in tables. The engines keep lambdas that point back into this fixture, so an engine must
// be gone before the fixture is; the tests ensure this by holding it in a local variable.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        model = dir.filePath(QStringLiteral("model.gguf")).toStdU16String();
        QFile f(QString::fromStdU16String(model));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        assets["assets/plamo/glossary.tsv"] = "# ja -> ko\nありがとう\t고마워\n";
        assets["assets/plamo/glossary_ko_ja.tsv"] = "# ko -> ja\n고마워\tありがとう\n";
        assets["assets/plamo/ko_slang_norm.tsv"] = "ㄱㅅ\t감사\n";
        assets["assets/plamo/ko_phrase.tsv"] = "# phrases\n수고하세요\t안녕히 계세요\n";
        assets["assets/plamo/hintko_fr.tsv"] = "# ko -> fr\n서울\tSéoul\n";
    }

    // The default idle time of 180 s is far longer than a test takes, so the model is unloaded
    // during a test only where a shorter time is passed.
    std::unique_ptr<PlamoEngine> make(std::chrono::milliseconds idle = 180s) {
        PlamoEngine::Options o;
        o.modelFile = [this] { return model; };
        o.library = QStringLiteral("quillara_standin");
        o.idle = idle;
        o.readAsset = [this](const std::string& name) -> std::optional<std::string> {
            // Counted before the lookup, so that a request for a table that does not exist counts
            // too; TablesAreReadOncePerProcess relies on this for "hint_fr.tsv".
            ++reads[name];
            auto found = assets.find(name);
            if (found == assets.end()) return std::nullopt;
            return found->second;
        };
        return std::make_unique<PlamoEngine>(std::move(o));
    }

    // Turns the callback interface into a blocking call: it waits until the callback has filled
    // the reply. If the wait runs out, the expectation fails and an empty reply is returned, so
    // the caller never reads an unset optional.
    PlamoReply<std::u16string> translate(PlamoEngine& e, std::u16string text, std::u16string from,
                                         std::u16string to) {
        std::optional<PlamoReply<std::u16string>> reply;
        e.translate(std::move(text), std::move(from), std::move(to), [&](auto r) { reply = std::move(r); });
        EXPECT_TRUE(waitFor([&] { return reply.has_value(); }));
        return reply.value_or(PlamoReply<std::u16string>{});
    }

    StandIn standin;
    QTemporaryDir dir;
    std::u16string model;
    std::map<std::string, std::string> assets;
    std::map<std::string, int> reads;
};

TEST_F(EngineTest, RequestsRunInOrderAndAFailureDoesNotBlockTheNext) {
    auto e = make();
    // The 1 is used up by the first request: nothing resets it, yet the second one succeeds.
    standin.call("standin_fail_generate", 1);
    std::vector<std::string> order;
    std::optional<PlamoReply<std::u16string>> first, second;
    e->translate(u"one", u"fr", u"en", [&](auto r) {
        order.push_back("first");
        first = r;
    });
    e->translate(u"two", u"fr", u"en", [&](auto r) {
        order.push_back("second");
        second = r;
    });
    // Waiting for the second reply alone is enough, since the first has to arrive before it.
    ASSERT_TRUE(waitFor([&] { return second.has_value(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(first->ok());
    EXPECT_EQ(plamoUnavailableReason(first->error), "generate");
    EXPECT_EQ(plamoErrorText(first->error), "PlamoUnavailable(generate)");
    ASSERT_TRUE(second->ok());
    EXPECT_EQ(*second->value, u"two");
}

TEST_F(EngineTest, ManyRequestsGoToTheLibraryInChunksOfEight) {
    auto e = make();
    std::vector<std::u16string> texts;
    // Numbered texts are all different, so a chunk put back in the wrong place would show in the
    // comparison.
    for (int i = 0; i < 20; ++i) texts.push_back(u"text " + text::fromUtf8(std::to_string(i)));
    std::optional<PlamoReply<std::vector<std::u16string>>> reply;
    e->translateMany(texts, u"fr", u"en", [&](auto r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok()) << plamoErrorText(reply->error);
    EXPECT_EQ(*reply->value, texts);  // the echo keeps the order visible
    const std::string calls = standin.calls();
    // 20 texts make two full chunks and a rest: 8 + 8 + 4. The three entries must follow each
    // other directly in the log.
    EXPECT_NE(calls.find("batch 8\nbatch 8\nbatch 4\n"), std::string::npos) << calls;
}

TEST_F(EngineTest, LibraryFailuresBecomeReasons) {
    struct Case {
        const char* name;
        int loadStatus;
        int failGenerate;
        int wrongParts;
        bool batch;
        bool removeModel;
        std::string reason;
    };
    const Case cases[] = {
        {"load fails", -1, 0, 0, false, false, "load -1"},
        {"no context", -2, 0, 0, false, false, "load -2"},
        {"no model file", 0, 0, 0, false, true, "no_model"},
        {"null result", 0, 1, 0, false, false, "generate"},
        {"null batch", 0, 1, 0, true, false, "generate"},
        {"wrong part count", 0, 0, 1, true, false, "generate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library's settings outlive a single engine, so each row starts by clearing those of
        // the row before.
        standin.call("standin_reset");
        standin.call("standin_set_load_status", c.loadStatus);
        standin.call("standin_fail_generate", c.failGenerate);
        standin.call("standin_wrong_parts", c.wrongParts);
        auto e = make();
        if (c.removeModel) QFile::remove(QString::fromStdU16String(model));
        std::exception_ptr error;
        if (c.batch) {
            std::optional<PlamoReply<std::vector<std::u16string>>> reply;
            e->translateMany({u"a", u"b"}, u"fr", u"en", [&](auto r) { reply = r; });
            ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
            error = reply->error;
        } else {
            error = translate(*e, u"a", u"fr", u"en").error;
        }
        EXPECT_EQ(plamoUnavailableReason(error), c.reason);
        // The engine stays usable: with the library healthy again the next request succeeds.
        standin.call("standin_set_load_status", 0);
        // Writes the model file again at the same path, which the engine under test still gets
        // from its modelFile callback.
        if (c.removeModel) SetUp();
        auto next = translate(*e, u"again", u"fr", u"en");
        EXPECT_TRUE(next.ok()) << plamoErrorText(next.error);
    }
}

TEST_F(EngineTest, MissingLibraryIsReportedAsAnError) {
    PlamoEngine::Options o;
    o.modelFile = [this] { return model; };
    o.library = QStringLiteral("quillara_no_such_library");
    o.readAsset = [](const std::string&) { return std::optional<std::string>(); };
    PlamoEngine e(std::move(o));
    auto reply = translate(e, u"a", u"fr", u"en");
    EXPECT_FALSE(reply.ok());
    // A library that cannot be opened is not one of the "unavailable" reasons: the reason is
    // empty, and the error text has to name the library instead.
    EXPECT_FALSE(plamoUnavailableReason(reply.error));
    EXPECT_NE(plamoErrorText(reply.error).find("quillara_no_such_library"), std::string::npos)
        << plamoErrorText(reply.error);
}

TEST_F(EngineTest, IdleUnloadAndItsCancellation) {
    constexpr int kIdleMs = 400;
    auto e = make(std::chrono::milliseconds(kIdleMs));
    ASSERT_TRUE(translate(*e, u"a", u"fr", u"en").ok());
    EXPECT_TRUE(e->isLoaded());
    EXPECT_TRUE(e->idleTimerActive());
    // Half-way through the countdown a new request cancels it; the countdown starts again after it,
    // so the unload comes a full idle period after the second request, not after the first.
    waitFor([] { return false; }, kIdleMs / 2);
    ASSERT_TRUE(translate(*e, u"b", u"fr", u"en").ok());
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_TRUE(waitFor([&] { return !e->isLoaded(); }, 5000));
    // Qt's coarse timers may fire up to 5 % early; without the restart it would come after half.
    EXPECT_GE(sinceSecond.elapsed(), kIdleMs * 3 / 4);
    EXPECT_NE(standin.calls().find("unload"), std::string::npos);
    // A translation after the unload loads the model again.
    ASSERT_TRUE(translate(*e, u"c", u"fr", u"en").ok());
    EXPECT_TRUE(e->isLoaded());
}

TEST_F(EngineTest, DestroyingTheEngineUnloadsTheModel) {
    auto e = make();
    ASSERT_TRUE(translate(*e, u"a", u"fr", u"en").ok());
    ASSERT_TRUE(e->isLoaded());
    EXPECT_EQ(standin.calls().find("unload"), std::string::npos);
    e.reset();
    // Looked up straight after the reset without waiting, so the destructor itself must have
    // finished the unload.
    EXPECT_NE(standin.calls().find("unload"), std::string::npos) << standin.calls();
}

TEST_F(EngineTest, KeepLoadedSuppressesTheIdleUnload) {
    auto e = make(500ms);
    std::optional<PlamoReply<bool>> warm;
    e->warmUp([&](auto r) { warm = r; });
    ASSERT_TRUE(waitFor([&] { return warm.has_value(); }));
    ASSERT_TRUE(warm->ok());
    e->keepLoaded(true);
    EXPECT_FALSE(e->idleTimerActive());
    // 700 ms is longer than the idle time of 500 ms, so a countdown still running would have
    // unloaded the model by now.
    waitFor([] { return false; }, 700);
    EXPECT_TRUE(e->isLoaded());
    e->keepLoaded(false);  // idle and loaded: the countdown starts at once
    EXPECT_TRUE(e->idleTimerActive());
    ASSERT_TRUE(waitFor([&] { return !e->isLoaded(); }, 2000));
}

TEST_F(EngineTest, TablesAreReadOncePerProcess) {
    auto e = make();
    // Korean into French: slang and phrases once, the Korean hints for "fr" once, no glossary.
    ASSERT_TRUE(translate(*e, u"서울 ㄱㅅ", u"ko", u"fr").ok());
    ASSERT_TRUE(translate(*e, u"서울", u"ko", u"fr").ok());
    EXPECT_EQ(reads["assets/plamo/ko_slang_norm.tsv"], 1);
    EXPECT_EQ(reads["assets/plamo/ko_phrase.tsv"], 1);
    EXPECT_EQ(reads["assets/plamo/hintko_fr.tsv"], 1);
    // Uses count() because reads[...] would insert the name it asks about.
    EXPECT_EQ(reads.count("assets/plamo/glossary_ko_ja.tsv"), 0u);
    EXPECT_NE(standin.prompts().find("Séoul"), std::string::npos) << "the Korean hint reached the prompt";
    // French into Korean without a hint file: works, and the file is never asked for again.
    ASSERT_TRUE(translate(*e, u"bonjour", u"fr", u"ko").ok());
    ASSERT_TRUE(translate(*e, u"salut", u"fr", u"ko").ok());
    EXPECT_EQ(reads["assets/plamo/hint_fr.tsv"], 1);
    EXPECT_EQ(reads["assets/plamo/norm_fr.tsv"], 1);
}

TEST_F(EngineTest, NewNamesRebuildTheGlossary) {
    auto e = make();
    ASSERT_TRUE(translate(*e, u"고마워 민수", u"ko", u"ja").ok());
    ASSERT_TRUE(translate(*e, u"고마워 민수", u"ko", u"ja").ok());
    EXPECT_EQ(reads["assets/plamo/glossary_ko_ja.tsv"], 1);
    // The pair holds the Japanese form first and the Korean one second. For Korean into Japanese
    // the prompt needs them the other way round, with 민수 as the term and ミンス as its rendering.
    e->setNames({{u"ミンス", u"민수"}});
    ASSERT_TRUE(translate(*e, u"고마워 민수", u"ko", u"ja").ok());
    EXPECT_EQ(reads["assets/plamo/glossary_ko_ja.tsv"], 2);
    const std::string prompts = standin.prompts();
    // The log holds the prompts of all three requests; the last start marker cuts off the two made
    // before the names were set.
    const std::string last = prompts.substr(prompts.rfind("<|plamo:bos|>"));
    EXPECT_NE(last.find(text::toUtf8(u"<|plamo:index|>민수<|plamo:item|>ミンス")), std::string::npos) << last;
}

TEST_F(EngineTest, AGlossaryThatFailsToParseFailsItsRequests) {
    // The term is a pattern whose parenthesis is never closed, so building the Japanese to Korean
    // glossary fails.
    assets["assets/plamo/glossary.tsv"] = "re:(unclosed\tx\n";
    auto e = make();
    EXPECT_FALSE(translate(*e, u"こんにちは", u"ja", u"ko").ok());
    EXPECT_FALSE(translate(*e, u"こんにちは", u"ja", u"ko").ok());
    EXPECT_EQ(reads["assets/plamo/glossary.tsv"], 1) << "a failed build stays until the names change";
    EXPECT_TRUE(translate(*e, u"bonjour", u"fr", u"en").ok()) << "other requests are unaffected";
}

TEST_F(EngineTest, InvalidUtf8InTheOutputIsDropped) {
    auto e = make();
    standin.call("standin_invalid_utf8", 1);
    auto reply = translate(*e, u"abc", u"fr", u"en");
    ASSERT_TRUE(reply.ok());
    // An exact match shows that the bad bytes vanish without leaving U+FFFD behind, unlike a lone
    // surrogate in the input.
    EXPECT_EQ(*reply.value, u"abc");
}

TEST_F(EngineTest, LoneSurrogatesInTheInputAreMadeWellFormed) {
    auto e = make();
    // Half of a surrogate pair cannot be written as an escape in a string literal, so it is added
    // as a number.
    const std::u16string broken = std::u16string(u"ab") + char16_t(0xD800) + u"c";
    ASSERT_TRUE(translate(*e, broken, u"fr", u"en").ok());
    const std::string prompts = standin.prompts();
    // EF BF BD is U+FFFD in UTF-8. The literal is split before "c" because c is a hex digit and
    // would be read as part of the escape.
    EXPECT_NE(prompts.find("ab\xEF\xBF\xBD"
                           "c"),
              std::string::npos)
        << "the prompt carries U+FFFD in its place";
}

TEST_F(EngineTest, BuiltInTablesAreCompiledIn) {
    // Called without an engine, since the other tests replace this source with their own
    // readAsset. An unknown name gives an empty optional, just as the fixture's reader does.
    EXPECT_TRUE(PlamoEngine::readBuiltInAsset("assets/plamo/glossary.tsv").has_value());
    EXPECT_FALSE(PlamoEngine::readBuiltInAsset("assets/plamo/no_such_table.tsv").has_value());
}

}  // namespace
